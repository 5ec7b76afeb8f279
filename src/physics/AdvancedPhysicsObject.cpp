/*
 * Builds a swinging door from a dynamic body, a kinematic post beside it, an optional kinematic
 * stop and a joint, and gives doors and target blockers their collision words. Reading the
 * attributes sets the type and swing options, applies the filter and then builds the door, or
 * leaves that to the next OnAnimate when the running game has no mesh node yet. buildDoor works
 * out the poses of post, stop and joint from the door's current pose, or takes the ones saved by a
 * running game. The post has to exist before the joint, whose second frame is expressed in the
 * post's space.
 */
#include "physics/AdvancedPhysicsObject.h"

#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>

#include <cmath>

using namespace irr;

// Indexed by AdvancedType, so the order must match the enum; the null ends the list for the
// attribute functions.
const c8* const advancedTypeLiterals[] = {"Door", "TargetBlocker", nullptr};

namespace {
// The words of the hinge post and the stop: kinematic helpers that only the door touches.
constexpr px::PxU32 DoorPartWord0 = 32;
// These words pair with those in applyCollisionFilter: a moving door has word0 4 and a word1 of
// 447, which contains 32, while a target blocker's 399 lacks 32.
constexpr px::PxU32 DoorPartWord1 = 4;
constexpr px::PxU32 CollideListBit = 64;

px::PxTransform poseOf(const core::vector3df& position, const core::vector3df& rotationDegrees)
{
    return px::PxTransform(convertVec3(position), rotationToPxQuat(rotationDegrees));
}

// A kinematic body is not moved by forces or by the joint, so the post and the stop can hold the
// door. The pose set here also gives the post its rotation, since createBoxActor receives only a
// position.
void makeKinematicPart(PhysicsManager& physics, px::PxRigidDynamic* part, const px::PxTransform& pose)
{
    part->setRigidBodyFlag(px::PxRigidBodyFlag::eKINEMATIC, true);
    part->setGlobalPose(pose);
    physics.setActorFilterData(part, DoorPartWord0, DoorPartWord1);
}
} // namespace

scene::ISceneNode* createAdvancedPhysicsObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new AdvancedPhysicsObject(parent, manager);
}

AdvancedPhysicsObject::AdvancedPhysicsObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : PhysicsObject(parent, manager, id, SOT_ADVANCED_PHYSICS)
{
    // buildDoor needs a dynamic body and makes nothing without one.
    setPhysicsState(PS_DYNAMIC);
    setClipObject(false);
}

AdvancedPhysicsObject::~AdvancedPhysicsObject() { releaseDoor(); }

// Releases the joint before the actors it connects. Without a physics manager the pointers are
// only forgotten. Both paths leave them null, so a repeated call releases nothing twice.
void AdvancedPhysicsObject::releaseDoor()
{
    PhysicsManager* physics = objectPhysicsManager();
    if (!physics) {
        m_doorJoint = nullptr;
        m_hingeBox = m_stopBox = nullptr;
        return;
    }
    if (m_doorJoint)
        physics->releaseJoint(m_doorJoint);
    if (m_hingeBox)
        physics->releaseActor(m_hingeBox);
    if (m_stopBox)
        physics->releaseActor(m_stopBox);
    m_doorJoint = nullptr;
    m_hingeBox = m_stopBox = nullptr;
}

scene::ISceneNode* AdvancedPhysicsObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new AdvancedPhysicsObject(newParent, newManager, ID);
    // The copy reads what this object writes, with copies of its own children; a door's parts
    // are made for the copy's own pose.
    io::IAttributes* set = newManager->getFileSystem()->createEmptyAttributes(newManager->getVideoDriver());
    serializeAttributes(set);
    // In a running game serializeAttributes has just written true for a door; left so, the copy
    // would put its post, stop and joint at this object's poses.
    set->setAttribute("UseCheckpointPos", false);
    // The children go in before the attributes are read, so that the copy can find its mesh node
    // and build the door at once. Debug children are left out.
    for (scene::ISceneNode* child : getChildren())
        if (!child->isDebugObject())
            child->clone(copy, newManager);
    copy->deserializeAttributes(set);
    set->drop();
    // A parent holds the copy; without one the caller owns the creation reference.
    if (newParent)
        copy->drop();
    return copy;
}

void AdvancedPhysicsObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    PhysicsObject::serializeAttributes(out, options);
    out->addEnum("AdvancedType", m_advancedType, advancedTypeLiterals);
    // DoorOpensIn has no meaning for a door that swings both ways and is then not written.
    // UseCheckpointPos goes out only from a running game, so a level saved otherwise gets poses
    // worked out afresh.
    if (m_advancedType == AT_DOOR) {
        out->addBool("DoorOpensLeft", m_opensLeft);
        out->addBool("DoorOpensBothWays", m_opensBothWays);
        if (!m_opensBothWays)
            out->addBool("DoorOpensIn", m_opensIn);
        if (runState().runtimeActive)
            out->addBool("UseCheckpointPos", true);
    }
    if (runState().runtimeActive) {
        out->addVector3d("Box1Position", m_box1Position);
        out->addVector3d("Box1Rotation", m_box1Rotation);
        out->addVector3d("Box2Position", m_box2Position);
        out->addVector3d("Box2Rotation", m_box2Rotation);
        out->addVector3d("JointPosition", m_jointPosition);
        out->addQuaternion("JointRotation", m_jointRotation);
    }
}

void AdvancedPhysicsObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    if (in->existsAttribute("AdvancedType")) {
        // Any value other than the target blocker, an unknown name included, becomes a door. The
        // type is read before the base attributes, so a filter applied during that reading would
        // already see it.
        const s32 type = in->getAttributeAsEnumeration("AdvancedType", advancedTypeLiterals);
        m_advancedType = type == AT_TARGET_BLOCKER ? AT_TARGET_BLOCKER : AT_DOOR;
    }
    PhysicsObject::deserializeAttributes(in, options);
    auto readBool = [in](const c8* name, bool& value) {
        if (in->existsAttribute(name))
            value = in->getAttributeAsBool(name);
    };
    readBool("DoorOpensLeft", m_opensLeft);
    readBool("DoorOpensBothWays", m_opensBothWays);
    readBool("DoorOpensIn", m_opensIn);
    // A door blocks a character's view unless the level says otherwise; the plain object's
    // reading would let a moving body be seen through.
    const bool visionDefault =
        !in->existsAttribute("CharacterVisionBlock")
        || in->getAttributeAsEnumeration("CharacterVisionBlock", characterVisionBlockLiterals) == CVB_DEFAULT;
    // This applies to both types. An explicit value other than the default stays as the base class
    // read it.
    if (runState().runtimeActive && visionDefault)
        setCharacterVisionBlock(CVB_BLOCKS_VISION);
    // Cleared first, so that attributes without the entry give a door built from its own pose.
    // Once true it stays so until the next reading, and later calls of buildDoor reuse the stored
    // poses too.
    m_useCheckpointPos = false;
    readBool("UseCheckpointPos", m_useCheckpointPos);
    // A door saved half open needs these: working them out from its current pose would take the
    // half-open position for the closed one and shift the hinge and the swing range.
    if (m_useCheckpointPos) {
        auto readVector = [in](const c8* name, core::vector3df& value) {
            if (in->existsAttribute(name))
                value = in->getAttributeAsVector3d(name);
        };
        readVector("Box1Position", m_box1Position);
        readVector("Box1Rotation", m_box1Rotation);
        readVector("Box2Position", m_box2Position);
        readVector("Box2Rotation", m_box2Rotation);
        readVector("JointPosition", m_jointPosition);
        if (in->existsAttribute("JointRotation"))
            m_jointRotation = in->getAttributeAsQuaternion("JointRotation");
    }
    applyCollisionFilter();
    // Only a running game waits for the mesh node. Elsewhere buildDoor runs at once and logs when
    // there is none.
    m_doorWaitsForMesh = false;
    if (m_advancedType == AT_DOOR && runState().runtimeActive && !getMeshNode())
        m_doorWaitsForMesh = true;
    else if (m_advancedType == AT_DOOR)
        buildDoor();
}

void AdvancedPhysicsObject::OnAnimate(u32 timeMs)
{
    if (m_doorWaitsForMesh) {
        // Cleared before building, so a door still without a mesh logs once and not on every
        // frame.
        m_doorWaitsForMesh = false;
        buildDoor();
    }
    PhysicsObject::OnAnimate(timeMs);
}

void AdvancedPhysicsObject::applyCollisionFilter()
{
    PhysicsManager* physics = objectPhysicsManager();
    px::PxRigidActor* actor = getActor();
    if (!physics || !actor)
        return;
    // The two masks differ by 48, the bits 16 and 32; bit 32 is the word0 of the post and the
    // stop. A static object replaces both words, whatever its type.
    px::PxU32 word0 = 4, word1 = m_advancedType == AT_DOOR ? 447 : 399;
    if (getPhysicsState() == PS_STATIC) {
        word0 = 2;
        word1 = 413;
    }
    // None of the three masks contains this bit, so it marks exactly the objects with a collide
    // list: 447 becomes 511, for example.
    if (getCollideIDsTags()[0] != 0)
        word1 |= CollideListBit;
    physics->setActorFilterData(actor, word0, word1);
    actor->userData = getPhysicsUserData();
}

void AdvancedPhysicsObject::buildDoor()
{
    // The checks down to releaseDoor leave an existing door as it is; the later ones can end with
    // only some of the new parts made.
    scene::ISceneNode* meshNode = getMeshNode();
    if (!meshNode) {
        core::stringc text("ERROR: Door does not have a mesh: ");
        text += getSceneNodeLabel(this, true);
        logWithObject(text.c_str(), this, false, ELL_INFORMATION);
        return;
    }
    PhysicsManager* physics = objectPhysicsManager();
    px::PxRigidDynamic* door = getRigidDynamic();
    if (!physics || !physics->getPhysics() || !door)
        return;
    // A simulated body may have moved since the node was last updated, and the poses below start
    // from the node.
    if (getPhysicsState() == PS_DYNAMIC) {
        syncNodeFromBody();
        updateAbsolutePosition();
    }
    releaseDoor();

    core::vector3df size =
        meshNode->getBoundingBox().getExtent() * meshNode->getScale() * getAbsoluteTransformation().getScale();
    // A mirrored node has a negative scale, which would turn the half sizes negative.
    size.set(std::fabs(size.X), std::fabs(size.Y), std::fabs(size.Z));
    const float halfHeight = size.Y * 0.5f, depth = size.Z, halfWidth = size.X * 0.5f;
    const core::matrix4& world = getAbsoluteTransformation();
    const core::vector3df rotation = world.getRotationDegrees();
    const core::vector3df position = getAbsolutePosition();
    core::vector3df side(m_opensLeft ? -1.0f : 1.0f, 0, 0), back(0, 0, m_opensIn ? -1.0f : 1.0f);
    world.rotateVect(side);
    world.rotateVect(back);
    // rotateVect applies the matrix with its scale, so the directions must be brought back to
    // length one before they are multiplied by distances.
    side.normalize();
    back.normalize();

    if (!m_useCheckpointPos) {
        // The post's centre lies half a unit beyond the door's edge: 50.5 from the middle for a
        // door 100 wide. The joint position adds the half height taken off here back on.
        m_box1Position = position - core::vector3df(0, halfHeight, 0) + side * (halfWidth + 0.5f);
        m_box1Rotation = rotation;
    }
    m_hingeBox = physics->createBoxActor(m_box1Position, core::vector3df(0.5f, halfHeight, 0.5f * depth), 10.0f);
    if (!m_hingeBox)
        return;
    makeKinematicPart(*physics, m_hingeBox, poseOf(m_box1Position, m_box1Rotation));

    if (!m_opensBothWays) {
        if (!m_useCheckpointPos) {
            m_box2Position = position + back * depth;
            m_box2Rotation = rotation;
        }
        px::PxRigidActor* stop = physics->createObjectBoxActor(poseOf(m_box2Position, m_box2Rotation),
                                                               px::PxTransform(), this, core::vector3df(), meshNode,
                                                               getMass(), getRestitution(), getFriction(), false, true);
        // Only a dynamic actor can be made kinematic and kept as the stop. Another kind is
        // released here, as no member would hold it.
        if (stop && stop->getType() == px::PxActorType::eRIGID_DYNAMIC) {
            m_stopBox = static_cast<px::PxRigidDynamic*>(stop);
            makeKinematicPart(*physics, m_stopBox, poseOf(m_box2Position, m_box2Rotation));
        } else if (stop) {
            physics->releaseActor(stop);
        }
    }

    const px::PxTransform doorPose = door->getGlobalPose();
    if (!m_useCheckpointPos) {
        const float x0 = m_opensLeft ? -0.5f : 0.5f;
        const float z0 = m_opensBothWays ? 0.0f : (m_opensIn ? -0.5f * depth : 0.5f * depth);
        // Steps back half a unit from the post to the door's edge, and half the depth to the face
        // away from the stop. For an unrotated door 100 wide and 4 deep that opens right and not
        // in, the joint lies at X 50 and Z -2 from the door's middle. A door that opens both ways
        // turns about the middle of its depth.
        m_jointPosition =
            m_box1Position - convertVec3(doorPose.q.rotate(px::PxVec3(x0, 0, z0))) + core::vector3df(0, halfHeight, 0);
        // True when exactly one of the two options is set; the side the door swings to depends on
        // the pair.
        const bool negative = (m_opensIn && !m_opensLeft) || (!m_opensIn && m_opensLeft);
        const px::PxQuat yaw = rotationToPxQuat(core::vector3df(0, negative ? -45.0f : 45.0f, 0));
        // The joint frame in the door body's frame.
        const px::PxQuat local = doorPose.q.getConjugate() * yaw;
        m_jointRotation.set(local.x, local.y, local.z, local.w);
    }
    const px::PxVec3 jointWorld = convertVec3(m_jointPosition);
    const px::PxTransform doorFrame(
        doorPose.transformInv(jointWorld),
        px::PxQuat(m_jointRotation.X, m_jointRotation.Y, m_jointRotation.Z, m_jointRotation.W));
    // This frame has no rotation of its own, so the joint measures the swing against the post's
    // axes.
    const px::PxTransform hingeFrame(m_hingeBox->getGlobalPose().transformInv(jointWorld));
    m_doorJoint = px::PxD6JointCreate(*physics->getPhysics(), door, doorFrame, m_hingeBox, hingeFrame);
    if (!m_doorJoint)
        return;
    // Leaves out only swing1, the turn about the joint's Y axis, which is set below.
    for (px::PxD6Axis::Enum axis :
         {px::PxD6Axis::eX, px::PxD6Axis::eY, px::PxD6Axis::eZ, px::PxD6Axis::eTWIST, px::PxD6Axis::eSWING2})
        m_doorJoint->setMotion(axis, px::PxD6Motion::eLOCKED);
    if (m_opensBothWays) {
        m_doorJoint->setMotion(px::PxD6Axis::eSWING1, px::PxD6Motion::eFREE);
    } else {
        m_doorJoint->setMotion(px::PxD6Axis::eSWING1, px::PxD6Motion::eLIMITED);
        // The first angle is 45 degrees to either side of the middle. An unrotated door starts
        // turned 45 degrees by the yaw above, at one end of that range, which leaves a quarter
        // turn in one direction. The second angle belongs to swing2, which is locked.
        px::PxJointLimitCone limit(0.7853982f, 1.5707964f, 0.05f);
        limit.restitution = 0.0f;
        limit.bounceThreshold = 0.5f;
        limit.stiffness = 0.0f;
        limit.damping = 0.0f;
        m_doorJoint->setSwingLimit(limit);
        m_doorJoint->setConstraintFlag(px::PxConstraintFlag::eCOLLISION_ENABLED, false);
    }
    m_hingeBox->setLinearDamping(getLinearDamping());
    m_hingeBox->setAngularDamping(getAngularDamping());
    door->setLinearDamping(getLinearDamping());
    door->setAngularDamping(getAngularDamping());
}
