/*
 * Implements a scene node that caches its relative matrix and hands visibility down its tree. A
 * change of position, rotation or scale marks that matrix and the absolute matrices below it as
 * dirty. getRelativeTransformation rebuilds the first on demand; updateAbsolutePosition computes
 * the second from the parent's stored matrix, so parents must be updated before their children,
 * which is the order OnAnimate keeps. Engine-made nodes in the tree have no NodeExtensions: flags
 * are not passed to them, and joining one as a parent falls back to its plain addChild.
 */
#pragma once

// Member definitions of NodeBase. Include only in the .cpp that instantiates an interface.

#include "core/RunState.h"
#include "scene/NodeBase.h"

#include <IAttributes.h>
#include <ISceneNodeAnimator.h>

#include <cmath>

template <typename Interface>
void NodeBase<Interface>::attachToParent(irr::scene::ISceneNode* parent)
{
    if (parent) {
        if (NodeExtensions* ext = nodeExtensions(parent))
            ext->addChildAt(this, -1);
        else
            parent->addChild(this);
    }
    // Comes after the node has joined its parent, because the parent's matrix enters the result.
    // The qualified name picks this class's own version: the call runs from the constructor, where
    // a derived override is not in place yet.
    NodeBase::updateAbsolutePosition();
}

template <typename Interface>
void NodeBase<Interface>::OnRegisterSceneNode()
{
    if (!this->IsVisible)
        return;
    for (irr::scene::ISceneNode* child : this->Children)
        child->OnRegisterSceneNode();
}

template <typename Interface>
void NodeBase<Interface>::runAnimators(irr::u32 timeMs)
{
    // The next entry is taken before each call, so an animator may remove itself.
    auto it = this->Animators.begin();
    while (it != this->Animators.end()) {
        irr::scene::ISceneNodeAnimator* animator = *it;
        ++it;
        animator->animateNode(this, timeMs);
    }
}

template <typename Interface>
void NodeBase<Interface>::OnAnimate(irr::u32 timeMs)
{
    // A hidden node or a render-only pass leaves the whole subtree as it is: no animators run and
    // no absolute matrices are refreshed.
    if (!this->IsVisible || runState().renderOnlyPass)
        return;
    runAnimators(timeMs);
    // Placed after the animators, which may move the node, and before the children, which read
    // this matrix in their own update.
    updateAbsolutePosition();
    auto it = this->Children.begin();
    while (it != this->Children.end()) {
        irr::scene::ISceneNode* child = *it;
        ++it;
        child->OnAnimate(timeMs);
    }
}

template <typename Interface>
irr::core::matrix4 NodeBase<Interface>::getRelativeTransformation() const
{
    if (m_relativeTransformDirty) {
        irr::core::matrix4 m;
        const irr::core::vector3df& r = this->RelativeRotation;
        // Angles are kept in degrees and the factor is pi / 180, so 90 becomes about 1.5708.
        // Without a rotation the trigonometry is skipped.
        if (r.X != 0.f || r.Y != 0.f || r.Z != 0.f)
            m.setRotationRadians(r * 0.017453292f);
        m.setTranslation(this->RelativeTranslation);
        // Multiplying the scale in on the right makes it act first, before rotation and
        // translation. With scale 2 and translation (10, 0, 0), the point (1, 0, 0) goes to (2, 0,
        // 0) and then to (12, 0, 0).
        const irr::core::vector3df& s = this->RelativeScale;
        if (std::fabs(s.X - 1.f) > 0.000001f || std::fabs(s.Y - 1.f) > 0.000001f || std::fabs(s.Z - 1.f) > 0.000001f) {
            irr::core::matrix4 scale;
            scale.setScale(s);
            m *= scale;
        }
        m_relativeTransformation = m;
        m_relativeTransformDirty = false;
    }
    return m_relativeTransformation;
}

template <typename Interface>
void NodeBase<Interface>::setVisible(bool visible)
{
    if (visible == this->IsVisible)
        return;
    this->IsVisible = visible;
    // Children get both flags combined: showing a node whose parent is hidden still passes false.
    for (irr::scene::ISceneNode* child : this->Children)
        if (NodeExtensions* ext = nodeExtensions(child))
            ext->setParentVisible(this->IsVisible && m_parentVisible);
}

template <typename Interface>
void NodeBase<Interface>::setParentVisible(bool visible)
{
    if (visible == m_parentVisible)
        return;
    m_parentVisible = visible;
    for (irr::scene::ISceneNode* child : this->Children)
        if (NodeExtensions* ext = nodeExtensions(child))
            ext->setParentVisible(this->IsVisible && m_parentVisible);
}

namespace nodebase_detail {
// Compares each component with a tolerance: from X 1, a move to 1.0000005 counts as the same and
// the setter drops it, while 1.00001 is stored.
inline bool sameVector(const irr::core::vector3df& a, const irr::core::vector3df& b)
{
    return std::fabs(a.X - b.X) <= 0.000001f && std::fabs(a.Y - b.Y) <= 0.000001f && std::fabs(a.Z - b.Z) <= 0.000001f;
}
} // namespace nodebase_detail

template <typename Interface>
void NodeBase<Interface>::setPosition(const irr::core::vector3df& position)
{
    if (nodebase_detail::sameVector(position, this->RelativeTranslation))
        return;
    this->RelativeTranslation = position;
    m_relativeTransformDirty = true;
    setAbsoluteTransformDirty();
}

template <typename Interface>
void NodeBase<Interface>::setRotation(const irr::core::vector3df& rotation)
{
    if (nodebase_detail::sameVector(rotation, this->RelativeRotation))
        return;
    this->RelativeRotation = rotation;
    m_relativeTransformDirty = true;
    setAbsoluteTransformDirty();
}

template <typename Interface>
void NodeBase<Interface>::setScale(const irr::core::vector3df& scale)
{
    if (nodebase_detail::sameVector(scale, this->RelativeScale))
        return;
    this->RelativeScale = scale;
    m_relativeTransformDirty = true;
    setAbsoluteTransformDirty();
}

template <typename Interface>
void NodeBase<Interface>::setAbsoluteTransformDirty()
{
    if (m_absoluteTransformDirty)
        return; // the subtree is dirty already
    for (irr::scene::ISceneNode* child : this->Children)
        if (NodeExtensions* ext = nodeExtensions(child))
            ext->setAbsoluteTransformDirty();
    m_absoluteTransformDirty = true;
}

template <typename Interface>
const irr::core::matrix4& NodeBase<Interface>::getParentAbsoluteTransformation() const
{
    if (this->Parent)
        return this->Parent->getAbsoluteTransformation();
    return irr::core::IdentityMatrix;
}

template <typename Interface>
bool NodeBase<Interface>::isTransformed() const
{
    // Asks the virtual accessor: a class may keep its absolute transformation elsewhere (an
    // anchored node answers its own transform), and children must multiply by that one.
    return !isIdentityExactly(this->getAbsoluteTransformation());
}

// The parent's matrix stands on the left, so a child at (0, 5, 0) under an unrotated, unscaled
// parent at (10, 0, 0) ends at (10, 5, 0). It is used as last computed, not brought up to date
// here.
template <typename Interface>
void NodeBase<Interface>::updateAbsolutePositionOfNode()
{
    // A parent at the identity (most roots and group nodes) costs no matrix product.
    if (this->Parent && isNodeTransformed(this->Parent))
        this->AbsoluteTransformation = this->Parent->getAbsoluteTransformation() * getRelativeTransformation();
    else
        this->AbsoluteTransformation = getRelativeTransformation();
    m_absoluteTransformDirty = false;
}

template <typename Interface>
void NodeBase<Interface>::updateAbsolutePosition()
{
    updateAbsolutePositionOfNode();
}

template <typename Interface>
void NodeBase<Interface>::addChildAt(irr::scene::ISceneNode* child, irr::s32 index)
{
    if (!child || child == this)
        return;
    // Taken before the child is appended, since a first child is in place at once. The call below
    // names Interface because this class's own addChild leads back here and would recurse without
    // end.
    const bool hadChildren = !this->Children.empty();
    // The engine's addChild moves the child over (scene manager, reference, old parent) and
    // appends it; it is then moved to its place.
    Interface::addChild(child);
    if (index != -1 && hadChildren) {
        // The entry leaves the list without a drop, so the reference taken by addChild stays
        // valid. With A, B, C and index 1, X is appended, taken out and inserted before B: A, X,
        // B, C. Index 3 reaches the end and appends. For a child moved within the same parent, the
        // index counts the list without it.
        auto last = this->Children.getLast();
        this->Children.erase(last);
        auto it = this->Children.begin();
        for (irr::s32 i = 0; i < index && it != this->Children.end(); ++i)
            ++it;
        if (it == this->Children.end() || index < 0)
            this->Children.push_back(child);
        else
            this->Children.insert_before(it, child);
    }
    // The child may come from a parent with other visibility, so it gets this node's current
    // state.
    if (NodeExtensions* ext = nodeExtensions(child))
        ext->setParentVisible(this->IsVisible && m_parentVisible);
}

template <typename Interface>
void NodeBase<Interface>::setParentAt(irr::scene::ISceneNode* newParent, irr::s32 index)
{
    // remove() gives up the old parent's reference, which may be the last one, so the node holds
    // itself through the move.
    this->grab();
    this->remove();
    this->Parent = newParent;
    if (newParent) {
        if (NodeExtensions* ext = nodeExtensions(newParent))
            ext->addChildAt(this, index);
        else
            newParent->addChild(this);
    }
    m_absoluteTransformDirty = true;
    // Must stay last: with a null newParent and no other holder, this drop destroys the node.
    this->drop();
}

template <typename Interface>
void NodeBase<Interface>::cloneMembers(irr::scene::ISceneNode* source, irr::scene::ISceneManager* newManager)
{
    if (!source)
        return;
    this->Name = source->getName();
    // Needed before the children are cloned: a child built on NodeBase computes its own absolute
    // matrix from this one in its constructor.
    this->AbsoluteTransformation = source->getAbsoluteTransformation();
    this->RelativeTranslation = source->getPosition();
    this->RelativeRotation = source->getRotation();
    this->RelativeScale = source->getScale();
    this->setTriangleSelector(source->getTriangleSelector());
    this->AutomaticCullingState = source->getAutomaticCulling();
    this->DebugDataVisible = source->isDebugDataVisible();
    this->IsVisible = source->isVisible();
    this->IsDebugObject = source->isDebugObject();
    m_relativeTransformation = source->getRelativeTransformation();
    // The fields above were written directly, without the setters, so both flags have to be raised
    // by hand.
    m_relativeTransformDirty = true;
    m_absoluteTransformDirty = true;
    this->SceneManager = newManager ? newManager : source->getSceneManager();

    const auto& children = source->getChildren();
    for (auto it = children.begin(); it != children.end(); ++it)
        (*it)->clone(this, newManager);

    const auto& animators = source->getAnimators();
    for (auto it = animators.begin(); it != animators.end(); ++it) {
        irr::scene::ISceneNodeAnimator* copy = (*it)->createClone(this, this->SceneManager);
        // addAnimator takes its own reference, so the one from createClone is dropped. An animator
        // whose createClone returns null is left out.
        if (copy) {
            this->addAnimator(copy);
            copy->drop();
        }
    }
}

template <typename Interface>
void NodeBase<Interface>::serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions*) const
{
    if (!out)
        return;
    out->addString("Name", this->Name.c_str());
    out->addInt("Id", this->ID);
    out->addVector3d("Position", this->getPosition());
    out->addVector3d("Rotation", this->getRotation());
    out->addVector3d("Scale", this->getScale());
    out->addBool("Visible", this->IsVisible);
    out->addEnum("AutomaticCulling", static_cast<irr::s32>(this->AutomaticCullingState), automaticCullingLiterals);
    out->addInt("DebugDataVisible", static_cast<irr::s32>(this->DebugDataVisible));
    out->addBool("IsDebugObject", this->IsDebugObject);
}

template <typename Interface>
void NodeBase<Interface>::deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions*)
{
    if (!in)
        return;
    this->Name = in->getAttributeAsString("Name");
    this->ID = in->getAttributeAsInt("Id");
    // Goes through the setters so that the matrices are marked dirty; setVisible below likewise
    // informs the children.
    setPosition(in->getAttributeAsVector3d("Position"));
    setRotation(in->getAttributeAsVector3d("Rotation"));
    // A file without a scale keeps the current one instead of collapsing the node to zero.
    if (in->existsAttribute("Scale"))
        setScale(in->getAttributeAsVector3d("Scale"));
    setVisible(in->getAttributeAsBool("Visible"));
    // The engine's own writer stores the culling value as a plain number.
    if (in->getAttributeType("AutomaticCulling") == irr::io::EAT_INT)
        this->AutomaticCullingState = static_cast<irr::u32>(in->getAttributeAsInt("AutomaticCulling"));
    else
        this->AutomaticCullingState =
            static_cast<irr::u32>(in->getAttributeAsEnumeration("AutomaticCulling", automaticCullingLiterals));
    this->DebugDataVisible = static_cast<irr::u32>(in->getAttributeAsInt("DebugDataVisible"));
    this->IsDebugObject = in->getAttributeAsBool("IsDebugObject");
    // One update is enough here, after position, rotation and scale are all in.
    updateAbsolutePosition();
}
