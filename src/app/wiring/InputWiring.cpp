// The input devices' look at the game: player 0's say on each action, the HUD's aim cursor,
// whether the pause key closes a menu, which widget or object a finger points at; and the input
// context's look at the window, the screens and the level (its loads and its cursor).
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gui/DialogueScreenInterface.h"
#include "gui/ScreenManager.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "input/InputManager.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"

#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>

void connectInputWiring(Game& game)
{
    InputManager* input = game.getInputManager();
    if (!input)
        return;
    // Player 0 has the first say on every action of the maps; without a player all may act.
    input->getContextQueries().isPlayerActionAllowed = [](irr::s32 action) {
        PlayerObject* player = runState().getPlayer(0);
        return !player || player->isActionAllowed(action);
    };
    // The HUD's aim cursor (kind 3 or 5 latched, no scope) limits the actions to aiming ones.
    input->getContextQueries().isAimCursorBlocked = [] {
        return GUIHud::instance && GUIHud::instance->isAimCursorBlocked();
    };
    // The keyboard's pause key closes an open dialogue choice box or tool screen (scope,
    // journal, feeding) rather than pausing, except while the journal is open in its mode 1.
    input->getContextQueries().isPauseKeyClosingMenus = [&game] {
        const ScreenManager* screens = game.getScreenManager();
        const DialogueScreenInterface* dialogue = screens ? screens->getDialogue() : nullptr;
        const bool toolScreen = GUIHud::instance && GUIHud::isToolScreenVisible();
        if (!(dialogue && dialogue->isChoiceBoxOpen()) && !toolScreen)
            return false;
        const HudServices& hud = hudServices();
        return !(hud.getJournalMode && hud.getJournalMode() == 1);
    };
    TouchDevice* touch = input->getTouch();
    if (!touch)
        return;
    // A finger on the HUD's tool panel, tool wheel or lure row is the HUD's.
    touch->setWidgetQuery(
        [](irr::core::position2di point) { return GUIHud::instance && GUIHud::instance->isPointOverWidget(point); });
    // A binding names an object by its id, or by the id of an object inside a class instance:
    // the finger points at it while the ray from the camera through the finger meets its box.
    touch->setObjectQuery([&game](irr::s32 id, irr::s32 innerId, irr::core::position2di point) {
        irr::scene::ISceneManager* smgr = game.getSceneManager();
        irr::scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
        if (!camera || !smgr->getSceneCollisionManager())
            return false;
        SceneObject* object = findObjectById(id, 0, nullptr);
        if (object && innerId != 0) {
            ObjectReference inner;
            inner.setSingleId(innerId);
            object = resolveObjectReferenceQuiet(object, inner, 0);
        }
        if (!object)
            return false;
        const irr::core::line3df ray = smgr->getSceneCollisionManager()->getRayFromScreenCoordinates(point, camera);
        return object->getTransformedBoundingBox().intersectsWithLine(ray);
    });
}

void Game::connectInputQueries()
{
    // What the input asks of the managers above it.
    InputContextQueries& input = m_inputManager->getContextQueries();
    input.isWindowFocused = [this] { return m_device && hasWindowFocus(); };
    input.isGameBlocked = [this] { return isGameBlocked(); };
    // The open tool wheel frees the pointer like a screen does, so it can point at a wedge;
    // so does the journal (on its offscreen layer), so the pointer reaches the book's edges,
    // and the feeding screen, whose food and limb markers are clicked and dragged.
    input.isScreenBlockingGame = [this] {
        return m_screenManager
               && (m_hudMenuOpen || m_screenManager->isGameBlockedByScreen()
                   || m_screenManager->isJournalScreenVisible() || m_screenManager->isFeedingScreenVisible());
    };
    input.isMenuCoveringGame = [this] { return isMenuCoveringGame(); };
    input.isChangingLevel = [this] { return isChangingLevel(); };
    input.isLevelLoading = [this] { return m_levelManager && m_levelManager->isLoading(); };
    input.isLevelBusy = [this] {
        if (!m_levelManager)
            return false;
        if (m_levelManager->isLoading() || m_levelManager->isUnloading())
            return true;
        LoadingScreen* loading = m_levelManager->getLoadingScreen();
        return loading && loading->isFullyFaded();
    };
    // The mouse stays free unless the level hides it.
    m_inputManager->getContextQueries().levelKeepsCursor = [] {
        LevelInfo* current = LevelInfo::getCurrent();
        return current && !current->getHideMouseCursor();
    };
}
