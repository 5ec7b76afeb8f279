#include "characters/CharacterObject.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterStateMachine.h"
#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "scene/SceneLog.h"
#include "triggers/Expression.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

using namespace irr;

namespace {

// The PathBehavior index of wandering.
constexpr s32 kWanderBehavior = 10;

// Every physics object at and below the node, the node first.
void collectPhysicsObjects(scene::ISceneNode* node, std::vector<SceneObjectHandle>& out)
{
    if (auto* physics = dynamic_cast<PhysicsObject*>(node))
        out.emplace_back(physics);
    for (scene::ISceneNode* child : node->getChildren())
        collectPhysicsObjects(child, out);
}

} // namespace

void CharacterObject::completeSetup()
{
    PhysicsObject::completeSetup();
    postLoadSetup();
}

void CharacterObject::postLoadSetup()
{
    m_setupRequested = false;
    m_noCollideExpression->compile();
    // The class's data: its definition's footprints.
    if (io::IAttributes* data = getDefinitionAttributes()) {
        if (data->existsAttribute("FootstepDecalPath")) {
            const core::stringc text = data->getAttributeAsString("FootstepDecalPath");
            if (text == m_refusedFootstepDecalPath) {
                // Refused and reported before.
            } else if (isAllowedContentPath(text.c_str(), getName(), "FootstepDecalPath")) {
                m_footstepDecalPath = text;
                // Loaded now, so that the first footprint does not wait for the disk.
                if (!text.empty() && SceneManager && SceneManager->getVideoDriver())
                    SceneManager->getVideoDriver()->getTexture(text.c_str());
            } else {
                m_refusedFootstepDecalPath = text;
            }
        }
        if (data->existsAttribute("FootstepDecalScale")) {
            const f32 value = data->getAttributeAsFloat("FootstepDecalScale");
            if (acceptFiniteAttribute(this, "FootstepDecalScale", value))
                m_footstepDecalScale = value;
        }
    }
    // A wanderer sets off in a direction of its own rather than straight ahead. As every later
    // draw, a walker's turns only about its up axis, so that it never heads into the ground.
    if (m_pathBehavior == kWanderBehavior) {
        const core::vector3df up = m_controller ? getUpDirection() : core::vector3df(0, 1, 0);
        const core::vector3df limits =
            isFlying() ? m_wanderMaxAngleChange : core::vector3df(0, m_wanderMaxAngleChange.Y, 0);
        m_wander.timeRange = m_wanderTimeRange;
        m_wander.nextChange = m_wander.nextDirection(m_heading, getForwardDirection(), up, limits);
    }
    // The behaviour registry (again while baking, where behaviours come and go), then in play
    // the default behaviour. The camera of a player-controlled class comes with the player.
    if (m_behaviorRegistry.empty() || !runState().runtimeActive)
        buildBehaviorRegistry(this);
    if (!runState().runtimeActive)
        return;
    applyDefaultBehavior();
    m_resetBehavior = false;
    m_childrenCache.clear();
    collectPhysicsObjects(this, m_childrenCache);
    // The navigation mesh may have been read after the character.
    if (!m_navMeshReference.getTextString().empty()) {
        const core::stringc reference = m_navMeshReference.getTextString();
        setNavMesh(reference.c_str());
    }
    // A climber without a limit stands on whatever it was placed against.
    settleOnGround();
    m_stuck = false;
}

void CharacterObject::copyForClone(CharacterObject* clone, scene::ISceneNode* /*newParent*/)
{
    if (!clone)
        return;
    const s32 id = clone->getID();
    scene::ISceneManager* manager = clone->getSceneManager();
    if (runState().runtimeActive) {
        clone->cloneMembers(this, manager);
        copyCharacterMembers(*clone);
    } else {
        // A baked copy is what this character writes, read back, with copies of its own
        // children (not the debug ones, which each character makes for itself).
        clone->removeDebugChildren();
        io::IAttributes* set = manager->getFileSystem()->createEmptyAttributes(manager->getVideoDriver());
        serializeAttributes(set);
        for (scene::ISceneNode* child : getChildren())
            if (!child->isDebugObject())
                child->clone(clone, manager);
        clone->removeDebugChildren();
        clone->deserializeAttributes(set);
        set->drop();
        const u32 materials = std::min<u32>(getMaterialCount(), 4);
        for (u32 i = 0; i < materials && i < clone->getMaterialCount(); ++i)
            clone->getMaterial(i) = getMaterial(i);
        for (scene::ISceneNodeAnimator* animator : getAnimators())
            if (scene::ISceneNodeAnimator* copy = animator->createClone(clone, manager)) {
                clone->addAnimator(copy);
                copy->drop();
            }
    }
    copyPropertiesTo(*clone);
    if (runState().runtimeActive) {
        cloneSceneNodes(*clone);
        // A body of its own, and with it a controller of its own.
        clone->rebuildPhysicsBody();
    }
    if (id != 0)
        clone->setID(id);
}

void CharacterObject::copyCharacterMembers(CharacterObject& target) const
{
    for (s32 slot = 0; slot < CAS_COUNT; ++slot)
        target.setAnimationName(static_cast<CharacterAnimationSlot>(slot),
                                getAnimationName(static_cast<CharacterAnimationSlot>(slot)).c_str());
    target.m_profile = m_profile;
    target.m_idleAnimNames = m_idleAnimNames;
    target.m_explicitAnimName = m_explicitAnimName;
    target.m_meshOffset = m_meshOffset;
    target.m_profileName = m_profileName;
    target.m_profilePath = m_profilePath;
    target.m_footstepDecalPath = m_footstepDecalPath;
    target.m_footstepDecalScale = m_footstepDecalScale;
    target.m_storedTags = m_storedTags;
    target.m_targetSelectors = m_targetSelectors;
    target.m_rotationFacing = m_rotationFacing;
    target.m_lookDistance = m_lookDistance;
    target.m_controllerShape = m_controllerShape;
    target.m_firstExtents = m_firstExtents;
    target.m_controllerExtents = m_controllerExtents;
    target.m_storedExtents = m_storedExtents;
    target.m_halfHeight = m_halfHeight;
    target.m_savedBoundType = m_savedBoundType;
    target.m_noCollideExpression->setText(m_noCollideExpression->getText());
    target.m_meshControlled = m_meshControlled;
    target.m_grassReacts = m_grassReacts;
    target.m_parentWaypointId = m_parentWaypointId;
    target.m_pathBehavior = m_pathBehavior;
    target.m_useWaypoints = m_useWaypoints;
    target.m_reversePathIfBlocked = m_reversePathIfBlocked;
    target.m_movementMode = m_movementMode;
    target.m_walkSpeed = m_walkSpeed;
    target.m_acceleration = m_acceleration;
    target.m_rotateSpeed = m_rotateSpeed;
    target.m_turnAcceleration = m_turnAcceleration;
    target.m_heading = m_heading;
    target.m_navMeshReference = m_navMeshReference;
    target.m_navMesh = m_navMesh;
    target.m_obstacleExpression->setText(m_obstacleExpression->getText());
    target.m_cutOutNav = m_cutOutNav;
    target.m_constrainedByNavMesh = m_constrainedByNavMesh;
    target.m_wanderTimeRange = m_wanderTimeRange;
    target.m_wanderMaxAngleChange = m_wanderMaxAngleChange;
    target.setJumpVector(getJumpVector());
    target.m_stoppingDistance = m_stoppingDistance;
    target.m_startingDistanceScalar = m_startingDistanceScalar;
    target.m_stopForPlayer = m_stopForPlayer;
    target.m_playerControlled = m_playerControlled;
    target.m_applyGravityToAnimators = m_applyGravityToAnimators;
    target.m_rotateToFloorNormal = m_rotateToFloorNormal;
    target.m_climbLimitCosine = m_climbLimitCosine;
    target.m_defaultBehavior = m_defaultBehavior;
    target.m_uprightWhileFlying = m_uprightWhileFlying;
    target.m_soundsDuringCutscene = m_soundsDuringCutscene;
    target.m_drawFootsteps = m_drawFootsteps;
    target.m_footstepPoof = m_footstepPoof;
    target.m_startState = m_startState;
    target.m_previousBehavior = m_previousBehavior;
}

const core::stringc& CharacterObject::getStateAnimationName(s32 stateId) const
{
    static const core::stringc none;
    if (stateId < 0 || stateId > 13)
        return none;
    switch (stateId) {
    case 1:
    case 2:
    case 11: return m_stoppedAnimName;
    case 3:
        if (m_idleAnimNames.empty())
            return none;
        return m_idleAnimNames[static_cast<std::size_t>(std::rand()) % m_idleAnimNames.size()];
    case 4: return m_reactingAnimName;
    case 6:
    case 7:
    case 8: return m_flyingAnimName;
    case 9:
    case 13: return m_explicitAnimName;
    default:
        // A strafe the profile has no clip for walks.
        if (m_strafeKind == 1 && findProfileAnimation(m_strafeLeftAnimName.c_str()))
            return m_strafeLeftAnimName;
        if (m_strafeKind == 0 && findProfileAnimation(m_strafeRightAnimName.c_str()))
            return m_strafeRightAnimName;
        return m_walkingAnimName;
    }
}
