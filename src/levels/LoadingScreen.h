#pragma once

#include "levels/LoadingTransition.h"

#include <irrString.h>

class LevelManager;

// The fade overlay, splash and progress bar drawn while levels load and at start-up, and the
// entry through which menus and actions change the level. Until the fades are drawn, every
// transition ends the moment it starts, so the level-event queue never waits on a fade.
class LoadingScreen
{
public:
    explicit LoadingScreen(LevelManager* levelManager = nullptr);
    virtual ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // Clamped to 0..1.
    virtual void setLoadProgress(float progress);
    float getLoadProgress() const { return m_loadProgress; }
    virtual void render();
    virtual void update();
    // kind: 1 fades the screen out of the texture over duration seconds.
    virtual void startFade(int kind, float duration, const char* texturePath);

    virtual bool isFadeVisible() const;
    virtual bool isFullyFaded() const;
    virtual bool isTransitionActive() const;

    // The main (screen) transition and its two halves.
    void setTransition(const LoadingTransition& transition) { m_transition = transition; }
    const LoadingTransition& getTransition() const { return m_transition; }
    virtual void startIntro();
    virtual void startOutro();
    bool isFadingIn() const { return m_transition.fadingIn; }
    bool isHoldingOrFadingOut() const { return m_transition.holding; }
    LoadingTransition& getDefaultTransition() { return m_defaultTransition; }

    // Queues the whole level change (intro, full unload, clear checkpoint and menus where
    // asked, load, outro). -1, logged, while a load or a return to the main menu is the last
    // queued level event.
    int queueLevelChange(const LoadingTransition* transition, const char* path, bool clearMenus,
                         bool discardCheckpoint);
    // The restart after the player was caught: intro, restart from checkpoint, outro.
    int queueCheckpointRestart();
    const irr::core::stringc& getTargetLevelPath() const { return m_targetLevelPath; }

protected:
    LevelManager* m_levelManager;
    float m_loadProgress = 0.0f;
    int m_fadeKind = 0;
    float m_fadeDuration = 0.0f;
    irr::core::stringc m_fadeTexture;
    LoadingTransition m_transition;
    LoadingTransition m_defaultTransition;
    irr::core::stringc m_targetLevelPath;
};
