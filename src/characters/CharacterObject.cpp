#include "characters/CharacterObject.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterStateMachine.h"
#include "core/RunState.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsUserData.h"
#include "scene/SceneObjectFactory.h"
#include "triggers/Expression.h"

#include <DetourObstacleAvoidance.h>

#include <algorithm>

using namespace irr;

namespace {

std::vector<CharacterObject*> g_characters;

} // namespace

const std::vector<CharacterObject*>& CharacterObject::allCharacters() { return g_characters; }

scene::ISceneNode* createCharacterObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CharacterObject(parent, manager, -1);
}

void registerCharacterTypes() { registerSceneObjectClass(SOT_CHARACTER, &createCharacterObject); }

CharacterObject::CharacterObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : PhysicsObject(parent, manager, id, typeId),
      m_movementMachine(std::make_unique<CharacterStateMachine>(this)),
      m_behaviorMachine(std::make_unique<CharacterStateMachine>(this)),
      m_noCollideExpression(std::make_unique<Expression>()), m_obstacleExpression(std::make_unique<Expression>()),
      m_motor(std::make_unique<CharacterMotor>())
{
    m_groundTag.get("Ground");
    m_canRideTag.get("CanRide");
    m_obstacleExpression->setText("@#Obstacle");
    m_avoidanceQuery = dtAllocObstacleAvoidanceQuery();
    if (m_avoidanceQuery)
        m_avoidanceQuery->init(6, 8);
    // A character is never static: its controller moves it.
    PhysicsUserData* data = getPhysicsUserData();
    if (data->physicsState == PS_STATIC)
        data->physicsState = PS_KINEMATIC;
    if (data->requestedState == PS_STATIC)
        data->requestedState = PS_KINEMATIC;
    setBoundType(BT_CAPSULE);
    setRadius(0.0f);
    setHeight(0.0f);
    data->owner = this;
    g_characters.push_back(this);
    runState().preTick.addHandler(this, &CharacterObject::onPrePhysicsTick);
}

CharacterObject::~CharacterObject()
{
    runState().preTick.removeHandler(this, &CharacterObject::onPrePhysicsTick);
    const auto it = std::find(g_characters.begin(), g_characters.end(), this);
    if (it != g_characters.end())
        g_characters.erase(it);
    if (m_avoidanceQuery)
        dtFreeObstacleAvoidanceQuery(m_avoidanceQuery);
    m_avoidanceQuery = nullptr;
    if (m_controller) {
        if (PhysicsManager* manager = objectPhysicsManager())
            manager->releaseController(m_controller);
        m_controller = nullptr;
    }
}

scene::ISceneNode* CharacterObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return PhysicsObject::clone(newParent, newManager);
}

void CharacterObject::OnAnimate(u32 timeMs) { PhysicsObject::OnAnimate(timeMs); }

void CharacterObject::setVisible(bool visible) { PhysicsObject::setVisible(visible); }

void CharacterObject::setAbsoluteTransformDirty() { PhysicsObject::setAbsoluteTransformDirty(); }

void CharacterObject::removeDebugChildren() { PhysicsObject::removeDebugChildren(); }

void CharacterObject::resetToLoadedState() { PhysicsObject::resetToLoadedState(); }

const c8* CharacterObject::getTags() const
{
    return m_tagsSuppressed ? m_storedTags.c_str() : PhysicsObject::getTags();
}

void CharacterObject::setTags(const c8* text)
{
    m_storedTags = text ? text : "";
    PhysicsObject::setTags(m_tagsSuppressed ? "" : text);
}

const c8* CharacterObject::getBaseTags() const { return m_storedTags.c_str(); }

void CharacterObject::onTagAdded(s32 tagId)
{
    if (!m_tagsSuppressed)
        PhysicsObject::onTagAdded(tagId);
}

void CharacterObject::onTagRemoved(s32 tagId)
{
    if (!m_tagsSuppressed)
        PhysicsObject::onTagRemoved(tagId);
}

bool CharacterObject::hasSimulationShape() const
{
    return m_controllerActive || PhysicsObject::hasSimulationShape();
}

void CharacterObject::onCollision(SceneObject* other, const CollisionInfo& info)
{
    PhysicsObject::onCollision(other, info);
}

void CharacterObject::clearContacts()
{
    m_touchedThisTick = false;
    PhysicsObject::clearContacts();
}

void CharacterObject::stopSounds() { PhysicsObject::stopSounds(); }

void CharacterObject::setLinearVelocity(const core::vector3df& velocity)
{
    PhysicsObject::setLinearVelocity(velocity);
}

void CharacterObject::completeSetup() { PhysicsObject::completeSetup(); }

void CharacterObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    PhysicsObject::serializeAttributes(out, options);
}

void CharacterObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    PhysicsObject::deserializeAttributes(in, options);
}

const PropertyTable& CharacterObject::properties() { return PhysicsObject::properties(); }

void CharacterObject::refresh() {}

void CharacterObject::onAnimationEnd(scene::ISceneNode* /*meshNode*/) {}

void CharacterObject::onPrePhysicsTick() {}

void CharacterObject::setWalkSpeed(float speed) { m_walkSpeed = std::fabs(speed); }

core::stringc CharacterObject::getStateAnimationName(s32 /*stateId*/) const { return core::stringc(); }

void CharacterObject::playLandingSound() {}

std::uint64_t CharacterObject::playSurfaceSound(const c8* /*soundName*/, const core::vector3df& /*position*/,
                                                bool /*withMaterial*/)
{
    return 0;
}

void CharacterObject::requestAnimationEvents() {}

void CharacterObject::playFootstepSound(s32 /*foot*/, const core::vector3df& /*position*/,
                                        const core::vector3df& /*groundNormal*/, bool /*force*/)
{
}

void CharacterObject::setBehavior(SceneObject* /*behavior*/) {}

void CharacterObject::reverseDirection(bool reverse) { m_reversePath = reverse; }

void CharacterObject::updateBehavior() {}

float CharacterObject::getCharacterFrameDelta() const
{
    return std::min(runState().getDeltaTime(), MaxFrameDelta);
}
