#pragma once

// Loads, unloads and switches levels and runs the level-event queue. This first form keeps
// the seams the Game calls; levels, progress and the queue fill it later.

#include "core/Event.h"

#include <memory>

class LoadingScreen;

// Set by the developer tools' update-on-focus-lost toggle; the Game reads it at start-up.
extern bool debugUpdateOnFocusLost;

class LevelManager
{
public:
    static constexpr const char* kInitialLevelPath = "Content/Levels/Demo.irr";

    LevelManager();
    virtual ~LevelManager();
    LevelManager(const LevelManager&) = delete;
    LevelManager& operator=(const LevelManager&) = delete;

    // Progress components, the level list and the settings handler.
    virtual void init();
    // The level-event queue, once per due tick.
    virtual void update();
    // The tick while a screen pauses the world.
    virtual void updatePaused();
    // The running tick.
    virtual void updateRunning();
    // Logs "Loading initial level." and queues the first level.
    virtual void loadInitialLevel();
    virtual void unloadLevel(bool full);
    virtual void loadProgressConfig();

    bool isLoading() const { return m_loading; }
    bool isUnloading() const { return m_unloading; }
    bool isLevelChangePending() const { return m_levelChangePending; }
    bool isDebugTimeScaleActive() const { return m_debugTimeScaleActive; }
    LoadingScreen* getLoadingScreen() const { return m_loadingScreen.get(); }

    // The level events of the Game's wiring, each fired without arguments.
    Event<> beforeUnload;
    Event<> afterUnload;
    Event<> beforeLoad;
    Event<> afterLoad;

protected:
    std::unique_ptr<LoadingScreen> m_loadingScreen;
    bool m_loading = false;
    bool m_unloading = false;
    bool m_levelChangePending = false;
    bool m_debugTimeScaleActive = false;
};
