/*
 * Keeps a shared list of the lures in the level and turns the player's aim and button press into a
 * pick-up. The constructor registers the system, looks up its input action and gathers the physics
 * parts of its class. updateAll() then refreshes each lure's centre, targeted flag and grab point
 * from the current picker, and updateInteraction() acts on that result, so it sees the aim of the
 * latest updateAll(). A press runs trigger 4 and hands the lure to the player; onCollected()
 * finishes the job by selecting the slot and running trigger 45.
 */
#include "gameplay/LureSystem.h"

#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"
#include "scene/Tags.h"
#include "sound/SoundManager.h"
#include "triggers/ClassVariables.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

#include <algorithm>

using namespace irr;
using core::vector3df;

namespace {

constexpr s32 kPickupTrigger = 4;
constexpr s32 kCollectedTrigger = 45;
// Within this distance of the eye a lure can be taken.
constexpr f32 kReach = 16.0f;
constexpr f32 kNoHeight = -10000.0f;
constexpr int kCursorPickup = 6;
constexpr int kCursorPlain = 1;

// The list is built on first use, so it exists whenever the first lure registers. Systems are
// appended, which keeps creation order.
std::vector<LureSystem*>& lureList()
{
    static std::vector<LureSystem*> list;
    return list;
}

void requestCursor(int kind)
{
    if (const PlayerServices& services = playerServices(); services.requestCursor)
        services.requestCursor(kind);
}

} // namespace

LureSystem::LureSystem(ClassObject* classObject) : ClassSystem(classObject)
{
    // Registration comes before the null check below, so a system without a class object is listed
    // too; loops over the list must allow for that.
    lureList().push_back(this);
    m_player.set(getPlayerObject());
    InputManager* input = InputManager::getInstance();
    m_actions = input ? input->getActionMap(0, 0) : nullptr;
    m_interactAction = m_actions ? m_actions->findAction("Lure Interact") : -1;
    if (!classObject)
        return;

    if (SceneObject* trigger = sceneObjectCast(classObject->findChildById(kPickupTrigger, 0), SOT_TRIGGER))
        static_cast<TriggerObject*>(trigger)->fired.addHandler(Callback<>(this, &LureSystem::onPickupTrigger),
                                                               &m_links);

    // Parts are gathered once, here. They are held by handle, and each use checks that the part is
    // still there.
    SceneNodeArray nodes;
    collectSceneNodesOfTypeInClass(SOT_PHYSICS, nodes, classObject, classObject);
    for (u32 i = 0; i < nodes.size(); ++i)
        if (SceneObject* part = sceneObjectCast(nodes[i], SOT_PHYSICS))
            m_parts.emplace_back(part);
    // A lure's parts are made from its class file each time: the checkpoint does not keep them.
    classObject->setEnabled(false);
}

// Leaving the list here keeps updateAll() and the lookups from reaching a deleted system.
LureSystem::~LureSystem() { std::erase(lureList(), this); }

void LureSystem::update(u32) { updateInteraction(); }

void LureSystem::updateInteraction()
{
    ClassObject* owner = getClassObject();
    auto* player = static_cast<PlayerObject*>(sceneObjectCast(m_player.get(), SOT_PLAYER));
    if (!owner || !owner->isVisible() || !player || !m_targeted)
        return;
    if (!player->isFreeToInteract() || player->isPickupInProgress())
        return;
    if (!m_actions || !m_actions->isActionEnabled(m_interactAction))
        return;
    const bool pressed = m_actions->wasActionPressed(m_interactAction);
    const bool down = m_actions->isActionDown(m_interactAction);

    // Reach is measured from the eye to the picked point, not to the lure's centre; exactly 16 is
    // already out of reach.
    const bool inReach = player->getEyePosition().getDistanceFrom(m_grabPoint) < kReach;
    if (inReach && getVariableFloat(owner, "NoPickup") == 0.0f && getVariableFloat(owner, "ToolHeld") == 0.0f) {
        if (!down)
            requestCursor(kCursorPickup);
        // The class collision goes off once the lure has been taken: a second press finds it off.
        if (pressed && owner->getClassCollision()) {
            // The trigger runs before the hand-over; onPickupTrigger(), hooked to it, places the
            // sound at the class's position.
            runPickupTrigger();
            player->pickUpLure(owner);
        }
        // Leaving here even when nothing was requested keeps the plain cursor from replacing the
        // pick-up one.
        return;
    }
    requestCursor(kCursorPlain);
}

void LureSystem::updateAll()
{
    static TagRef held("Held");
    NodePickObject* picker = NodePickObject::current();
    SceneObject* picked = picker ? picker->getHoveredObject() : nullptr;
    const s32 heldTag = held.get("Held");
    for (LureSystem* lure : lureList()) {
        // Cleared before the picker check, so no lure stays targeted when there is no picker.
        lure->m_targeted = false;
        if (!picker)
            continue;
        // The first usable part sets the bounds, not these zeros: parts at X 100 and 104 give a
        // centre of 102, while counting the zero would give 52.
        f32 minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
        f32 top = kNoHeight;
        bool seen = false;
        for (const SceneObjectHandle& handle : lure->m_parts) {
            auto* part = static_cast<PhysicsObject*>(sceneObjectCast(handle.get(), SOT_PHYSICS));
            if (!part || !part->getActor() || !part->getMeshNode() || !part->isVisible())
                continue;
            const vector3df position = part->getAbsolutePosition();
            top = std::max(top, position.Y);
            minX = seen ? std::min(minX, position.X) : position.X;
            maxX = seen ? std::max(maxX, position.X) : position.X;
            minZ = seen ? std::min(minZ, position.Z) : position.Z;
            maxZ = seen ? std::max(maxZ, position.Z) : position.Z;
            seen = true;
            if (part == picked && !part->hasTag(heldTag)) {
                lure->m_targeted = true;
                lure->m_grabPoint = picker->getPickPosition();
            }
        }
        // Height is the highest part, not the middle: 10 and 14 give 14. With no usable part it
        // becomes -10000, while X and Z keep their last values.
        lure->m_center.Y = top;
        if (seen) {
            lure->m_center.X = (minX + maxX) * 0.5f;
            lure->m_center.Z = (minZ + maxZ) * 0.5f;
        }
    }
}

bool LureSystem::hasDestroyedObject() const
{
    static TagRef destroyed("Destroyed");
    const s32 tag = destroyed.get("Destroyed");
    for (const SceneObjectHandle& handle : m_parts)
        if (SceneObject* part = handle.get(); part && part->hasTag(tag))
            return true;
    return false;
}

void LureSystem::runPickupTrigger() { runTriggerById(getClassObject(), kPickupTrigger); }

// The slot is selected before trigger 45 runs; without a player the trigger still runs.
void LureSystem::onCollected()
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    // The player's lure slots are named by definition paths, not by class files.
    if (PlayerObject* player = getPlayerObject())
        player->selectLureByName(getLurePath().c_str());
    runTriggerById(owner, kCollectedTrigger);
}

core::stringc LureSystem::getLurePath() const
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return "";
    core::stringc path = owner->getDefinitionPath();
    return path.empty() ? PlayerObject::upgradeLurePath(owner->getFileName()) : path;
}

void LureSystem::onPickupTrigger()
{
    ClassObject* owner = getClassObject();
    SoundManager* sound = SoundManager::getInstance();
    io::IAttributes* definition = owner ? owner->getDefinitionAttributes() : nullptr;
    if (!sound || !definition)
        return;
    const core::stringc name = definition->getAttributeAsString("SoundToolPickup");
    if (name.empty())
        return;
    const vector3df position = owner->getAbsolutePosition();
    sound->playEvent(name.c_str(), &position);
}

// A null argument gives null and does not match a system whose class object is null.
LureSystem* findLureSystem(SceneObject* classObject)
{
    for (LureSystem* lure : lureList())
        if (classObject && static_cast<SceneObject*>(lure->getClassObject()) == classObject)
            return lure;
    return nullptr;
}

// This is the live list: creating or destroying a lure while looping over it invalidates the
// iterators.
const std::vector<LureSystem*>& getAllLureSystems() { return lureList(); }
