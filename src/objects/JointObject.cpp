/*
 * Connects one physics object to a second one, or to the world, with a physics joint whose kind,
 * limits and drives come from stored settings. Loading fills the settings and two object
 * references; at run time it then asks for a refresh, and the next OnAnimate turns the references
 * into object and marker handles and builds the joint if it is enabled. Building checks the
 * bodies, releases the former joint, finds a local frame for each body and hands over to the joint
 * builders. A timer started with each new joint delays its break limits. Disabling saves the local
 * poses, so that a rebuild can put the joint back in the same place.
 */
#include "objects/JointObject.h"

#include "core/RunState.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "objects/JointBuilders.h"
#include "objects/MarkerObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsSoundHooks.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/AttributeFilter.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"

#include <IAttributes.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace irr;

// The position in this list is the index that jointKindToIndex and indexToJointKind translate, so
// a new kind needs an entry here and a case in both. The null ends the list.
const c8* const jointTypeLiterals[] = {"D6", "Distance", "Fixed", "Prismatic", "Revolute", "Spherical", nullptr};
const c8* const jointMotionLiterals[] = {"Locked", "Limited", "Free", nullptr};

namespace {

// Passed as the break limit where the stored one is 0, so that the joint does not break on that
// side.
constexpr float kLargestF32 = std::numeric_limits<float>::max();
constexpr float kRadiansToDegrees = 57.295776f;
// The contact distance a limit gets when a file gave it none.
constexpr float kDefaultContactDistance = 0.05f;
// Both setters clamp to 1 up to this value: 0 becomes 1 and 300 becomes 255.
constexpr u32 kMaxSolverIterations = 255;

// Both name tables share the index of JointSettings::drives: entry 3 of each belongs to the twist
// drive.
const c8* const kDriveNames[6] = {"XDrive", "YDrive", "ZDrive", "TwistDrive", "SwingDrive", "SlerpDrive"};
const c8* const kAccelNames[6] = {"XAccel", "YAccel", "ZAccel", "TwistAccel", "SwingAccel", "SlerpAccel"};

scene::ISceneNode* createJointObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new JointObject(parent, manager, -1);
}

void logWithLabel(const char* text, scene::ISceneNode* object)
{
    core::stringc line(text);
    line += getSceneNodeLabel(object, false);
    logWithObject(line.c_str(), object, false, ELL_ERROR);
}

bool finite2(const core::vector2df& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// Folds the pair into one number for the scalar test: a pair with a NaN or an infinity in either
// component is tested as NAN, a good one as 0.
bool acceptFinite(scene::ISceneNode* object, const char* attribute, const core::vector2df& v)
{
    return acceptFiniteAttribute(object, attribute, finite2(v) ? 0.0f : NAN);
}

// An absent or refused value leaves the field as it was, so defaults and earlier values survive.
// The two vector readers below keep the same rule.
void readFloat(io::IAttributes* in, scene::ISceneNode* object, const char* name, float& field)
{
    if (!in->existsAttribute(name))
        return;
    const float value = in->getAttributeAsFloat(name);
    if (acceptFiniteAttribute(object, name, value))
        field = value;
}

void readVector2(io::IAttributes* in, scene::ISceneNode* object, const char* name, core::vector2df& field)
{
    if (!in->existsAttribute(name))
        return;
    const core::vector2df value = in->getAttributeAsVector2d(name);
    if (acceptFinite(object, name, value))
        field = value;
}

void readVector3(io::IAttributes* in, scene::ISceneNode* object, const char* name, core::vector3df& field)
{
    if (!in->existsAttribute(name))
        return;
    const core::vector3df value = in->getAttributeAsVector3d(name);
    if (acceptFiniteAttribute(object, name, value))
        field = value;
}

bool named(const ObjectReference& reference) { return reference.isSet() && reference.hasNamePart(); }

// A null body, which stands for the world, does not count as static here.
bool isStatic(px::PxRigidActor* body) { return body && body->getType() == px::PxActorType::eRIGID_STATIC; }

// Gives null for a static body and for the world, so callers can loop over both bodies without a
// test of their own.
px::PxRigidDynamic* dynamicOf(px::PxRigidActor* body)
{
    return body && body->getType() == px::PxActorType::eRIGID_DYNAMIC ? static_cast<px::PxRigidDynamic*>(body)
                                                                      : nullptr;
}

bool levelLoading()
{
    LevelManager* levels = levelInfoManager();
    return levels && levels->isLoading();
}

// The text "0" stands for no object. A reference that already reads so is not parsed again.
void resetToNone(ObjectReference& reference)
{
    if (std::strcmp(reference.getText(), "0") != 0)
        reference.parse("0");
}

} // namespace

void registerJointTypes() { registerSceneObjectClass(SOT_JOINT, &createJointObject); }

JointObject::JointObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{}

JointObject::~JointObject()
{
    // The objects must not keep a joint that is gone.
    detachFromObjects();
    releasePhysicsJoint();
}

// The table is built once, on the first call, on top of the base class's. Drives, springs and most
// limits are not in it: serializeAttributes and deserializeAttributes handle those by hand,
// because which of them are written depends on the joint type and the motions.
const PropertyTable& JointObject::properties()
{
    using S = JointObject;
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("JointEnabled", &S::getJointEnabled, &S::setJointEnabled);
        t.add("UseJointAsMarker", &S::m_useJointAsMarker);
        t.add("ObjectID1", &S::m_objectId1);
        t.add("ObjectID2", &S::m_objectId2);
        t.add("CollideJointedObjects", &S::m_collideJointedObjects);
        t.add("ContinuousUpdate", &S::m_continuousUpdate);
        t.add("UseDefaultIterationCount", &S::m_useDefaultIterationCount);
        t.add("PositionSolverIteration", &S::getPositionSolverIteration, &S::setPositionSolverIteration);
        t.add("VelocitySolverIteration", &S::getVelocitySolverIteration, &S::setVelocitySolverIteration);
        t.add("BreakForce", &S::getBreakForce, &S::setBreakForce);
        t.add("BreakTorque", &S::getBreakTorque, &S::setBreakTorque);
        t.add("JointType", &S::getJointTypeIndex, &S::setJointTypeIndex).enumeration(jointTypeLiterals);
        t.add("SphereLimitCone", &S::getSphereLimitCone, &S::setSphereLimitCone);
        t.add("SphereLimitDistance", &S::getSphereLimitDistance, &S::setSphereLimitDistance);
        t.add("X", &S::getMotionAt<0>, &S::setMotionAt<0>).enumeration(jointMotionLiterals);
        t.add("Y", &S::getMotionAt<1>, &S::setMotionAt<1>).enumeration(jointMotionLiterals);
        t.add("Z", &S::getMotionAt<2>, &S::setMotionAt<2>).enumeration(jointMotionLiterals);
        t.add("Twist", &S::getMotionAt<3>, &S::setMotionAt<3>).enumeration(jointMotionLiterals);
        t.add("Swing1", &S::getMotionAt<4>, &S::setMotionAt<4>).enumeration(jointMotionLiterals);
        t.add("Swing2", &S::getMotionAt<5>, &S::setMotionAt<5>).enumeration(jointMotionLiterals);
    });
    return table;
}

// ---- engine node operations ---------------------------------------------------------------

void JointObject::OnRegisterSceneNode()
{
    // The stock behaviour: the children register while the joint is visible.
    if (IsVisible)
        ISceneNode::OnRegisterSceneNode();
}

// The steps build on each other: references are resolved before the joint is built, and a joint
// built here already counts this frame's time towards its break limits and can have its poses
// updated in the same call.
void JointObject::OnAnimate(u32 timeMs)
{
    SceneObject::OnAnimate(timeMs);

    // Named references are looked up again every frame until the joint exists; plain ids once.
    // Two static bodies stay refused until the references mean other objects (or a body
    // changes its state), so that the refusal is neither rebuilt nor logged every frame.
    if (m_refreshPending || (!m_joint && (named(m_objectId1) || named(m_objectId2)))) {
        // Remembered before the flag is cleared: newly read attributes force a build even for a
        // refused static pair, and also replace a joint that already exists.
        const bool reread = m_refreshPending;
        m_refreshPending = false;
        resolveObjects();
        if (runState().runtimeActive && m_jointEnabled && (reread || !isRefusedPairUnchanged()))
            createJoint();
    }

    // A negative timer means that no countdown runs. createJoint sets it to 0; with a span of 0.5
    // s and frames of 0.2 s it reads 0.2, 0.4 and 0.6, and the limits are applied on the fourth
    // frame, which finds it past the span.
    if (m_jointEnabled && m_breakTimer >= 0.0f) {
        if (m_breakTimer > UnbreakableSeconds) {
            applyBreakLimits();
            m_breakTimer = -1.0f;
        } else {
            m_breakTimer += runState().getDeltaTime();
        }
    }

    if (m_joint && m_continuousUpdate)
        updateLocalPoses();
}

// The copy gets its new id only after the attributes are copied, so that nothing brought over from
// the source replaces it. With a parent, the parent holds the copy and the creation reference is
// dropped, so the caller gets a borrowed pointer; without one the caller owns that reference.
scene::ISceneNode* JointObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    scene::ISceneNode* parent = newParent ? newParent : Parent;
    scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    auto* copy = new JointObject(parent, manager, ID);
    const s32 newId = registerObjectId(copy, -1);
    copyAttributesThroughSet(*this, *copy);
    if (newId != 0)
        copy->setID(newId);
    if (parent)
        copy->drop();
    return copy;
}

// ---- attribute exchange -------------------------------------------------------------------

void JointObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    // This thins out the attributes of the property table only. Those that serializeAttributes
    // adds by hand are chosen there.
    SceneObject::chooseAttributesToWrite(filter, options);
    if (!writesObjectReferences()) {
        filter.skip("ObjectID1");
        filter.skip("ObjectID2");
        filter.skip("CollideJointedObjects");
    }
    // The counts have no effect while the default is used: createJoint then leaves the bodies'
    // solver counts alone.
    if (m_useDefaultIterationCount) {
        filter.skip("PositionSolverIteration");
        filter.skip("VelocitySolverIteration");
    }
    if (m_jointType != JK_D6)
        for (const c8* name : {"X", "Y", "Z", "Twist", "Swing1", "Swing2"})
            filter.skip(name);
    if (m_jointType != JK_SPHERICAL) {
        filter.skip("SphereLimitCone");
        filter.skip("SphereLimitDistance");
    }
}

// Only what the current joint type uses is written. A revolute joint switched to fixed and then
// saved loses its revolute limits in the file, though the object still holds them.
void JointObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    const JointSettings& s = m_settings;
    auto limited = [&](int axis) { return s.motions[axis] == JM_LIMITED; };
    switch (m_jointType) {
    case JK_D6: {
        // The motion with the same index decides whether a drive is written. The slerp drive has
        // index 5, so it is written only while Swing2 is not locked.
        for (int axis = 0; axis < 6; ++axis)
            if (s.motions[axis] != JM_LOCKED) {
                out->addVector3d(kDriveNames[axis], s.drives[axis].values);
                out->addBool(kAccelNames[axis], s.drives[axis].acceleration);
            }
        // One limited axis is enough for its whole group: with only X limited, the joint spring,
        // the joint damping and the linear limit are all written.
        const bool linear = limited(0) || limited(1) || limited(2);
        const bool swing = limited(4) || limited(5);
        const bool twist = limited(3);
        if (linear) {
            out->addFloat("JointSpring", s.jointSpring);
            out->addFloat("JointDamping", s.jointDamping);
        }
        if (swing) {
            out->addFloat("SwingSpring", s.swingSpring);
            out->addFloat("SwingDamping", s.swingDamping);
        }
        if (twist) {
            out->addFloat("TwistSpring", s.twistSpring);
            out->addFloat("TwistDamping", s.twistDamping);
        }
        out->addVector3d("LinearDriveVelocity", s.linearDriveVelocity);
        out->addVector3d("AngularDriveVelocity", s.angularDriveVelocity);
        out->addString("DrivePositionMarkerID", m_drivePositionMarkerId.getText());
        if (linear) {
            out->addFloat("LinearLimit", s.linearLimit);
            out->addFloat("LinearLimitDistance", s.linearLimitDistance);
        }
        if (swing) {
            out->addVector2d("SwingLimitPair", s.swingLimitPair);
            out->addFloat("SwingLimitDistance", s.swingLimitDistance);
        }
        if (twist) {
            out->addVector2d("TwistLimitPair", s.twistLimitPair);
            out->addFloat("TwistLimitThreshold", s.twistLimitThreshold);
        }
        break;
    }
    case JK_SPHERICAL:
        out->addFloat("SwingSpring", s.swingSpring);
        out->addFloat("SwingDamping", s.swingDamping);
        break;
    case JK_DISTANCE:
        out->addVector2d("MinMaxDistance", s.minMaxDistance);
        out->addFloat("JointSpring", s.jointSpring);
        out->addFloat("JointDamping", s.jointDamping);
        break;
    case JK_PRISMATIC:
        out->addVector2d("PrismaticLimitPair", s.prismaticLimitPair);
        out->addFloat("PrismaticLimitDistance", s.prismaticLimitDistance);
        break;
    case JK_REVOLUTE:
        out->addVector2d("RevoluteLimitPair", s.revoluteLimitPair);
        out->addFloat("RevoluteLimitDistance", s.revoluteLimitDistance);
        out->addFloat("TwistSpring", s.twistSpring);
        out->addFloat("TwistDamping", s.twistDamping);
        break;
    default: break;
    }
    out->addBool("AllowOneMarkerTwoObjects", m_allowOneMarkerTwoObjects);
}

void JointObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // A file without them names no object.
    resetToNone(m_objectId1);
    resetToNone(m_objectId2);
    // The base part runs before the distances are mended below, since the sphere limits come in
    // through the property table.
    SceneObject::deserializeAttributes(in, options);

    JointSettings& s = m_settings;
    // From here on the attributes are read whatever the joint type is, so a file may carry
    // settings for a kind that is not in use.
    for (int axis = 0; axis < 6; ++axis) {
        readVector3(in, this, kDriveNames[axis], s.drives[axis].values);
        if (in->existsAttribute(kAccelNames[axis]))
            s.drives[axis].acceleration = in->getAttributeAsBool(kAccelNames[axis]);
    }
    readVector3(in, this, "LinearDriveVelocity", s.linearDriveVelocity);
    readVector3(in, this, "AngularDriveVelocity", s.angularDriveVelocity);
    if (in->existsAttribute("DrivePositionMarkerID"))
        m_drivePositionMarkerId.parse(in->getAttributeAsString("DrivePositionMarkerID").c_str());
    readVector2(in, this, "MinMaxDistance", s.minMaxDistance);
    readFloat(in, this, "JointSpring", s.jointSpring);
    readFloat(in, this, "JointDamping", s.jointDamping);
    readFloat(in, this, "SwingSpring", s.swingSpring);
    readFloat(in, this, "SwingDamping", s.swingDamping);
    readFloat(in, this, "TwistSpring", s.twistSpring);
    readFloat(in, this, "TwistDamping", s.twistDamping);
    readVector2(in, this, "PrismaticLimitPair", s.prismaticLimitPair);
    readVector2(in, this, "RevoluteLimitPair", s.revoluteLimitPair);
    readFloat(in, this, "PrismaticLimitDistance", s.prismaticLimitDistance);
    readFloat(in, this, "RevoluteLimitDistance", s.revoluteLimitDistance);
    readFloat(in, this, "LinearLimit", s.linearLimit);
    readFloat(in, this, "LinearLimitDistance", s.linearLimitDistance);
    // The older names of the two pairs.
    readVector2(in, this, "TwistLimit", s.twistLimitPair);
    readVector2(in, this, "SwingLimit", s.swingLimitPair);

    // Read after the older names, so a file that holds both ends up with this pair. Without this
    // pair the contact distance is not read either and keeps its value.
    if (in->existsAttribute("TwistLimitPair")) {
        readVector2(in, this, "TwistLimitPair", s.twistLimitPair);
        // Older files kept the contact distance in radians.
        float threshold = 0.0f;
        // An old value of 0.1 radians becomes about 5.73 degrees. A TwistLimitThreshold in the
        // same file replaces it, and with neither the threshold is set to 0.
        if (in->existsAttribute("TwistLimitDistance"))
            threshold = in->getAttributeAsFloat("TwistLimitDistance") * kRadiansToDegrees;
        if (in->existsAttribute("TwistLimitThreshold"))
            threshold = in->getAttributeAsFloat("TwistLimitThreshold");
        if (acceptFiniteAttribute(this, "TwistLimitThreshold", threshold))
            s.twistLimitThreshold = threshold;
    }
    if (in->existsAttribute("SwingLimitPair")) {
        readVector2(in, this, "SwingLimitPair", s.swingLimitPair);
        // A pair without a distance sets the distance to 0, which the mending below then turns
        // into the default if the pair is not zero.
        float distance = 0.0f;
        if (in->existsAttribute("SwingLimitDistance"))
            distance = in->getAttributeAsFloat("SwingLimitDistance");
        if (acceptFiniteAttribute(this, "SwingLimitDistance", distance))
            s.swingLimitDistance = distance;
    }

    // A limit that exists without a contact distance gets a small one.
    auto mend = [](float& distance, bool limitSet) {
        // Only 0 is replaced: a prismatic pair of -1 and 1 with distance 0 gets 0.05, while a
        // distance of -1, the automatic one, stays. A zero pair counts as no limit and keeps its
        // 0.
        if (distance == 0.0f && limitSet)
            distance = kDefaultContactDistance;
    };
    const core::vector2df zero2(0, 0);
    mend(s.prismaticLimitDistance, s.prismaticLimitPair != zero2);
    mend(s.swingLimitDistance, s.swingLimitPair != zero2);
    mend(s.revoluteLimitDistance, s.revoluteLimitPair != zero2);
    mend(s.sphereLimitDistance, s.sphereLimitCone != zero2);
    mend(s.linearLimitDistance, s.linearLimit != 0.0f);

    // Unlike the other attributes read here, an absent one does not keep the old value but turns
    // the option off.
    m_allowOneMarkerTwoObjects =
        in->existsAttribute("AllowOneMarkerTwoObjects") && in->getAttributeAsBool("AllowOneMarkerTwoObjects");
    // The references are not resolved here. The next OnAnimate does that and rebuilds the joint,
    // if it is enabled.
    if (runState().runtimeActive)
        m_refreshPending = true;
}

// ---- state --------------------------------------------------------------------------------

bool JointObject::isBroken() const
{
    // A broken joint still exists: m_joint stays set until it is released, so OnAnimate does not
    // rebuild it just because its references are named.
    return m_joint && m_joint->getConstraintFlags().isSet(px::PxConstraintFlag::eBROKEN);
}

// At run time this tells whether a joint really holds; otherwise there need be no joint yet, and
// the setting answers instead.
bool JointObject::isJointActive() const
{
    if (runState().runtimeActive)
        return m_joint && !isBroken();
    return m_jointEnabled;
}

bool JointObject::isBrokenOrDisabled() const { return !m_jointEnabled || isBroken(); }

// Outside run time and during a level load the flag is only stored, and OnAnimate builds the joint
// later. Otherwise the flag is left to enableJoint and disableJoint, so that it stays false when
// the joint could not be built.
void JointObject::setJointEnabled(bool enabled)
{
    if (!runState().runtimeActive || levelLoading()) {
        m_jointEnabled = enabled;
        return;
    }
    if (enabled && !m_jointEnabled)
        enableJoint();
    else if (!enabled && m_jointEnabled)
        disableJoint();
}

// ---- the objects --------------------------------------------------------------------------

PhysicsObject* JointObject::getObject1() const
{
    return static_cast<PhysicsObject*>(sceneObjectCast(static_cast<scene::ISceneNode*>(m_object1.get()), SOT_PHYSICS));
}

PhysicsObject* JointObject::getObject2() const
{
    return static_cast<PhysicsObject*>(sceneObjectCast(static_cast<scene::ISceneNode*>(m_object2.get()), SOT_PHYSICS));
}

// The unchecked casts here rely on the resolving methods, which put only objects of type
// SOT_MARKER into the marker handles.
MarkerObject* JointObject::getMarker1() const { return static_cast<MarkerObject*>(m_marker1.get()); }
MarkerObject* JointObject::getMarker2() const { return static_cast<MarkerObject*>(m_marker2.get()); }
MarkerObject* JointObject::getDrivePositionMarker() const
{
    return static_cast<MarkerObject*>(m_drivePositionMarker.get());
}

// Looks the marker up afresh on each call. The handle is emptied when the reference is unset or
// leads to something other than a marker.
MarkerObject* JointObject::resolveDrivePositionMarker()
{
    SceneObject* found = m_drivePositionMarkerId.isSet() ? resolveReference(m_drivePositionMarkerId, SOT_MARKER)
                                                         : nullptr;
    m_drivePositionMarker.set(sceneObjectCast(found, SOT_MARKER));
    return getDrivePositionMarker();
}

void JointObject::resolveObjects()
{
    ObjectReference* references[2] = {&m_objectId1, &m_objectId2};
    SceneObjectHandle* markers[2] = {&m_marker1, &m_marker2};
    SceneObjectHandle* objects[2] = {&m_object1, &m_object2};
    for (int side = 0; side < 2; ++side) {
        // The lookup is not narrowed to one type, since a reference may name either a physics
        // object or a marker; the casts that follow tell them apart.
        SceneObject* found = references[side]->isSet() ? resolveReference(*references[side], 0) : nullptr;
        SceneObject* marker = sceneObjectCast(found, SOT_MARKER);
        // Also set when null, so that a reference which now names a plain object does not keep the
        // marker of an earlier lookup.
        markers[side]->set(marker);
        if (!marker) {
            objects[side]->set(sceneObjectCast(found, SOT_PHYSICS));
            continue;
        }
        // A marker names its body indirectly: the physics object it hangs under is jointed, and
        // the marker itself only supplies the frame in computeFrames.
        scene::ISceneNode* parent = marker->getParent();
        if (SceneObject* body = sceneObjectCast(parent, SOT_PHYSICS))
            objects[side]->set(body);
        else if (sceneObjectCast(parent, SOT_LEVEL_INFO)) {
            // A marker under the level stands for player 0 (none without a player).
            const PhysicsGameplayHooks& hooks = physicsGameplayHooks();
            objects[side]->set(hooks.firstPlayer ? sceneObjectCast(hooks.firstPlayer(), SOT_PHYSICS) : nullptr);
        }
    }
}

// ---- building -----------------------------------------------------------------------------

bool JointObject::checkBodies()
{
    PhysicsObject* object1 = getObject1();
    PhysicsObject* object2 = getObject2();
    // Object 1 is required, and its absence is not logged, as a named reference may still be found
    // in a later frame. A missing object 2 is allowed and means the world.
    if (!object1)
        return false;
    if (!object1->getActor() || (object2 && !object2->getActor())) {
        // The references stay as written: the objects may get their bodies later, and a
        // checkpoint must not lose what the level joints.
        if (!m_loggedNoBodies)
            logWithLabel("ERROR: JointObject does not have two collision bodies: ", this);
        // Keeps the error to one line however often the build is tried. createJoint clears the
        // flag once a joint has been made.
        m_loggedNoBodies = true;
        // While there is no joint, named references are looked up again in the next frame and fill
        // these handles anew.
        m_object1.reset();
        m_object2.reset();
        return false;
    }
    if (object2 && isStatic(object1->getActor()) && isStatic(object2->getActor())) {
        if (!m_loggedStaticPair)
            logWithLabel("ERROR: JointObject cannot joint 2 static bodies: ", this);
        m_loggedStaticPair = true;
        // isRefusedPairUnchanged compares against these two, which spares OnAnimate a new attempt
        // in each frame. They are cleared as soon as a pair passes.
        m_refused1.set(object1);
        m_refused2.set(object2);
        return false;
    }
    m_refused1.reset();
    m_refused2.reset();
    return true;
}

// True only while the references still lead to the very pair that was refused and both bodies are
// still static. Empty handles give false, so a joint that was never refused is tried normally.
bool JointObject::isRefusedPairUnchanged() const
{
    auto* refused1 = static_cast<PhysicsObject*>(m_refused1.get());
    auto* refused2 = static_cast<PhysicsObject*>(m_refused2.get());
    return refused1 && refused2 && refused1 == getObject1() && refused2 == getObject2()
           && isStatic(refused1->getActor()) && isStatic(refused2->getActor());
}

// Expresses a world frame in the space of the object's body. With an unrotated owner at (10, 0,
// 0), a frame at (12, 0, 0) becomes (2, 0, 0). Without a physics object the result is the
// identity.
px::PxTransform JointObject::localFrameIn(SceneObject* object, const px::PxTransform& world)
{
    PhysicsObject* physics = static_cast<PhysicsObject*>(sceneObjectCast(object, SOT_PHYSICS));
    if (!physics)
        return px::PxTransform();
    // The frame must be relative to the object that owns the body, which can be an ancestor of the
    // one named; the object itself stands in when there is no root.
    PhysicsObject* owner = physics->getPhysicsRoot();
    if (!owner)
        owner = physics;
    // The body is unscaled: its space is the owner's position and rotation only.
    const px::PxTransform ownerPose(convertVec3(owner->getAbsolutePosition()),
                                    rotationToPxQuat(owner->getAbsoluteRotation()));
    return ownerPose.getInverse() * world;
}

px::PxTransform JointObject::ownWorldFrame() const
{
    return px::PxTransform(convertVec3(getAbsolutePosition()), rotationToPxQuat(getAbsoluteRotation()));
}

// Each frame takes the first source that applies: a marker, then the joint's own place if it
// serves as marker, then the pose of a body. For the world side the local frame is simply a world
// frame, so it needs no conversion.
bool JointObject::computeFrames(px::PxRigidActor* body0, px::PxRigidActor* body1, px::PxTransform& frame0,
                                px::PxTransform& frame1)
{
    PhysicsObject* object1 = getObject1();
    PhysicsObject* object2 = getObject2();
    MarkerObject* marker1 = getMarker1();
    MarkerObject* marker2 = getMarker2();

    if (marker1)
        frame0 = marker1->getLocalFrame();
    else if (m_useJointAsMarker)
        frame0 = localFrameIn(object1, ownWorldFrame());
    else if (body1)
        frame0 = localFrameIn(object1, body0->getGlobalPose());
    else
        frame0 = body0 ? body0->getGlobalPose() : px::PxTransform();

    // Marker 2 counts only beside marker 1. With marker 1 alone and m_allowOneMarkerTwoObjects
    // set, that marker's world frame is expressed in object 2, so both frames meet there: a marker
    // at (3, 0, 0) and an unrotated object 2 at (5, 0, 0) give (-2, 0, 0).
    if (marker2 && marker1)
        frame1 = marker2->getLocalFrame();
    else if (m_useJointAsMarker)
        frame1 = object2 ? localFrameIn(object2, ownWorldFrame()) : ownWorldFrame();
    else if (body1)
        frame1 = localFrameIn(object2, m_allowOneMarkerTwoObjects && marker1 ? marker1->getWorldFrame()
                                                                            : body0->getGlobalPose());
    else if (marker1)
        frame1 = marker1->getWorldFrame();
    else {
        // Reached with no body 1, no marker 1 and the joint not used as marker, so nothing says
        // where the world end belongs. The joint is still built, with its own place as that end.
        logWithLabel("ERROR: Joint usage invalid (try 'UseJointAsMarker') for JointObject: ", this);
        frame1 = ownWorldFrame();
    }
    return true;
}

// A failed body check returns before anything is released, so a joint that exists then stays. Past
// that point the old joint is gone, whether or not a new one is made.
bool JointObject::createJoint()
{
    if (!checkBodies())
        return false;
    // Through the manager: a joint must not go while the scene steps.
    releasePhysicsJoint();
    // Starts the countdown in OnAnimate. Until it ends, setBreakForce and setBreakTorque only
    // store their values.
    m_breakTimer = 0.0f;

    PhysicsObject* object1 = getObject1();
    PhysicsObject* object2 = getObject2();
    px::PxRigidActor* body0 = object1 ? object1->getActor() : nullptr;
    px::PxRigidActor* body1 = object2 ? object2->getActor() : nullptr;
    if (object1)
        object1->addJoint(this);
    if (object2)
        object2->addJoint(this);

    // The actors are compared, not the objects, so two different objects that share one body are
    // refused as well.
    if (body0 == body1) {
        logWithLabel("ERROR: JointObject attempting to joint the same object to itself: ", this);
        resetToNone(m_objectId2);
        return false;
    }
    px::PxTransform frame0, frame1;
    computeFrames(body0, body1, frame0, frame1);
    // Set by recreateJoint. The bodies may have moved since the joint was made, and frames
    // computed from where they stand now would take that shifted position as the joint's rest
    // position.
    if (m_reuseSavedFrames) {
        frame0 = m_savedLocalPose[0];
        frame1 = m_savedLocalPose[1];
    }

    m_joint = joint_builders::buildJoint(*this, body0, body1, frame0, frame1);
    if (!m_joint) {
        // Reported off: the objects would otherwise count on a joint that is not there.
        logWithLabel("ERROR: JointObject could not make its joint: ", this);
        m_jointEnabled = false;
        return false;
    }
    // With a joint made, a later failure is news again and may be logged once more.
    m_loggedNoBodies = false;
    m_loggedStaticPair = false;

    // A joint that can break starts with its awake dynamic bodies at rest, so that speed they had
    // before does not load it. Sleeping bodies are left alone, and static ones and the world are
    // skipped.
    if (m_settings.breakForce != 0.0f || m_settings.breakTorque != 0.0f)
        for (px::PxRigidActor* body : {body0, body1})
            if (px::PxRigidDynamic* dynamic = dynamicOf(body); dynamic && PhysicsManager::isDynamicAwake(body)) {
                dynamic->setLinearVelocity(px::PxVec3(0, 0, 0));
                dynamic->setAngularVelocity(px::PxVec3(0, 0, 0));
            }
    m_joint->setConstraintFlag(px::PxConstraintFlag::eCOLLISION_ENABLED, m_collideJointedObjects);

    // Counts are only ever raised here: a body at 4 with a setting of 8 goes to 8, and one at 16
    // stays at 16. So of several joints on one body the highest demand wins, and disabling a joint
    // does not lower the count again.
    if (!m_useDefaultIterationCount)
        for (px::PxRigidActor* body : {body0, body1})
            if (px::PxRigidDynamic* dynamic = dynamicOf(body)) {
                px::PxU32 position = 0, velocity = 0;
                dynamic->getSolverIterationCounts(position, velocity);
                dynamic->setSolverIterationCounts(std::max<px::PxU32>(position, m_positionSolverIteration),
                                                  std::max<px::PxU32>(velocity, m_velocitySolverIteration));
            }
    m_jointEnabled = true;
    return true;
}

// Only named references are looked up again; plain ids use the objects found earlier. The enabled
// flag is left to createJoint, which sets it on success.
void JointObject::enableJoint()
{
    if (!m_joint && (named(m_objectId1) || named(m_objectId2)))
        resolveObjects();
    createJoint();
}

// The poses must be read before the release, as they come from the joint itself. They are kept for
// recreateJoint.
void JointObject::disableJoint()
{
    if (m_joint) {
        detachFromObjects();
        m_savedLocalPose[0] = m_joint->getLocalPose(px::PxJointActorIndex::eACTOR0);
        m_savedLocalPose[1] = m_joint->getLocalPose(px::PxJointActorIndex::eACTOR1);
        releasePhysicsJoint();
    }
    // A sleeping body would otherwise stay hanging where the joint had held it until something
    // else woke it.
    for (PhysicsObject* object : {getObject1(), getObject2()})
        if (object)
            object->wakeUp();
    m_jointEnabled = false;
}

// Replaces the joint and keeps its place, because the frames saved by disableJoint are used again.
// A joint that was disabled gets newly computed frames instead and ends up enabled. The flag must
// fall afterwards, or the next ordinary build would use outdated poses.
void JointObject::recreateJoint()
{
    if (m_jointEnabled) {
        m_reuseSavedFrames = true;
        disableJoint();
    }
    createJoint();
    m_reuseSavedFrames = false;
}

// Does not touch the objects' records of this joint. Callers that give the joint up call
// detachFromObjects first, while createJoint registers it again anyway.
void JointObject::releasePhysicsJoint()
{
    if (!m_joint)
        return;
    if (PhysicsManager* physics = objectPhysicsManager())
        physics->releaseJoint(m_joint);
    // Without a manager the scene that held the joint is gone, and the joint with it.
    m_joint = nullptr;
}

void JointObject::detachFromObjects()
{
    for (PhysicsObject* object : {getObject1(), getObject2()})
        if (object)
            object->removeJoint(this);
}

// ---- break limits -------------------------------------------------------------------------

void JointObject::applyBreakLimits()
{
    if (!m_joint)
        return;
    // A stored 0 means unbreakable on that side: force 500 with torque 0 gives a joint that breaks
    // by force alone.
    m_joint->setBreakForce(m_settings.breakForce == 0.0f ? kLargestF32 : m_settings.breakForce,
                           m_settings.breakTorque == 0.0f ? kLargestF32 : m_settings.breakTorque);
}

void JointObject::setBreakForce(float force)
{
    if (force == m_settings.breakForce || !acceptNonNegativeAttribute(this, "BreakForce", force))
        return;
    m_settings.breakForce = force;
    // A joint in its first half second gets its limits when that is over.
    if (m_breakTimer < 0.0f)
        applyBreakLimits();
}

void JointObject::setBreakTorque(float torque)
{
    if (torque == m_settings.breakTorque || !acceptNonNegativeAttribute(this, "BreakTorque", torque))
        return;
    m_settings.breakTorque = torque;
    if (m_breakTimer < 0.0f)
        applyBreakLimits();
}

// Each value is judged by itself and a bad one is dropped without a message: 500 with a NaN torque
// stores the force and returns true. Because an existing joint is rebuilt, one that had broken
// holds again if the build succeeds.
bool JointObject::setBreakLimits(float force, float torque)
{
    bool stored = false;
    if (std::isfinite(force) && force >= 0.0f) {
        m_settings.breakForce = force;
        stored = true;
    }
    if (std::isfinite(torque) && torque >= 0.0f) {
        m_settings.breakTorque = torque;
        stored = true;
    }
    // The new joint takes the limits after its first half second.
    if (stored && m_joint)
        recreateJoint();
    return stored;
}

// The limit must be given squared: to test for a force of 100, pass 10000. Without a holding joint
// there is no force, so the answer is true.
bool JointObject::isLinearForceWithin(float squaredLimit) const
{
    if (!m_joint || !isJointActive())
        return true;
    px::PxVec3 linear, angular;
    m_joint->getConstraint()->getForce(linear, angular);
    // Written as a negated comparison, so a force that is not a number counts as within the limit.
    return !(linear.magnitudeSquared() > squaredLimit);
}

// Hands the verdict back unchanged, so a caller can test a limit and have a bad one reported in a
// single condition.
bool JointObject::checkLimit(bool valid)
{
    if (!valid)
        logWithLabel("ERROR: Joint limit invalid for JointObject: ", this);
    return valid;
}

// ---- settings -----------------------------------------------------------------------------

s32 JointObject::getJointTypeIndex() const { return jointKindToIndex(m_jointType); }
void JointObject::setJointTypeIndex(s32 index) { m_jointType = indexToJointKind(index); }

// Kinds and list positions are numbered separately, hence the explicit mapping. An unknown kind is
// shown as 2, Fixed.
s32 JointObject::jointKindToIndex(s32 kind)
{
    switch (kind) {
    case JK_D6: return 0;
    case JK_DISTANCE: return 1;
    case JK_PRISMATIC: return 3;
    case JK_REVOLUTE: return 4;
    case JK_SPHERICAL: return 5;
    default: return 2;
    }
}

// The reverse of jointKindToIndex. Index 2 and anything out of range, such as -1 or 9, give a
// fixed joint.
s32 JointObject::indexToJointKind(s32 index)
{
    switch (index) {
    case 0: return JK_D6;
    case 1: return JK_DISTANCE;
    case 3: return JK_PRISMATIC;
    case 4: return JK_REVOLUTE;
    case 5: return JK_SPHERICAL;
    default: return JK_FIXED;
    }
}

// An axis outside 0 to 5 is ignored, while a motion out of range is pulled to the nearest end.
// Axis and motion are passed on as PhysX enum values by number, so the order X, Y, Z, Twist,
// Swing1, Swing2 must match PxD6Axis.
void JointObject::setMotion(int axis, s32 motion)
{
    if (axis < 0 || axis > 5)
        return;
    m_settings.motions[axis] = std::clamp<s32>(motion, JM_LOCKED, JM_FREE);
    if (m_joint && m_jointType == JK_D6)
        static_cast<px::PxD6Joint*>(m_joint)->setMotion(static_cast<px::PxD6Axis::Enum>(axis),
                                                        static_cast<px::PxD6Motion::Enum>(m_settings.motions[axis]));
}

void JointObject::setSphereLimitCone(const core::vector2df& cone)
{
    if (acceptFinite(this, "SphereLimitCone", cone))
        m_settings.sphereLimitCone = cone;
}

void JointObject::setSphereLimitDistance(float distance)
{
    if (acceptFiniteAttribute(this, "SphereLimitDistance", distance))
        m_settings.sphereLimitDistance = distance;
}

void JointObject::setPositionSolverIteration(s32 count)
{
    m_positionSolverIteration = static_cast<u32>(std::clamp<s32>(count, 1, kMaxSolverIterations));
}

void JointObject::setVelocitySolverIteration(s32 count)
{
    m_velocitySolverIteration = static_cast<u32>(std::clamp<s32>(count, 1, kMaxSolverIterations));
}

// Needs an existing joint; OnAnimate checks that before the call. With markers, each end that has
// one follows it.
void JointObject::updateLocalPoses()
{
    if (!m_useJointAsMarker) {
        if (MarkerObject* marker = getMarker1())
            m_joint->setLocalPose(px::PxJointActorIndex::eACTOR0, marker->getLocalFrame());
        if (MarkerObject* marker = getMarker2())
            m_joint->setLocalPose(px::PxJointActorIndex::eACTOR1, marker->getLocalFrame());
    } else if (PhysicsObject* object1 = getObject1()) {
        // Only the end at body 0 follows the joint object; the other frame stays as it was built.
        // Moving the joint object therefore shifts the two bodies against each other.
        m_joint->setLocalPose(px::PxJointActorIndex::eACTOR0, localFrameIn(object1, ownWorldFrame()));
    }
}
