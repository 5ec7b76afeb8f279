// The character's step after each completed physics step: the player's jump and walk input,
// the movement state, then the node follows the controller (or, for a mesh-controlled figure,
// the collision capsule follows the skeleton), and the velocity is measured.
#include "characters/CharacterObject.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterServices.h"
#include "characters/CharacterStateMachine.h"
#include "characters/CharacterStates.h"
#include "navigation/WaypointObject.h"
#include "animators/AnimatorUtils.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IBoneSceneNode.h>
#include <ISkinnedMesh.h>

#include <algorithm>
#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// Seconds a jump press is kept while the character cannot jump yet.
constexpr f32 kJumpBuffer = 0.35f;

// The motor still carries a push from applyForce (impulse kind 1) as momentum or as a flight.
bool isPushed(const CharacterMotor& motor) { return motor.impulseKind == 1 && (motor.hasMomentum || motor.airborne); }

bool movedByAnimator(const scene::ISceneNode* node)
{
    auto* self = const_cast<scene::ISceneNode*>(node);
    return hasTransformAnimator(self, true) || hasTransformAnimator(self->getParent(), true);
}

} // namespace

CharacterServices& characterServices()
{
    static CharacterServices services;
    return services;
}

bool CharacterObject::isClassActive() const
{
    const ClassObject* owner = getEnclosingClassObject();
    return !owner || owner->isClassShown();
}

void CharacterObject::updateCharacter()
{
    if (!isClassActive())
        return;
    m_positionChanged[0] = m_positionChanged[1] = false;
    const f32 frameDelta = runState().getDeltaTime();
    const f32 step = getCharacterFrameDelta();

    agePushes();
    advanceWalkCycle(frameDelta);

    if (!isVisible()) {
        m_characterVelocity = vector3df(0, 0, 0);
        m_steeringVelocity = vector3df(0, 0, 0);
        // A hidden character may be carried about by its node; its body is measured from there.
        if (getActor())
            setRecordedPosition(getAbsolutePosition());
        return;
    }

    const vector3df start = m_controller ? getControllerPosition() : getAbsolutePosition();
    if (!m_controller)
        m_footPosition = getAbsolutePosition();
    if (!runState().runtimeActive)
        return;

    // An animator that carries the character moves it in OnAnimate instead.
    if (m_controller && getPhysicsState() != PS_STATIC && movedByAnimator(this))
        return;

    // What the last step left pending. A navigation mesh read after the character (or gone
    // since) is looked up again.
    if (m_navMeshReference.isSet() && !m_navMesh.get()) {
        const core::stringc reference = m_navMeshReference.getTextString();
        setNavMesh(reference.c_str());
    }
    // Targets are gathered again while there are selectors (they move, come and go), and once
    // after the list was replaced or emptied.
    if (consumeTargetsDirty())
        setTargets(&m_targetSelectors);
    // A path named by name may now mean another waypoint (a variable changed, a class moved):
    // the character is sent there unless that waypoint belongs to the path it follows. Paths
    // named by ids only stay put; the character just attaches to its path.
    if (m_parentWaypointId.hasNamePart()) {
        auto* named = dynamic_cast<WaypointObject*>(m_parentWaypointId.resolve(this, SOT_WAYPOINT));
        WaypointObject* path = getFollowedPathWaypoint();
        const bool onThatPath = path && named
                                && (named == path || named == path->getParent()
                                    || named->getParent() == path->getParent());
        if (!onThatPath)
            setTargetWaypoint(m_parentWaypointId, m_startAtClosest);
    } else {
        attachToPath(false);
    }
    // The waypoint a detour returns to, when its name now means another one.
    if (SceneObject* saved = m_savedWaypoint.get(); saved && m_savedWaypointReference.hasNamePart()) {
        SceneObject* named = m_savedWaypointReference.resolve(this, SOT_WAYPOINT);
        if (named && named != saved && named != saved->getParent()) {
            const ObjectReference back(m_savedWaypointReference);
            m_savedWaypoint = SceneObjectHandle();
            restorePathBehavior();
            setParentWaypoint(back, true);
        }
    }
    if (m_playerControlled && !runState().paused)
        applyPlayerInput(frameDelta);
    if (m_offMeshTimer > 0.0f)
        m_offMeshTimer -= step;
    m_movementMachine->update();
    if (m_controller && getPhysicsState() != PS_STATIC)
        placeNodeAfterPhysics();

    if (m_controller) {
        // No time passed: nothing to measure a speed over.
        m_characterVelocity = step > 0.0f ? (getControllerPosition() - start) / step : vector3df(0, 0, 0);
    }
    if (m_meshControlPending) {
        m_meshControlPending = false;
        setMeshControlled(true);
    }
}

void CharacterObject::agePushes()
{
    if (m_controllerActive && !m_queuedPushes.empty() && !isPushed(*m_motor))
        m_queuedPushes.clear();
    for (CharacterPush& push : m_queuedPushes)
        push.age += globalPhysicsStep;
}

void CharacterObject::advanceWalkCycle(f32 frameDelta)
{
    if (getMeshNode())
        return;
    const f32 input = core::clamp(std::fabs(getForwardInput()) + std::fabs(getSideInput()), 0.0f, 1.0f);
    m_walkCycleFrame += frameDelta * 30.0f * (std::fabs(getWalkSpeed()) / 15.0f * input);
    // Wrapping by the full count keeps the phase of the cycle.
    if (m_walkCycleFrame > 10000.0f)
        m_walkCycleFrame -= 10000.0f;
}

void CharacterObject::applyPlayerInput(f32 frameDelta)
{
    if (movedByAnimator(this))
        return;
    if (getJumpInput() == 0.0f)
        m_jumpRearmed = true;
    if (getJumpInput() != 0.0f && m_jumpBuffer <= 0.0f && m_jumpRearmed) {
        m_jumpBuffer = kJumpBuffer;
    } else if (m_jumpBuffer > 0.0f) {
        m_jumpBuffer -= frameDelta;
        if (m_jumpBuffer < 0.0f) {
            m_jumpBuffer = 0.0f;
            m_jumpRearmed = false;
        }
    }

    const CharacterMotor& motor = *m_motor;
    const f32 groundUp = m_lastGroundNormal.Y;
    const bool steepSlope = m_climbLimitCosine > 0.0f && groundUp >= 0.0f && groundUp < m_climbLimitCosine;
    const bool pushed = isPushed(motor);
    const bool cannotJump =
        motor.airborne && ((motor.jumpLaunchSpeed > 0.0f && steepSlope) || motor.airTime > kJumpBuffer || pushed);
    if (m_controller && m_jumpRearmed && m_jumpBuffer > 0.0f && !cannotJump) {
        if (m_movementMachine->getCurrentState() != PlayerJumpState::getInstance()) {
            m_motor->land();
            m_movementMachine->changeState(PlayerJumpState::getInstance());
            m_jumpRearmed = false;
            m_jumpBuffer = 0.0f;
        }
        return;
    }
    if (getStateId() == CS_PLAYER_STOPPED && (getForwardInput() != 0.0f || getSideInput() != 0.0f))
        m_movementMachine->changeState(getPlayerWalkingState());
}

void CharacterObject::placeNodeAfterPhysics()
{
    if (m_controllerActive) {
        const vector3df nodeUp = getNodeUpDirection();
        const f32 upright = nodeUp.dotProduct(getUpDirection());
        m_uprightFactor = upright < 0.99f ? upright : 1.0f;
        // The node stands at the controller's centre, where the controller was made and where
        // the foot marker hangs below it by the foot distance. Tilted away from the
        // controller's up, or over a shortened controller, it stands that far above the foot
        // along its own up axis instead.
        const vector3df position = m_footDistance != 0.0f && (m_controllerHeightReduced || m_uprightFactor < 0.99f)
                                       ? m_footPosition + nodeUp * m_footDistance
                                       : getControllerPosition();
        if (!position.equals(m_lastNodePosition, 1e-6f)) {
            m_positionChanged[0] = true;
            m_lastNodePosition = position;
        }
        setWorldPosition(position);
        updateAbsolutePosition();
        // The simulated body waits, kinematic, where the node is, for a switch to Dynamic.
        px::PxRigidDynamic* body = getRigidDynamic();
        if (body && body != m_controller->getActor())
            body->setGlobalPose(matrixToPxTransform(getAbsoluteTransformation()), false);
        if (m_reversePathIfBlocked) {
            if (m_reverseHold) {
                m_reverseHoldTimer += getCharacterFrameDelta();
                if (m_reverseHoldTimer > 2.0f) {
                    m_reverseHoldTimer = 0.0f;
                    m_reverseHold = false;
                }
            } else if (isBlocked()) {
                reverseDirection(true);
                m_reverseHold = true;
            }
        }
        return;
    }
    px::PxRigidDynamic* body = getRigidDynamic();
    if (m_meshControlled && body) {
        followSkeleton();
        return;
    }
    if (body) {
        // The simulation moves the character: the node and the controller follow the body.
        const vector3df position = convertVec3(body->getGlobalPose().p);
        setWorldPosition(position);
        updateAbsolutePosition();
        setControllerPosition(position);
        refreshFootPosition();
    }
    m_motor->land();
}

void CharacterObject::followSkeleton()
{
    auto* meshNode = dynamic_cast<scene::IAnimatedMeshSceneNode*>(getMeshNode());
    scene::IAnimatedMesh* animated = meshNode ? meshNode->getMesh() : nullptr;
    if (!animated || animated->getMeshType() != scene::EAMT_SKINNED)
        return;
    auto* skinned = static_cast<scene::ISkinnedMesh*>(animated);
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
    if (m_jointsMesh != skinned) {
        m_jointsMesh = skinned;
        m_rootJointIndex = m_spineTopJointIndex = -1;
    }
    if (m_rootJointIndex < 0) {
        // Every joint is looked at: a later match replaces an earlier one.
        for (u32 i = 0; i < joints.size(); ++i) {
            if (joints[i]->Name.find("ROOT") >= 0)
                m_rootJointIndex = static_cast<s32>(i);
            if (joints[i]->Name.find("Spine_Top") >= 0)
                m_spineTopJointIndex = static_cast<s32>(i);
        }
    }
    if (m_rootJointIndex < 0 || m_rootJointIndex >= static_cast<s32>(joints.size()))
        return;

    // The joint nodes take the pose of the node's current frame.
    meshNode->animateJoints(true);
    auto jointPosition = [&](s32 index) { return meshNode->getJointNode(static_cast<u32>(index))->getAbsolutePosition(); };
    const vector3df root = jointPosition(m_rootJointIndex);
    px::PxTransform pose;
    if (m_spineTopJointIndex >= 0 && m_spineTopJointIndex < static_cast<s32>(joints.size())) {
        pose = px::PxTransformFromSegment(convertVec3(root), convertVec3(jointPosition(m_spineTopJointIndex)));
    } else {
        // Without a spine top the capsule stands upright at the root.
        pose = px::PxTransformFromSegment(px::PxVec3(0, 0, 0), px::PxVec3(0, 1, 0));
        pose.p = convertVec3(root);
    }

    px::PxRigidDynamic* body = getRigidDynamic();
    px::PxShape* shape = nullptr;
    if (body->getShapes(&shape, 1) == 1 && shape) {
        // The capsule lies along its shape's X axis: the body is placed so that the shape, with
        // its own turn and offset in the body, lies along the segment.
        pose = pose * shape->getLocalPose().getInverse();
    }
    body->setGlobalPose(pose);
}

WaterRippleServices& waterRippleServices()
{
    static WaterRippleServices services;
    return services;
}

void RippleEmitterEntry::set(scene::ISceneNode* node)
{
    if (node == m_node)
        return;
    release();
    if (!node)
        return;
    node->grab();
    m_node = node;
    if (LevelManager* levels = levelInfoManager())
        levels->addRippleEmitter(node);
}

void RippleEmitterEntry::release()
{
    if (!m_node)
        return;
    if (LevelManager* levels = levelInfoManager())
        levels->removeRippleEmitter(m_node);
    m_node->drop();
    m_node = nullptr;
}

void CharacterObject::createWaterRipples()
{
    // A clone may carry its source's pointer: only a child of this character counts.
    if (SceneObject* held = m_waterRipplesObject.get(); held && held->getParent() == this)
        return;
    if (!SceneManager)
        return;
    SceneObjectCreateFn create = nullptr;
    for (u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i)
        if (creatableSceneObjectType(i).id == SOT_PARTICLE)
            create = creatableSceneObjectType(i).create;
    if (!create)
        return; // particle objects are not registered (tools without the effects)
    scene::ISceneNode* node = create(this, SceneManager);
    auto* ripples = dynamic_cast<SceneObject*>(node);
    if (!ripples) {
        if (node) {
            node->remove();
            node->drop();
        }
        return;
    }
    ripples->setVisible(false);
    ripples->setName("WaterRipples");
    // Made here, never written with the level.
    ripples->setIsDebugObject(true);

    const core::vector3df size = getControllerSize();
    const f32 width = std::max(size.X, size.Z);
    const bool player = getPlayerControlled();
    const video::SColor white(255, 255, 255, 255);
    io::IAttributes* set = SceneManager->getFileSystem()->createEmptyAttributes(SceneManager->getVideoDriver());
    ripples->serializeAttributes(set);
    set->setAttribute("EmitterType", "Point");
    set->setAttribute("MinStartSize", core::vector2df(3.0f * width, 3.0f * width));
    set->setAttribute("MaxStartSize", core::vector2df(4.0f * width, 4.0f * width));
    set->setAttribute("StartDirection", core::vector3df(0.0f, 0.0f, 0.0f));
    set->setAttribute("ParticlesPerSecond", core::dimension2du(1, 2));
    set->setAttribute("ParticlesPerDistance", core::vector2df(0.5f, 1.0f));
    set->setAttribute("MinStartColor", white);
    set->setAttribute("MaxStartColor", white);
    set->setAttribute("MinLifeTime", player ? 1000 : 1500);
    set->setAttribute("MaxLifeTime", player ? 2000 : 2500);
    set->setAttribute("Face", "Up");
    set->setAttribute("ScaleType", "Start/End Scale");
    set->setAttribute("SortType", "Youngest");
    const f32 startScale = player ? 0.4f : 0.2f;
    set->setAttribute("StartScale", core::vector2df(startScale, startScale));
    set->setAttribute("EndScale", core::vector2df(1.0f, 1.0f));
    set->setAttribute("FadeInTime", 0);
    set->setAttribute("FadeOutTime", 1000);
    set->setAttribute("Prewarm", false);
    set->setAttribute("DepthFade", 0.0f);
    set->setAttribute("GlobalParticles", true);
    set->setAttribute("StartRotation", core::vector2df(0.0f, 360.0f));
    set->setAttribute("Visible", false);
    ripples->deserializeAttributes(set);
    set->drop();
    ripples->setVisible(false);

    static const c8* const kRippleTexture = "Content/Particles/WaterRipple.dds";
    if (SceneManager->getFileSystem()->existFile(kRippleTexture)) {
        ripples->setMaterialTexture(0, SceneManager->getVideoDriver()->getTexture(kRippleTexture));
    } else {
        static bool reported = false;
        if (!reported)
            logFormat("Warning: water ripple texture \"%s\" is missing.", kRippleTexture);
        reported = true;
    }
    m_waterRipplesObject.set(ripples);
    setWaterRipples(ripples);
    if (waterRippleServices().prepareEmitter)
        m_rippleEmitter.set(waterRippleServices().prepareEmitter(ripples));
    // The scene graph holds the object from here.
    node->drop();
}

core::vector3df CharacterObject::getLinearVelocity() const
{
    return m_controllerActive ? m_characterVelocity : PhysicsObject::getLinearVelocity();
}
