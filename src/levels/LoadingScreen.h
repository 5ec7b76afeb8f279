#pragma once

#include "core/Event.h"
#include "levels/LoadingTransition.h"

#include <rect.h>

#include <functional>
#include <string>
#include <vector>

class LevelManager;
namespace irr::video {
class ITexture;
class IVideoDriver;
} // namespace irr::video

// What the loading screen needs from the layers beside and above it. The Game fills it; an
// empty member answers "none": no clock (fades end at once, so nothing waits on them), no
// creatures caught, no render targets and no transition shader.
struct LoadingScreenServices
{
    // The game frame time in seconds.
    std::function<float()> frameTime;
    // The sticker paths ("..._256x256.dds") of the creatures caught in the active save.
    std::function<std::vector<std::string>()> caughtStickerPaths;
    // The effect handler's depth (depth true) or screen target.
    std::function<irr::video::ITexture*(bool depth)> renderTarget;
    // A transition needing the scene image is on screen this frame; covered when one of them
    // is drawn at full strength, which draws every pixel of the frame from that image.
    std::function<void(bool covered)> sceneImageVisible;
    struct ShaderDraw
    {
        int type = 3;
        irr::video::ITexture* const* textures = nullptr; // eight
        float value = 0.0f;
        int direction = 0; // 0 fading in, else 1
        float parameter = 0.0f;
        bool sceneImage = false;
        irr::core::rectf uv{0.0f, 0.0f, 1.0f, 1.0f}; // texture coordinates of the quad
    };
    // Draws a shader transition over the screen; false without the transition shader.
    std::function<bool(const ShaderDraw& draw)> drawShaderTransition;
    // Runs a frame of the splash outside the game loop: false while the window cannot show it.
    std::function<bool()> canDrawSplash;
};

// Fades between levels and over the running game: one screen transition and any number of
// overlays (kept sorted by type), advanced each tick and drawn over the frame. It is also the
// entry through which menus and actions change the level.
class LoadingScreen
{
public:
    static constexpr const char* kSplashPath = "Content/Textures/Loading/LoadingSplash.dds";
    static constexpr const char* kGradientPath = "Content/Textures/Loading/LoadingGradient.dds";
    static constexpr const char* kAttributionsPath = "Content/Textures/Loading/Attributions.dds";
    static constexpr const char* kBlackPath = "Content/Models/Editor/Black.dds";
    static constexpr const char* kWhitePath = "Content/Models/Editor/White.dds";
    static constexpr const char* kTransparentPath = "Content/Models/Editor/Transparent.dds";

    explicit LoadingScreen(LevelManager* levelManager = nullptr);
    virtual ~LoadingScreen();
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    LoadingScreenServices& services() { return m_services; }

    // ---- advancing
    // One tick: the running or holding transition and every overlay advance by the frame
    // time; overlays that have ended are dropped.
    virtual void update();
    // One frame: draws the transitions and drops overlays that have ended. Advancing stays
    // with update, once per tick, so a fade runs at the same speed at any frame rate.
    void updateFades();
    // Stops the screen transition (progress 0, neither running nor holding) and drops every
    // overlay.
    void reset();
    // The screen transition's type: 0 "None", 1 "Fade", 2 "Loading", 3 and above shaders.
    int getTransitionType() const { return m_transition.type; }
    // A copy of the transition (progress and flags too); its textures are resolved again.
    void setTransition(const LoadingTransition& transition);
    const LoadingTransition& getTransition() const { return m_transition; }
    virtual void startIntro();
    virtual void startOutro();
    // Starts a transition an action or a screen asks for (screen or overlay by its field). A
    // shader transition's picture that fails to load is the transparent picture.
    void runTransition(const LoadingTransition& transition);
    float getTransitionProgress() const { return m_transition.progress; }
    void setTransitionProgress(float value) { m_transition.progress = value; }
    bool isOverlayTransition() const { return m_transition.overlay != 0; }
    bool isFadingIn() const { return m_transition.fadingIn; }
    bool isHolding() const { return m_transition.holding; }
    bool isHoldingOrFadingOut() const { return m_transition.holding; }
    virtual bool isTransitionActive() const;
    virtual bool isFullyFaded() const;
    virtual bool isFadeVisible() const;
    bool isOverlayTransitionShowing(int type) const;
    // An overlay of the type fades in, holds or fades out.
    bool isOverlayTransitionActive(int type) const;
    const std::vector<LoadingTransition>& getOverlays() const { return m_overlays; }
    void reloadTransitionTextures();
    LoadingTransition& getDefaultTransition() { return m_defaultTransition; }
    // Fired when a transition completes its fade in.
    Event<> fadeFinishedEvent;

    // ---- level changes
    // Queues the whole level change (intro, full unload, clear checkpoint and menus where
    // asked, load, outro). -1, logged, while a load or a return to the main menu is the last
    // queued level event.
    int queueLevelChange(const LoadingTransition* transition, const char* path, bool clearMenus,
                         bool discardCheckpoint);
    int queueLevelSwitch(const char* path, bool full);
    // The restart after the player was caught: intro, restart from checkpoint, outro.
    int queueCheckpointRestart();
    // Queues a fade out of the image (type 1) or another kind over duration seconds.
    virtual void startFade(int type, float duration, const char* textureName);
    const irr::core::stringc& getTargetLevelPath() const { return m_targetLevelPath; }

    // ---- drawing
    // Clamped to 0..1.
    void setSplashOpacity(float opacity);
    // Sets the window's caption from the settings; the Game calls it once while it starts.
    void refreshWindowCaption();
    float getSplashOpacity() const { return m_splashOpacity; }
    // Draws the transitions over the frame (inside the GUI drawing).
    virtual void draw();
    void drawTransition(LoadingTransition& transition);
    // A whole frame of the start-up splash.
    virtual void renderSplashFrame();
    void drawSplash();
    void loadStickerTextures();
    std::size_t getStickerTextureCount() const { return m_stickerTextures.size(); }
    const std::vector<irr::core::recti>& getStickerTiles() const { return m_tiles; }
    const std::vector<int>& getStickerOrder() const { return m_order; }
    // The tiles the wall shows for the last draw.
    int getShownStickerCount() const { return m_shownStickers; }

    // The rectangle a 16:9 image is drawn into so that it covers a window of that size: the
    // window widened about its centre by (16/9 / aspect - 1) / 2 of its width on each side
    // (narrower windows), or by (aspect / (16/9) - 1) / 2 of its height (wider ones).
    static irr::core::rectf coverRect(irr::core::dimension2du window);
    // The same as texture coordinates of a quad over the window.
    static irr::core::rectf coverTextureCoords(irr::core::dimension2du window);
    // How many of the wall's tiles show for a load fraction.
    static float stickerReveal(float fraction, bool holdingWithHold);
    // The keyed rise and fall of curve 1.
    static float applyProgressCurve(float value, bool holdingNotFadingIn);
    // The value a shader transition is drawn with: its progress, split and curved as it asks.
    static float shaderValue(const LoadingTransition& transition);

protected:
    irr::video::ITexture* resolveTexture(const irr::core::stringc& name);
    void resolveTextures(LoadingTransition& transition);
    void drawFullscreenImage(const LoadingTransition& transition, irr::video::ITexture* texture, irr::u32 tint,
                             bool filtered);
    void drawLoadingBackground(LoadingTransition& transition);
    void drawStickers(LoadingTransition& transition);
    void drawShaderTransition(LoadingTransition& transition);
    float frameTime() const;
    void noteSceneImage();
    irr::video::IVideoDriver* driver() const;
    irr::video::ITexture* fetch(const char* path) const;

    LevelManager* m_levelManager;
    LoadingScreenServices m_services;
    LoadingTransition m_transition;
    LoadingTransition m_defaultTransition;
    std::vector<LoadingTransition> m_overlays;
    irr::core::stringc m_targetLevelPath;
    float m_splashOpacity = 1.0f;
    std::vector<irr::video::ITexture*> m_stickerTextures; // held by the driver
    std::vector<irr::core::recti> m_tiles;
    std::vector<int> m_order;
    int m_shownStickers = 0;
    float m_realFrameTime = 0.0f;
    irr::u32 m_lastRealTime = 0;
};
