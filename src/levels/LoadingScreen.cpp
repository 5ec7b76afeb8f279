#include "levels/LoadingScreen.h"

LoadingScreen::LoadingScreen() = default;
LoadingScreen::~LoadingScreen() = default;

void LoadingScreen::setLoadProgress(float progress)
{
    m_loadProgress = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
}

void LoadingScreen::render() {}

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
