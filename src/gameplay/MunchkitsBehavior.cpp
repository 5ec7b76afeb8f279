// The creature's life as the player meets it: its frame, flight from the player, the hand
// net's reach, vanishing when unseen, capture and the respawn rules, behaviour entry, poofing,
// landing, its fight partner and the display of its path.

#include "gameplay/MunchkitsObject.h"

#include "camera/CameraManager.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gameplay/ToolSystem.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "navigation/WaypointObject.h"
#include "objects/NodePickObject.h"
#include "objects/PickRay.h"
#include "physics/PhysicsConversions.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/ClassObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

constexpr float kNetReach = 18.0f;
constexpr float kDespawnToolRange = 25.0f;
constexpr float kFlyingDespawnFactor = 1.7f;
constexpr float kNearSeconds = 15.0f;
constexpr float kNearDistance = 50.0f;
constexpr float kPursuitDistance = 30.0f;
constexpr float kFlightRange = 40.0f;
constexpr float kPoofSeconds = 5.0f;
constexpr float kPoofPlayerDistance = 50.0f;
constexpr float kPoofTrapDistance = 15.0f;
constexpr float kLandingProbe = 15.0f;
constexpr s32 kSnapTrapKind = 1;
constexpr s32 kLaunchpadKind = 4;
constexpr s32 kDespawnToolKinds[] = {3, kLaunchpadKind, 6};
constexpr s32 kNetCursor = 6;
constexpr s32 kMinutesPerDay = 1440;
constexpr float kRespawnDelayMinutes = 30.0f;
// Clock values beyond this are no real minute (a broken save or definition); they are held here
// so that the day arithmetic and the conversion to int stay defined.
constexpr double kClockLimit = 1.0e9;

// A clock value as a number the arithmetic may use: not-a-number is none (0), the rest is held
// to the clock's range.
double clockMinutes(float value)
{
    if (std::isnan(value))
        return 0.0;
    return std::clamp(static_cast<double>(value), -kClockLimit, kClockLimit);
}

s32 clockToInt(double minutes) { return static_cast<s32>(std::clamp(minutes, -kClockLimit, kClockLimit)); }

// A respawn rule read from a definition: a non-finite value is no rule.
float ruleValue(float rule) { return std::isfinite(rule) ? rule : -1.0f; }

// The level's picker: the one the level manager keeps, else the last one made.
NodePickObject* levelPicker()
{
    if (LevelManager* levels = levelInfoManager())
        if (auto* picker = static_cast<NodePickObject*>(sceneObjectCast(levels->getNodePickObject(), SOT_NODE_PICK)))
            return picker;
    return NodePickObject::current();
}

// Runs the trigger once and leaves it met; its own next tick must not take that for a new
// rising edge and run it a second time.
void runTriggerMet(TriggerObject* trigger)
{
    if (!trigger)
        return;
    trigger->latchConditionMet();
    trigger->runTrigger();
}

void appendInt(core::stringc& text, s32 value) { text += core::stringc(value); }

} // namespace

s32 MunchkitsObject::now()
{
    const LevelInfo* info = LevelInfo::getCurrent();
    return info ? info->getRunningTimeInMinutes() : 0;
}

// ---- the frame ---------------------------------------------------------------------------------

void MunchkitsObject::OnAnimate(u32 timeMs)
{
    // The scene ran its tick already; a draw's second animation does nothing.
    if (runState().renderOnlyPass)
        return;
    const bool running = runState().runtimeActive;
    if (running) {
        scaleMarkerByDistance();
        // The spawn gate is the class's own: only this class and the ones around it are asked.
        TriggerObject* gate = nullptr;
        for (SceneObject* owner = getEnclosingClass(); owner && !gate; owner = owner->getEnclosingClass())
            gate = static_cast<TriggerObject*>(::findChildById(owner, kSpawnGateTriggerId, SOT_TRIGGER));
        if (gate) {
            // The gate's step is the creature's, taken here where its outcome is read.
            gate->setSteppedBy(this);
            gate->stepRunning();
            m_spawnGateOpen = gate->isActive();
        }
        if (!m_spawnGateOpen && !(m_nearTimer > 0.0f))
            despawnIfUnseen();
        if (!isVisible() && m_spawnGateOpen)
            updateRespawn();
        if (PlayerObject* player = runState().getPlayer(0))
            updatePlayerResponse(*player);
    }
    if (m_fightPartnerVariable.get())
        updateFightPartner();
    if (m_falling)
        updateLanding();
    updatePathDisplay(m_isPathVisible);
    if (running) {
        updateMarker();
        if (isVisible()) {
            m_forceRespawn = false;
            if (isStuck()) {
                setVisible(false);
                if (!isVisible())
                    m_forceRespawn = true;
                setStoppedTime(0.0f);
            }
        }
        if (!m_sensed && isVisible() && getDataObject()) {
            m_sensed = true;
            LevelManager* levels = levelInfoManager();
            if (SaveManager* saves = levels ? levels->getSaveManager() : nullptr) {
                const core::stringc path = getDefinitionPath();
                if (!path.empty())
                    saves->setSensed(path.c_str());
            }
        }
    }
    CharacterObject::OnAnimate(timeMs);
    fitCaptureVolume();
}

// ---- flight, pursuit and the net ---------------------------------------------------------------

void MunchkitsObject::updatePlayerResponse(PlayerObject& player)
{
    const core::vector3df position = getAbsolutePosition();
    m_playerDistance = position.getDistanceFrom(player.getAbsolutePosition());
    m_fleeing = hasTag(m_fleeingTag.get("Fleeing"));
    m_targetFlightBoost = 0.0f;
    m_pursuit = 0.0f;

    if (player.getHeldToolType() == kSnapTrapKind && player.isInFront(position)) {
        const ToolSystem* trap = findToolSystemByKind(kSnapTrapKind);
        if (trap && trap->isHeld() && !trap->isBroken() && m_playerDistance < kPursuitDistance)
            m_pursuit = 1.0f;
    }

    const float delta = runState().getDeltaTime();
    if (m_fleeing || m_playerDistance < kNearDistance)
        m_nearTimer = kNearSeconds;
    if (m_nearTimer > 0.0f)
        m_nearTimer -= std::clamp(delta, 0.0f, 1.0f);

    if (m_playerDistance != 0.0f && m_fleeing && !hasStatusTag(TagHidden) && !isFloorAligned()) {
        const float walkSpeed = CharacterObject::getWalkSpeed();
        const float k = walkSpeed != 0.0f ? kFlightRange / walkSpeed : 1.5f;
        const float d = std::clamp(m_playerDistance - player.getWalkSpeed(), 0.0f, kFlightRange);
        m_targetFlightBoost = (1.0f - d / kFlightRange) * k;
    }

    const float step = std::min(std::max(2.0f * delta, 0.0f), 1.0f) * (m_targetFlightBoost - m_flightBoost);
    m_flightBoost += step;
    if ((step < 0.0f && m_targetFlightBoost > m_flightBoost) || (step > 0.0f && m_targetFlightBoost < m_flightBoost))
        m_flightBoost = m_targetFlightBoost;
    if (step != 0.0f)
        updateAnimationSpeed(getAnimFps());

    // The net only reports: the player's own net step makes the catch on "Interact".
    m_netReachable = false;
    if (!(hasStatusTag(TagStunned) || hasStatusTag(TagVulnerable)) || hasStatusTag(TagUncatchable)
        || hasStatusTag(TagGiant) || hasStatusTag(TagBoss))
        return;
    const NodePickObject* picker = levelPicker();
    // A character's controller does not stop the picker's ray: the capture volume fitted round
    // the creature stands in for it.
    if (!picker || !(picker->isPicked(this, false) || picker->isPicked(getCaptureVolume(), false)))
        return;
    const core::vector3df reach = player.getReachPosition();
    constexpr float reachSq = kNetReach * kNetReach;
    bool inReach = reach.getDistanceFromSQ(position) < reachSq;
    if (!inReach && getSkinningJointCount() > 1)
        inReach = reach.getDistanceFromSQ(getSkinningJointPosition(1)) < reachSq;
    if (!inReach)
        return;
    m_netReachable = true;
    const PlayerServices& services = playerServices();
    if (services.requestCursor && player.hasInventoryItem(kHandNetPath))
        services.requestCursor(kNetCursor);
}

// ---- despawn and respawn -----------------------------------------------------------------------

void MunchkitsObject::despawnIfUnseen()
{
    if (!isVisible())
        return;
    CameraManager* camera = CameraManager::forPlayer(0);
    if (!camera)
        return;
    const core::vector3df position = getAbsolutePosition();
    core::vector3df eye;
    camera->getPosition(eye);
    core::vector3df direction = position - eye;
    direction.normalize();
    if (direction.dotProduct(camera->getForward()) >= 0.5f)
        return;

    float nearest = 1000.0f;
    for (s32 kind : kDespawnToolKinds) {
        const ToolSystem* tool = findToolSystemByKind(kind);
        ClassObject* toolClass = tool ? tool->getClassObject() : nullptr;
        if (!toolClass || tool->isHeld())
            continue;
        nearest = std::min(nearest, toolClass->getAbsolutePosition().getDistanceFrom(position));
        if (kind == kLaunchpadKind)
            if (VariableObject* locked = toolClass->findVariable("LockTarget"); locked && locked->containsObject(this))
                nearest = 0.0f;
    }
    const float limit = kDespawnToolRange * (hasStatusTag(TagFlying) ? kFlyingDespawnFactor : 1.0f);
    if (nearest > limit) {
        setVisible(false);
        m_despawned = true;
    }
}

void MunchkitsObject::updateRespawn()
{
    if (getCollidableCounter() != 0)
        return;
    ClassObject* creatureClass = getCreatureClass();

    bool poofed = false;
    if (m_poofed) {
        m_poofClock += runState().getDeltaTime();
        if (m_poofClock > kPoofSeconds && creatureClass) {
            const core::vector3df home = creatureClass->getAbsolutePosition();
            const PlayerObject* player = runState().getPlayer(0);
            const core::vector3df playerPosition = player ? player->getAbsolutePosition() : core::vector3df();
            // A trap that is held, or none at all, is far away.
            bool trapFar = true;
            if (const ToolSystem* trap = findToolSystemByKind(kSnapTrapKind); trap && !trap->isHeld())
                if (const ClassObject* trapClass = trap->getClassObject())
                    trapFar = home.getDistanceFromSQ(trapClass->getAbsolutePosition())
                              > kPoofTrapDistance * kPoofTrapDistance;
            poofed = home.getDistanceFromSQ(playerPosition) > kPoofPlayerDistance * kPoofPlayerDistance && trapFar;
        }
    }

    const s32 current = now();
    bool timed = false;
    VariableObject* captureTime = getTimeOfCaptureVariable();
    const double capturedAt = captureTime ? clockMinutes(captureTime->getValue()) : 0.0;
    if (captureTime && capturedAt != 0.0) {
        if (m_isCaptured) {
            computeSpawnTime();
            timed = m_spawnTime >= 0 && current > m_spawnTime;
            const float timer = ruleValue(m_respawnTimer);
            if (timer > 0.0f && current > capturedAt + timer)
                timed = true;
        }
    } else {
        timed = m_despawned;
    }

    if (!poofed && !timed && !m_forceRespawn)
        return;
    const bool forced = m_forceRespawn;
    m_forceRespawn = false;
    if (m_respawnOnlyAfterPoof && !poofed)
        return;
    if (!creatureClass)
        return;

    core::stringc line;
    if (forced) {
        line = "Forced respawn Munchkits: ";
        line += getName();
        if (SceneObject* behavior = getCurrentBehavior()) {
            line += " in behavior: ";
            line += behavior->getName();
        }
    } else {
        line = poofed ? "Poofed respawn Munchkits: " : "Respawn Munchkits: ";
        line += "[Spawn time] ";
        appendInt(line, m_spawnTime);
        line += " [Current game time] ";
        appendInt(line, current);
    }
    logWithObject(line.c_str(), this, true);

    resetMarker();
    creatureClass->loadClass();
    m_despawned = false;
    m_isCaptured = false;
    m_netReachable = false;
    m_spawnTime = -1;
    if (VariableObject* variable = getTimeOfCaptureVariable())
        variable->setValue(0.0f);
    // A reload that brought the creature back in sight armed its set-up, which runs the spawn
    // trigger for a visible creature: one return runs it once.
    if (!(isSetupRequested() && isVisible()))
        runSpawnTrigger();
}

void MunchkitsObject::computeSpawnTime()
{
    m_spawnTime = -1;
    VariableObject* captureTime = getTimeOfCaptureVariable();
    if (!captureTime)
        return;
    const double t = clockMinutes(captureTime->getValue());
    if (t == 0.0)
        return;
    const float timer = ruleValue(m_respawnTimer);
    const float timeOfDay = ruleValue(m_respawnTimeOfDay);
    if (timer >= 0.0f) {
        m_spawnTime = clockToInt(t + timer);
    } else if (timeOfDay >= 0.0f) {
        // The first time of day h at least half an hour after the capture.
        const s32 c = clockToInt(t + kRespawnDelayMinutes);
        const s32 day = (c / kMinutesPerDay) * kMinutesPerDay;
        const double h = std::min(static_cast<double>(timeOfDay), kClockLimit);
        double spawn = static_cast<double>(day) + static_cast<double>(static_cast<s32>(h));
        if (static_cast<float>(c - day) > timeOfDay)
            spawn += kMinutesPerDay;
        m_spawnTime = clockToInt(spawn);
    }
}

void MunchkitsObject::runSpawnTrigger()
{
    SceneObject* found = nullptr;
    {
        QuietLookup quiet;
        found = m_onSpawnTrigger.resolve(this, SOT_TRIGGER);
    }
    auto* trigger = static_cast<TriggerObject*>(found);
    // The met flag keeps the trigger's own actions from running it again meanwhile.
    if (!trigger || trigger->isConditionMet())
        return;
    trigger->setConditionMet(true);
    trigger->runTrigger();
    trigger->setConditionMet(false);
}

// ---- capture -----------------------------------------------------------------------------------

void MunchkitsObject::setCaptured(bool captured)
{
    {
        ObjectReference self;
        self.setObject(this);
        logConcat("Munchkits Captured: ", self.getText(), ELL_INFORMATION);
    }
    if (VariableObject* captureTime = getTimeOfCaptureVariable(); captureTime && LevelInfo::getCurrent()) {
        // 0 in the variable means never caught (the class's and the save's value), so a capture
        // in the clock's very first minute counts from its second.
        const s32 minute = now();
        captureTime->setValue(static_cast<f32>(minute == 0 ? 1 : minute));
    }
    m_isCaptured = captured;
    m_netReachable = false;
    if (m_isPathVisible) {
        m_isPathVisible = false;
        updatePathDisplay(false);
    }
    if (ClassObject* creatureClass = getCreatureClass())
        runTriggerMet(static_cast<TriggerObject*>(::findChildById(creatureClass, kCaptureTriggerId, SOT_TRIGGER)));
    {
        QuietLookup quiet;
        runTriggerMet(static_cast<TriggerObject*>(m_onCaptureTrigger.resolve(this, SOT_TRIGGER)));
    }
    const PlayerServices& services = playerServices();
    if (QuestManager* quests = services.getQuestManager ? services.getQuestManager() : nullptr)
        if (quests->services().checkChallenges)
            quests->services().checkChallenges(0);
}

// ---- behaviour entry, poof and landing ---------------------------------------------------------

void MunchkitsObject::setBehavior(SceneObject* behavior)
{
    CharacterObject::setBehavior(behavior);
    // The emoji compares with the behaviour remembered so far: it goes first.
    showBehaviorEmoji(behavior);
    m_currentBehavior.set(behavior);
    m_poofed = false;
    m_falling = false;
    m_landedSound = false;
    m_netReachable = false;
    if (!behavior)
        return;
    const c8* name = behavior->getName();
    if (std::strcmp(name, "Poof") == 0)
        poof();
    else if (std::strcmp(name, "Falling") == 0)
        m_falling = true;
}

void MunchkitsObject::poof()
{
    m_poofed = true;
    m_poofClock = 0.0f;
    resetMarker();
    if (LevelManager* levels = levelInfoManager(); levels && levels->getPlayTime() < 5.0f)
        stopSounds();
}

void MunchkitsObject::updateLanding()
{
    if (m_landedSound)
        return;
    const px::PxRigidDynamic* body = getRigidDynamic();
    if (!body)
        return;
    const core::vector3df p = convertVec3(body->getGlobalPose().p);
    core::vector3df v = convertVec3(body->getLinearVelocity());
    if (v.equals(core::vector3df(0.0f, 0.0f, 0.0f), 0.0f))
        return;
    v.normalize();
    PickRay ray;
    ray.start = p;
    ray.end = p + v * kLandingProbe;
    ray.ignore = this;
    PickHit hit;
    if (!ray.castStatic(hit))
        return;
    playProfileSound("Land", false);
    m_falling = false;
    m_landedSound = true;
}

// ---- fight partner -----------------------------------------------------------------------------

void MunchkitsObject::updateFightPartner()
{
    VariableObject* variable = getFightPartnerVariable();
    if (!variable || !variable->hasChangedRecently())
        return;
    if (variable->isTrue()) {
        variable->refreshObjectList();
        const std::vector<SceneObject*> list = variable->getObjectList();
        if (list.empty())
            return;
        MunchkitsObject* candidate = asMunchkits(list.front());
        if (!candidate || candidate == getFightPartner() || candidate == this)
            return;
        m_fightPartner.set(candidate);
        if (VariableObject* theirs = candidate->getFightPartnerVariable())
            theirs->setObjectValue(this);
        return;
    }
    // A partner that has gone is already forgotten (the handle let go of it).
    if (MunchkitsObject* partner = getFightPartner()) {
        if (VariableObject* theirs = partner->getFightPartnerVariable())
            theirs->setValueText("0");
        m_fightPartner.reset();
    }
}

// ---- path display ------------------------------------------------------------------------------

namespace {

// A path worth showing: its first waypoint differs from its last and walks no graph.
bool isShowablePath(WaypointObject* path)
{
    WaypointObject* first = path ? path->getFirstWaypoint() : nullptr;
    return first && first != path->getLastWaypoint() && !first->getUseNavGraph();
}

} // namespace

void MunchkitsObject::setPathVisible(bool visible)
{
    if (visible == m_isPathVisible)
        return;
    m_isPathVisible = visible;
    updatePathDisplay(visible);
}

void MunchkitsObject::updatePathDisplay(bool show)
{
    // The followed path is looked over once, not walked every frame.
    if (WaypointObject* followed = getPathWaypoint();
        followed && followed != m_pathToShow.get() && isShowablePath(followed))
        m_pathToShow.set(followed);
    if (show && !m_pathToShow.get()) {
        auto* closest = static_cast<WaypointObject*>(sceneObjectCast(
            [this] {
                QuietLookup quiet;
                return m_closestPathReference.resolve(this, SOT_WAYPOINT);
            }(),
            SOT_WAYPOINT));
        if (closest)
            if (auto* parent = static_cast<WaypointObject*>(sceneObjectCast(closest->getParent(), SOT_WAYPOINT)))
                closest = parent;
        if (isShowablePath(closest))
            m_pathToShow.set(closest);
    }
    SceneObject* wanted = show ? m_pathToShow.get() : nullptr;
    SceneObject* shown = m_shownPath.get();
    if (wanted == shown)
        return;
    if (auto* old = static_cast<WaypointObject*>(shown))
        old->setPathShown(false);
    m_shownPath.set(wanted);
    if (auto* path = static_cast<WaypointObject*>(wanted))
        path->setPathShown(true);
}

void MunchkitsObject::hideShownPath()
{
    if (auto* shown = static_cast<WaypointObject*>(m_shownPath.get()))
        shown->setPathShown(false);
    m_shownPath.reset();
}
