#pragma once

#include "animators/AnimatorRoot.h"
#include "scene/ObjectReference.h"

#include <irrString.h>

namespace irr::scene {
class ISceneNode;
}

// What every animator type declares alike, in its class's public part: no event handling, its
// engine type number and its clone.
#define ANIMATOR_TYPE(typeNumber)                                                                                      \
    bool isEventReceiverEnabled() const override { return false; }                                                     \
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override                                                     \
    {                                                                                                                  \
        return static_cast<irr::scene::ESCENE_NODE_ANIMATOR_TYPE>(typeNumber);                                         \
    }                                                                                                                  \
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,                                          \
                                                irr::scene::ISceneManager* newManager = 0) override

// The base of every animator the factory creates: a name, a speed multiplier read from a
// variable, the editor switch and removal that waits for the animator's own next step, so
// an animator may ask for its removal from inside its own step or an event handler.
class Animator : public AnimatorRoot
{
public:
    Animator() = default;

    // "Name" (for a file only when there is one), the root's attributes, "EnabledInEditor",
    // and "SpeedVariableID" for classes that honour it (for a file only when it is set).
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    void chooseAttributesToRead(AttributeFilter& filter) const override;
    // The base step, which every derived step ends with: carries out a pending removal.
    // The node may release the animator there, so nothing may touch it afterwards.
    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;

    // Animators that attach themselves elsewhere re-apply that state here.
    virtual void onEnable() {}

    // The frame's game-time step (seconds) times the speed variable's value, when there is one.
    irr::f32 getScaledDelta(irr::scene::ISceneNode* context);

    const irr::c8* getName() const { return m_name.c_str(); }
    void setName(const irr::c8* name) { m_name = name ? name : ""; }
    ObjectReference& getSpeedReference() { return m_speedReference; }
    bool supportsSpeedReference() const { return m_speedReferenceSupported; }
    bool isEnabledInEditor() const { return m_enabledInEditor; }
    void setEnabledInEditor(bool enabled) { m_enabledInEditor = enabled; }
    irr::f32 getProgress() const { return m_progress; }
    void markForRemoval() { m_removalPending = true; }
    bool isRemovalPending() const { return m_removalPending; }
    void setRemoveWhenFinished(bool remove) { m_removeWhenFinished = remove; }
    bool getRemoveWhenFinished() const { return m_removeWhenFinished; }

protected:
    // What the enable rules of a timed mover (a progress from 0 to 1 that may run both ways)
    // leave for this frame.
    enum class TimedStep
    {
        Go,
        Skip,
        // Turned off in the editor: rewound, and the node goes back to where it began.
        Restore
    };
    // Rewinds m_progress and direction where those rules say and keeps m_previousEnabled, so
    // that Restore comes once, on the frame the mover is turned off.
    TimedStep beginTimedStep(irr::scene::ISceneNode* node, irr::f32& direction, bool resetOnDisable);

    irr::core::stringc m_name;
    ObjectReference m_speedReference;
    irr::f32 m_progress = 0.f;
    bool m_previousEnabled = false;
    bool m_enabledInEditor = true;
    bool m_speedReferenceSupported = false;
    bool m_removalPending = false;
    bool m_removeWhenFinished = false;
};

// Off while a physics object re-enables its node's animators; removals asked for meanwhile
// wait for the animator's next step.
void setAnimatorRemovalAllowed(bool allowed);
bool isAnimatorRemovalAllowed();
