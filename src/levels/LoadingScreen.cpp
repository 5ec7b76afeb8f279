#include "levels/LoadingScreen.h"

#include "core/log/Log.h"
#include "levels/LevelManager.h"

LoadingScreen::LoadingScreen(LevelManager* levelManager) : m_levelManager(levelManager)
{
    m_transition.textureNames[0] = "Content/Screens/Backgrounds/LoadingSplash.dds";
}

LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::setLoadProgress(float progress)
{
    m_loadProgress = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
}

void LoadingScreen::render() {}
void LoadingScreen::update() {}

void LoadingScreen::startFade(int kind, float duration, const char* texturePath)
{
    m_fadeKind = kind;
    m_fadeDuration = duration;
    m_fadeTexture = texturePath ? texturePath : "";
}

// No screen fade runs until the fades are drawn.
bool LoadingScreen::isFadeVisible() const { return false; }
bool LoadingScreen::isFullyFaded() const { return false; }
bool LoadingScreen::isTransitionActive() const { return false; }

// Without drawn fades a fade in covers the screen at once and an outro uncovers it at once.
void LoadingScreen::startIntro()
{
    m_transition.fadingIn = false;
    m_transition.holding = false;
    m_transition.progress = 1.0f;
}

void LoadingScreen::startOutro()
{
    m_transition.fadingIn = false;
    m_transition.holding = false;
    m_transition.progress = 0.0f;
}

int LoadingScreen::queueLevelChange(const LoadingTransition* transition, const char* path, bool clearMenus,
                                    bool discardCheckpoint)
{
    if (!m_levelManager || !path)
        return -1;
    if (m_levelManager->isLevelChangePending()) {
        logConcat("ERROR: Attempting to queue a 2nd load level event", path);
        return -1;
    }
    m_targetLevelPath = path;
    LoadingTransition t = transition ? *transition : m_transition;
    m_levelManager->resetLoadProgress();
    t.intro = true;
    m_levelManager->queueTransition(t);
    m_levelManager->queueUnloadLevel(true);
    if (discardCheckpoint)
        m_levelManager->queueClearCheckpoint();
    if (clearMenus)
        m_levelManager->queueClearMenus();
    m_levelManager->queueLoadLevel(path, false, discardCheckpoint);
    t.intro = false;
    if (t.type == 2)
        t.holdTime = 0.5f;
    m_levelManager->queueTransition(t);
    return 0;
}

int LoadingScreen::queueCheckpointRestart()
{
    if (!m_levelManager)
        return -1;
    LoadingTransition t = m_transition;
    t.intro = true;
    t.overlay = 0;
    m_levelManager->queueTransition(t);
    m_levelManager->queueRestartFromCheckpoint();
    t.intro = false;
    m_levelManager->queueTransition(t);
    return 0;
}
