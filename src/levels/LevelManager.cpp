#include "levels/LevelManager.h"

#include "content/scene/SceneLoading.h"
#include "core/RunState.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "levels/LoadingScreen.h"

bool debugUpdateOnFocusLost = false;

LevelManager::LevelManager() : m_loadingScreen(std::make_unique<LoadingScreen>()) {}

LevelManager::~LevelManager() = default;

void LevelManager::init() {}
void LevelManager::update() {}
void LevelManager::updatePaused() {}
void LevelManager::updateRunning() {}

void LevelManager::loadInitialLevel()
{
    logMessage("Loading initial level.");
    // Until the level list and its queue exist, the first level is the demo level.
    if (WorkerPool::getInstance())
        if (!loadScene(kInitialLevelPath))
            logFormat("ERROR: the first level \"%s\" could not be loaded.", kInitialLevelPath);
}

void LevelManager::unloadLevel(bool)
{
    m_unloading = true;
    beforeUnload.fire();
    afterUnload.fire();
    // Player 0 cleared empties the run state's player list.
    runState().setPlayer(nullptr, 0);
    m_unloading = false;
}

void LevelManager::loadProgressConfig() {}
