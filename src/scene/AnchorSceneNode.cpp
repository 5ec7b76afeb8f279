/*
 * Switches a node between standing in world space and following its parent. While anchored, the
 * relative matrix doubles as the absolute one and identity stands in for the parent's matrix;
 * otherwise the usual parent chain applies. Two dirty flags are raised at construction and on each
 * switch, and updateAbsolutePosition() does nothing while the absolute one is down.
 */
#include "scene/AnchorSceneNode.h"

AnchorSceneNode::AnchorSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id)
    : SceneNodeBase(parent, manager, id)
{
    m_relativeTransformDirty = true;
    m_absoluteTransformDirty = true;
}

const irr::core::matrix4& AnchorSceneNode::getAbsoluteTransformation() const
{
    return m_anchored ? m_relativeTransformation : AbsoluteTransformation;
}

void AnchorSceneNode::updateAbsolutePosition()
{
    if (!m_absoluteTransformDirty)
        return;
    if (m_anchored)
        AbsoluteTransformation = getRelativeTransformation(); // getAbsolutePosition reads the member
    else
        updateAbsolutePositionOfNode();
    m_absoluteTransformDirty = false;
}

const irr::core::matrix4& AnchorSceneNode::getAnchorParentTransformation() const
{
    return m_anchored ? irr::core::IdentityMatrix : getParentAbsoluteTransformation();
}

void AnchorSceneNode::setAnchored(bool anchored)
{
    // A repeated call must stop here: going on would take the parent's scale again, or wipe a
    // transform set since the last switch.
    if (anchored == m_anchored)
        return;
    if (anchored) {
        m_anchored = true;
        // The parent's matrix no longer reaches an anchored node, so its scale is taken over by
        // value; position and rotation stay as they are.
        if (Parent)
            setScale(Parent->getScale());
    } else {
        m_anchored = false;
        AbsoluteTransformation.makeIdentity();
        m_relativeTransformation.makeIdentity();
        RelativeTranslation.set(0, 0, 0);
        RelativeRotation.set(0, 0, 0);
        RelativeScale.set(1, 1, 1);
        setAbsoluteTransformDirty();
    }
    m_relativeTransformDirty = true;
    m_absoluteTransformDirty = true;
    updateAbsolutePositionOfNode();
}

irr::scene::ISceneNode* AnchorSceneNode::clone(irr::scene::ISceneNode* newParent, irr::scene::ISceneManager* newManager)
{
    irr::scene::ISceneNode* parent = newParent ? newParent : Parent;
    irr::scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    auto* copy = new AnchorSceneNode(parent, manager, ID);
    copy->cloneMembers(this, newManager);
    copy->m_box = m_box;
    copy->m_anchored = m_anchored;
    if (parent)
        copy->drop(); // the parent holds it
    return copy;
}
