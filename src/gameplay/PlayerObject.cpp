#include "gameplay/PlayerObject.h"

#include "animators/AttachToMeshBoneAnimator.h"
#include "animators/ParentToObjectAnimator.h"
#include "animators/RotateTowardsAnimator.h"
#include "core/RunState.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/PlayerServices.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Expression.h"

using namespace irr;

PlayerServices& playerServices()
{
    static PlayerServices services;
    return services;
}

const char* const PlayerObject::kActionNames[AS_COUNT] = {
    "Throw Lure", "Tool Select", "Tool Interact", "Lure Select", "Lure Interact", "Cancel",
    "Hookshot",   "Scope UI",    "Fire Scope",    "Journal UI",  "Cycle Trap Off", "Cycle Trap 1",
    "Cycle Trap 2", "Cycle Trap 3", "Cycle Trap 4", "Cycle Trap 5", "Cycle Trap 6"};

void registerPlayerType() { registerSceneObjectClass(SOT_PLAYER, &createPlayerObject); }

scene::ISceneNode* createPlayerObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new PlayerObject(parent, manager, -1, SOT_PLAYER);
}

PlayerObject::PlayerObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : CharacterObject(parent, manager, id, typeId), m_shelterExpression(std::make_unique<PrecompiledExpression>())
{
    for (s32& action : m_actions)
        action = -1;
    runState().setPlayer(this, 0);
}

PlayerObject::~PlayerObject()
{
    if (runState().getPlayerCount() > 0 && runState().getPlayer(0) == this)
        runState().setPlayer(nullptr, 0);
}

void PlayerObject::OnRegisterSceneNode() { CharacterObject::OnRegisterSceneNode(); }
void PlayerObject::OnAnimate(u32 timeMs) { CharacterObject::OnAnimate(timeMs); }
void PlayerObject::render() { CharacterObject::render(); }

scene::ISceneNode* PlayerObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return CharacterObject::clone(newParent, newManager);
}

void PlayerObject::onLevelLoaded() {}

const PropertyTable& PlayerObject::properties() { return CharacterObject::properties(); }

void PlayerObject::updateCharacter() { CharacterObject::updateCharacter(); }

void PlayerObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CharacterObject::deserializeAttributes(in, options);
}

void PlayerObject::setSprintMultiplier(float value) { m_sprintMultiplier = value; }
void PlayerObject::setCrouchMultiplier(float value) { m_crouchMultiplier = value; }
void PlayerObject::setCrouchHeight(float value) { m_crouchHeight = value; }
void PlayerObject::setCameraShakeTimer(float seconds) { m_cameraShakeTimer = seconds; }
bool PlayerObject::isFeedingOpen() const { return false; }
bool PlayerObject::isOccupied() const { return false; }
bool PlayerObject::isPickupItemInRange() const { return false; }
irr::s32 PlayerObject::getActionIndex(irr::s32 slot) const
{
    return slot >= 0 && slot < AS_COUNT ? m_actions[slot] : -1;
}
core::stringc PlayerObject::upgradeLurePath(const core::stringc& saved) { return saved; }

void PlayerObject::linkPrefabChildren() {}
void PlayerObject::refreshTagFlags() {}
void PlayerObject::registerHandlers() {}
void PlayerObject::unregisterHandlers() {}
void PlayerObject::createAuxiliaryNodes() {}
void PlayerObject::lookUpActions() {}
void PlayerObject::readSavedChoices() {}
void PlayerObject::buildTagTexts() {}
void PlayerObject::onBeforeUnload() {}
void PlayerObject::onRunningTick() {}
void PlayerObject::onViewRendered() {}
void PlayerObject::onInventoryChanged(const char*, int, int, int) {}
void PlayerObject::onGamePaused() {}
void PlayerObject::onGameResumed() {}
void PlayerObject::logRefusedValue(const char*, float) const {}
