#pragma once

// The developers' free camera: a first-person fly animator on the engine's interface, moved
// by the game's unscaled frame delta, with keys to rise and sink, a speed boost (left Shift),
// a freeze key (period) and the sticks of pads and joysticks.

#include <ISceneNodeAnimatorCameraFPS.h>
#include <SKeyMap.h>
#include <irrArray.h>
#include <vector2d.h>

namespace irr::gui {
class ICursorControl;
}

class FlyCameraAnimator : public irr::scene::ISceneNodeAnimatorCameraFPS
{
public:
    static constexpr irr::f32 MaxVerticalAngle = 88.0f;
    // The longest step one update takes, in seconds, and the boost of left Shift.
    static constexpr irr::f32 MaxStep = 0.067f;
    static constexpr irr::f32 BoostFactor = 5.0f;

    // An empty key map takes the arrows with E and Q.
    FlyCameraAnimator(irr::gui::ICursorControl* cursorControl, irr::f32 rotateSpeed, irr::f32 moveSpeed,
                      irr::f32 jumpSpeed, const irr::core::array<irr::SKeyMap>& keyMap, bool verticalMovement,
                      bool invertMouse);
    ~FlyCameraAnimator() override;

    // The arrows and WASD, E up and Q down.
    static irr::core::array<irr::SKeyMap> debugKeyMap();

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* newManager = 0) override;
    bool isEventReceiverEnabled() const override { return true; }
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return irr::scene::ESNAT_CAMERA_FPS; }
    bool OnEvent(const irr::SEvent& event) override;

    irr::f32 getMoveSpeed() const override { return m_moveSpeed; }
    void setMoveSpeed(irr::f32 speed) override { m_moveSpeed = speed; }
    irr::f32 getRotateSpeed() const override { return m_rotateSpeed; }
    void setRotateSpeed(irr::f32 speed) override { m_rotateSpeed = speed; }
    void setKeyMap(irr::SKeyMap* map, irr::u32 count) override;
    void setKeyMap(const irr::core::array<irr::SKeyMap>& keyMap) override;
    const irr::core::array<irr::SKeyMap>& getKeyMap() const override { return m_keyMap; }
    void setVerticalMovement(bool allow) override { m_noVerticalMovement = !allow; }
    void setInvertMouse(bool invert) override { m_mouseYDirection = invert ? -1.0f : 1.0f; }

    bool isKeyDown(irr::EKEY_ACTION action) const { return m_cursorKeys[action]; }

private:
    void allKeysUp();
    // The sum of a pad's and a joystick's analog inputs (0 without the input manager).
    void readAnalog(irr::f32& strafe, irr::f32& forward, irr::f32& turn, irr::f32& look, irr::f32& down,
                    irr::f32& up) const;

    irr::gui::ICursorControl* m_cursorControl; // grabbed
    irr::f32 m_maxVerticalAngle = MaxVerticalAngle;
    irr::f32 m_moveSpeed;
    irr::f32 m_rotateSpeed;
    irr::f32 m_jumpSpeed;
    irr::f32 m_mouseYDirection = 1.0f;
    irr::u32 m_lastAnimationTime = 0;
    irr::u32 m_tickMs = 0xffffffffu; // the game time of the tick that last moved the node
    irr::core::array<irr::SKeyMap> m_keyMap;
    irr::core::vector2df m_centerCursor;
    irr::core::vector2df m_cursorPos;
    bool m_cursorKeys[irr::EKA_COUNT] = {};
    bool m_firstUpdate = true;
    bool m_firstInput = true;
    bool m_noVerticalMovement = false;
};
