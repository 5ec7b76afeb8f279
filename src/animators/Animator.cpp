/*
 * Gives animators their shared attributes, deferred removal and time stepping. The attribute table
 * is narrowed by two filters, one for writing and one for reading. A timed mover can ask
 * beginTimedStep whether to move this frame and getScaledDelta how far time advances. A step ends
 * in animateNode, where a pending removal is carried out unless the file-wide switch holds it
 * back.
 */
#include "animators/Animator.h"

#include "core/RunState.h"

#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"

#include <IAttributes.h>
#include <ISceneNode.h>

using namespace irr;

namespace {
bool removalAllowed = true;
}

void setAnimatorRemovalAllowed(bool allowed) { removalAllowed = allowed; }

bool isAnimatorRemovalAllowed() { return removalAllowed; }

const PropertyTable& Animator::properties()
{
    // The name comes before the root's attributes in every file.
    static const PropertyTable table = makePropertyTable<Animator>(nullptr, [](auto& t) {
        t.add("Name", &Animator::m_name);
        t.inherit(AnimatorRoot::properties());
        t.add("EnabledInEditor", &Animator::m_enabledInEditor);
        // A set without it clears the reference.
        t.add("SpeedVariableID", &Animator::m_speedReference).readWhenMissing();
    });
    return table;
}

void Animator::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    AnimatorRoot::chooseAttributesToWrite(filter, options);
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (!forEditor && m_name.empty())
        filter.skip("Name");
    // An unsupported speed reference is left out even for the editor; a supported one is left out
    // only of a file, and only while unset.
    if (!m_speedReferenceSupported || !(forEditor || m_speedReference.isSet()))
        filter.skip("SpeedVariableID");
}

void Animator::chooseAttributesToRead(AttributeFilter& filter) const
{
    AnimatorRoot::chooseAttributesToRead(filter);
    if (!m_speedReferenceSupported)
        filter.skip("SpeedVariableID");
}

void Animator::animateNode(scene::ISceneNode* node, u32)
{
    // While removal is switched off the request stays pending, so a later step carries it out.
    if (m_removalPending && removalAllowed) {
        // Cleared before the call, since the object may no longer exist after it.
        m_removalPending = false;
        if (node)
            node->removeAnimator(this); // may release this animator: nothing follows
    }
}

Animator::TimedStep Animator::beginTimedStep(scene::ISceneNode* node, f32& direction, bool resetOnDisable)
{
    if (!m_enabled && resetOnDisable) {
        m_progress = 0.f;
        direction = 1.f;
    }
    // Outside the running game a disabled mover always rewinds, whatever resetOnDisable says.
    // Clearing m_previousEnabled makes the next such frame return Skip instead of a second
    // Restore.
    if (!runState().runtimeActive && !m_enabled) {
        m_progress = 0.f;
        direction = 1.f;
        const bool restore = m_previousEnabled && node;
        m_previousEnabled = false;
        return restore ? TimedStep::Restore : TimedStep::Skip;
    }
    if (!node) {
        m_previousEnabled = m_enabled;
        return TimedStep::Skip;
    }
    if (!m_enabled) {
        m_previousEnabled = false;
        return TimedStep::Skip;
    }
    // Go leaves m_previousEnabled as it was.
    return TimedStep::Go;
}

f32 Animator::getScaledDelta(scene::ISceneNode* context)
{
    const f32 delta = runState().getDeltaTime();
    if (!m_speedReference.isSet())
        return delta;
    auto* variable = static_cast<VariableObject*>(m_speedReference.resolve(context, SOT_VARIABLE));
    if (variable)
        return delta * variable->getValue();
    if (runState().runtimeActive) {
        // Not looked up again every frame: the variable is gone for this level.
        const core::array<s32>& ids = m_speedReference.getParsedIds();
        // Parsing "0" leaves the single id 0, which this test recognises, so the text is not
        // parsed again each frame.
        if (!(ids.size() == 1 && ids[0] == 0))
            m_speedReference.parse("0");
    }
    return delta;
}
