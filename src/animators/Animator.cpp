#include "animators/Animator.h"

#include "core/RunState.h"

#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"

#include <IAttributes.h>
#include <ISceneNode.h>

using namespace irr;

namespace {
bool removalAllowed = true;
}

void setAnimatorRemovalAllowed(bool allowed)
{
    removalAllowed = allowed;
}

bool isAnimatorRemovalAllowed()
{
    return removalAllowed;
}

void Animator::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (forEditor || !Name.empty())
        out->addString("Name", Name.c_str());
    AnimatorRoot::serializeAttributes(out, options);
    out->addBool("EnabledInEditor", EnabledInEditor);
    if (speedReferenceSupported && (forEditor || speedReference.isSet())) {
        if (auto* set = dynamic_cast<AttributeSet*>(out))
            set->addIds("SpeedVariableID", speedReference.getText());
        else
            out->addString("SpeedVariableID", speedReference.getText());
    }
}

void Animator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // The name is written with the animator, so it is read back with it too.
    if (in->existsAttribute("Name"))
        Name = in->getAttributeAsString("Name");
    AnimatorRoot::deserializeAttributes(in, options);
    if (in->existsAttribute("EnabledInEditor"))
        EnabledInEditor = in->getAttributeAsBool("EnabledInEditor");
    if (speedReferenceSupported)
        speedReference.parse(in->getAttributeAsString("SpeedVariableID").c_str());
}

void Animator::animateNode(scene::ISceneNode* node, u32)
{
    if (removalPending && removalAllowed) {
        removalPending = false;
        if (node)
            node->removeAnimator(this); // may release this animator: nothing follows
    }
}

f32 Animator::getScaledDelta(scene::ISceneNode* context)
{
    const f32 delta = runState().getDeltaTime();
    if (!speedReference.isSet())
        return delta;
    auto* variable = static_cast<VariableObject*>(speedReference.resolve(context, SOT_VARIABLE));
    if (variable)
        return delta * variable->getValue();
    if (runState().runtimeActive) {
        // Not looked up again every frame: the variable is gone for this level.
        const core::array<s32>& ids = speedReference.getParsedIds();
        if (!(ids.size() == 1 && ids[0] == 0))
            speedReference.parse("0");
    }
    return delta;
}
