// (D) The developer tools' services: what the overlay's hotkeys and time scale reach above the
// level manager. The tools register their own screen-reset, before-load and engine-event
// handlers and take them away when they go, so no handler outlives them.
#include "Wiring.h"
#include "app/Game.h"
#include "camera/CameraManager.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/QuestManager.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelManager.h"
#include "physics/PhysicsManager.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>

namespace {

void clearDeveloperServices()
{
    DeveloperServices& s = developerServices();
    s.togglePhysicsDebug = nullptr;
    s.isTransitioning = nullptr;
    s.isGamePaused = nullptr;
    s.isMenuCoveringGame = nullptr;
    s.setTimeScale = nullptr;
    s.isFreeCameraActive = nullptr;
    s.activeCameraPose = nullptr;
    s.teleportPlayer = nullptr;
    s.requestCameraInputLock = nullptr;
    s.completePinnedQuest = nullptr;
    s.requestQuit = nullptr;
}

void fillDeveloperServices(Game& game)
{
    DeveloperServices& s = developerServices();
    s.togglePhysicsDebug = [&game] {
        if (PhysicsManager* physics = game.getPhysicsManager())
            physics->toggleDebugVisualization();
    };
    s.isTransitioning = [&game] { return game.isTransitioning(); };
    // Held: a level loads, or the front screen does not let the world run.
    s.isGamePaused = [&game] { return game.getScreenManager() && (game.isLevelLoading() || !game.isWorldRunning()); };
    s.isMenuCoveringGame = [&game] { return game.isMenuCoveringGame(); };
    s.setTimeScale = [&game](float factor) { game.setTimeScaleFactor(2, factor); };
    s.isFreeCameraActive = [] {
        const CameraManager* cameras = CameraManager::forPlayer(0);
        return cameras && cameras->isFreeCameraOn();
    };
    s.activeCameraPose = [&game](irr::core::vector3df& position, irr::core::vector3df& rotation) {
        irr::scene::ISceneManager* smgr = game.getSceneManager();
        irr::scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
        if (!camera)
            return false;
        position = camera->getAbsolutePosition();
        rotation = camera->getRotation();
        return true;
    };
    s.teleportPlayer = [](const irr::core::vector3df& position, const irr::core::vector3df& rotation) {
        PlayerObject* player = runState().getPlayer(0);
        if (!player || !runState().runtimeActive)
            return false;
        player->teleport(position);
        player->teleportRotation(rotation);
        return true;
    };
    // The next camera switch (back from the free camera) is a cut, not a blend from afar.
    s.requestCameraInputLock = [] {
        if (CameraManager* cameras = CameraManager::forPlayer(0))
            cameras->requestInstantCut();
    };
    s.completePinnedQuest = [&game] {
        if (QuestManager* quests = game.getQuestManager())
            quests->completePinnedQuest();
    };
    s.requestQuit = [&game] { game.requestQuit(); };
}

} // namespace

void connectDeveloperTools(Game& game)
{
    LevelManager* levels = game.getLevelManager();
    // Without developer mode no tools exist at all: no skin change, no handler, no overlay.
    if (levels)
        levels->enableDeveloperTools(game.isDeveloperMode());
    if (levels && levels->getDeveloperTools())
        fillDeveloperServices(game);
    else
        clearDeveloperServices();
    connectDeveloperCommandServices(game);
}
