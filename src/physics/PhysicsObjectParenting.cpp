// Physics parenting: a physics child has no body of its own; its shapes live in the body of
// the root of its physics tree, tagged with the child's user data so that contacts and queries
// still name the child. The tree is the scene tree where physics objects nest, plus the links
// "PhysicsParentID" makes. Also the joint group and the node's absolute transformation,
// which follows the physics parent (or nothing, for a body that moves in world space).

#include "physics/AttachedJoint.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/Tags.h"

#include <algorithm>

using namespace irr;
using namespace physics_object_detail;

namespace {

// Deeper trees than this are taken for a loop.
constexpr int kMaxTreeDepth = 256;

// Keeps rotation and translation and leaves the scale out, so a child linked by reference never
// takes on its physics parent's scale. A parent at x=10 with scale 2 gives a matrix at x=10 with
// scale 1.
core::matrix4 rotationAndPosition(const core::matrix4& transform)
{
    core::matrix4 m;
    m.setRotationDegrees(transform.getRotationDegrees());
    m.setTranslation(transform.getTranslation());
    return m;
}

// Drops each occurrence of the record and keeps the order of the rest; a record that is not listed
// changes nothing.
void eraseRecord(std::vector<PhysicsUserData*>& list, PhysicsUserData* record)
{
    list.erase(std::remove(list.begin(), list.end(), record), list.end());
}

} // namespace

namespace physics_object_detail {

void logObjectError(const c8* text, SceneObject* object)
{
    core::stringc line(text);
    line += getSceneNodeLabel(object, true);
    logWithObject(line.c_str(), object, false, ELL_ERROR);
}

bool isProjectile(const SceneObject& object)
{
    static TagRef projectile("Projectile");
    static TagRef lure("Lure");
    return object.hasTag(projectile.get("Projectile")) || object.hasTag(lure.get("Lure"));
}

bool isCharacter(const SceneObject& object) { return isTypeDerived(object.getTypeId(), CharacterObjectTypeId); }

} // namespace physics_object_detail

// ---- the tree ------------------------------------------------------------------------------

PhysicsObject* PhysicsObject::getPhysicsParent() const { return static_cast<PhysicsObject*>(m_physicsParent.get()); }

// Follows physics parents only, not scene ancestors, and returns the object itself when it has
// none. The depth limit ends the walk if the links ever form a loop.
PhysicsObject* PhysicsObject::getPhysicsRoot()
{
    PhysicsObject* root = this;
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        PhysicsObject* parent = root->getPhysicsParent();
        if (!parent)
            break;
        root = parent;
    }
    return root;
}

// Looks in the scene tree alone. Comparing the result with getPhysicsParent() is how the
// transformation code tells a nested child from one linked by reference.
PhysicsObject* PhysicsObject::findPhysicsAncestor() const
{
    return dynamic_cast<PhysicsObject*>(findSceneObjectAncestor(const_cast<PhysicsObject*>(this), SOT_PHYSICS));
}

// The object itself does not count as its own descendant and null gives false, so callers that
// guard against loops test for equality separately.
bool PhysicsObject::isPhysicsDescendant(const PhysicsObject* object) const
{
    // Up from the object through physics parents, and scene ancestors where none is set: a
    // scene child turns into a physics child at its next rebuild.
    const PhysicsObject* at = object;
    for (int depth = 0; at && depth < kMaxTreeDepth; ++depth) {
        const PhysicsObject* up = at->getPhysicsParent();
        if (!up)
            up = at->findPhysicsAncestor();
        if (up == this)
            return true;
        at = up;
    }
    return false;
}

// Walks the whole subtree, not just direct children. The starting list is copied, so the visitor
// may change this object's own list. A child's list is read after its visit, so the visitor must
// leave the child alive.
void PhysicsObject::forEachPhysicsChild(const std::function<void(PhysicsObject*)>& visit)
{
    std::vector<PhysicsUserData*> pending = m_userData->physicsChildren;
    // The cap counts records taken off the stack, skipped ones included, and ends the walk when a
    // loop keeps adding the same children.
    for (int visited = 0; !pending.empty() && visited < 4096; ++visited) {
        PhysicsUserData* record = pending.back();
        pending.pop_back();
        auto* child = record ? dynamic_cast<PhysicsObject*>(record->owner) : nullptr;
        if (!child || child == this)
            continue;
        visit(child);
        pending.insert(pending.end(), child->m_userData->physicsChildren.begin(),
                       child->m_userData->physicsChildren.end());
    }
}

// Rebuilds the child list from the old list and the scene children. A record stays only while its
// owner still names this object as physics parent, and a child found both ways is listed once.
void PhysicsObject::linkPhysicsChildren()
{
    PhysicsObject* parent = getPhysicsParent();
    m_userData->physicsParent = parent ? parent->m_userData.get() : nullptr;
    // Children by reference are not below the node: those still parented here stay.
    std::vector<PhysicsUserData*> children;
    for (PhysicsUserData* record : m_userData->physicsChildren)
        if (auto* child = record ? dynamic_cast<PhysicsObject*>(record->owner) : nullptr;
            child && child->getPhysicsParent() == this)
            children.push_back(record);
    for (scene::ISceneNode* node : getChildren())
        if (auto* child = dynamic_cast<PhysicsObject*>(node);
            child && child->getPhysicsParent() == this
            && std::find(children.begin(), children.end(), child->m_userData.get()) == children.end())
            children.push_back(child->m_userData.get());
    m_userData->physicsChildren = std::move(children);
}

void PhysicsObject::setPhysicsParentId(const ObjectReference& reference)
{
    m_physicsParentId = reference;
    // Only a reference of exactly one id can be checked here. Longer loops show up once the parent
    // is known, in adoptIntoPhysicsParent().
    if (reference.isSet() && !reference.isNone() && reference.getIds().size() == 1 && reference.getIds()[0] == getID()
        && getID() > 0) {
        logObjectError("ERROR: PhysicsParentID names the object itself; it stays without a physics parent: ", this);
        m_physicsParentId.clear();
    }
}

// ---- moving shapes ---------------------------------------------------------------------------

void PhysicsObject::copyShapesInto(px::PxRigidActor* source, PhysicsObject* root)
{
    px::PxRigidActor* target = root->m_actor;
    PhysicsManager* physics = objectPhysicsManager();
    if (!source || !target || !physics)
        return;
    // Takes a pose from the source body's frame to the root body's frame. With no rotation, a
    // source at x=5 and a root at x=3 give x=2, so a shape at local x=1 lands at x=3 in the root
    // body and stays at world x=6.
    const px::PxTransform toRoot = target->getGlobalPose().getInverse() * source->getGlobalPose();
    // Both words stay 0 for a raycast-only object, apart from the characters bit below, which is
    // set regardless of that choice. The shapes still carry the scene query flag.
    px::PxU32 word0 = 0, word1 = 0;
    if (!m_raycastOnlyCollision) {
        word0 = m_collideOnlyPlayer ? 16 : 1;
        word1 = m_collideOnlyPlayer ? 256 : 399;
        if (!m_collideIdsTags.empty())
            word1 |= kCollideListBit;
    }
    if (m_charactersCantPush)
        word1 |= kCharactersCantPushBit;
    const px::PxShapeFlags flags =
        px::PxShapeFlag::eSIMULATION_SHAPE | px::PxShapeFlag::eSCENE_QUERY_SHAPE | px::PxShapeFlag::eVISUALIZATION;
    for (px::PxShape* shape : source->shapes()) {
        // The count is read first to size the buffer, and all materials are passed on in their
        // order, since a shape can have more than one.
        std::vector<px::PxMaterial*> materials(shape->getNbMaterials());
        shape->getMaterials(materials.data(), static_cast<px::PxU32>(materials.size()));
        px::PxShape* copy = target->createShape(shape->getGeometry().any(), materials.data(),
                                                static_cast<px::PxU16>(materials.size()), flags);
        if (!copy)
            continue;
        // The source keeps its own shapes; these are copies, and the caller lets go of the source
        // body.
        copy->setLocalPose(toRoot * shape->getLocalPose());
        // removeChildShapes() finds the copies by this pointer, so a copy without it could not be
        // taken out of the root body again.
        copy->userData = m_userData.get();
        physics->setShapeFilterData(copy, word0, word1);
    }
}

void PhysicsObject::removeChildShapes(PhysicsObject* child)
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!m_actor || !child)
        return;
    // Collected first, so that the actor's shapes are not being walked while they are detached.
    std::vector<px::PxShape*> owned;
    for (px::PxShape* shape : m_actor->shapes())
        if (shape->userData == child->m_userData.get())
            owned.push_back(shape);
    for (px::PxShape* shape : owned) {
        shape->setLocalPose(px::PxTransform());
        if (physics) {
            physics->setShapeFilterData(shape, 0, 0);
            physics->detachShape(shape);
        } else {
            shape->userData = nullptr;
        }
    }
}

// Expects m_actor to be the body just built for this object's shapes. True means the object is now
// a physics child, even if the root had no body and m_actor ends up null; false means it stays a
// root with its own body.
bool PhysicsObject::adoptIntoPhysicsParent()
{
    PhysicsObject* parent = getPhysicsParent();
    // An object without a bound type is not adopted by nesting alone; it needs a physics parent
    // set explicitly.
    if (!parent && m_boundType != BT_NONE)
        parent = findPhysicsAncestor();
    if (!parent)
        return false;
    if (parent == this || isPhysicsDescendant(parent)) {
        logObjectError("ERROR: A physics parent cannot be the object itself or one of its physics children: ", this);
        m_physicsParent.reset();
        return false;
    }
    // The links come before getPhysicsRoot() below, which climbs through m_physicsParent and would
    // otherwise stop at this object.
    m_physicsParent.set(parent);
    m_userData->physicsParent = parent->m_userData.get();
    std::vector<PhysicsUserData*>& siblings = parent->m_userData->physicsChildren;
    if (std::find(siblings.begin(), siblings.end(), m_userData.get()) == siblings.end())
        siblings.push_back(m_userData.get());
    if (parent->m_actor) {
        m_userData->physicsState = parent->m_userData->physicsState;
        m_userData->requestedState = parent->m_userData->requestedState;
    }
    PhysicsObject* root = getPhysicsRoot();
    if (root->m_actor)
        copyShapesInto(m_actor, root);
    else
        logObjectError("ERROR: Trying to parent physics to node without collision body. ", this);
    // The body built for the shapes goes at once; the child shares the root's.
    if (m_actor) {
        // Cleared before the release so that nothing can reach this object's record through the
        // old body.
        m_actor->userData = nullptr;
        if (PhysicsManager* physics = objectPhysicsManager())
            physics->releaseActor(m_actor);
    }
    // Borrowed from the root, not owned. A child therefore drops this pointer and must not release
    // the body through it.
    m_actor = root->m_actor;
    // Sets the mass again now that the body has more shapes. The child's own mass is not added: a
    // body of 12 stays at 12, and one of 0 gets 1.
    if (px::PxRigidDynamic* body = getRigidDynamic())
        if (PhysicsManager* physics = objectPhysicsManager())
            physics->setMass(body, body->getMass() > 0.0f ? body->getMass() : 1.0f);
    if (getPhysicsState() != PS_STATIC && root->m_actor && !root->getRigidDynamic())
        logObjectError("ERROR: Parent PhysicsObject is static while parented object is kinematic/dynamic: ", this);
    return true;
}

// True for a child, which has then let go of the shared body. False for a root, whose own m_actor
// is left in place for the caller. The parent link survives in both cases.
bool PhysicsObject::releaseFromPhysicsParent()
{
    if (getPhysicsParent()) {
        PhysicsObject* root = getPhysicsRoot();
        // Shapes are taken out only if the body is really shared; a child whose m_actor is null or
        // differs from the root's has none there to remove.
        if (root != this && m_actor && root->m_actor == m_actor)
            root->removeChildShapes(this);
        m_actor = nullptr;
        return true;
    }
    // A root: the children's shapes go with its body.
    forEachPhysicsChild([](PhysicsObject* child) { child->m_actor = nullptr; });
    return false;
}

// Sets the relative transformation that yields the given world one under the current parent. With
// the parent at x=10, a world position of x=12 becomes a relative x=2. Links and
// m_ignoreParentTransform must be up to date before the call, since they decide which parent
// counts.
void PhysicsObject::placeInWorld(const core::matrix4& world)
{
    core::matrix4 inverse;
    // A parent matrix with no inverse, such as one with zero scale, leaves the world
    // transformation to be used as the relative one.
    const core::matrix4 relative =
        getParentAbsoluteTransformation().getInverse(inverse) ? inverse * world : core::matrix4(world);
    setPosition(relative.getTranslation());
    setRotation(relative.getRotationDegrees());
    setScale(relative.getScale());
    updateAbsolutePosition();
}

// Acts in two cases: letting go of a physics parent that is not the scene parent, and taking one
// when there is none. Other combinations only refresh the absolute transformation. The scene
// parent does not change here.
void PhysicsObject::setPhysicsParentObject(PhysicsObject* newParent)
{
    PhysicsObject* current = getPhysicsParent();
    if (newParent && (newParent == this || isPhysicsDescendant(newParent))) {
        logObjectError("ERROR: A physics parent cannot be the object itself or one of its physics children: ", this);
        return;
    }
    updateAbsolutePosition();
    // A copy, not a reference, because the steps below overwrite the absolute transformation it is
    // read from.
    const core::matrix4 world = getAbsoluteTransformation();
    if (current && !newParent && current != getParent()) {
        // Fetched while the link still stands; after the reset below, getPhysicsRoot() would
        // return this object.
        PhysicsObject* root = getPhysicsRoot();
        if (root != this && m_actor && root->m_actor == m_actor)
            root->removeChildShapes(this);
        eraseRecord(current->m_userData->physicsChildren, m_userData.get());
        m_userData->physicsParent = nullptr;
        m_actor = nullptr;
        // Must precede placeInWorld(), or the position would still be worked out relative to the
        // old physics parent.
        m_physicsParent.reset();
        m_physicsParentId.clear();
        placeInWorld(world);
        rebuildPhysicsBody();
        // The old root has lost shapes, so its body gets the root's own mass again, or 1 if that
        // is not positive.
        if (PhysicsManager* physics = objectPhysicsManager())
            if (px::PxRigidDynamic* body = root->getRigidDynamic())
                physics->setMass(body, root->m_mass > 0.0f ? root->m_mass : 1.0f);
        refreshJoints();
    } else if (!current && newParent) {
        releaseActor();
        m_ignoreParentTransform = false;
        placeInWorld(world);
        m_physicsParent.set(newParent);
        m_userData->physicsParent = newParent->m_userData.get();
        // Placed a second time because the new link can change the parent transformation. With the
        // new parent at x=10 and the node at world x=12, the relative x goes from 12 to 2 if
        // nothing offset the node before.
        placeInWorld(world);
        rebuildPhysicsBody();
    }
    updateAbsolutePosition();
}

// Outside run mode this is the plain scene call. In run mode, if the new parent is a physics
// object or a physics parent is set, only the physics link is handled and the scene tree stays as
// it is; otherwise the node moves in the scene tree and keeps its world placement.
void PhysicsObject::setParent(scene::ISceneNode* newParent)
{
    if (!runMode()) {
        SceneObject::setParent(newParent);
        return;
    }
    auto* physicsParent = dynamic_cast<PhysicsObject*>(newParent);
    if (physicsParent || getPhysicsParent()) {
        setPhysicsParentObject(physicsParent);
        return;
    }
    if (newParent == Parent)
        return;
    updateAbsolutePosition();
    const core::matrix4 world = getAbsoluteTransformation();
    SceneObject::setParent(newParent);
    placeInWorld(world);
}

// ---- the absolute transformation ---------------------------------------------------------------

const core::matrix4& PhysicsObject::getParentAbsoluteTransformation() const
{
    // A parent linked by reference takes precedence over the scene parent and over
    // m_ignoreParentTransform. The returned reference points to a member that the next such call
    // overwrites.
    PhysicsObject* parent = getPhysicsParent();
    if (parent && parent != findPhysicsAncestor()) {
        m_parentTransform = rotationAndPosition(parent->getAbsoluteTransformation());
        return m_parentTransform;
    }
    if (m_ignoreParentTransform)
        return core::IdentityMatrix;
    return SceneObject::getParentAbsoluteTransformation();
}

void PhysicsObject::updateAbsolutePosition()
{
    if (!m_transformUpdateEnabled)
        return;
    // Recomputed every time: a subtree is marked dirty only from a clean top, so a clean node
    // may still be stale.
    PhysicsObject* parent = getPhysicsParent();
    // The choice of parent has to match getParentAbsoluteTransformation(): placeInWorld() inverts
    // that one and relies on this one to arrive back at the same world transformation.
    if (parent && parent != findPhysicsAncestor())
        AbsoluteTransformation = rotationAndPosition(parent->getAbsoluteTransformation()) * getRelativeTransformation();
    else if (!m_ignoreParentTransform && Parent && isNodeTransformed(Parent))
        AbsoluteTransformation = Parent->getAbsoluteTransformation() * getRelativeTransformation();
    else
        AbsoluteTransformation = getRelativeTransformation();
    m_absoluteTransformDirty = false;
    m_transformDirty = true;
}

void PhysicsObject::setAbsoluteTransformDirty()
{
    SceneObject::setAbsoluteTransformDirty();
    // Children linked by reference are not below this node in the scene, so they are marked here.
    // Those already dirty are skipped, which also keeps the recursion from going over them again.
    for (PhysicsUserData* record : m_userData->physicsChildren)
        if (auto* child = record ? dynamic_cast<PhysicsObject*>(record->owner) : nullptr;
            child && child != this && !child->isAbsoluteTransformDirty())
            child->setAbsoluteTransformDirty();
}

// Keeps the relative transformation, so the node may jump in the world; setFollowParent() keeps
// the world placement instead.
void PhysicsObject::setPropagatedFlag(bool ignoreParent)
{
    if (ignoreParent == m_ignoreParentTransform)
        return;
    m_ignoreParentTransform = ignoreParent;
    setAbsoluteTransformDirty();
}

void PhysicsObject::setFollowParent(bool follow)
{
    if (getPhysicsState() != PS_KINEMATIC)
        return;
    updateAbsolutePosition();
    const core::matrix4 world = getAbsoluteTransformation();
    // Changed between reading the world transformation and placing the node again, so the new
    // relative values are worked out against the new choice of parent.
    m_ignoreParentTransform = !follow;
    placeInWorld(world);
}

// ---- joints -----------------------------------------------------------------------------------

void PhysicsObject::addJoint(AttachedJoint* joint)
{
    // Null and joints already listed are ignored. getJointGroup() is then called only for its side
    // effect of refreshing m_jointGroup.
    if (joint && std::find(m_joints.begin(), m_joints.end(), joint) == m_joints.end())
        m_joints.push_back(joint);
    (void)getJointGroup();
}

void PhysicsObject::removeJoint(AttachedJoint* joint)
{
    m_joints.erase(std::remove(m_joints.begin(), m_joints.end(), joint), m_joints.end());
    (void)getJointGroup();
}

// Collects the objects reachable through active joints, this one first. If A is joined to B and B
// to C, A gets A, B, C; with the second joint inactive it gets A, B. Only this object's
// m_jointGroup is refreshed, not those of the others.
std::vector<PhysicsObject*> PhysicsObject::getJointGroup() const
{
    std::vector<PhysicsObject*> group{const_cast<PhysicsObject*>(this)};
    // Goes by index because the list grows during the loop, which would invalidate iterators. Each
    // object is added once, so closed chains of joints end too.
    for (std::size_t i = 0; i < group.size(); ++i)
        for (AttachedJoint* joint : group[i]->m_joints) {
            if (!joint->isJointActive())
                continue;
            for (int end = 0; end < 2; ++end)
                if (PhysicsObject* object = joint->getJointObject(end);
                    object && std::find(group.begin(), group.end(), object) == group.end())
                    group.push_back(object);
        }
    auto& cached = const_cast<PhysicsObject*>(this)->m_jointGroup;
    cached.clear();
    for (PhysicsObject* object : group)
        cached.emplace_back(object);
    return group;
}

void PhysicsObject::setJointsEnabled(bool enabled)
{
    // A copy, so the walk holds even if a joint changes m_joints while it is switched.
    const std::vector<AttachedJoint*> joints = m_joints;
    for (AttachedJoint* joint : joints) {
        if (!enabled)
            joint->disableJoint();
        else if (joint->isBrokenOrDisabled())
            joint->enableJoint();
    }
}

void PhysicsObject::refreshJoints()
{
    const std::vector<AttachedJoint*> joints = m_joints;
    for (AttachedJoint* joint : joints) {
        // A joint that was off or broken stays so on the new body.
        const bool wasOn = !joint->isBrokenOrDisabled();
        // The state is read before this call, since afterwards each joint would count as disabled.
        joint->disableJoint();
        if (wasOn)
            joint->createJoint();
    }
}

// ---- teardown --------------------------------------------------------------------------------

PhysicsObject::LinkGuard::~LinkGuard() { owner->unlinkEverything(); }

// Run by the LinkGuard's destructor. The order matters: finding the root and visiting the children
// both need the links that the later steps clear.
void PhysicsObject::unlinkEverything()
{
    tempJointWith("0");
    // The tick must not keep a handler that points to an object being torn down.
    if (m_clearingContacts)
        runState().runningTick.removeHandler(this, &PhysicsObject::clearContacts);
    m_clearingContacts = false;
    // Children lose their shapes in a body that lives on (this object was in the middle of
    // a tree); a root's body took them along already.
    PhysicsObject* root = getPhysicsRoot();
    // Reaches grandchildren as well, because their shapes sit in the same root body and their
    // m_actor points to it.
    forEachPhysicsChild([&](PhysicsObject* child) {
        if (root != this && root->m_actor && child->m_actor == root->m_actor)
            root->removeChildShapes(child);
        child->m_actor = nullptr;
    });
    // Only direct children pointed to this record; deeper ones keep the link to their own parent.
    for (PhysicsUserData* record : m_userData->physicsChildren)
        if (record)
            record->physicsParent = nullptr;
    m_userData->physicsChildren.clear();
    // Taken off the parent's list so that later walks over its children do not come upon this
    // record.
    if (PhysicsUserData* parent = m_userData->physicsParent)
        eraseRecord(parent->physicsChildren, m_userData.get());
    m_userData->physicsParent = nullptr;
    // A joint still listed cannot reach this object any more.
    m_joints.clear();
}
