#pragma once

// A joint between two physics objects, or between one physics object and the world, of one of
// six kinds (D6, distance, fixed, prismatic, revolute, spherical). The objects are named by
// "ObjectID1" and "ObjectID2"; a marker under a physics object stands for that object and
// fixes where and how the joint sits on it. A joint can be switched off and on while the game
// runs, breaks under its force or torque limits (never in its first half second), can be made
// again keeping its frames, and can follow its markers every frame. The joint builders
// (JointBuilders.h) make and configure the physics joint; this class owns everything around it.
// The node picker derives from it and replaces createJoint with its own grab.

#include "physics/AttachedJoint.h"
#include "platform/physics/PxMath.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

namespace px {
class PxJoint;
class PxRigidActor;
} // namespace px
class MarkerObject;
class PhysicsObject;

// The physics layer's concrete joint type numbers, which "JointType" maps to and from.
enum JointKind : irr::s32
{
    JK_SPHERICAL = 256,
    JK_REVOLUTE = 257,
    JK_PRISMATIC = 258,
    JK_FIXED = 259,
    JK_DISTANCE = 260,
    JK_D6 = 261,
};

// A D6 axis motion, as the physics layer numbers it.
enum JointMotion : irr::s32
{
    JM_LOCKED = 0,
    JM_LIMITED = 1,
    JM_FREE = 2,
};

extern const irr::c8* const jointTypeLiterals[];
extern const irr::c8* const jointMotionLiterals[];

// One D6 drive: stiffness, damping and force limit, and whether it drives acceleration.
struct JointDriveSetting
{
    irr::core::vector3df values; // stiffness, damping, force limit
    bool acceleration = false;
};

// Everything a builder reads to make and configure a joint. Angles in degrees, lengths in
// world units; a contact distance of -1 asks for the physics layer's automatic one.
struct JointSettings
{
    irr::core::vector2df prismaticLimitPair{0, 5};
    irr::f32 prismaticLimitDistance = 0.05f;
    irr::core::vector2df twistLimitPair{45, 45};
    irr::f32 twistLimitThreshold = 3.0f;
    irr::core::vector2df swingLimitPair{45, 45};
    irr::f32 swingLimitDistance = 0.05f;
    irr::core::vector2df sphereLimitCone{45, 45};
    irr::f32 sphereLimitDistance = 0.05f;
    irr::core::vector2df revoluteLimitPair{45, 45};
    irr::f32 revoluteLimitDistance = 0.05f;
    irr::f32 linearLimit = 1.0f;
    irr::f32 linearLimitDistance = 0.05f;
    irr::core::vector2df minMaxDistance{0, 2};
    irr::core::vector3df linearDriveVelocity{0, 0, 0};
    irr::core::vector3df angularDriveVelocity{0, 0, 0};
    irr::f32 breakForce = 0.0f;  // 0: never breaks by force
    irr::f32 breakTorque = 0.0f; // 0: never breaks by torque
    irr::f32 jointSpring = 0.0f, jointDamping = 0.0f;
    irr::f32 swingSpring = 0.0f, swingDamping = 0.0f;
    irr::f32 twistSpring = 0.0f, twistDamping = 0.0f;
    irr::s32 motions[6] = {JM_FREE, JM_FREE, JM_FREE, JM_FREE, JM_FREE, JM_FREE}; // X Y Z Twist Swing1 Swing2
    // X, Y, Z, Twist, Swing, Slerp.
    JointDriveSetting drives[6];
};

class JointObject : public SceneObject, public AttachedJoint
{
public:
    // How long a freshly built joint holds whatever pulls at it.
    static constexpr float UnbreakableSeconds = 0.5f;

    JointObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                irr::s32 typeId = SOT_JOINT);
    ~JointObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    SCENE_OBJECT_CLASS(SOT_JOINT);
    irr::s32 getEditorState() const override { return isBrokenOrDisabled() ? 1 : 0; }

    // ---- what the physics objects ask (AttachedJoint)
    PhysicsObject* getJointObject(int index) const override { return index == 0 ? getObject1() : getObject2(); }
    // While the game runs: a joint exists and is not broken. Otherwise the stored JointEnabled.
    bool isJointActive() const override;
    // JointEnabled clear, or a joint that is broken; false when enabled without a joint.
    bool isBrokenOrDisabled() const override;
    // Resolves named objects again when there is no joint, then createJoint.
    void enableJoint() override;
    // Takes the joint down (both objects forget it, its frames are kept for recreateJoint),
    // wakes both bodies and clears JointEnabled.
    void disableJoint() override;
    // Builds the joint from the current bodies; false when it cannot.
    bool createJoint() override;
    // Takes the joint down and builds it again with the old frames.
    virtual void recreateJoint();

    // ---- the objects
    void resolveObjects();
    PhysicsObject* getObject1() const;
    PhysicsObject* getObject2() const;
    MarkerObject* getMarker1() const;
    MarkerObject* getMarker2() const;
    MarkerObject* getDrivePositionMarker() const;
    // Resolves "DrivePositionMarkerID" (markers only) into the drive position marker.
    MarkerObject* resolveDrivePositionMarker();
    ObjectReference& getObjectId1() { return m_objectId1; }
    ObjectReference& getObjectId2() { return m_objectId2; }
    ObjectReference& getDrivePositionMarkerId() { return m_drivePositionMarkerId; }

    // ---- the joint
    px::PxJoint* getJoint() const { return m_joint; }
    bool isBroken() const;
    float getBreakTimer() const { return m_breakTimer; }
    // Stores each value of 0 or more (a negative one keeps the old); when something was
    // stored and a joint exists, passes them on and rebuilds the joint with its frames.
    bool setBreakLimits(float force, float torque);
    // True when inactive or without joint; else whether the squared linear constraint force
    // is within the limit.
    bool isLinearForceWithin(float squaredLimit) const;
    // Reports an invalid limit record; the builders call it.
    bool checkLimit(bool valid);
    const px::PxTransform& getSavedLocalPose(int index) const { return m_savedLocalPose[index]; }

    // ---- settings
    const JointSettings& settings() const { return m_settings; }
    JointSettings& settings() { return m_settings; }
    irr::s32 getJointKind() const { return m_jointType; }
    void setJointKind(irr::s32 kind) { m_jointType = kind; }
    // The "JointType" enumeration index: D6 0, Distance 1, Fixed 2, Prismatic 3, Revolute 4,
    // Spherical 5.
    irr::s32 getJointTypeIndex() const;
    void setJointTypeIndex(irr::s32 index);
    static irr::s32 jointKindToIndex(irr::s32 kind);
    static irr::s32 indexToJointKind(irr::s32 index);

    bool getJointEnabled() const { return isJointActive(); }
    void setJointEnabled(bool enabled);
    bool getJointEnabledFlag() const { return m_jointEnabled; }
    float getBreakForce() const { return m_settings.breakForce; }
    void setBreakForce(float force);
    float getBreakTorque() const { return m_settings.breakTorque; }
    void setBreakTorque(float torque);
    irr::s32 getMotion(int axis) const { return m_settings.motions[axis]; }
    void setMotion(int axis, irr::s32 motion);
    template <int Axis>
    irr::s32 getMotionAt() const
    {
        return m_settings.motions[Axis];
    }
    template <int Axis>
    void setMotionAt(irr::s32 motion)
    {
        setMotion(Axis, motion);
    }
    const irr::core::vector2df& getSphereLimitCone() const { return m_settings.sphereLimitCone; }
    void setSphereLimitCone(const irr::core::vector2df& cone);
    float getSphereLimitDistance() const { return m_settings.sphereLimitDistance; }
    void setSphereLimitDistance(float distance);
    bool getUseJointAsMarker() const { return m_useJointAsMarker; }
    void setUseJointAsMarker(bool on) { m_useJointAsMarker = on; }
    bool getCollideJointedObjects() const { return m_collideJointedObjects; }
    void setCollideJointedObjects(bool on) { m_collideJointedObjects = on; }
    bool getContinuousUpdate() const { return m_continuousUpdate; }
    void setContinuousUpdate(bool on) { m_continuousUpdate = on; }
    bool getUseDefaultIterationCount() const { return m_useDefaultIterationCount; }
    void setUseDefaultIterationCount(bool on) { m_useDefaultIterationCount = on; }
    irr::u32 getPositionSolverIteration() const { return m_positionSolverIteration; }
    void setPositionSolverIteration(irr::s32 count);
    irr::u32 getVelocitySolverIteration() const { return m_velocitySolverIteration; }
    void setVelocitySolverIteration(irr::s32 count);
    bool getAllowOneMarkerTwoObjects() const { return m_allowOneMarkerTwoObjects; }
    void setAllowOneMarkerTwoObjects(bool on) { m_allowOneMarkerTwoObjects = on; }
    bool isRefreshPending() const { return m_refreshPending; }

protected:
    // The frames of a fresh build (false: same body on both sides, nothing to build).
    bool computeFrames(px::PxRigidActor* body0, px::PxRigidActor* body1, px::PxTransform& frame0,
                       px::PxTransform& frame1);
    bool checkBodies();
    void applyBreakLimits();
    void updateLocalPoses();
    // Releases the joint through the physics manager (deferred while the scene steps).
    void releasePhysicsJoint();
    // Takes the joint out of both objects' joint lists.
    void detachFromObjects();
    // The pose in an object's body space; identity for anything that is not a physics object.
    static px::PxTransform localFrameIn(SceneObject* object, const px::PxTransform& world);
    px::PxTransform ownWorldFrame() const;
    // Is this a picker: its references and collision flag are never written.
    virtual bool writesObjectReferences() const { return true; }

    irr::core::aabbox3d<irr::f32> m_box{-1, -1, -1, 1, 1, 1};
    px::PxJoint* m_joint = nullptr;
    JointSettings m_settings;
    float m_breakTimer = 0.0f;
    ObjectReference m_objectId1;
    ObjectReference m_objectId2;
    SceneObjectHandle m_marker1, m_marker2;
    SceneObjectHandle m_object1, m_object2;
    irr::s32 m_jointType = JK_FIXED;
    px::PxTransform m_savedLocalPose[2];
    irr::u32 m_positionSolverIteration = 4;
    irr::u32 m_velocitySolverIteration = 1;
    bool m_refreshPending = false;
    bool m_collideJointedObjects = true;
    bool m_useDefaultIterationCount = true;
    bool m_jointEnabled = true;
    SceneObjectHandle m_drivePositionMarker;
    ObjectReference m_drivePositionMarkerId;
    bool m_useJointAsMarker = false;
    bool m_reuseSavedFrames = false;
    bool m_continuousUpdate = false;
    bool m_allowOneMarkerTwoObjects = true;
    // "ObjectID1/2" were found to name objects without two bodies; logged once.
    bool m_loggedNoBodies = false;
    // The two static bodies last refused, logged once: named references are not tried again
    // until they mean other objects or one of the bodies is static no longer.
    SceneObjectHandle m_refused1, m_refused2;
    bool m_loggedStaticPair = false;
    bool isRefusedPairUnchanged() const;
};
