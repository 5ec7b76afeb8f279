/*
 * Lets the player point at scene objects and drag them with a physics joint. Each picking pass
 * casts a ray from the camera, records the static hit and the hovered object, and on a press ties
 * the hit body or cloth to an anchor body. While the joint lives, the anchor chases the ray across
 * a plane and pulls the held object along. The ray cast and the grab share the pick filter, whose
 * last pose must be written before a grab is built. The previous and current hover and selection
 * handles are shifted at the end of the pass, and the query methods compare them to find changes.
 */
#include "objects/NodePickObject.h"

#include "camera/CameraManager.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "objects/JointBuilders.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/ObjectReference.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"

#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>

#include <cmath>

using namespace irr;

namespace {

// The picker built last, or null. A newer picker replaces an older one, and the destructor clears
// the pointer only if it still names the dying picker, so deleting the older one leaves the newer
// in place.
NodePickObject* g_currentPicker = nullptr;

// The pick ray's reach from the camera.
constexpr f32 RayLength = 1000.0f;
// Where a grab breaks unless the level says otherwise.
constexpr f32 DefaultGrabBreak = 1000000.0f;
// Stands in for the distance to a hovered object when there is none. It lies well past the ray's
// reach of 1000, so the static hit wins the comparison in getPickDistance().
constexpr f32 FarDistance = 100000.0f;

scene::ISceneNode* createNodePickObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new NodePickObject(parent, manager, -1);
}

// The player's input this frame, as the picker reads it.
struct PickInput
{
    bool nodePickPressed = false;
    bool nodePickHeld = false;
    bool rightPressed = false;
    bool rightHeld = false;
};

// Without an input manager, a mouse or a mapped action the matching flags stay false, so callers
// need no checks of their own.
PickInput readInput()
{
    PickInput in;
    InputManager* input = InputManager::getInstance();
    if (!input)
        return in;
    if (InputActionMap* map = input->getActionMap(0, 0)) {
        // A negative index means the map has no such action.
        const s32 action = map->findAction("Node Pick");
        if (action >= 0) {
            in.nodePickPressed = map->wasActionPressed(action);
            in.nodePickHeld = map->isActionDown(action);
        }
    }
    if (MouseDevice* mouse = input->getMouse()) {
        in.rightPressed = mouse->wasRightButtonPressed();
        // A press counts as held too, so a click that goes down and up within one frame is still
        // seen as held in that frame.
        in.rightHeld = mouse->isRightButtonDown() || in.rightPressed;
    }
    return in;
}

// Takes the vector by value because normalize() changes it in place. A zero vector has no
// direction and yields the fallback as given, so the fallback should already have unit length: (0,
// 3, 0) gives (0, 1, 0), while (0, 0, 0) gives the fallback.
core::vector3df normalisedOr(core::vector3df v, const core::vector3df& fallback)
{
    if (v.getLengthSQ() <= 0.0f)
        return fallback;
    return v.normalize();
}

} // namespace

void registerNodePickType() { registerSceneObjectClass(SOT_NODE_PICK, &createNodePickObject); }

NodePickObject* NodePickObject::current() { return g_currentPicker; }

// Sets the joint up as a grab that is not yet holding anything. The anchor is created only at
// runtime; elsewhere it stays null and createGrabJoint() refuses a physical grab.
NodePickObject::NodePickObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : JointObject(parent, manager, id, typeId)
{
    // A grab holds with a free ball joint that only a hard pull tears.
    settings().breakForce = DefaultGrabBreak;
    settings().breakTorque = DefaultGrabBreak;
    settings().sphereLimitCone.set(0.0f, 0.0f);
    setJointKind(JK_SPHERICAL);
    // For a picker this flag means "something is held", so it starts false; updatePicking() starts
    // a new grab only while it is false.
    m_jointEnabled = false;
    m_useJointAsMarker = false;
    g_currentPicker = this;
    if (runState().runtimeActive) {
        if (LevelManager* levels = levelInfoManager())
            levels->setNodePickObject(this);
        createAnchor();
    }
    // These subscriptions hold a bare pointer to this object, so the destructor has to remove
    // both.
    runState().tick.addHandler(this, &NodePickObject::onTick);
    runState().runningTick.addHandler(this, &NodePickObject::onRunningTick);
}

NodePickObject::~NodePickObject()
{
    runState().tick.removeHandler(this, &NodePickObject::onTick);
    runState().runningTick.removeHandler(this, &NodePickObject::onRunningTick);
    // The grab joint goes before the anchor it holds on to.
    releaseGrab();
    if (g_currentPicker == this)
        g_currentPicker = nullptr;
    if (m_anchorBody)
        if (PhysicsManager* physics = objectPhysicsManager())
            physics->releaseActor(m_anchorBody);
    m_anchorBody = nullptr;
}

// Makes the body that the grab joint hangs from. On failure m_anchorBody stays null, which
// createGrabJoint() and updateGrab() both check for.
void NodePickObject::createAnchor()
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!physics || !physics->getScene())
        return;
    px::PxRigidActor* actor =
        physics->createActor(px::PxTransform(), px::PxTransform(), 1.0f, 100.0f, 0.0f, 0.0f, false, true);
    m_anchorBody = dynamic_cast<px::PxRigidDynamic*>(actor);
    // An actor of another kind cannot take a kinematic target, so it is released here; no other
    // pointer to it is kept.
    if (!m_anchorBody) {
        if (actor)
            physics->releaseActor(actor);
        return;
    }
    // Invisible to everything: it only carries the grab joint.
    physics->setActorShapeFlag(m_anchorBody, 1, false);
    physics->setActorShapeFlag(m_anchorBody, 2, false);
}

const PropertyTable& NodePickObject::properties()
{
    using S = NodePickObject;
    // Built once on first use and chained to the JointObject table, so the inherited joint
    // properties are still found.
    static const PropertyTable table = makePropertyTable<S>(
        &JointObject::properties(), [](auto& t) { t.add("AllowPhysicalGrab", &S::m_allowPhysicalGrab); });
    return table;
}

scene::ISceneNode* NodePickObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager,
                   [this](NodePickObject& copy) { copyAttributesThroughSet(*this, copy); });
}

void NodePickObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    JointObject::serializeAttributes(out, options);
    if (!out || !runState().runtimeActive)
        return;
    // What the cursor is over, for whoever reads a checkpoint by eye; never read back.
    ObjectReference selected;
    selected.setObject(m_hoveredObject.get());
    if (auto* set = dynamic_cast<AttributeSet*>(out))
        set->addText("SelectedNode", selected.getText(), TextKind::Ids);
    else
        out->addString("SelectedNode", selected.getText());
}

void NodePickObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    // The base reads first because it may set the joint flag from the file. The correction below
    // must follow it: a flag left true with no joint would block every press in updatePicking().
    JointObject::deserializeAttributes(in, options);
    // "JointEnabled" is the grab itself: a file cannot start a picker holding nothing.
    if (!m_joint)
        m_jointEnabled = false;
    // A picker that came with a sub-level would fight the level's own: it hides, which stops it.
    if (in && runState().runtimeActive && findEnclosingSubLevel(this))
        setVisible(false);
}

// SceneObject::OnAnimate() is not called here but inside updatePicking(), so it is skipped along
// with the picking when the picker is hidden, not at runtime or already done this frame.
void NodePickObject::OnAnimate(u32 timeMs)
{
    // Drawing animates the scene again; the picking of the frame belongs to its tick.
    if (runState().renderOnlyPass)
        return;
    updatePicking(timeMs);
}

// Refreshes m_rayStart and m_rayEnd. When it gives up early, the ray end keeps its last value, and
// without a camera the start does too.
void NodePickObject::updateRay()
{
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!camera)
        return;
    if (CameraManager* cameras = CameraManager::forPlayer(0))
        cameras->getPosition(m_rayStart);
    else
        m_rayStart = camera->getAbsolutePosition();

    // The aim point when there is no mouse or the cursor is captured: a 1920 by 1080 screen gives
    // (960, 540).
    const core::position2di centre(runState().screenWidth / 2, runState().screenHeight / 2);
    core::position2di point = centre;
    InputManager* input = InputManager::getInstance();
    if (MouseDevice* mouse = input ? input->getMouse() : nullptr) {
        point = mouse->getCursorPosition();
        // While the cursor is captured for mouse look, the picker aims where the view looks.
        if (mouse->getCaptureRequests() > 0)
            point = centre;
    }
    scene::ISceneCollisionManager* collision = SceneManager->getSceneCollisionManager();
    if (!collision)
        return;
    // Only the direction of this line is used. The start stays the position found above, and the
    // end is set 1000 units from it, so the reach does not depend on the camera's far plane.
    const core::line3df line = collision->getRayFromScreenCoordinates(point, camera);
    core::vector3df direction = line.getVector();
    if (direction.getLengthSQ() <= 0.0f)
        return;
    direction.normalize();
    m_rayEnd = m_rayStart + direction * RayLength;
}

// One pass in a fixed order: drop a dead grab, cast the rays, start a grab on a press, move the
// held object, let go if the button is up, then shift the hover and selection history. The history
// must come last so that the selection shows what this frame's grab steps left.
void NodePickObject::updatePicking(u32 timeMs)
{
    if (!runState().runtimeActive)
        return;
    // Once per frame whoever asks: the frame's edges stay readable until the next frame.
    if (m_pickedThisFrame)
        return;
    m_pickedThisFrame = true;
    if (!isVisible()) {
        // A hidden picker holds nothing and has nothing under the cursor: what it had is let go
        // once, so that "just released" is seen.
        if (m_joint || m_grabbedObject.get())
            releaseGrab();
        // The current handles move into the previous ones before being cleared. On the next hidden
        // frame the previous ones become empty too, so wasJustReleased() is true for one frame
        // only.
        m_previousHoveredObject = m_hoveredObject;
        m_hoveredObject.reset();
        m_previousSelectedObject = m_selectedObject;
        m_selectedObject.reset();
        return;
    }

    SceneObject::OnAnimate(timeMs);
    // A held object that is gone lets the grab go.
    if (m_joint && !m_grabbedObject.get())
        releaseGrab();
    // A selection that createGrabJoint() made without physics has no joint, so it is dropped here
    // at the next visible pass.
    if (!m_joint)
        m_grabbedObject.reset();
    updateRay();
    const PickInput input = readInput();

    PickRay ray;
    ray.start = m_rayStart;
    ray.end = m_rayEnd;
    PickHit hit;
    // Saved before the new result overwrites it, so the two handles can be compared across frames.
    m_previousStaticHitObject = m_staticHitObject;
    const bool staticHit = ray.castStatic(hit);
    m_staticHitObject.set(hit.object);
    if (staticHit) {
        // Written only on a hit: when the ray misses, the position and normal of the last static
        // hit remain, and getPickDistance() goes on measuring to that position.
        m_staticHitPosition = hit.position;
        m_staticHitNormal = hit.normal;
    }

    PickHit cone;
    NodePickQueryFilter& filter = nodePickQueryFilter();
    if (ray.castCone(cone)) {
        // createGrabJoint() takes its pose from the filter, so this has to be stored before
        // enableJoint() below. Built from a position alone, the pose has no rotation.
        filter.lastPickPose = px::PxTransform(convertVec3(cone.position));
        m_pickPosition = cone.position;
        m_pickNormal = cone.normal;
        const bool press = input.nodePickPressed || (input.rightPressed && m_allowPhysicalGrab);
        // Needs the press itself, not a held button, so sweeping a held button onto an object does
        // not grab it. The right button can start a grab only when physical grabs are allowed.
        if (!m_jointEnabled && press) {
            // Both drag planes in updateGrab() pass through these points, so they start at the
            // spot that was picked.
            m_grabPoint = cone.position;
            m_dragPoint = cone.position;
            auto* object = dynamic_cast<PhysicsObject*>(cone.object);
            if (object && object->getPhysicsState() != PS_STATIC)
                enableJoint();
        }
    }
    // Also runs in the frame the grab starts, so the anchor has a target at once.
    if (m_joint)
        updateGrab();
    // Tested again because updateGrab() may already have ended the grab. Only the "Node Pick"
    // action keeps a grab alive; holding the right button does not.
    if (m_joint && !input.nodePickHeld)
        disableJoint();

    m_previousHoveredObject = m_hoveredObject;
    m_hoveredObject.set(cone.object);
    m_previousSelectedObject = m_selectedObject;
    m_selectedObject = m_grabbedObject;
}

// Reworks a freshly built joint for dragging, with the limit settings that fit its actual type. A
// null joint is accepted, which lets createGrabJoint() call this before checking the build result.
void NodePickObject::adjustGrabJoint()
{
    if (!m_joint)
        return;
    // A grab follows the cursor softly: no projection snaps the held body to the anchor.
    const s32 kind = getJointKind();
    if (kind == JK_FIXED || kind == JK_REVOLUTE || kind == JK_SPHERICAL)
        m_joint->setConstraintFlag(px::PxConstraintFlag::ePROJECTION, false);
    const JointSettings& s = settings();
    using joint_builders::isZero;
    if (auto* prismatic = dynamic_cast<px::PxPrismaticJoint*>(m_joint)) {
        // Both ends at zero mean that no limit was set. A pair such as (0, 5) is a real limit and
        // is applied. The revolute pair below follows the same rule.
        if (!(isZero(s.prismaticLimitPair.X) && isZero(s.prismaticLimitPair.Y)))
            prismatic->setLimit(joint_builders::makeLinearLimitPair(joint_builders::toleranceScale(),
                                                                    s.prismaticLimitPair.X, s.prismaticLimitPair.Y,
                                                                    s.prismaticLimitDistance, 0.0f, 0.0f));
    } else if (auto* revolute = dynamic_cast<px::PxRevoluteJoint*>(m_joint)) {
        if (!(isZero(s.revoluteLimitPair.X) && isZero(s.revoluteLimitPair.Y)))
            revolute->setLimit(joint_builders::makeAngularLimitPair(s.revoluteLimitPair.X, s.revoluteLimitPair.Y,
                                                                    s.revoluteLimitDistance, 0.0f, 0.0f));
    } else if (auto* d6 = dynamic_cast<px::PxD6Joint*>(m_joint)) {
        // The grab's limits hold whatever the motions say, and never spring.
        if (!isZero(s.linearLimit)) {
            const px::PxJointLinearLimit limit = joint_builders::makeLinearLimit(
                joint_builders::toleranceScale(), s.linearLimit, s.linearLimitDistance, 0.0f, 0.0f);
            // A limit that PhysX would reject is left off, and the joint keeps what it was built
            // with.
            if (checkLimit(limit.isValid()))
                d6->setLinearLimit(limit);
        }
        // Swing is stricter than twist. One limited swing axis is enough, but both angles must be
        // non-zero because they describe one cone: a pair of (30, 0) sets nothing, whereas a twist
        // pair of (0, 30) is applied.
        const bool swingLimited = s.motions[4] == JM_LIMITED || s.motions[5] == JM_LIMITED;
        if (swingLimited && !isZero(s.swingLimitPair.X) && !isZero(s.swingLimitPair.Y))
            d6->setSwingLimit(joint_builders::makeLimitCone(s.swingLimitPair.X, s.swingLimitPair.Y,
                                                            s.swingLimitDistance, 0.0f, 0.0f));
        if (s.motions[3] == JM_LIMITED && !(isZero(s.twistLimitPair.X) && isZero(s.twistLimitPair.Y))) {
            const px::PxJointAngularLimitPair limit = joint_builders::makeAngularLimitPair(
                s.twistLimitPair.X, s.twistLimitPair.Y, s.twistLimitThreshold, 0.0f, 0.0f);
            if (checkLimit(limit.isValid()))
                d6->setTwistLimit(limit);
        }
    }
}

// Grabs the object and pose last stored in the pick filter. Returns true only when a joint was
// built; with physical grabs turned off it still records the target as grabbed but returns false.
bool NodePickObject::createGrabJoint()
{
    NodePickQueryFilter& filter = nodePickQueryFilter();
    SceneObject* target = filter.lastHitObject.get();
    if (!m_allowPhysicalGrab) {
        // A selection without physics.
        if (target)
            m_grabbedObject.set(target);
        return false;
    }
    auto* object = dynamic_cast<PhysicsObject*>(target);
    PhysicsManager* physics = objectPhysicsManager();
    if (!object || !m_anchorBody || !physics || !physics->getPhysics())
        return false;
    // Static bodies are part of the world: never held.
    if (object->getPhysicsState() == PS_STATIC)
        return false;
    const bool cloth = object->getCloth() != nullptr;
    // A cloth needs no rigid actor of its own, since grabCloth() supplies the body to hold.
    // Anything else must have one.
    if (!cloth && !object->getActor())
        return false;
    // Done only after the target has passed the checks above, so pressing on something that cannot
    // be held leaves the present grab alone.
    if (m_joint)
        releaseGrab();
    const px::PxTransform pose = filter.lastPickPose;
    if (!pose.isValid())
        return false;
    // The anchor jumps straight to the picked point instead of travelling there, because the joint
    // frames below are computed from where it stands now.
    m_anchorBody->setGlobalPose(pose, true);
    // A cloth is held by the hand its object keeps for it, which holds the particles about
    // the picked point.
    px::PxRigidActor* held = cloth ? object->grabCloth(convertVec3(pose.p)) : object->getActor();
    if (!held)
        return false;
    // Set once the cloth is pinned, so that releaseGrab() knows it has particles to unpin.
    m_pinnedCloth = cloth;

    // Both frames describe the same world pose, each in its own body's space, so the joint starts
    // without stretch and the object does not jump. With an unrotated body at (10, 0, 0) picked at
    // (10, 2, 0), frame1 is an offset of (0, 2, 0), while frame0 is the identity because the
    // anchor was just placed on the pose.
    const px::PxTransform frame0 = m_anchorBody->getGlobalPose().getInverse() * pose;
    const px::PxTransform frame1 = held->getGlobalPose().getInverse() * pose;
    m_joint = joint_builders::buildJoint(*this, m_anchorBody, held, frame0, frame1);
    adjustGrabJoint();
    // The cloth was pinned before the joint was built, so a failed build has to undo that here.
    if (!m_joint) {
        if (cloth)
            object->unpinClothParticles();
        m_pinnedCloth = false;
        return false;
    }

    // A cloth's hand never tears away: the cloth gives instead.
    const f32 force = cloth ? 0.0f : settings().breakForce;
    const f32 torque = cloth ? 0.0f : settings().breakTorque;
    if (force != 0.0f || torque != 0.0f) {
        // Zero means "not set", and a missing value borrows the other: a force of 500 with a
        // torque of 0 gives 500 for both. With both at zero this block is skipped.
        const f32 f = force != 0.0f ? force : torque;
        const f32 t = torque != 0.0f ? torque : force;
        m_joint->setBreakForce(f, t);
        if (PhysicsManager::isDynamicAwake(held))
            if (auto* body = dynamic_cast<px::PxRigidDynamic*>(held)) {
                // The body's earlier motion is wiped so that it does not pull on the new joint
                // from the first step.
                body->setLinearVelocity(px::PxVec3(0, 0, 0));
                body->setAngularVelocity(px::PxVec3(0, 0, 0));
            }
        m_joint->setBreakForce(f, t);
    }
    // PhysX turns off collision between two jointed actors unless this flag is set.
    if (m_collideJointedObjects)
        m_joint->setConstraintFlag(px::PxConstraintFlag::eCOLLISION_ENABLED, true);
    m_jointEnabled = true;
    m_grabbedObject.set(object);
    // Gives updateGrab() a valid target to keep if its first ray misses the plane.
    m_dragTarget = convertVec3(pose.p);
    return true;
}

// Treats the segment as an endless line, so a hit may lie beyond either end. On failure the target
// is left untouched, which updateGrab() relies on.
bool NodePickObject::intersectRay(const core::vector3df& start, const core::vector3df& end, const core::plane3df& plane,
                                  core::vector3df& target)
{
    core::vector3df hit;
    if (!plane.getIntersectionWithLine(start, end - start, hit))
        return false;
    if (!std::isfinite(hit.X) || !std::isfinite(hit.Y) || !std::isfinite(hit.Z))
        return false;
    target = hit;
    return true;
}

// Moves the anchor to where the pick ray meets the drag plane, then ends the grab if the joint
// broke or the cloth slipped. The anchor gets a kinematic target rather than a new pose, so the
// physics step carries it there and the joint pulls the held body after it.
void NodePickObject::updateGrab()
{
    const PickInput input = readInput();
    const bool alongGround = input.rightHeld && m_allowPhysicalGrab;
    if (alongGround && m_anchorBody) {
        // While dragging along the ground, both points follow the anchor. When the right button is
        // let go, the camera-facing plane then passes through the place the object has reached,
        // not the place it was first grabbed.
        m_grabPoint = convertVec3(m_anchorBody->getGlobalPose().p);
        m_dragPoint = m_grabPoint;
    }

    // Fallback axes for when there is no player camera manager: the flattened ray gives the
    // forward direction, and the scene camera, if there is one, the up vector.
    core::vector3df up(0, 1, 0);
    core::vector3df forward = m_rayEnd - m_rayStart;
    forward.Y = 0.0f;
    if (CameraManager* cameras = CameraManager::forPlayer(0)) {
        up = cameras->getUpVector();
        forward = cameras->getForwardFlat();
    } else if (scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr) {
        up = camera->getUpVector();
    }
    up = normalisedOr(up, core::vector3df(0, 1, 0));
    forward = normalisedOr(forward, core::vector3df(0, 0, 1));
    // With up (0, 1, 0) and forward (0, 0, 1) this gives (-1, 0, 0). The drag plane's normal is
    // then (0, 0, 1) and the horizontal plane's (0, -1, 0); the sign does not matter, since a line
    // meets a plane at the same point either way.
    const core::vector3df right = normalisedOr(forward.crossProduct(up), core::vector3df(1, 0, 0));

    // The drag plane faces the camera; the horizontal plane lies along the ground.
    m_dragPlane.setPlane(m_grabPoint, normalisedOr(up.crossProduct(right), forward));
    m_horizontalPlane.setPlane(m_dragPoint, normalisedOr(forward.crossProduct(right), up));
    // A ray along the plane keeps the last target.
    intersectRay(m_rayStart, m_rayEnd, alongGround ? m_horizontalPlane : m_dragPlane, m_dragTarget);
    if (m_anchorBody)
        m_anchorBody->setKinematicTarget(px::PxTransform(convertVec3(m_dragTarget)));
    // PhysX only flags a broken joint and leaves the object in place, so the flag is polled here
    // and the grab ended by hand.
    if (m_joint && (m_joint->getConstraintFlags() & px::PxConstraintFlag::eBROKEN))
        disableJoint();
    // A cloth pulled further than it gives slips from the hand, as a joint breaks.
    if (m_joint && m_pinnedCloth)
        if (auto* object = dynamic_cast<PhysicsObject*>(m_grabbedObject.get());
            object && object->getClothGrabPinCount() == 0)
            disableJoint();
}

// Clears the whole grab and may be called with nothing held. m_grabbedObject is reset last because
// unpinning the cloth still needs it.
void NodePickObject::releaseGrab()
{
    // Through the physics manager, which holds the release while the scene steps.
    if (m_joint)
        releasePhysicsJoint();
    if (m_pinnedCloth)
        if (auto* object = dynamic_cast<PhysicsObject*>(m_grabbedObject.get()))
            object->unpinClothParticles();
    m_pinnedCloth = false;
    m_joint = nullptr;
    m_jointEnabled = false;
    m_grabbedObject.reset();
}

// The flag chooses between the selected and the hovered object. A null object is never picked,
// even when nothing is under the cursor.
bool NodePickObject::isPicked(const SceneObject* object, bool selected) const
{
    return object && object == (selected ? m_selectedObject.get() : m_hoveredObject.get());
}

// Not the plain opposite of isPicked(): for a null object both return false.
bool NodePickObject::isNotPicked(const SceneObject* object, bool selected) const
{
    return object && object != (selected ? m_selectedObject.get() : m_hoveredObject.get());
}

// True in the one frame where the object became current; an object held or hovered for longer is
// in both handles and fails the last test.
bool NodePickObject::wasJustPicked(const SceneObject* object, bool selected) const
{
    const SceneObject* now = selected ? m_selectedObject.get() : m_hoveredObject.get();
    const SceneObject* before = selected ? m_previousSelectedObject.get() : m_previousHoveredObject.get();
    return object && object == now && object != before;
}

// The mirror of wasJustPicked(). It compares handles, so an object that has since gone no longer
// matches.
bool NodePickObject::wasJustReleased(const SceneObject* object, bool selected) const
{
    const SceneObject* now = selected ? m_selectedObject.get() : m_hoveredObject.get();
    const SceneObject* before = selected ? m_previousSelectedObject.get() : m_previousHoveredObject.get();
    return object && object == before && object != now;
}

// The nearer of the static hit and the hovered hit, or zero without a camera. With a wall 5 units
// away and a hovered crate at 3, the result is 3; with nothing hovered it is 5.
f32 NodePickObject::getPickDistance() const
{
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!camera)
        return 0.0f;
    const core::vector3df eye = camera->getAbsolutePosition();
    const f32 toStatic = eye.getDistanceFrom(m_staticHitPosition);
    const f32 toHovered = m_hoveredObject.get() ? eye.getDistanceFrom(m_pickPosition) : FarDistance;
    return toHovered < toStatic ? toHovered : toStatic;
}
