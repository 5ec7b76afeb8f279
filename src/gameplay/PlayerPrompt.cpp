// What a button would do now (the interaction prompt), the nearest resident and the feeding
// screen, the name of the level an exit leads to, the pinned quest's respawn check, the
// gamepad light and the player colour.
#include "gameplay/PlayerObject.h"

#include "core/RunState.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerColors.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gameplay/QuestServices.h"
#include "gameplay/ToolSystem.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "objects/NodePickObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Action.h"
#include "triggers/ExitHint.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace irr;
using core::vector3df;

namespace {

SceneObjectHandle& feedingTarget()
{
    static SceneObjectHandle target;
    return target;
}

// The HUD's crosshair cursor kinds the prompt reads.
constexpr int kCursorBlocked = 4;
constexpr int kCursorResident = 5;
constexpr int kCursorPickup = 6;
// A resident answers the prompt within this distance of the eye (squared).
constexpr f32 kResidentReachSq = 20.0f * 20.0f;
// An exit volume names its level when its nearest point is within 50 units of the eye, its
// centre within 90 units across the ground, and it lies within 40 degrees of the view.
constexpr f32 kExitReachSq = 50.0f * 50.0f;
constexpr f32 kExitGroundReachSq = 90.0f * 90.0f;
constexpr f32 kExitViewAngle = 40.0f;
constexpr s32 kConditionObjectInside = 2;
constexpr const char* kBugsPrefix = "/Bugs/";
constexpr u32 kNetTargetLight = 0xFFC8C8FF;
constexpr s32 kTripwireArmedTriggers[] = {308, 7};

int hudCursorKind()
{
    const PlayerServices& services = playerServices();
    return services.getHudCursorKind ? services.getHudCursorKind() : 0;
}

bool hasHud()
{
    const PlayerServices& services = playerServices();
    return services.hasHud && services.hasHud();
}

QuestManager* questManager()
{
    const PlayerServices& services = playerServices();
    return services.getQuestManager ? services.getQuestManager() : nullptr;
}

bool controlsLocked()
{
    InputManager* input = InputManager::getInstance();
    return input && input->arePlayerControlsLocked();
}

// Both of the tripwire's arming triggers have met their conditions.
bool isTripwireArmedForPrompt(ToolSystem* tool)
{
    if (!tool || tool->getKind() != TK_TRIPWIRE)
        return false;
    ClassObject* toolClass = tool->getClassObject();
    if (!toolClass)
        return false;
    for (s32 id : kTripwireArmedTriggers) {
        auto* trigger = static_cast<TriggerObject*>(toolClass->findChildById(id, SOT_TRIGGER));
        if (!trigger || !trigger->isConditionMet())
            return false;
    }
    return true;
}

// The prompt kind the held tool's arms state asks for (0 for none); hold states show the
// prompt only while the preview is placed.
int toolPromptKind(s32 armsState, ToolSystem* tool, bool placing, bool& shown)
{
    switch (armsState) {
    case 11:
    case 14:
    case 18:
    case 22: shown = placing; return 5;
    case 13: return 6;
    case 16:
    case 17: return 7;
    case 20:
    case 21: return 8;
    case 24:
    case 25: return tool->isTripwireIdle() ? 10 : 9;
    case 26: return 13;
    case 28: return 14;
    default: return isTripwireArmedForPrompt(tool) ? 11 : 0;
    }
}

// The point of the object's transformed box nearest to the point (the point itself inside).
vector3df closestPointOnBox(SceneObject& box, const vector3df& point)
{
    const core::matrix4& transform = box.getAbsoluteTransformation();
    core::matrix4 inverse;
    if (!transform.getInverse(inverse))
        return box.getAbsolutePosition();
    vector3df local;
    inverse.transformVect(local, point);
    const core::aabbox3df& bounds = box.getBoundingBox();
    local.X = core::clamp(local.X, bounds.MinEdge.X, bounds.MaxEdge.X);
    local.Y = core::clamp(local.Y, bounds.MinEdge.Y, bounds.MaxEdge.Y);
    local.Z = core::clamp(local.Z, bounds.MinEdge.Z, bounds.MaxEdge.Z);
    vector3df closest;
    transform.transformVect(closest, local);
    return closest;
}

// The resident the picked object stands for: itself, or the one its class instance holds
// under the resident id (searched in that instance only, by id: a reference look-up would
// build its id path on every tick). Null for none.
SceneObject* findResidentFor(SceneObject* picked)
{
    if (!picked)
        return nullptr;
    if (dynamic_cast<InteractiveResident*>(picked))
        return picked;
    auto* picksClass = static_cast<ClassObject*>(sceneObjectCast(picked->getEnclosingClass(), SOT_CLASS));
    SceneObject* resident = picksClass ? picksClass->findChildById(PlayerObject::kResidentId, 0) : nullptr;
    return dynamic_cast<InteractiveResident*>(resident) ? resident : nullptr;
}

// Degrees between the view and the way from the eye to the volume's nearest point; an eye
// inside the volume looks straight at it.
f32 exitViewAngle(SceneObject& volume, const vector3df& eye, vector3df view)
{
    vector3df toBox = closestPointOnBox(volume, eye) - eye;
    if (toBox.getLengthSQ() <= 1e-12f)
        return 0.0f;
    if (view.getLengthSQ() <= 1e-12f)
        return 180.0f;
    toBox.normalize();
    view.normalize();
    return std::acos(std::clamp(view.dotProduct(toBox), -1.0f, 1.0f)) * core::RADTODEG;
}

} // namespace

SceneObject* getFeedingTarget() { return feedingTarget().get(); }
void setFeedingTarget(SceneObject* resident) { feedingTarget().set(resident); }

void PlayerObject::updateInteractionPrompt()
{
    // "MajorCelebration1" unfinished: the stickers of the big party are not given out yet. A
    // game without that quest, or without quests at all, counts it as done.
    QuestManager* quests = questManager();
    m_noMajorCelebration = quests && !quests->isQuestCompleted("MajorCelebration1");

    int kind = 0;
    bool shown = true;
    bool allowed = true;
    const int cursor = hudCursorKind();

    ToolSystem* tool = getSelectedToolSystem();
    if (tool && cursor != kCursorPickup && cursor != kCursorBlocked && m_toolSystemEnabled && !m_pickupInProgress)
        kind = toolPromptKind(m_armsState, tool, m_placing, shown);
    if (m_slingPullLatch && m_actionMap && m_lureFireAction >= 0 && m_actionMap->isActionDown(m_lureFireAction))
        kind = 12;
    if (m_netTargetInRange)
        kind = 15;

    m_nearResident = false;
    m_crosshairOnPickup = false;

    SceneObject* resident = nullptr;
    NodePickObject* picker = NodePickObject::current();
    if (SceneObject* picked = picker ? picker->getHoveredObject() : nullptr) {
        resident = findResidentFor(picked);
        if (resident != m_nearestResident.get()) {
            m_nearestResident.set(resident);
            auto* named = dynamic_cast<InteractiveResident*>(resident);
            const wchar_t* name = named ? named->getFirstName() : nullptr;
            m_nearestResidentName = name ? name : L"";
        }
        m_nearResident = resident ? getEyePosition().getDistanceFromSQ(picker->getPickPosition()) < kResidentReachSq
                                  : cursor == kCursorResident;
        m_crosshairOnPickup = cursor == kCursorPickup;
    }

    const PlayerServices& services = playerServices();
    const float progress = services.getHudCursorProgress ? services.getHudCursorProgress() : 0.0f;
    auto* interactive = dynamic_cast<InteractiveResident*>(resident);
    if (m_nearResident && progress > 0.5f && interactive) {
        if (interactive->isTalkable()) {
            const s32 feedAction = m_actionMap ? m_actionMap->findAction("Interact Secondary") : -1;
            bool pressed = feedAction >= 0 && m_actionMap->wasActionPressed(feedAction);
            const bool feedable = interactive->isFeedable();
            const bool canOffer = interactive->canOfferFeeding();
            if (feedable && interactive->canBeFedNow()) {
                kind = 2;
            } else if (canOffer) {
                kind = 3;
            } else if (feedable) {
                // Nothing to feed it with: the prompt shows, but its button does nothing.
                kind = 2;
                pressed = false;
                allowed = false;
            } else {
                kind = 1;
            }
            ScreenManager* screens = ScreenManager::getInstance();
            const bool menuCovers = screens && screens->isGameBlockedByScreen();
            if (pressed && canOffer && cursor == kCursorResident && !isLevelChanging() && !controlsLocked()
                && !menuCovers) {
                setFeedingTarget(resident);
                if (screens)
                    screens->setUIState(ScreenManager::FeedingScreen, true);
            }
        } else if (interactive->isUnresponsive()) {
            kind = 4;
        } else if (interactive->isInSceneBehaviorActive()) {
            kind = 1;
        }
    }

    if (m_frozen)
        kind = 16;

    if (!hasHud())
        return;
    if (services.setInstruction)
        services.setInstruction(kind >= 1 && kind <= 3 ? m_nearestResidentName.c_str() : L"", kind, !m_finalBattle);
    if (services.setPromptFlags)
        services.setPromptFlags(shown, allowed);
}

void PlayerObject::updateQuestMarkerText()
{
    const PlayerServices& services = playerServices();
    if (!hasHud() || !services.setPromptText)
        return;
    LevelManager* levels = levelInfoManager();
    LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
    if ((loading && loading->isFadeVisible()) || controlsLocked()) {
        services.setPromptText(L"");
        return;
    }

    const vector3df eye = getEyePosition();
    const vector3df feet = getAbsolutePosition();
    // The camera object looks along its own Z axis; without one the body's forward counts.
    vector3df view = getForwardDirection();
    if (SceneObject* camera = m_cameraObject.get()) {
        view.set(0.0f, 0.0f, 1.0f);
        camera->getAbsoluteTransformation().rotateVect(view);
    }
    const char* target = nullptr;
    for (std::size_t i = 0; i < m_questHints.size() && !target; ++i) {
        Action* action = getQuestHintAction(i);
        auto* hint = dynamic_cast<ExitHint*>(action);
        auto* trigger = static_cast<TriggerObject*>(sceneObjectCast(action ? action->getOwner() : nullptr, SOT_TRIGGER));
        if (!hint || !trigger || trigger->getTriggerCondition() != kConditionObjectInside || !trigger->isActive()
            || trigger->isConditionMet())
            continue;
        SceneObject* title = hint->getTitleTrigger();
        bool counts = false;
        if (title == trigger) {
            const vector3df centre = trigger->getAbsolutePosition();
            const f32 groundSq = (centre.X - feet.X) * (centre.X - feet.X) + (centre.Z - feet.Z) * (centre.Z - feet.Z);
            counts = closestPointOnBox(*trigger, eye).getDistanceFromSQ(eye) < kExitReachSq
                     && groundSq < kExitGroundReachSq && exitViewAngle(*trigger, eye, view) < kExitViewAngle;
        } else {
            auto* titleTrigger = static_cast<TriggerObject*>(sceneObjectCast(title, SOT_TRIGGER));
            counts = titleTrigger && titleTrigger->isConditionMet();
        }
        if (counts)
            target = hint->getTargetLevelPath();
    }

    if (!target) {
        services.setPromptText(L"");
        return;
    }
    // The display name is looked up again only when the exit changes.
    if (m_exitTextLevel != target) {
        m_exitTextLevel = target;
        m_exitText = core::stringw(LevelManager::getLevelDisplayName(target).c_str());
    }
    services.setPromptText(m_exitText.c_str());
}

void PlayerObject::updatePinnedQuestCheck()
{
    if (!m_questCheckTimer.updateRepeating(1.0f, runState().getDeltaTime()))
        return;
    QuestManager* quests = questManager();
    Quest* pinned = quests ? quests->getPinnedQuest() : nullptr;
    if (!pinned)
        return;
    for (const QuestPart& part : pinned->parts) {
        if (part.kind != QPK_HeldItems || part.isDone())
            continue;
        for (const auto* texts : {&part.requiresList, &part.requiredBugs})
            for (const core::stringc& text : *texts)
                if (std::strncmp(text.c_str(), kBugsPrefix, std::strlen(kBugsPrefix)) != 0)
                    respawnForQuest(text.c_str());
    }
}

void PlayerObject::updateControllerLight()
{
    u32 color = 0;
    for (ToolSystem* tool : getAllTools()) {
        if (tool->getKind() != TK_SNAP_TRAP)
            continue;
        if (!tool->isHeld() && !tool->isBusy() && !tool->isBroken())
            color = tool->getStickerColor().color;
        break;
    }
    ToolSystem* selected = getSelectedToolSystem();
    if (selected && selected->getKind() == TK_SLINGSHOT && getLureCount(m_selectedLureSlot) > 0) {
        const video::SColor lure(getLureColor(m_selectedLureSlot));
        const auto darken = [](u32 channel) { return channel > 30 ? channel - 30 : 0u; };
        color = video::SColor(lure.getAlpha(), darken(lure.getRed()), darken(lure.getGreen()), darken(lure.getBlue()))
                    .color;
    }
    // The journal's preview colour joins in once the journal screen shows previews.
    if (m_netTargetInRange)
        color = kNetTargetLight;
    // The gamepad light itself does nothing on this platform; the colour is kept for it.
    m_controllerLightColor = color;
}

void PlayerObject::applyPlayerColor()
{
    auto* arms = static_cast<PhysicsObject*>(sceneObjectCast(m_armsRig.get(), SOT_PHYSICS));
    if (!arms)
        return;
    SaveManager* saves = playerSaves();
    SaveAttributeName key("PlayerColorIndex");
    const int index = saves ? saves->getIntAttribute(SC_Save, key) : 0;
    char line[256];
    if (index < 0 || index >= getPlayerColorCount()) {
        std::snprintf(line, sizeof(line), "Warning: player colour %d is not in %s; the colour is kept.", index,
                      kDefinitionPath);
        logWithObject(line, this, true, ELL_WARNING);
        return;
    }
    // The table holds only paths inside the content folder (a refused one is empty).
    const core::stringc path = getPlayerColorPath(index);
    if (path.empty()) {
        std::snprintf(line, sizeof(line), "Warning: player colour %d has no texture in %s; the colour is kept.",
                      index, kDefinitionPath);
        logWithObject(line, this, true, ELL_WARNING);
        return;
    }
    video::ITexture* texture = SceneManager ? SceneManager->getVideoDriver()->getTexture(path.c_str()) : nullptr;
    if (!texture) {
        std::snprintf(line, sizeof(line), "Warning: player colour texture %s did not load; the colour is kept.",
                      path.c_str());
        logWithObject(line, this, true, ELL_WARNING);
        return;
    }
    for (PhysicsObject* body : {arms, static_cast<PhysicsObject*>(this)}) {
        scene::ISceneNode* mesh = body->getMeshNode();
        if (!mesh)
            continue;
        for (u32 i = 0; i < mesh->getMaterialCount(); ++i)
            mesh->getMaterial(i).setTexture(0, texture);
        body->applyFlowMaterial();
    }
}

void PlayerObject::onPlayerColorChanged() { applyPlayerColor(); }
