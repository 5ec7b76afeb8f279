// The player's full-screen tools (the scope and the journal), the UI requests of scripts, and
// the camera's look target.

#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerAccess.h"

#include "animators/AnimatorUtils.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/SaveManager.h"
#include "scene/ClassObject.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/ClassVariables.h"

#include <cstdio>
#include <cstring>

using namespace irr;

namespace {

// The player's deploy, tool-collection and grab timers: a screen that opens over the world
// completes them first, so that nothing is left half thrown or half caught behind it.
constexpr s32 kArmsTimerIds[] = {1554321, 1554322, 1554323};
// The scope rig's open/close trigger, and the player class's trigger that keeps the journal shut.
constexpr s32 kScopeTrigger = 1006;
constexpr s32 kJournalLockTrigger = 4141;
constexpr const c8* kJournalPath = "Content/Definitions/Tools/Journal.xml";
constexpr float kScopeSlowdown = 0.3f;

enum UiRequest : s32
{
    UR_FEEDING = 8,
    UR_JOURNAL = 9,
    UR_SCOPE = 10,
};

LoadingScreen* loadingScreen()
{
    LevelManager* levels = levelInfoManager();
    return levels ? levels->getLoadingScreen() : nullptr;
}

// The level fade shows (or covers the screen fully); without a level there is nothing to see.
bool isFadeShowing()
{
    LoadingScreen* loading = loadingScreen();
    return !loading || loading->isFadeVisible() || loading->isFullyFaded();
}

bool isCameraShaking()
{
    CameraManager* camera = CameraManager::forPlayer(0);
    return camera && camera->getShakeRemaining() > 0.0f;
}

bool hasJournalItem()
{
    LevelManager* levels = levelInfoManager();
    SaveManager* saves = levels ? levels->getSaveManager() : nullptr;
    return saves && saves->getInventoryCount(kJournalPath) > 0;
}

bool wasPressed(InputActionMap* map, s32 action) { return map && action >= 0 && map->wasActionPressed(action); }

} // namespace

// ---- the scope -------------------------------------------------------------------------------

void PlayerObject::updateScope()
{
    m_scopeFactor = 1.0f;
    ClassObject* scope = getScopeClass();
    if (!scope || !runState().runtimeActive)
        return;
    const bool okay = getVariableFloat(scope, "ScopeOkay") != 0.0f;
    const bool toggled = getVariableFloat(scope, "ScopeToggle") != 0.0f;
    // The walk and the look slow down behind the scope.
    if (toggled)
        m_scopeFactor = kScopeSlowdown;
    if (m_actions[AS_SCOPE] < 0 || !okay)
        return;
    ScreenManager* screens = ScreenManager::getInstance();
    if (m_isJournalOpen || (screens && (screens->isJournalScreenVisible() || screens->isFeedingScreenVisible())))
        return;

    const bool fade = isFadeShowing();
    const bool open = !fade && wasPressed(m_actionMap, m_actions[AS_SCOPE]);
    const bool leave = wasPressed(m_actionMap, InputActionMap::JUMP) || wasPressed(m_actionMap, InputActionMap::SPRINT)
                       || fade || isLevelChanging() || m_pushedThisTick || m_armsAutomationPaused || isCameraShaking();
    if (isTriggerFlagSet(scope, kScopeTrigger))
        return;
    if (open && !m_armsAutomationPaused) {
        openScope();
        return;
    }
    if (leave && toggled)
        requestScopeClose();
    if (screens && screens->hasScopeScreen() && m_armsAutomationPaused)
        screens->releaseScopeTarget();
}

void PlayerObject::openScope()
{
    for (s32 id : kArmsTimerIds)
        finishTimedAnimatorById(this, id);
    if (ScreenManager* screens = ScreenManager::getInstance())
        screens->openScope();
    runTriggerById(getScopeClass(), kScopeTrigger);
    setHandModelsVisible(false);
}

void PlayerObject::requestScopeClose()
{
    ClassObject* scope = getScopeClass();
    if (scope && getVariableFloat(scope, "ScopeToggle") != 0.0f && !isTriggerFlagSet(scope, kScopeTrigger))
        runTriggerById(scope, kScopeTrigger);
}

// ---- the journal -----------------------------------------------------------------------------

void PlayerObject::updateJournalInput()
{
    if (!runState().runtimeActive)
        return;
    const s32 journalAction = m_actions[AS_JOURNAL];
    const bool request = m_journalRequest || wasPressed(m_actionMap, journalAction) || !m_journalPageRequest.empty();
    ScreenManager* screens = ScreenManager::getInstance();
    if (request && !isFadeShowing() && !m_armsAutomationPaused) {
        const bool otherScreen = screens && (screens->isScopeScreenVisible() || screens->isFeedingScreenVisible());
        const bool owned = m_testLevel || hasJournalItem();
        const bool locked = isTriggerFlagSet(getPlayerClass(), kJournalLockTrigger) || m_toolInFlight.get();
        if (!otherScreen && owned && !locked && !(screens && screens->hasJournalScreen())) {
            for (s32 id : kArmsTimerIds)
                finishTimedAnimatorById(this, id);
            // The journal screen reads the page when it opens.
            if (screens)
                screens->setJournalPageText(m_journalPageRequest.c_str());
            m_journalPageRequest = "";
            if (screens)
                screens->openJournal(0);
            m_isJournalOpen = true;
        }
    }
    if (!isActionAllowed(journalAction) || m_armsAutomationPaused || m_pushedThisTick)
        if (screens && screens->hasJournalScreen())
            screens->requestJournalClose();
    m_journalRequest = false;
}

// ---- requests of scripts ---------------------------------------------------------------------

void PlayerObject::applyPendingUiRequest()
{
    const s32 request = m_pendingUiRequest;
    if (request == 0)
        return;
    // Only the three screens can be asked for: any other request would wait forever and close
    // the journal and the scope on every tick meanwhile.
    if (request != UR_FEEDING && request != UR_JOURNAL && request != UR_SCOPE) {
        char line[96];
        std::snprintf(line, sizeof(line), "Warning: UI request %d names no screen; dropped.",
                      static_cast<int>(request));
        logWithObject(line, this, true, ELL_WARNING);
        m_pendingUiRequest = 0;
        return;
    }
    ScreenManager* screens = ScreenManager::getInstance();
    const bool journal = screens && screens->isJournalScreenVisible();
    const bool feeding = screens && screens->isFeedingScreenVisible();
    const bool scope = screens && screens->isScopeScreenVisible();
    if ((request == UR_JOURNAL && journal) || (request == UR_FEEDING && feeding) || (request == UR_SCOPE && scope)) {
        m_pendingUiRequest = 0;
        return;
    }
    if (journal && request != UR_JOURNAL)
        screens->requestJournalClose();
    if (scope && request != UR_SCOPE)
        requestScopeClose();
    // The request waits until the screen in front has gone.
    if (journal || feeding || scope)
        return;
    switch (request) {
    case UR_JOURNAL:
        if (screens)
            screens->openJournal(0);
        m_isJournalOpen = true;
        break;
    case UR_FEEDING:
        if (screens)
            screens->setUIState(ScreenManager::FeedingScreen, true);
        break;
    case UR_SCOPE: openScope(); break;
    default: break;
    }
    m_pendingUiRequest = 0;
}

// ---- the camera's look target ----------------------------------------------------------------

void PlayerObject::setLookTarget(const c8* reference)
{
    auto* camera = static_cast<CameraObject*>(sceneObjectCast(m_cameraObject.get(), SOT_CAMERA));
    if (!camera)
        return;
    const c8* text = reference ? reference : "";
    // A new target is looked up afresh: the object found for the old text is forgotten.
    if (std::strcmp(text, camera->getOverrideTargetText()) != 0)
        camera->setOverrideTargetObject(nullptr);
    camera->setOverrideTargetText(text);
}
