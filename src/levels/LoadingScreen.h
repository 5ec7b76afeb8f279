#pragma once

#include <irrString.h>

// The fade overlay, splash and progress bar drawn while levels load and at start-up.
class LoadingScreen
{
public:
    LoadingScreen();
    virtual ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // Clamped to 0..1.
    virtual void setLoadProgress(float progress);
    float getLoadProgress() const { return m_loadProgress; }
    virtual void render();
    // kind: 1 fades the screen out of the texture over duration seconds.
    virtual void startFade(int kind, float duration, const char* texturePath);

    virtual bool isFadeVisible() const;
    virtual bool isFullyFaded() const;
    virtual bool isTransitionActive() const;

protected:
    float m_loadProgress = 0.0f;
    int m_fadeKind = 0;
    float m_fadeDuration = 0.0f;
    irr::core::stringc m_fadeTexture;
};
