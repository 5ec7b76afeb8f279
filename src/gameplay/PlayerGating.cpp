// Which actions the player may take now, whether it may interact with the world's items, and
// whether the game may write a queued save.

#include "gameplay/PlayerObject.h"

#include "core/RunState.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ToolSystem.h"
#include "gui/ScreenManager.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/ClassObject.h"
#include "triggers/ClassVariables.h"

#include <IGUIEnvironment.h>

using namespace irr;

namespace {

// The tool manager's trigger that holds the sling's fire while the lure fires from another
// action.
constexpr s32 kSlingHeldTrigger = 1102;

bool isFireAction(s32 a) { return a == InputActionMap::FIRE_PRIMARY || a == InputActionMap::FIRE_SECONDARY; }
bool isInteractOrFire(s32 a) { return a >= InputActionMap::INTERACT && a <= InputActionMap::FIRE_SECONDARY; }

// A touch is down while a GUI element other than the HUD holds the focus: the touch belongs to
// that element, not to the camera or the walk.
bool isTouchHeldByGui()
{
    InputManager* input = InputManager::getInstance();
    TouchDevice* touch = input ? input->getTouch() : nullptr;
    if (!touch || !touch->getActiveTouch())
        return false;
    ScreenManager* screens = ScreenManager::getInstance();
    gui::IGUIEnvironment* environment = screens ? screens->getEnvironment() : nullptr;
    gui::IGUIElement* focus = environment ? environment->getFocus() : nullptr;
    if (!focus)
        return false;
    const PlayerServices& services = playerServices();
    gui::IGUIElement* hud = services.getHudElement ? services.getHudElement() : nullptr;
    return focus != hud;
}

// The selected tool would take the press to fire, unless it is the ball that fires while the
// hands stay free.
bool toolFiresOnInteract(const PlayerObject& player)
{
    const ToolSystem* tool = player.getSelectedToolSystem();
    return tool && tool->canFire() && tool->getKind() != TK_SPINDLET_BALL;
}

int ownedToolCount()
{
    LevelManager* levels = levelInfoManager();
    SaveManager* saves = levels ? levels->getSaveManager() : nullptr;
    return saves ? saves->getToolCount() : 0;
}

} // namespace

bool PlayerObject::isActionAllowed(s32 a)
{
    // An action index the map lacks (-1) names no action: it never matches.
    auto is = [&](s32 slot) { return m_actions[slot] >= 0 && a == m_actions[slot]; };
    const bool lureFire = m_lureFireAction >= 0 && a == m_lureFireAction;
    InputActionMap* map = m_actionMap;

    if (isFireAction(a)) {
        if (m_lureFireAction != InputActionMap::FIRE_PRIMARY && isTriggerFlagSet(getToolManagerClass(), kSlingHeldTrigger))
            return false;
        if (m_grappling || m_pickupInProgress)
            return false;
    }
    if (a == InputActionMap::JUMP) {
        if (m_jumpLockout > 0.0f)
            return false;
        if (map && !map->isActionEnabled(InputActionMap::WALK_FORWARD))
            return false;
    }
    if (m_cameraActionBlock && map && map->isBlockableAction(a))
        return false;
    if (a == InputActionMap::CROUCH && map && m_actions[AS_CANCEL] >= 0 && map->shareButton(InputActionMap::CROUCH, m_actions[AS_CANCEL])) {
        if (m_cancelLatch || m_placing || m_slingPullLatch)
            return false;
        if (m_speedMultiplier > 1.0f) {
            const ToolSystem* tool = getSelectedToolSystem();
            if (tool && tool->isHeld())
                return false;
        }
    }
    const bool handsBusy = isInteractOrFire(a) || is(AS_TOOL_INTERACT) || is(AS_LURE_INTERACT) || lureFire;
    if (m_burning && handsBusy)
        return false;
    if (m_frozen
        && (handsBusy || InputActionMap::isMovementActionIndex(a) || is(AS_SCOPE) || is(AS_JOURNAL)))
        return false;
    if (map) {
        if (m_grappling && (is(AS_TOOL_SELECT) || is(AS_JOURNAL) || is(AS_SCOPE) || is(AS_THROW_LURE)))
            return false;
        if (m_slingPullLatch && (is(AS_HOOKSHOT) || is(AS_LURE_SELECT)))
            return false;
        if (m_trapControlLatch && is(AS_LURE_SELECT))
            return false;
        if (is(AS_TOOL_SELECT) && ((ownedToolCount() == 0 && !m_testLevel) || m_netTargetInRange))
            return false;
        if (is(AS_LURE_SELECT) && !hasSeveralLures())
            return false;
    }
    if ((InputActionMap::isCameraActionIndex(a) || InputActionMap::isMovementActionIndex(a)) && isTouchHeldByGui())
        return false;
    return true;
}

bool PlayerObject::hasSeveralLures() const
{
    u32 unlocked = 0, carried = 0;
    for (u32 i = 0; i < m_lureUnlocked.size(); ++i)
        if (m_lureUnlocked[i] != 0)
            ++unlocked;
    if (unlocked > 1)
        return true;
    for (u32 i = 0; i < m_lureCounts.size(); ++i)
        if (m_lureCounts[i] != 0)
            ++carried;
    return carried >= 2;
}

bool PlayerObject::isFreeToInteract()
{
    if (m_slingPullLatch && m_actions[AS_THROW_LURE] == m_lureFireAction)
        return false;
    if (toolFiresOnInteract(*this))
        return false;
    return !m_tempObjectHeld;
}

bool isPlayerIdleForSave()
{
    if (!runState().runtimeActive)
        return false;
    if (InputManager* input = InputManager::getInstance(); input && input->arePlayerControlsLocked())
        return false;
    if (ScreenManager* screens = ScreenManager::getInstance()) {
        if (screens->isCutscenePlaying())
            return false;
        if (const PlayerServices& services = playerServices(); services.isDialogueBusy && services.isDialogueBusy())
            return false;
    }
    return true;
}
