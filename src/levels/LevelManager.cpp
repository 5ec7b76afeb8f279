#include "levels/LevelManager.h"

#include "content/WorkerPool.h"
#include "core/Game.h"
#include "core/log/Log.h"
#include "levels/LoadingScreen.h"

bool debugUpdateOnFocusLost = false;

LevelManager::LevelManager() : loadingScreen(std::make_unique<LoadingScreen>()) {}

LevelManager::~LevelManager() = default;

void LevelManager::init() {}
void LevelManager::update() {}
void LevelManager::updatePaused() {}
void LevelManager::updateRunning() {}

void LevelManager::loadInitialLevel()
{
    logMessage("Loading initial level.");
    // Until the level list and its queue exist, the first level is the demo level.
    if (WorkerPool* pool = game.getWorkerPool())
        if (!pool->loadScene(kInitialLevelPath))
            logFormat("ERROR: the first level \"%s\" could not be loaded.", kInitialLevelPath);
}

void LevelManager::unloadLevel(bool)
{
    unloading = true;
    beforeUnload.fire();
    afterUnload.fire();
    // Player 0 cleared empties the Game's player list.
    game.setPlayer(nullptr, 0);
    unloading = false;
}

void LevelManager::loadProgressConfig() {}
