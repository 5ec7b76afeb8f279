#include "scene/BoneSceneNode.h"

#include "scene/NodeBaseImpl.h"

#include <IAttributes.h>

using namespace irr;

template class NodeBase<scene::IBoneSceneNode>;

BoneSceneNode::BoneSceneNode(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, u32 boneIndex,
                             const c8* boneName)
    : NodeBase(parent, manager, id), m_boneIndex(boneIndex)
{
    setName(boneName ? boneName : "");
}

void BoneSceneNode::OnRegisterSceneNode()
{
    // A bone is never drawn itself; what hangs on it is.
    if (!IsVisible)
        return;
    for (scene::ISceneNode* child : Children)
        child->OnRegisterSceneNode();
}

void BoneSceneNode::OnAnimate(u32 timeMs)
{
    // The animated node places its bones after skinning; updating them here as well would
    // only repeat that work with a pose that is about to change.
    if (!IsVisible)
        return;
    runAnimators(timeMs);
    auto it = Children.begin();
    while (it != Children.end()) {
        scene::ISceneNode* child = *it;
        ++it;
        child->OnAnimate(timeMs);
    }
}

bool BoneSceneNode::setAnimationMode(scene::E_BONE_ANIMATION_MODE mode)
{
    m_animationMode = mode;
    return true;
}

namespace {

void updateSubtree(scene::ISceneNode* node)
{
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateSubtree(child);
}

} // namespace

void BoneSceneNode::updateAbsolutePositionOfAllChildren() { updateSubtree(this); }

void BoneSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    NodeBase::serializeAttributes(out, options);
    out->addInt("BoneIndex", static_cast<s32>(m_boneIndex));
    out->addEnum("AnimationMode", static_cast<s32>(m_animationMode), scene::BoneAnimationModeNames);
}

void BoneSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    m_boneIndex = static_cast<u32>(in->getAttributeAsInt("BoneIndex"));
    const s32 mode = in->getAttributeAsEnumeration("AnimationMode", scene::BoneAnimationModeNames);
    // An unknown literal reads as -1; the mode stays a valid one.
    if (mode >= 0 && mode <= scene::EBAM_UNANIMATED)
        m_animationMode = static_cast<scene::E_BONE_ANIMATION_MODE>(mode);
    // The base reads "Name" (empty when missing), so the bone name is applied after it.
    NodeBase::deserializeAttributes(in, options);
    if (in->existsAttribute("BoneName"))
        setName(in->getAttributeAsString("BoneName"));
}
