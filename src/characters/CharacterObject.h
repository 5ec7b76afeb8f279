#pragma once

// Everything in a level that walks, flies or swims by itself: a physics object whose body a
// character controller moves instead of the rigid-body simulation. It carries a movement and
// a behaviour state machine, a motor for jumps, falls and momentum, and the names, timers and
// links its states and behaviours use. The controller exists only in run mode, for a
// movement-driven character (UseWaypoints); without it the character stays a physics object.
// Objects it only points at across frames (ground, waypoints, meshes, sounds, joints) are
// held through handles, so that a level change or a destroyed object never leaves one dangling.

#include "characters/TargetSelector.h"
#include "characters/WaterRipples.h"
#include "navigation/NavAgent.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxController.h"
#include "platform/sound/EventInstance.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"
#include "scene/Tags.h"
#include "sound/VoiceSpeaker.h"

#include <IReferenceCounted.h>
#include <irrArray.h>
#include <irrString.h>
#include <vector3d.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CharacterMotor;
struct ProfileAnimation;
class CharacterStateMachine;
class Expression;
class dtObstacleAvoidanceQuery;

namespace irr::scene {
class IAnimatedMeshSceneNode;
class IBoneSceneNode;
} // namespace irr::scene

// The character's controller shape (ControllerShape).
enum CharacterControllerShape : irr::s32
{
    CCS_BOX = 0,
    CCS_CAPSULE = 1,
};

// MovementMode.
enum CharacterMovementMode : irr::s32
{
    CMM_GROUND = 0,
    CMM_FLYING = 1,
    CMM_SWIMMING = 2,
};

// The state animation names a character keeps, in the order of their attribute keys.
enum CharacterAnimationSlot : irr::s32
{
    CAS_WALKING = 0,
    CAS_STOPPED,
    CAS_REACTING,
    CAS_FLYING,
    CAS_STRAFE_LEFT,
    CAS_STRAFE_RIGHT,
    CAS_TURN_CLOCKWISE,
    CAS_TURN_COUNTER_CLOCKWISE,
    CAS_COUNT
};

extern const irr::c8* const rotationFacingLiterals[];
extern const irr::c8* const controllerShapeLiterals[];
extern const irr::c8* const movementModeLiterals[];
extern const irr::c8* const pathBehaviorLiterals[];
extern const irr::c8* const characterStateLiterals[];

// One push handed to the character by applyForce, applied by the controller step.
struct CharacterPush
{
    irr::core::vector3df velocity;
    irr::core::vector3df position; // where the character stood when it was pushed
    float age = 0.0f;              // seconds since it was queued
};

// A joint of the mesh where footsteps land. The joint is held by its index in the mesh node's
// joint list, never as a pointer, so that a new mesh or node cannot leave it dangling.
struct CharacterFootJoint
{
    irr::s32 jointIndex = -1; // -1: the mesh has no joint of the name; takes no part
    irr::s32 frame = -1;      // the footstep frame it touches down at; -1 for joints found in the mesh
    irr::s32 left = 0;        // 1 for a left joint ("_l_" in its name): the foot number
};

// A mesh held by a reference of its own, so that the address compared against stays that
// mesh's for as long as it is held (a freed mesh's address could be reused by the next one).
class HeldMesh
{
public:
    HeldMesh() = default;
    ~HeldMesh() { set(nullptr); }
    HeldMesh(const HeldMesh&) = delete;
    HeldMesh& operator=(const HeldMesh&) = delete;
    void set(irr::IReferenceCounted* mesh)
    {
        if (mesh)
            mesh->grab();
        if (m_mesh)
            m_mesh->drop();
        m_mesh = mesh;
    }
    const void* get() const { return m_mesh; }

private:
    irr::IReferenceCounted* m_mesh = nullptr;
};

class CharacterObject : public PhysicsObject,
                        public px::PxControllerBehaviorCallback,
                        public NavAgent,
                        public VoiceSpeaker
{
public:
    // The ceilings of a character's frame delta: the normal one, and the one while the
    // developer slows the clock with the period key.
    static constexpr float MaxFrameDelta = 0.06346f;
    static constexpr float SlowKeyFrameDelta = 0.167f;
    // A side-hit record with this y holds no hit.
    static constexpr float NoSideHit = 10.0f;

    CharacterObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                    irr::s32 typeId = SOT_CHARACTER);
    ~CharacterObject() override;
    CharacterObject(const CharacterObject&) = delete;
    CharacterObject& operator=(const CharacterObject&) = delete;

    // ---- base operations the character overrides, in slot order ----
    void OnAnimate(irr::u32 timeMs) override;
    void setVisible(bool visible) override;
    void setAbsoluteTransformDirty() override;
    SCENE_OBJECT_TYPE(SOT_CHARACTER);
    OWN_PROPERTY_TABLE;
    void removeDebugChildren() override;
    void resetToLoadedState() override;
    const irr::c8* getTags() const override;
    void setTags(const irr::c8* text) override;
    const irr::c8* getBaseTags() const override;
    void onTagAdded(irr::s32 tagId) override;
    void onTagRemoved(irr::s32 tagId) override;
    irr::s32 getEditorState() const override { return 0; }
    void setCollidable(bool collidable) override;
    bool hasSimulationShape() const override;
    void onCollision(SceneObject* other, const CollisionInfo& info) override;
    void clearContacts() override;
    void stopSounds() override;
    irr::core::vector3df getLinearVelocity() const override;
    void setLinearVelocity(const irr::core::vector3df& velocity) override;
    bool isCharacter() const override { return true; }
    void createWaterRipples() override;
    void setKinematic(bool kinematic, bool atOnce) override;
    void applyForce(const irr::core::vector3df& force, const irr::core::vector3df& torque, int forceMode = 0,
                    int torqueMode = 0, bool persistent = false, bool liftLimit = false) override;
    void setTeleportCameraValue(float value) override { m_teleportCameraValue = value; }
    void setPhysicsParentObject(PhysicsObject* parent) override;
    void completeSetup() override;
    void applyCollisionFilter() override;
    void updateCharacter() override;
    void createCollisionShapes(const px::PxQuat& rotation) override;
    void teleport(const irr::core::vector3df& position) override;
    void teleportRotation(const irr::core::vector3df& rotationDegrees) override;
    void teleportMoving(const irr::core::vector3df& position, float duration, bool resolveCollisions,
                        bool applyGravity) override;
    // The duration of the scripted move that last moved the character.
    float getMoveDuration() const { return m_moveDuration; }
    void alignCollision() override {}
    void setDynamicState(bool kinematic) override;
    SCENE_OBJECT_FILE_FORM;

    // The controller's behaviour callback: what the controller does on what it touches.
    px::PxControllerBehaviorFlags getBehaviorFlags(const px::PxShape& shape, const px::PxActor& actor) override;
    px::PxControllerBehaviorFlags getBehaviorFlags(const px::PxController& controller) override;
    px::PxControllerBehaviorFlags getBehaviorFlags(const px::PxObstacle& obstacle) override;

    // The navigation mesh's view of the character, for the obstacle it cuts.
    irr::core::vector3df getFootPosition() const override;
    float getRadius() const override;
    float getControllerHeight() const override;

    // ---- the character's own virtual operations, in slot order ----
    virtual void refresh();
    virtual void onAnimationEnd(irr::scene::ISceneNode* meshNode);
    virtual irr::core::vector3df predictPosition(float time, const irr::core::vector3df& start);
    virtual void onPrePhysicsTick();
    virtual void setWalkSpeed(float speed);
    virtual float getWalkSpeed() const { return m_walkSpeed; }
    virtual float getAnimationRate() const { return m_animationRate; }
    virtual float getAcceleration() const;
    // The name is the character's own (or empty), so entering a state copies nothing.
    virtual const irr::core::stringc& getStateAnimationName(irr::s32 stateId) const;
    virtual void playLandingSound();
    // The instance started (released to the sound manager: it plays on), or none.
    virtual snd::EventInstance playSurfaceSound(const irr::c8* soundName, const irr::core::vector3df& position,
                                                bool withMaterial);
    void setEmotionAnimName(const irr::c8* /*name*/) override {}
    virtual void updateFaceJoints() {}
    virtual void updateMouthJoints() {}
    virtual void updateEyelidJoints() {}
    virtual void syncLegsMesh();
    virtual void syncBlendMesh();
    virtual float getWalkForwardInput();
    virtual float getWalkBackwardInput();
    virtual float getForwardInput();
    virtual float getSideInput();
    virtual irr::core::vector3df getForwardDirection();
    void setLookAtTarget(SceneObject* /*target*/) override {}
    virtual SceneObject* getLookAtTarget() const { return nullptr; }
    virtual void requestAnimationEvents();
    virtual void processAnimationEvents();
    virtual void playFootstepSound(irr::s32 foot, const irr::core::vector3df& position,
                                   const irr::core::vector3df& groundNormal, bool force);
    virtual void setBehavior(SceneObject* behavior);
    virtual void onLanded() {}
    virtual void updateNavObstacle(bool present);
    virtual bool getMeshControlled() const { return m_meshControlled; }
    virtual void setMeshControlled(bool controlled);
    virtual bool getReversePath() const { return m_reversePath; }
    virtual void reverseDirection(bool reverse);
    virtual void turnStep();
    virtual void updateBehavior();

    // ---- shared helpers ----
    // The Game's frame delta, clamped so that one long frame never throws a character far.
    float getCharacterFrameDelta() const;
    CharacterMotor& getMotor() { return *m_motor; }
    const CharacterMotor& getMotor() const { return *m_motor; }
    CharacterStateMachine& getMovementMachine() { return *m_movementMachine; }
    CharacterStateMachine& getBehaviorMachine() { return *m_behaviorMachine; }
    px::PxController* getController() const { return m_controller; }
    bool isControllerActive() const { return m_controllerActive; }
    const irr::core::vector3df& getSideHitRecord() const { return m_sideHitRecord; }
    const irr::core::vector3df& getGroundNormal() const { return m_lastGroundNormal; }
    bool hasGroundContact() const { return m_groundContact; }
    std::size_t getQueuedPushCount() const { return m_queuedPushes.size(); }
    // Every character alive, in order of creation.
    static const std::vector<CharacterObject*>& allCharacters();

    // --- Motor, controller, moves and control operations ---
    // Bits of the move word the hit report reads while a move runs. SplashProbe doubles as
    // the first hit mode (the hit only names the ground material), Passive as the second.
    static constexpr irr::u32 MoveSplashProbe = 4;
    static constexpr irr::u32 MoveMotor = 8;
    static constexpr irr::u32 MoveGroundProbe = 0x10;
    static constexpr irr::u32 MovePassive = 32;
    // PxControllerCollisionFlags bits.
    static constexpr irr::u32 CollisionSides = 1, CollisionUp = 2, CollisionDown = 4;

    // The filtered controller move; the collision flags (0 without an active controller).
    irr::u32 moveController(const irr::core::vector3df& displacement);
    // moveController, then (with MoveGroundProbe) a ray down for walkable ground.
    irr::u32 moveAndProbe(const irr::core::vector3df& displacement, irr::u32 moveFlags);
    // The motor's momentum merged with the displacement (written back), moved.
    irr::u32 motorMove(irr::core::vector3df& displacement, irr::u32 moveFlags);
    void motorMoveInPlace();
    // The movement states' per-step move: gravity, falls, landing, slopes, riding and the
    // floor alignment (alignUp in and out). With start a grounded character is lifted into a
    // fall for the step (the states always set it).
    irr::u32 motorStep(irr::core::vector3df& alignUp, bool start);
    // Whether a capsule a little smaller than the controller (radius and height 0: the
    // controller's) overlaps anything, raised by the offset.
    bool overlapTest(float radius, float height, irr::u16 queryFlags, class PhysicsQueryFilter* filter,
                     const irr::core::vector3df& offset);
    bool isOnSteepSlope() const;
    bool isBlocked();
    // The creatures' test: marked stuck and waiting in a temporary stop for more than 22 s with
    // nothing ahead of it (never at the end of a one-way or flee path, nor fleeing in place).
    bool isStuck();
    irr::core::vector3df getUpDirection() const;
    irr::core::vector3df getTopPosition() const;
    irr::core::vector3df getControllerPosition() const;
    void setControllerPosition(const irr::core::vector3df& position);
    void setControllerUpDirection(const irr::core::vector3df& up);
    void refreshFootPosition();
    // A live controller takes the controller extents again (the extents' setter calls it).
    void resizeController();
    void setControllerHeight(float height);
    bool isControllerHeightReduced() const { return m_controllerHeightReduced; }
    void settleOnGround();
    // Hands the controller back to the physics manager (its user data goes at once).
    void releaseController();
    bool getControllerCollision() const { return m_controllerActive; }
    irr::u32 getMoveFlags() const { return m_moveFlags; }
    bool hasLandedThisStep() const { return m_landed; }
    bool isStuckFlagSet() const { return m_stuck; }
    bool hasGroundProbeHit() const { return m_groundProbeFound; }
    SceneObject* getStandingOnObject() const { return m_standingOnObject.get(); }
    SceneObject* getGroundObject() const { return m_groundObject.get(); }
    SceneObject* getLastHitObject() const { return m_lastHitObject.get(); }
    SceneObject* getFootMarker() const { return m_footMarker.get(); }
    float getFootDistance() const { return m_footDistance; }
    irr::s32 getGroundMaterial() const { return m_groundMaterial; }
    // The hit-mode bits the hit report reads (PhysicsCharacterHitMode) from the move word.
    unsigned getHitMode() const;
    // The hit report's records, during this character's own moves.
    void recordGroundNormal(const irr::core::vector3df& normal);
    void recordSideHit(const irr::core::vector3df& normal);
    void recordContactPoint(const irr::core::vector3df& point);
    void onControllerShapeHit(SceneObject* object, bool ground, bool pushed, const irr::core::vector3df& normal,
                              const irr::core::vector3df& point);
    // Whether the controller may meet another character's now.
    bool isReadyForControllerHits() const;
    void setTagsSuppressed(bool suppressed);
    bool getTagsSuppressed() const { return m_tagsSuppressed; }
    void addTalking(bool talking) override;
    // A voice held for an open choice keeps its speaker talking until the choice is over.
    void onVoiceEnabled(bool enabled) override { addTalking(enabled); }

protected:
    irr::u32 m_moveFlags = 0;
    irr::core::vector3df m_controllerVelocity;
    bool m_controllerHeightReduced = false;
    bool m_meshControlPending = false;
    bool m_splashChecked = false;
    // This fall's landing already sounded as a splash: the touchdown makes no second sound.
    bool m_splashSounded = false;
    // Whether the controller's capsule, shrunk a little, overlaps a water volume of the level.
    bool isInWaterVolume() const;
    // The motor's airborne phase is a fall begun by the controller step (else a jump or a
    // launch from outside, which rises with the jump speed).
    bool m_motorFall = false;
    irr::core::vector3df m_switchBodyPosition;

public:
    // --- States, turning and update after physics ---
    // The movement state. setState adjusts the id to the movement mode (in Air or Water,
    // Walking and the stops become their flying forms; with toGround back again); ids of 14
    // ("No Change") and above, and the unknown literal -1, change nothing.
    void setState(irr::s32 stateId, bool toGround);
    // The CurrentState setter: setState without the way back to the ground forms.
    void changeState(irr::s32 stateId) { setState(stateId, false); }
    // The DefaultState setter: the id as it is, whatever the movement mode.
    void setDefaultState(irr::s32 stateId);
    // Switches the mode and moves the current state to its equivalent in the new one.
    void setMovementMode(irr::s32 mode);
    irr::s32 getMovementMode() const { return m_movementMode; }
    // The current movement state's id (-1 without one), and whether it is a flying one.
    irr::s32 getStateId() const;
    // The ids the attributes and the saved state read and write (0 without a state).
    irr::s32 getCurrentStateId() const;
    irr::s32 getDefaultStateId() const;
    irr::s32 getPreviousStateId() const;
    void setDefaultStateId(irr::s32 stateId) { setDefaultState(stateId); }
    // The state object of an id, null for ids without one (below 0, 14 and above).
    class StateInterface* stateForId(irr::s32 stateId) const;
    // The state a player-controlled character walks in (the player brings its own).
    virtual class StateInterface* getPlayerWalkingState() const;
    bool isFlying() const;
    class CharacterStateBase* getMovementState() const;
    float getTimeInState() const { return m_timeInState; }
    float getStoppedTime() const { return m_stoppedTime; }
    void setStoppedTime(float seconds) { m_stoppedTime = seconds; }
    float getIdleDelay() const { return m_idleDelay; }
    bool hasController() const { return m_controller != nullptr; }

    // The steps the movement states share; the states choose which run.
    void enterStateCommon(class CharacterStateBase& state);
    void executeStateCommon();
    void exitStateCommon(class CharacterStateBase& state);
    void enterStopped(class CharacterStateBase& state);
    void enterStoppedTemporary(class CharacterStateBase& state);
    void stoppedStep();
    void idleBreak();
    // The temporary stop's look whether the way is free again; true when it went back to the
    // previous state.
    bool retryProbe();
    void onStateAnimationEnd(class CharacterStateBase& state);
    void endIdleAnimation(class CharacterStateBase& state);
    void endReactingAnimation(class CharacterStateBase& state);
    // The character a node belongs to: the node itself or its nearest character ancestor.
    static CharacterObject* findCharacterOf(irr::scene::ISceneNode* node);

    // Seams filled by the character's targets and planning: without targets there is nothing
    // to face.
    irr::core::vector3df getLookDirection() const;
    bool hasCurrentTargets() const;
    irr::core::vector3df getDesiredDirection(bool direct);

    // One turn in progress: the facing turn and the two turns of the up direction.
    struct TurnRecord
    {
        irr::core::vector3df wanted; // zero until the first turn
        irr::core::vector3df start;
        irr::core::vector3df axis;
        float angle = 0.0f; // radians, signed about the axis
        float remaining = 0.0f;
    };
    // Turns towards the wanted move direction and up direction (both in/out): the cosine
    // between the forward direction before the turn and the wanted facing, or 1 when nothing
    // had to turn. Virtual: a first-person player faces where its camera looks instead.
    virtual float turnStep(irr::core::vector3df& moveDirection, irr::core::vector3df& wantedUp);
    // One frame of a turn: wanted comes in as the wanted direction and leaves as the new one.
    // alignment is 0 for the facing turn and the up turns' dot of the wanted with the current up.
    void turnTowards(irr::core::vector3df& wanted, const irr::core::vector3df& current,
                     const irr::core::vector3df& axis, TurnRecord& record, float& angularSpeed, float alignment);
    // Where a turn has brought its direction so far: the start turned by the eased progress.
    static irr::core::vector3df courseDirection(const TurnRecord& record);
    const TurnRecord& getFacingTurn() const { return m_facingTurn; }
    irr::s32 getTurnDirection() const { return m_turnDirection; }
    irr::s32 getStrafeKind() const { return m_strafeKind; }
    float getTurnAngularSpeed() const { return m_turnAngularSpeed; }
    const irr::core::vector3df& getQueuedRotation() const { return m_queuedRotation; }
    bool isRotationPending() const { return m_rotationPending; }
    // The node's up axis in the world.
    irr::core::vector3df getNodeUpDirection() const;
    // Euler degrees of the rotation whose up axis is up and whose back (+Z) axis is back.
    static irr::core::vector3df rotationFromUpAndBack(const irr::core::vector3df& up, const irr::core::vector3df& back);
    float getInputMagnitude();
    float getJumpInput();
    // The developer holds the slow-clock key (developer mode only): the characters' clock runs
    // slow and their state clocks stand still.
    static bool isSlowKeyHeld();

    // The velocity measured from the controller's movement in the last update.
    const irr::core::vector3df& getCharacterVelocity() const { return m_characterVelocity; }
    bool hasPositionChanged() const { return m_positionChanged[0]; }
    float getUprightFactor() const { return m_uprightFactor; }

protected:
    void tiltControllerUp(irr::core::vector3df& wantedUp, const irr::core::vector3df& back);
    void agePushes();
    void advanceWalkCycle(float frameDelta);
    void applyPlayerInput(float frameDelta);
    void placeNodeAfterPhysics();
    void followSkeleton();
    bool isClassActive() const;

    TurnRecord m_facingTurn, m_pitchTurn, m_rollTurn;
    float m_pitchAngularSpeed = 0.0f, m_rollAngularSpeed = 0.0f;
    // The look direction a behaviour or action set; zero when none.
    irr::core::vector3df m_explicitLookDirection;
    irr::core::vector3df m_characterVelocity;
    bool m_positionChanged[2] = {false, false};
    float m_footOffset = 0.0f;
    irr::core::vector3df m_lastNodePosition;
    bool m_reverseHold = false;
    float m_reverseHoldTimer = 0.0f;
    // The skeleton joints the capsule of a mesh-controlled figure follows, as indices into the
    // main mesh's joint list (-1: none), valid for the mesh they were found in.
    const void* m_jointsMesh = nullptr;
    irr::s32 m_rootJointIndex = -1, m_spineTopJointIndex = -1;

public:
    // --- Attributes, set-up, cloning and saved state ---
    // The frame delta clamp itself: at most MaxFrameDelta (SlowKeyFrameDelta while a developer
    // holds the period key), never negative.
    static float clampedFrameDelta(float delta);
    // Runs the waypoint's arrival at the next pre-tick, on the main thread.
    void queueWaypointArrival(SceneObject* waypoint);
    std::size_t getQueuedArrivalCount() const { return m_queuedArrivals.size(); }
    bool areAnimationEventsPending() const { return m_animationEventsPending; }
    bool isTouchedThisTick() const { return m_touchedThisTick; }
    bool isSetupRequested() const { return m_setupRequested; }
    // Copies this character into a clone made for it (members at run time, attributes while
    // baking), then the physics object's settings.
    void copyForClone(CharacterObject* clone, irr::scene::ISceneNode* newParent);
    // The character's part of the post-load set-up.
    void postLoadSetup();
    // The settings a run-time clone takes over (not the controller, targets or run-time state).
    void copyCharacterMembers(CharacterObject& target) const;
    const irr::core::vector3df& getControllerExtents() const { return m_storedExtents; }
    void setControllerExtents(const irr::core::vector3df& extents);
    const irr::core::vector3df& getControllerSize() const { return m_controllerExtents; }
    // Width = depth = max(x, z), height y; a capsule is at least 0.01 taller than wide;
    // nothing below 0.
    static irr::core::vector3df normaliseExtents(const irr::core::vector3df& extents, irr::s32 shape);
    const irr::core::vector3df& getMeshOffset() const { return m_meshOffset; }
    void setMeshOffset(const irr::core::vector3df& offset);
    void applyMeshOffset();
    float getClimbLimitAngle() const;
    void setClimbLimitAngle(float degrees);
    float getClimbLimitCosine() const { return m_climbLimitCosine; }
    const irr::c8* getNavMeshId() const { return m_navMeshReference.getText(); }
    void setNavMesh(const irr::c8* reference);
    SceneObject* getNavMesh() const { return m_navMesh.get(); }
    bool getCutOutNav() const { return m_cutOutNav; }
    void setCutOutNav(bool cut);
    const irr::c8* getObstacles() const;
    void setObstacles(const irr::c8* text);
    const irr::c8* getProfileName() const { return m_profileName.c_str(); }
    void setProfileName(const irr::c8* path);
    irr::s32 getRotationFacing() const { return m_rotationFacing; }
    void setRotationFacing(irr::s32 facing);
    irr::s32 getControllerShape() const { return m_controllerShape; }
    void setControllerShape(irr::s32 shape);
    float getRotateSpeed() const { return m_rotateSpeed; }
    void setRotateSpeed(float speed);
    float getTurnAcceleration() const { return m_turnAcceleration; }
    void setAcceleration(float acceleration);
    irr::core::vector3df getJumpVector() const;
    void setJumpVector(const irr::core::vector3df& jump);
    const irr::core::vector2df& getWanderTimeRange() const { return m_wanderTimeRange; }
    void setWanderTimeRange(irr::core::vector2df range);
    const irr::core::vector3df& getMaxAngleChange() const { return m_wanderMaxAngleChange; }
    void setMaxAngleChange(irr::core::vector3df change);
    irr::s32 getPathBehavior() const { return m_pathBehavior; }
    void setPathBehavior(irr::s32 behavior);
    const irr::c8* getPreviousBehavior() const { return m_previousBehavior.c_str(); }
    void setPreviousBehavior(const irr::c8* reference);
    const irr::c8* getDefaultBehaviorId() const { return m_defaultBehavior.getText(); }
    const irr::c8* getParentWaypointId() const { return m_parentWaypointId.getText(); }
    const irr::c8* getNoCollideText() const;
    bool getPlayerControlled() const { return m_playerControlled; }
    bool getUseWaypoints() const { return m_useWaypoints; }
    bool getStopForPlayer() const { return m_stopForPlayer; }
    bool getRotateToFloorNormal() const { return m_rotateToFloorNormal; }
    bool getApplyGravityToAnimators() const { return m_applyGravityToAnimators; }
    bool getBehaviorLocked() const { return m_behaviorLocked; }
    bool isGoingBack() const { return m_isGoingBack; }
    const irr::core::vector3df& getHeading() const { return m_heading; }
    float getPathTime() const { return m_pathTime; }
    irr::s32 getStartState() const { return m_startState; }
    const std::vector<TargetSelector>& getTargetSelectors() const { return m_targetSelectors; }
    std::vector<TargetSelector>& targetSelectors() { return m_targetSelectors; }
    // The state animation names, in the order of the attribute keys.
    const irr::core::stringc& getAnimationName(CharacterAnimationSlot slot) const;
    void setAnimationName(CharacterAnimationSlot slot, const irr::c8* name);
    const irr::core::stringc& getFootstepDecalPath() const { return m_footstepDecalPath; }
    float getFootstepDecalScale() const { return m_footstepDecalScale; }
    SceneObject* getReactionSound() const { return m_reactionSound.get(); }
    SceneObject* getVoiceSound() const { return m_voiceSound.get(); }
    std::size_t getChildrenCacheSize() const { return m_childrenCache.size(); }

    // The registered attributes' accessors (the reader and the editor go through these).
    void setWalkSpeedAttribute(irr::f32 speed);
    irr::core::vector3df getControllerExtentsAttribute() const;
    void setControllerExtentsAttribute(irr::core::vector3df extents);
    bool getMeshControlledAttribute() const;
    void setMeshControlledAttribute(bool controlled);
    void setMovementModeAttribute(irr::s32 mode);
    void setStoppingDistance(irr::f32 distance);
    void setStartingDistanceScalar(irr::f32 scalar);
    void setLookDistance(irr::f32 distance);
    irr::s32 getCurrentStateAttribute() const;
    void setCurrentStateAttribute(irr::s32 id);
    irr::s32 getDefaultStateAttribute() const;
    void setDefaultStateAttribute(irr::s32 id);
    irr::s32 getPreviousStateAttribute() const;
    void setPreviousStateAttribute(irr::s32 id);
    bool getReversePathAttribute() const;
    void setReversePathAttribute(bool reverse);
    const irr::core::stringc& getProfilePath() const { return m_profilePath; }
    irr::s32 getWaypointIndex() const { return m_waypointIndex; }

    // --- Targets, selectors, the behaviour registry and path following ---
    // The character's selectors read from its attributes (or applied by a behaviour).
    // Adds the selector's valid candidates to the current targets; excluded may be null.
    void gatherTargets(TargetSelector& selector, const std::vector<SceneObject*>* excluded);
    // The best current target (higher priority, then nearer), or null; its selector copied
    // into selectorOut when given.
    SceneObject* selectClosestTarget(TargetSelector* selectorOut = nullptr);
    // Where the character aims: the best target plus its offset, or while fleeing from two or
    // more targets their positions weighted away from the nearer ones.
    irr::core::vector3df getTargetPosition();
    // The best target's stopping distance when it sets one, else the character's own.
    float getStoppingDistance();
    float getOwnStoppingDistance() const { return m_stoppingDistance; }
    void copyTargetSelectors(std::vector<TargetSelector>& out) const;
    const std::vector<SceneObjectHandle>& getCurrentTargets() const { return m_currentTargets; }
    // The current targets' accepting selectors, in the targets' order.
    std::span<const TargetSelector> getAcceptingSelectors() const
    {
        return std::span<const TargetSelector>(m_acceptingSelectors.data(), m_acceptingCount);
    }
    // Replaces the selectors by the usable ones of the list (a null list empties them; a list
    // without a usable selector keeps them) and gathers the targets again.
    void setTargets(const std::vector<TargetSelector>* list);
    // Gathers the targets again from the selectors; the current behaviour hears of a new
    // closest target.
    void refreshTargets();
    // Moves the current targets to the former ones and clears the list (a target refresh's start).
    void beginTargetRefresh();
    bool getTargetsChanged() const { return m_targetsChanged; }
    // Whether the update should gather the targets again, and clears the request: every
    // update while the character has selectors (a target may come into range, go out of it
    // or appear), and once more after its list was emptied or replaced.
    bool consumeTargetsDirty();
    void markTargetsDirty() { m_targetsDirty = true; }
    float getTargetLookRange() const { return m_targetLookRange; }
    void setTargetLookRange(float range) { m_targetLookRange = range; }
    bool isLookLost() const { return m_lookLost; }
    void setExplicitLookDirection(const irr::core::vector3df& direction) { m_explicitLookDirection = direction; }
    // Whether the object is ahead within the stopping distance, in a cone that narrows with
    // distance; checkPlayerAhead stores the answer for player 0.
    bool isAhead(SceneObject* object);
    bool checkPlayerAhead();
    // Player 0 when it carries the tag "Player" and moves as the selector's player mode asks
    // (walking: neither running nor crouching); null otherwise and for a selector without one.
    static CharacterObject* findSelectorPlayer(irr::s32 playerMode);
    bool isPlayerAhead() const { return m_playerAhead; }
    bool isNavConstrained() const;
    bool isOverNavMesh();
    bool isSeekingNavPath();
    // The eye a sight ray starts at: the position raised along the up direction.
    irr::core::vector3df getEyePosition() const;

    // The behaviour registry: the behaviour objects under the character, by name. Built on
    // first use and by the set-up. "[Previous]" and "[Default]" name the machine's.
    void buildBehaviorRegistry(irr::scene::ISceneNode* node);
    SceneObject* findBehavior(const irr::c8* name);
    void applyDefaultBehavior();
    SceneObject* getCurrentBehavior() const;
    SceneObject* getDefaultBehavior() const;
    // The enum literals of attributes that choose a behaviour: "", "[Previous]", "[Default]",
    // then every registered name; null-terminated.
    const irr::c8* const* getBehaviorNameLiterals();
    std::size_t getRegisteredBehaviorCount() const { return m_behaviorRegistry.size(); }
    void setDefaultBehaviorPending(bool pending) { m_defaultBehaviorPending = pending; }

    // Path following: the waypoint cursor.
    // Arrival at the current waypoint: the next one becomes current, its arrival queued.
    void reachWaypoint();
    // Ends a detour: the saved path behaviour and its return waypoint come back.
    void restorePathBehavior();
    // The waypoint ParentWaypointID names (its parent when that is a waypoint), or null.
    class WaypointObject* getPathWaypoint();
    void attachToPath(bool startAtClosest);
    void chooseNextWaypoint();
    // Moves time (in/out) along the path's spline by the walk speed over dt; point out.
    void advanceAlongPath(float& time, irr::core::vector3df& point, float dt, bool wrap);
    // Guards the path's first segment: stands at the point of it nearest the closest target.
    void protectStep();
    // Sends the character to the waypoint the reference names; false for an empty text or one
    // holding "-".
    bool setTargetWaypoint(const ObjectReference& reference, bool startAtClosest);
    // Clears the cursor, keeps the reference and the flag, and attaches to the path.
    void setParentWaypoint(const ObjectReference& reference, bool startAtClosest);
    // The detour's return: the path behaviour a detour goes back to (13 none) and its waypoint.
    void setPathBehaviorOverride(irr::s32 behavior) { m_pathBehaviorOverride = behavior; }
    irr::s32 getPathBehaviorOverride() const { return m_pathBehaviorOverride; }
    void setSavedWaypoint(SceneObject* waypoint) { m_savedWaypoint = SceneObjectHandle(waypoint); }
    class WaypointObject* getSavedWaypoint() const;
    class WaypointObject* getFollowedPathWaypoint() const;
    class WaypointObject* getCurrentWaypoint() const;
    class WaypointObject* getNextWaypoint() const;
    class WaypointObject* getPreviousWaypoint() const;
    class WaypointObject* getLastFleeWaypoint() const;
    void setLastFleeWaypoint(SceneObject* waypoint) { m_lastFleeWaypoint = SceneObjectHandle(waypoint); }
    const irr::core::vector3df& getPathPoint() const { return m_pathPosition; }
    void setPathPoint(const irr::core::vector3df& point) { m_pathPosition = point; }
    bool isPathPointSet() const { return m_pathPointSet; }
    void setPathTime(float time) { m_pathTime = time; }
    float getInterpolatedPathTime() const { return m_interpolatedPathTime; }
    void setInterpolatedPathTime(float time) { m_interpolatedPathTime = time; }
    bool getStartAtClosest() const { return m_startAtClosest; }
    // Whether a detour to a waypoint runs (a path behaviour to return to and a waypoint to reach).
    bool isHeadingForTargetWaypoint() const;
    // A path is smooth when its first waypoint neither goes straight nor uses a graph.
    bool isPathSmooth() const;
    // The followed path's length (0 without one).
    float getPathLength() const;

    // Wander: a direction that turns by random steps within the angle limits.
    struct WanderState
    {
        float nextChange = 0.0f;
        irr::core::vector2df timeRange{0.2f, 0.8f};
        irr::core::vector3df maxAngleChange{80.0f, 80.0f, 80.0f};
        irr::core::vector3df axis; // zero when none is remembered
        float axisLimit = 0.0f;
        float elapsed = 0.0f;
        // Turns direction (in/out); the seconds until the next change.
        float nextDirection(irr::core::vector3df& direction, const irr::core::vector3df& forward,
                            const irr::core::vector3df& up, irr::core::vector3df limits);
    };
    WanderState& getWanderState() { return m_wander; }

protected:
    // The index of the best current target (by priority, then distance; by distance alone
    // without byPriority), -1 without targets.
    int bestTargetIndex(bool byPriority);
    // attachToPath's walk of the path point from the start to beside the nearest waypoint.
    void walkToClosestStart();
    // The end of a walk to a destination: the behaviour waiting for it hears.
    void onDestinationReached();
    void onClosestTargetChanged(SceneObject* closest);
    // Readies a behaviour found by the registry for this character.
    void prepareBehavior(SceneObject* behavior);

    // Re-points the player reference when player 0 is another object.
    void notePlayer(SceneObject* player);

    std::vector<SceneObject*> m_gatherScratch; // gatherTargets' candidate list, kept between ticks
    // While a refresh gathers, each target's winning selector is noted here (pointers into the
    // selector list) and copied into the accepting list once the refresh ends.
    bool m_refreshingTargets = false;
    bool m_targetsDirty = true;
    std::vector<const TargetSelector*> m_acceptingSources;
    SceneObjectHandle m_playerSeen;
    irr::core::vector3df m_pathPosition;
    bool m_pathPointSet = false;
    float m_interpolatedPathTime = 0.0f;
    bool m_playerAhead = false;
    bool m_defaultBehaviorPending = false;
    WanderState m_wander;
    // The registry's enum literals, pointing into m_behaviorNames.
    std::vector<const irr::c8*> m_behaviorLiterals;

public:
    // --- Moving states, steering, avoidance and the movement planner ---
    // The moving states' own steps (the states choose which run). Without a controller the
    // walking, flying and player steps do nothing at all.
    void enterWalking(class CharacterStateBase& state);
    void walkingStep();
    void enterJumping(class CharacterStateBase& state);
    void jumpingStep();
    void flyingStep();
    // The flying stops' hover; the temporary one first looks whether the way is free again
    // (true when it went back to the previous state).
    void hoverStep();
    bool flyingRetryProbe();
    void playerWalkingStep();
    void playerStoppedStep();
    void enterPlayerJump(class CharacterStateBase& state);
    void playerJumpStep();
    // The walk input turned by player 0's current camera (right x side + forward x forward,
    // not normalised), the camera's flat forward direction and whether it looks in first
    // person; false without a current camera.
    bool getCameraRelativeInput(irr::core::vector3df& input, irr::core::vector3df& cameraForward, bool& firstPerson);

    // The movement planner: this update's desired move (a direction with a length, in world
    // units) from the path behaviour, the targets, the path and the navigation mesh. direct
    // skips the navigation steering. Without a controller desired is left as it was.
    void planMovement(irr::core::vector3df& desired, bool direct);
    // Turns a desired direction into this update's displacement: acceleration, braking before
    // the goal, avoidance of the Obstacles and the turn step; remembers the heading.
    void velocityStep(const irr::core::vector3df& direction, const irr::core::vector3df& up,
                      irr::core::vector3df& displacement, float turnThreshold);
    // Stands on the floor's normal: RotateToFloorNormal, a climb limit of 90 degrees or more
    // and not flying.
    bool isFloorAligned() const;

    // Steering over the navigation mesh: the move from the foot towards the next point to walk
    // to on the way to the goal object (null: along the move itself), or zero.
    void steerOnNavMesh(SceneObject* goal, irr::core::vector3df& move);
    // Avoidance: the circles of the nearest candidates (at most the query's six, nearest
    // first), and the velocity bent round them; true while avoidance changed it.
    int collectAvoidanceCircles(const std::vector<SceneObject*>& candidates);
    bool computeAvoidanceVelocity(irr::core::vector3df& velocity, const std::vector<SceneObject*>& candidates);
    bool isAvoidanceActive() const { return m_avoidanceActive; }
    float getNearestNeighbourRadius() const { return m_nearestNeighbourRadius; }
    dtObstacleAvoidanceQuery* getAvoidanceQuery() const { return m_avoidanceQuery; }

    const irr::core::vector3df& getSteeringVelocity() const { return m_steeringVelocity; }
    const irr::core::vector3df& getPlannedOffset() const { return m_plannedOffset; }
    const irr::core::vector3df& getLastDisplacement() const { return m_lastDisplacement.front(); }
    const irr::core::vector3df& getFleeProbeDirection() const { return m_fleeProbeDirection; }
    float getLastSpeed() const { return m_lastSpeed; }
    float getTurnValue() const { return m_turnValue; }
    float getFollowFactor() const { return m_followFactor; }
    bool isSteeringActive() const { return m_steeringActive; }
    float getBlockedTime() const { return m_blockedTime; }
    float getSlowProgressTime() const { return m_slowProgressTime; }
    float getSecondTimer() const { return m_secondTimer; }
    float getOffMeshTimer() const { return m_offMeshTimer; }
    bool isWanderOutside() const { return m_wanderOutside; }

protected:
    // The planner's wander inside the area of the path's waypoints: turns back at its edge.
    // A floor-aligned climber off the mesh, or with its goal off it, heads for the nearest
    // climbing waypoint (a path walker turns Seek for it and keeps its path to come back to).
    void climbingReroute(class NavMeshObject& mesh, SceneObject* goal, SceneObject* best, bool overMesh);
    // On a smooth path: runs the point on the curve ahead while the character is near it
    // (r and h: the reach across and along the axis), unless the move has a goal object.
    void smoothPathPoints(irr::core::vector3df& desired, const irr::core::vector3df& position,
                          const irr::core::vector3df& axis, float r, float h, bool hasGoal, float frameDelta);
    // The waypoint of the path's area nearest to the position; the search stops at the first
    // one the position lies inside.
    class WaypointObject* nearestAreaWaypoint(const irr::core::vector3df& position, bool& inside);
    // Flee to Radius: away from the target to the far side of the nearest area circle.
    void fleeToRadius(irr::core::vector3df& desired, const irr::core::vector3df& position,
                      const irr::core::vector3df& up, const irr::core::vector3df& axis, bool onMesh);
    void wanderArea(irr::core::vector3df& desired, const irr::core::vector3df& position, const irr::core::vector3df& up,
                    float frameDelta);
    // The goal is reached: the running behaviour hears of it.
    void destinationReached();
    // Logs once per character that a non-finite value (named) was refused.
    void refuseNonFinite(const irr::c8* what);

    irr::core::vector3df m_plannedOffset;
    float m_followFactor = 1.0f;
    float m_reverseTimer = 0.0f;
    bool m_avoidanceActive = false;
    float m_nearestNeighbourRadius = 0.0f;
    // The Obstacles' matches of this step, kept between steps so that a steady step allocates
    // nothing.
    std::vector<SceneObject*> m_avoidanceCandidates;
    // A non-finite move was refused and logged once for this character.
    bool m_nonFiniteLogged = false;
    // The wanderer left the area of its path's waypoints / is on its way back in.
    bool m_wanderOutside = false, m_wanderReturning = false;
    float m_wanderTimer = 0.0f;
    // The plan restarts once after a detour ends, never again from inside that restart.
    bool m_replanning = false;

public:
public:
    // --- Animation profile, state animation and secondary meshes ---
    // Takes the shared profile of the path from the profile cache (the setter of ProfileName;
    // refused paths change nothing). A profile that did not load leaves the character without
    // one. Builds the idle list: the first animation of each idle chain.
    void setProfile(const irr::c8* path);
    const std::shared_ptr<class CharacterProfile>& getProfile() const { return m_profile; }
    const std::vector<irr::core::stringc>& getIdleAnimationNames() const { return m_idleAnimNames; }
    // The profile animation last started.
    const irr::c8* getCurrentAnimationName() const { return m_currentAnimationName.c_str(); }
    // The profile's frame range of the named animation ((0, 0) when it has none); false
    // without a profile.
    bool getProfileFrameRange(const irr::c8* name, irr::s32& start, irr::s32& end) const;
    // "", the profile's animation names and a null terminator; null without a profile.
    const irr::c8* const* getProfileAnimationNames() const;
    // The mesh's frame as this frame's animation step began (before the mesh advanced).
    float getFrameBeforeAnimationStep() const { return m_currentAnimationFrame; }
    // The profile's animation of that name, or null.
    const struct ProfileAnimation* findProfileAnimation(const irr::c8* name) const;
    // Starts the named profile animation for the state (null state: no end callback); an
    // animation with a follow-up never loops. The animation, or null without a profile or entry.
    const struct ProfileAnimation* playStateAnimation(class CharacterStateBase* state, const irr::core::stringc& name,
                                                      bool looped);
    // The follow-up of the named animation, empty without a profile or entry (the profile
    // holds the name: nothing is copied).
    const irr::core::stringc& getNextAnimation(const irr::core::stringc& animationName) const;
    // Replaces a state animation name (kinds: 0 walking, 1 stopped, 4 reacting, 6 flying,
    // 9 and 13 the explicit one); false for an empty name or one the profile lacks. A changed
    // name restarts the state that plays it, restart restarts the current state anyway.
    bool setStateAnimation(irr::s32 kind, const irr::c8* name, bool restart);
    bool setStateAnimationByString(irr::s32 kind, const irr::core::stringc& name, bool restart)
    {
        return setStateAnimation(kind, name.c_str(), restart);
    }
    // Told the kind and the name each time setStateAnimation replaces a name (the player's arms
    // rig follows what it holds through this).
    void setStateAnimationCallback(std::function<void(irr::s32 stateKind, const irr::c8* animationName)> callback)
    {
        m_stateAnimationCallback = std::move(callback);
    }
    // The strafe names: kind 1 left, 0 right.
    void setMovementAnimation(irr::s32 kind, const irr::c8* name);
    // The main mesh's playback speed: in the walking states it follows the walk speed, else the
    // base; times the current animation's overrideFPS.
    void updateAnimationSpeed(float baseSpeed);
    // The blend time of the main node and of both secondary nodes.
    void setTransitionTime(float seconds) { setAnimationRate(seconds); }
    void setAnimationRate(irr::f32 seconds) override;
    // At most once a game frame unless forced: joints, secondary meshes, skinning matrices.
    void animateSkeleton(bool force = false) override;
    bool hasLockedBones() const override;
    // Stops the character's playing sounds of the named profile sound.
    void stopAnimationSound(const irr::c8* soundName);
    // The secondary animated meshes: the legs (turning on the spot, standing) and the overlay.
    // Null when absent or no longer the character's child.
    // Whether the character bends the grass it stands in ("GrassReacts").
    bool getGrassReacts() const { return m_grassReacts; }
    irr::scene::IAnimatedMeshSceneNode* getLegsMeshNode() const;
    irr::scene::IAnimatedMeshSceneNode* getBlendMeshNode() const;
    // The legs node plays the turn of the turn direction (clockwise, counter-clockwise), or
    // follows the body's clip again when not turning.
    void playLegsTurnAnimation();
    // Makes the two secondary nodes ready when the profile has a turning animation (in play).
    void makeSecondaryMeshes();
    // Forgets the joint pairs of both secondary meshes (rebuilt on the next synchronisation).
    void forgetJointPairs();
    std::size_t getLegsJointPairCount() const { return m_legsPairs.pairs.size(); }
    std::size_t getBlendJointPairCount() const { return m_blendPairs.pairs.size(); }
    float getSkeletonDelay() const { return m_skeletonDelay; }
    void setSkeletonDelay(float seconds) { m_skeletonDelay = seconds; }
    // Lays the named profile animation over the body on the blend node, blending in from the
    // body's pose over the blend time (the animation's own when negative). The node loops the
    // animation unless it names a follow-up, which its end then plays. False without the blend
    // node, a profile, the mesh node or the animation.
    bool playBlendAnimation(const irr::c8* name, float blendTime);
    // Ends the overlay: its joint pairs go and the blend node stops.
    void stopBlending();
    // The animation on the blend node, empty before the first.
    const irr::c8* getSecondaryAnimationName() const { return m_secondaryAnimationState.c_str(); }
    // Switches the main mesh node's per-joint key interpolation from the profile's
    // skip-interpolation joints and the current animation's enable and disable lists.
    void applyJointInterpolation();
    irr::scene::IAnimatedMeshSceneNode* makeMeshNode(irr::scene::IAnimatedMesh* mesh) override;

protected:
    // An engine node held by reference: it cannot dangle, and it counts as gone once it is no
    // longer the character's child.
    class SecondaryNode
    {
    public:
        SecondaryNode() = default;
        SecondaryNode(const SecondaryNode&) = delete;
        SecondaryNode& operator=(const SecondaryNode&) = delete;
        ~SecondaryNode() { reset(); }
        void set(irr::scene::IAnimatedMeshSceneNode* node);
        void reset() { set(nullptr); }
        irr::scene::IAnimatedMeshSceneNode* get(const irr::scene::ISceneNode* owner) const;

    private:
        irr::scene::IAnimatedMeshSceneNode* m_node = nullptr;
    };
    // Joint pairs by joint index (main, secondary), valid for the nodes and meshes they were
    // built from (compared, never followed); secondary -1 marks "no shared joints".
    struct JointPairs
    {
        std::vector<std::pair<irr::s32, irr::s32>> pairs;
        const void* mainNode = nullptr;
        const void* mainMesh = nullptr;
        const void* secondaryNode = nullptr;
        const void* secondaryMesh = nullptr;
        const void* profile = nullptr;
        void clear() { pairs.clear(); }
        bool builtFor(const void* node, const void* mesh, const void* other, const void* otherMesh,
                      const void* prof) const
        {
            return mainNode == node && mainMesh == mesh && secondaryNode == other && secondaryMesh == otherMesh
                   && profile == prof;
        }
    };
    void copyJointPoses(irr::scene::IAnimatedMeshSceneNode* from, irr::scene::IAnimatedMeshSceneNode* to,
                        const JointPairs& pairs, bool toMain);
    bool prepareJointPairs(JointPairs& pairs, irr::scene::IAnimatedMeshSceneNode* main,
                           irr::scene::IAnimatedMeshSceneNode* secondary, bool legs);
    void buildIdleList();

    // A new main node, mesh or profile readies the secondary meshes again.
    void refreshSecondaryMeshes();

    SecondaryNode m_legsNode, m_blendNode;
    // What the secondary meshes were made ready for (compared, never followed).
    const void* m_secondaryForNode = nullptr;
    const void* m_secondaryForMesh = nullptr;
    const void* m_secondaryForProfile = nullptr;
    JointPairs m_legsPairs, m_blendPairs;
    std::vector<irr::s32> m_jointsToRefresh;
    std::int64_t m_skeletonStamp = -1;
    float m_skeletonDelay = 0.0f;

public:
    // --- Animation events, footsteps and sounds ---
    // The sounds of the current profile animation's frames passed since the last frame.
    void playAnimationFrameSounds();
    // A named sound of the profile on the ReactionSound; with interrupt it cuts the one playing.
    void playProfileSound(const irr::c8* soundName, bool interrupt);
    // The event the definition names under the attribute, once at the character.
    void playDefinitionSound(const irr::c8* attributeName);
    // The definition's event under the attribute as a voice line, unless the character talks.
    void playDefinitionVoice(const irr::c8* attributeName);
    // Gives the instance the ReactionSound's variable-fed parameter, when it has one.
    void applySoundParameter(snd::EventInstance instance);
    bool hasProfileSound(const irr::c8* soundName);
    // Soft ground keeps footprints: not on Grass, Wood, Rock or Ice.
    bool groundTakesFootprints() const;
    // The subtitle line on the VoiceSound, as the character's voice: its event, id and
    // collection, copies of its settings, its nextDialogueDelay and its placement (a line that
    // uses the trigger for its position speaks from the dialogue screen's voice position). A
    // line without a collection has no subtitle. The voice's earlier pending lines are dropped.
    void playVoiceLine(const struct SubtitleEntry* entry);
    // The lines of these ids of the collection follow the voice's current line.
    void setPendingDialogue(const irr::c8* collection, const std::vector<irr::s32>& ids);
    bool isTalking() const override { return m_isTalking > 0; }
    // The speaker of the voices (the rest of it: addTalking, setEmotionAnimName, hasLockedBones
    // and setLookAtTarget are the character's own operations).
    SceneObject* getVoiceSpeakerObject() override { return this; }
    // A cue's animation becomes the stopped-state animation; a rate not negative, the rate.
    bool setVoiceAnimation(const irr::c8* name, bool restart, irr::f32 rate) override;
    bool isVoicePlayer() const override { return getTypeId() == SOT_PLAYER; }
    // The cue's target as the character's one current target (none clears them).
    void setVoiceTarget(SceneObject* target) override;
    // Players take their target as reference text; a plain character has none to take.
    void setVoiceTargetReference(const irr::c8* /*reference*/) override {}
    const std::vector<CharacterFootJoint>& getFootJoints() const { return m_footJoints; }
    bool isVerticalDrop() const { return m_verticalDrop; }
    // Forgets the foot joints (and the vertical-drop choice): the next footstep finds them again.
    void dropFootJoints();
    // The sustained instances the character's surface and frame sounds keep.
    std::size_t getSustainedSoundCount() const { return m_sustainedSounds.size(); }

protected:
    // Footstep placement for one passed frame (a mesh node with skinned joints).
    void buildFootJoints(irr::scene::IAnimatedMeshSceneNode& node);
    void placeFootstep(irr::scene::IAnimatedMeshSceneNode& node, const ProfileAnimation& animation, irr::s32 frame,
                       const irr::core::vector3df& foot, const irr::core::vector3df& normal);
    irr::core::vector3df footGroundPoint(irr::scene::IBoneSceneNode& joint, const irr::core::vector3df& foot,
                                         const irr::core::vector3df& normal) const;
    // A sustained instance replaces the kept ones of the same event and joins the list.
    void keepSustainedSound(snd::EventInstance instance);
    void stopSustainedSounds();
    // "Content/Language/English/Subtitles/<name>.xml"; empty (warned once) for a name that
    // could leave that folder.
    irr::core::stringc speakerFileOf(const irr::c8* name);

    // The mesh the foot joints' indices belong to, and the profile that named them.
    HeldMesh m_footJointMesh;
    std::shared_ptr<class CharacterProfile> m_footJointProfile;
    std::vector<snd::EventInstance> m_sustainedSounds;
    bool m_speakerNameWarned = false;

public:
    // --- Behaviours and their settings ---
    // The behaviour a reference text names: a plain name through the registry ("[Previous]"
    // and "[Default]" included), anything else resolved to a behaviour object; null when none.
    class CharacterBehaviorObject* resolveBehavior(const irr::c8* reference);
    // A new default behaviour from a reference text; ignored when it names none. The machine's
    // default becomes it and the DefaultBehavior reference takes the text.
    void setDefaultBehavior(const irr::c8* reference);
    // The behaviour whose state the machine runs now, or null.
    class CharacterBehaviorObject* getRunningBehavior() const;
    // The switches a behaviour's settings set on entry.
    void setStopForPlayer(bool stop) { m_stopForPlayer = stop; }
    void setPlayerControlled(bool controlled) { m_playerControlled = controlled; }
    bool getFootstepPoof() const { return m_footstepPoof; }
    void setFootstepPoof(bool poof) { m_footstepPoof = poof; }
    const irr::c8* getCurrentBehaviorName() const { return m_currentBehaviorName.c_str(); }

private:
    bool isMovedByAnimator() const;
    // The movement states as the attributes see them, by id.
    irr::s32 currentStateId() const;
    irr::s32 defaultStateId() const;
    irr::s32 previousStateId() const;
    void changeStateById(irr::s32 id);
    void setDefaultStateById(irr::s32 id);
    void changeMovementMode(irr::s32 mode);
    void readStates(irr::io::IAttributes* in);
    void enterCurrentState();
    // OnAnimate's part for a node an animator moves: the controller follows the node.
    void followAnimatedNode();
    void runQueuedArrivals();
    void onTargetCheck(bool noTargets);
    void updateContactBookkeeping();
    void readOwnKeys(irr::io::IAttributes* in);
    void readTargetSelectors(irr::io::IAttributes* in);
    void readAnimationNames(irr::io::IAttributes* in);
    void makeSoundChildren();
    void applyDerivedProfile();
    void writeTargetSelectors(irr::io::IAttributes* out) const;

protected:
    // The character's writes leave out its run-time values unless the write keeps full state.
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;

private:
    // Logs an unknown literal (read as -1) of the attribute, naming the object.
    void logUnknownLiteral(const irr::c8* attribute) const;

    bool m_readingCharacter = false;
    bool m_setupRequested = false;
    // The mesh node the mesh offset was last applied to (compared, never followed): a mesh
    // node that comes after the attributes is placed when it appears.
    const void* m_placedMeshNode = nullptr;
    bool m_isGoingBack = false;
    irr::s32 m_startState = 0;
    irr::s32 m_waypointIndex = 0;
    float m_loadedHalfWidth = 0.0f, m_loadedHeight = 0.0f, m_halfHeight = 0.0f;
    irr::s32 m_loadedBoundType = BT_CAPSULE;
    irr::core::vector3df m_storedExtents;
    irr::core::stringc m_previousBehavior;
    // The name of the behaviour now current, for the saved state.
    irr::core::stringc m_currentBehaviorName;
    // The profile the character would load: ProfileName, or the one beside its mesh.
    irr::core::stringc m_profilePath;
    bool m_footstepPoof = false;

public:
protected:
    // ---- members, in the order the constructor sets them ----
    std::unique_ptr<CharacterStateMachine> m_movementMachine;
    std::unique_ptr<CharacterStateMachine> m_behaviorMachine;
    std::function<void(irr::s32 stateKind, const irr::c8* animationName)> m_stateAnimationCallback;
    irr::core::stringc m_currentAnimationName;
    irr::core::stringc m_walkingAnimName = "WalkingDefault";
    irr::core::stringc m_stoppedAnimName = "StoppedDefault";
    irr::core::stringc m_reactingAnimName = "ReactingDefault";
    irr::core::stringc m_flyingAnimName = "FlyingDefault";
    std::vector<irr::core::stringc> m_idleAnimNames;
    irr::core::stringc m_explicitAnimName;
    irr::core::stringc m_strafeLeftAnimName = "StrafeLeft";
    irr::core::stringc m_strafeRightAnimName = "StrafeRight";
    irr::core::stringc m_turnClockwiseAnimName = "TurnClockwise";
    irr::core::stringc m_turnCounterClockwiseAnimName = "TurnCounterClockwise";
    irr::core::vector3df m_meshOffset;
    float m_currentAnimationFrame = 0.0f;
    float m_walkCycleFrame = 0.0f;
    std::shared_ptr<class CharacterProfile> m_profile; // shared with the profile cache
    SceneObjectHandle m_reactionSound, m_voiceSound;
    irr::core::stringc m_profileName;
    irr::core::stringc m_footstepDecalPath;
    // A FootstepDecalPath the content-path rule refused, so that a set-up run again (after a
    // reset) does not report it again.
    irr::core::stringc m_refusedFootstepDecalPath;
    float m_footstepDecalScale = 1.0f;
    irr::core::stringc m_storedTags;
    irr::core::vector3df m_targetPosition;
    std::vector<SceneObjectHandle> m_currentTargets, m_previousTargets;
    // The current targets' accepting selectors are the first m_acceptingCount entries; the
    // rest wait to be reused.
    std::vector<TargetSelector> m_acceptingSelectors, m_targetSelectors;
    std::size_t m_acceptingCount = 0;
    SceneObjectHandle m_bestTarget;
    ObjectReference m_playerReference;
    bool m_targetsChanged = true;
    irr::s32 m_rotationFacing = 0;
    irr::core::vector3df m_fleeProbeDirection;
    bool m_lookLost = false;
    float m_targetLookRange = 0.0f;
    float m_lookDistance = 50.0f;
    px::PxController* m_controller = nullptr;
    irr::s32 m_controllerShape = CCS_CAPSULE;
    irr::core::vector3df m_firstExtents, m_controllerExtents;
    irr::s32 m_savedBoundType = 6;
    std::unique_ptr<Expression> m_noCollideExpression;
    // y == NoSideHit: no sideways hit recorded; x doubles as a cooldown.
    irr::core::vector3df m_sideHitRecord{0.0f, NoSideHit, 0.0f};
    irr::core::vector3df m_sideHitContactPoint;
    irr::core::vector3df m_lastGroundNormal{0.0f, 1.0f, 0.0f};
    bool m_groundProbeFound = false;
    irr::s32 m_groundMaterial = 2;
    SceneObjectHandle m_groundObject, m_standingOnObject, m_lastHitObject;
    TagRef m_groundTag{"Ground"}, m_canRideTag{"CanRide"};
    SceneObjectHandle m_footMarker;
    float m_footDistance = 0.0f, m_previousFootDistance = 0.0f;
    irr::core::vector3df m_footPosition;
    irr::core::vector3df m_lastControllerPosition;
    irr::core::vector3df m_queuedRotation;
    bool m_positionPending = false, m_rotationPending = false;
    bool m_reparenting = false;
    bool m_controllerActive = false;
    bool m_meshControlled = false, m_meshControlDropped = false;
    bool m_grassReacts = true;
    // The root and spine joints are kept by index with the update after physics.
    SceneObjectHandle m_pathWaypoint;
    ObjectReference m_parentWaypointId, m_pathReference;
    SceneObjectHandle m_nextWaypoint, m_currentWaypoint, m_savedWaypoint;
    ObjectReference m_savedWaypointReference;
    SceneObjectHandle m_previousWaypoint, m_lastFleeWaypoint;
    bool m_startAtClosest = false;
    float m_pathPoint = 0.0f, m_pathTime = 0.0f;
    irr::s32 m_pathBehavior = 1, m_pathBehaviorOverride = 13;
    bool m_useWaypoints = true;
    bool m_reversePath = false, m_reversePathIfBlocked = false;
    irr::s32 m_movementMode = CMM_GROUND;
    std::vector<irr::core::vector3df> m_lastDisplacement{irr::core::vector3df()};
    float m_referenceSpeed = 6.0f, m_walkSpeed = 3.0f, m_animationRate = 0.0f, m_acceleration = -1.0f;
    irr::core::vector3df m_steeringVelocity;
    float m_lastSpeed = 3.0f;
    float m_rotateSpeed = 4.0f, m_turnAngularSpeed = 0.0f, m_turnAcceleration = 4.0f;
    irr::core::vector3df m_heading;
    SceneObjectHandle m_navMesh;
    ObjectReference m_navMeshReference;
    std::unique_ptr<Expression> m_obstacleExpression;
    dtObstacleAvoidanceQuery* m_avoidanceQuery = nullptr; // owned; freed with dtFreeObstacleAvoidanceQuery
    bool m_steeringActive = false;
    float m_offMeshTimer = 0.0f;
    irr::core::vector3df m_offMeshMove;
    bool m_cutOutNav = true, m_constrainedByNavMesh = true;
    float m_overMeshDelay = 0.0f;
    irr::s32 m_turnDirection = 2, m_strafeKind = 2;
    SceneObjectHandle m_legsMesh, m_blendMesh;
    std::vector<irr::core::stringc> m_secondaryAnimations;
    irr::core::stringc m_secondaryAnimationState;
    std::vector<CharacterFootJoint> m_footJoints;
    bool m_verticalDrop = false;
    irr::core::vector2df m_wanderTimeRange{0.2f, 0.8f};
    irr::core::vector3df m_wanderMaxAngleChange{80.0f, 80.0f, 80.0f};
    std::vector<CharacterPush> m_queuedPushes;
    std::unique_ptr<CharacterMotor> m_motor;
    bool m_touchedThisTick = false, m_landed = false, m_groundContact = false, m_jumpRearmed = true;
    float m_jumpBuffer = 0.0f;
    float m_stoppingDistance = 7.0f, m_startingDistanceScalar = 2.0f;
    bool m_stopForPlayer = true, m_playerControlled = false, m_crouching = false;
    bool m_applyGravityToAnimators = true, m_rotateToFloorNormal = false;
    float m_climbLimitCosine = 0.70710677f;
    bool m_resetBehavior = false;
    float m_timeInState = 0.0f;
    bool m_stuck = false, m_tagsSuppressed = false;
    std::map<std::string, SceneObjectHandle> m_behaviorRegistry;
    // The "WaterRipples" particle object made at run time and its node in the ripple pass.
    SceneObjectHandle m_waterRipplesObject;
    RippleEmitterEntry m_rippleEmitter;
    std::vector<std::string> m_behaviorNames;
    ObjectReference m_defaultBehavior;
    bool m_behaviorLocked = false;
    float m_stoppedTime = 0.0f, m_secondTimer = 0.0f, m_blockedTime = 0.0f, m_slowProgressTime = 0.0f;
    float m_unstickTimer = 0.0f;
    bool m_planOnObstacleFreeMesh = false;
    float m_idleDelay = 15.0f;
    float m_turnValue = 0.5f;
    float m_teleportCameraValue = 0.0f;
    float m_moveDuration = 0.0f;
    // The next teleport walks the controller to the position instead of setting it there.
    bool m_smoothTeleport = false;
    float m_uprightFactor = 1.0f;
    float m_pushImpulse = 0.0f;
    irr::s32 m_isTalking = 0;
    float m_blinkClock = 0.0f, m_nextBlinkTime = 0.0f;
    bool m_uprightWhileFlying = true;
    std::vector<SceneObjectHandle> m_childrenCache;
    bool m_animationEventsPending = false;
    bool m_soundsDuringCutscene = false, m_drawFootsteps = true;
    // Waypoints whose arrival runs at the next pre-tick (queued by reachWaypoint).
    std::vector<SceneObjectHandle> m_queuedArrivals;
    std::vector<SceneObjectHandle> m_arrivalsRun; // the arrivals being run
    static constexpr std::size_t kArrivalRoom = 4;
    bool m_runningArrivals = false;
    std::vector<SceneObject*> m_contactScratch; // the contact walk's list, kept between ticks
};

irr::scene::ISceneNode* createCharacterObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
// Registers the character types with the scene-object factory.
void registerCharacterTypes();
