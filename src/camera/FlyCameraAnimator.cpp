/*
 * Flies a camera freely by keyboard, mouse, gamepad and joystick. OnEvent() only records which
 * actions are held and where the cursor is; animateNode() turns that state into movement, at most
 * once per tick. It first finds the new rotation from the cursor's distance to the screen centre
 * or from the analog axes, then derives the forward and sideways directions from it, and at the
 * end sets position and target together. The checks at its start decide whether a call may move
 * the camera, and their order matters because some of them also prepare state.
 */
#include "camera/FlyCameraAnimator.h"

#include "camera/CameraServices.h"
#include "core/RunState.h"
#include "input/InputManager.h"
#include "input/devices/GamepadDevice.h"
#include "input/devices/JoystickDevice.h"
#include "render/EffectHandler.h"

#include <ICameraSceneNode.h>
#include <ICursorControl.h>
#include <ISceneManager.h>

using namespace irr;

namespace {

constexpr EKEY_CODE kFreezeKey = KEY_PERIOD;
constexpr EKEY_CODE kBoostKey = KEY_LSHIFT;

// A missing device reads as 0, so the caller can add devices together without checking each.
f32 readValue(InputDevice* device, s32 code) { return device ? device->getValue(InputBinding(device, 0, code)) : 0.0f; }

} // namespace

FlyCameraAnimator::FlyCameraAnimator(gui::ICursorControl* cursorControl, f32 rotateSpeed, f32 moveSpeed, f32 jumpSpeed,
                                     const core::array<SKeyMap>& keyMap, bool verticalMovement, bool invertMouse)
    : m_cursorControl(cursorControl), m_moveSpeed(moveSpeed), m_rotateSpeed(rotateSpeed), m_jumpSpeed(jumpSpeed),
      m_noVerticalMovement(!verticalMovement)
{
    // Takes a reference for as long as the animator lives; the destructor gives it back.
    if (m_cursorControl)
        m_cursorControl->grab();
    setInvertMouse(invertMouse);
    if (keyMap.empty()) {
        SKeyMap defaults[] = {{EKA_MOVE_FORWARD, KEY_UP},    {EKA_MOVE_BACKWARD, KEY_DOWN}, {EKA_STRAFE_LEFT, KEY_LEFT},
                              {EKA_STRAFE_RIGHT, KEY_RIGHT}, {EKA_JUMP_UP, KEY_KEY_E},      {EKA_CROUCH, KEY_KEY_Q}};
        setKeyMap(defaults, 6);
    } else {
        setKeyMap(keyMap);
    }
}

FlyCameraAnimator::~FlyCameraAnimator()
{
    if (m_cursorControl)
        m_cursorControl->drop();
}

// An action may be listed under several keys, because OnEvent() searches by key and sets the flag
// of the action it finds.
core::array<SKeyMap> FlyCameraAnimator::debugKeyMap()
{
    const SKeyMap entries[] = {{EKA_MOVE_FORWARD, KEY_UP},    {EKA_MOVE_FORWARD, KEY_KEY_W},
                               {EKA_MOVE_BACKWARD, KEY_DOWN}, {EKA_MOVE_BACKWARD, KEY_KEY_S},
                               {EKA_STRAFE_LEFT, KEY_LEFT},   {EKA_STRAFE_LEFT, KEY_KEY_A},
                               {EKA_STRAFE_RIGHT, KEY_RIGHT}, {EKA_STRAFE_RIGHT, KEY_KEY_D},
                               {EKA_JUMP_UP, KEY_KEY_E},      {EKA_CROUCH, KEY_KEY_Q}};
    core::array<SKeyMap> map;
    for (const SKeyMap& entry : entries)
        map.push_back(entry);
    return map;
}

void FlyCameraAnimator::setKeyMap(SKeyMap* map, u32 count)
{
    m_keyMap.clear();
    // A null map leaves no key bound, whatever the count.
    for (u32 i = 0; map && i < count; ++i)
        m_keyMap.push_back(map[i]);
}

void FlyCameraAnimator::setKeyMap(const core::array<SKeyMap>& keyMap) { m_keyMap = keyMap; }

void FlyCameraAnimator::allKeysUp()
{
    for (bool& key : m_cursorKeys)
        key = false;
}

bool FlyCameraAnimator::OnEvent(const SEvent& event)
{
    if (event.EventType == EET_MOUSE_INPUT_EVENT && event.MouseInput.Event == EMIE_MOUSE_MOVED) {
        if (m_cursorControl)
            m_cursorPos = m_cursorControl->getRelativePosition();
        // Mouse moves are consumed even without a cursor control. Keys outside the map return
        // false, so other receivers can have them.
        return true;
    }
    if (event.EventType == EET_KEY_INPUT_EVENT) {
        for (u32 i = 0; i < m_keyMap.size(); ++i)
            if (m_keyMap[i].KeyCode == event.KeyInput.Key) {
                const s32 action = m_keyMap[i].Action;
                if (action >= 0 && action < EKA_COUNT)
                    m_cursorKeys[action] = event.KeyInput.PressedDown;
                return true;
            }
    }
    return false;
}

void FlyCameraAnimator::readAnalog(f32& strafe, f32& forward, f32& turn, f32& look, f32& down, f32& up) const
{
    // Zeroed first, so the caller has defined values even without an input manager.
    strafe = forward = turn = look = down = up = 0.0f;
    InputManager* input = InputManager::getInstance();
    if (!input)
        return;
    GamepadDevice* pad = input->getGamepad();
    JoystickDevice* stick = input->getJoystick();
    strafe = readValue(pad, 24) + readValue(stick, 44);
    forward = readValue(pad, 25) - readValue(stick, 45);
    turn = readValue(pad, 26) + readValue(stick, 46);
    look = readValue(pad, 27) - readValue(stick, 49);
    down = (pad ? pad->getTriggerValue(0, 0) : 0.0f) + readValue(stick, 47);
    up = (pad ? pad->getTriggerValue(1, 0) : 0.0f) + readValue(stick, 48);
}

void FlyCameraAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    // The static_cast further down relies on this type check.
    if (!node || node->getType() != scene::ESNT_CAMERA)
        return;
    // Once per tick: the render pipeline's own scene draws animate too.
    if (EffectHandler* effects = cameraServices().effectHandler;
        effects && effects->getPassState() != EffectHandler::FrameDone)
        return;
    if (runState().renderOnlyPass)
        return;
    auto* camera = static_cast<scene::ICameraSceneNode*>(node);

    if (m_firstUpdate) {
        camera->updateAbsolutePosition();
        if (m_cursorControl) {
            m_cursorControl->setPosition(0.5f, 0.5f);
            // Both positions start out equal, so the first frame sees no mouse movement and the
            // view does not jump.
            m_cursorPos = m_centerCursor = m_cursorControl->getRelativePosition();
        }
        m_lastAnimationTime = timeMs;
        m_firstUpdate = false;
    }
    if (!camera->isInputReceiverEnabled()) {
        // A key released while input is off may go unnoticed, so the held keys are cleared when
        // input comes back.
        m_firstInput = true;
        return;
    }
    if (m_firstInput) {
        allKeysUp();
        m_firstInput = false;
    }
    scene::ISceneManager* smgr = camera->getSceneManager();
    if (smgr && smgr->getActiveCamera() != camera)
        return;
    InputManager* input = InputManager::getInstance();
    // Holding this key stops turning as well as moving.
    if (input && input->isKeyDown(kFreezeKey))
        return;

    // The scene's animation and the camera manager both animate the node in one tick; the
    // tick's time is taken once.
    const u32 tickMs = runState().getTimeMs();
    if (m_tickMs == tickMs)
        return;
    // Marked only after the checks above, so a call they reject does not use up the tick.
    m_tickMs = tickMs;
    // Unscaled time keeps the flight speed independent of the game's time scale, and the upper
    // limit stops a long frame from throwing the camera far ahead.
    f32 step = core::clamp(runState().getUnscaledDeltaTime(), 0.0f, MaxStep);
    if (input && input->isKeyDown(kBoostKey))
        step *= BoostFactor;
    m_lastAnimationTime = timeMs;

    f32 strafe, forward, turn, look, down, up;
    readAnalog(strafe, forward, turn, look, down, up);

    core::vector3df position = camera->getPosition();
    // Only the direction is needed here, so the camera's position is taken off the target.
    core::vector3df target = camera->getTarget() - camera->getAbsolutePosition();
    core::vector3df relativeRotation = target.getHorizontalAngle();
    auto limitPitch = [this](f32& pitch) {
        // Angles run from 0 to 360, with upward pitch at the high end. With a limit of 80, a pitch
        // of 100 becomes 80 and 200 becomes 280.
        if (pitch > m_maxVerticalAngle * 2 && pitch < 360.0f - m_maxVerticalAngle)
            pitch = 360.0f - m_maxVerticalAngle;
        else if (pitch > m_maxVerticalAngle && pitch < 360.0f - m_maxVerticalAngle)
            pitch = m_maxVerticalAngle;
    };
    // The mouse goes first; analog turning applies only when the cursor has not moved. With a
    // rotate speed of 100, a cursor at X 0.6 adds 10 degrees of yaw. The cursor is then centred
    // again, so the next call measures new movement only.
    if (m_cursorControl && m_cursorPos != m_centerCursor) {
        relativeRotation.Y -= (0.5f - m_cursorPos.X) * m_rotateSpeed;
        relativeRotation.X -= (0.5f - m_cursorPos.Y) * m_rotateSpeed * m_mouseYDirection;
        limitPitch(relativeRotation.X);
        m_cursorControl->setPosition(0.5f, 0.5f);
        // Read back rather than assumed to be 0.5, because whole pixels can shift the centre
        // slightly.
        m_centerCursor = m_cursorControl->getRelativePosition();
        m_cursorPos = m_centerCursor;
    } else if (turn != 0.0f || look != 0.0f) {
        relativeRotation.Y += turn;
        relativeRotation.X -= look;
        limitPitch(relativeRotation.X);
    }
    if (m_cursorControl) {
        const core::position2di cursor = m_cursorControl->getPosition();
        const RunState& state = runState();
        // Recentres a cursor that has left the screen without counting the jump as a turn.
        if (cursor.X < 0 || cursor.X > state.screenWidth || cursor.Y < 0 || cursor.Y > state.screenHeight) {
            m_cursorControl->setPosition(0.5f, 0.5f);
            m_centerCursor = m_cursorControl->getRelativePosition();
            m_cursorPos = m_centerCursor;
        }
    }

    // The target's distance grows with the distance from the origin. A short offset added to a
    // large position would lose precision when the direction is read back.
    target.set(0, 0, core::max_(1.0f, static_cast<f32>(position.getLength())));
    core::vector3df moveDirection = target;
    core::matrix4 matrix;
    matrix.setRotationDegrees(core::vector3df(relativeRotation.X, relativeRotation.Y, 0));
    matrix.transformVect(target);
    if (m_noVerticalMovement) {
        // Without vertical movement only the yaw steers, so looking down does not slow the flight
        // or lower the camera.
        matrix.setRotationDegrees(core::vector3df(0, relativeRotation.Y, 0));
        matrix.transformVect(moveDirection);
    } else {
        moveDirection = target;
    }
    moveDirection.normalize();
    // For a view along +Z with +Y up this product is -X, the left side, so strafing left adds it
    // and right subtracts it.
    core::vector3df strafeDirection = target.crossProduct(camera->getUpVector());
    if (m_noVerticalMovement)
        strafeDirection.Y = 0.0f;
    strafeDirection.normalize();

    const f32 distance = step * m_moveSpeed;
    if (m_cursorKeys[EKA_MOVE_FORWARD])
        position += moveDirection * distance;
    if (m_cursorKeys[EKA_MOVE_BACKWARD])
        position -= moveDirection * distance;
    if (m_cursorKeys[EKA_STRAFE_LEFT])
        position += strafeDirection * distance;
    if (m_cursorKeys[EKA_STRAFE_RIGHT])
        position -= strafeDirection * distance;
    if (m_cursorKeys[EKA_JUMP_UP])
        position.Y += distance;
    if (m_cursorKeys[EKA_CROUCH])
        position.Y -= distance;
    // Analog movement adds to the keys, and a reading of 1 moves twice as far as a held key.
    position += moveDirection * (forward * distance * 2.0f);
    position -= strafeDirection * (strafe * distance * 2.0f);
    position.Y += distance * up;
    position.Y -= distance * down;

    camera->setPosition(position);
    // The target moves with the position, so travelling does not turn the view.
    camera->setTarget(position + target);
}

scene::ISceneNodeAnimator* FlyCameraAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    // The constructor takes the vertical flag the other way round from how it is stored, hence the
    // negation. By Irrlicht's convention the caller owns the new reference.
    return new FlyCameraAnimator(m_cursorControl, m_rotateSpeed, m_moveSpeed, m_jumpSpeed, m_keyMap,
                                 !m_noVerticalMovement, false);
}
