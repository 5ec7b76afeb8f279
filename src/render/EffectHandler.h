#pragma once

// The render pipeline: offscreen and main passes, shadows, post effects and the views. This
// first form draws the scene and keeps the state the Game configures and resets.

#include "core/Event.h"

#include <dimension2d.h>
#include <vector3d.h>

namespace irr {
class IrrlichtDevice;
namespace scene { class ICameraSceneNode; }
namespace video { class ITexture; }
}

class EffectHandler
{
public:
    // The post-effect groups, each switched on and off as a whole.
    enum PostEffectGroup : int
    {
        AmbientOcclusion = 0,
        MotionBlur = 1,
        BloomVignette = 2,
        ColourGrading = 3,
        DepthOfField = 4,
    };
    static constexpr int PostEffectGroups = 5;
    static constexpr int OffscreenRows = 4;

    explicit EffectHandler(irr::IrrlichtDevice* device);
    virtual ~EffectHandler();
    EffectHandler(const EffectHandler&) = delete;
    EffectHandler& operator=(const EffectHandler&) = delete;

    void setShadowsEnabled(bool enabled) { shadowsEnabled = enabled; }
    void setShadowDistance(float distance) { shadowDistance = distance; }
    void setShadowQuality(int quality) { shadowQuality = quality; }
    void setPlanarReflection(bool enabled) { planarReflection = enabled; }
    bool areShadowsEnabled() const { return shadowsEnabled; }
    float getShadowDistance() const { return shadowDistance; }
    int getShadowQuality() const { return shadowQuality; }
    bool hasPlanarReflection() const { return planarReflection; }

    virtual void createPostEffects();
    // group: a PostEffectGroup; other values are ignored.
    void setPostEffectEnabled(int group, bool enabled);
    void setPostEffectNeedsDepth(int group);
    bool isPostEffectEnabled(int group) const;
    bool postEffectNeedsDepth(int group) const;

    virtual void renderOffscreenPass();
    // The main render; fires the run state's viewRendered once per view.
    virtual void render();
    virtual void redrawLastFrame();
    // Set before the main render to keep the frame's final image for redrawLastFrame.
    void requestCapture() { captureRequested = true; }
    bool isCaptureRequested() const { return captureRequested; }

    bool isSplitView() const { return splitView; }
    bool isRenderingOffscreen() const { return renderingOffscreen; }
    irr::core::dimension2du getOffscreenSize() const { return offscreenSize; }
    // row: 0 to 3; null clears it. The texture is grabbed while it is held.
    void setOffscreenOutput(int row, irr::video::ITexture* texture);
    irr::video::ITexture* getOffscreenOutput(int row) const;

    virtual void onLevelUnloading();
    virtual void onLevelLoading();
    virtual void onLevelUnloaded();

    // The EffectHandler's own notification of its effect cameras.
    Event<> effectCamerasChanged;

protected:
    irr::IrrlichtDevice* device; // not grabbed: the Game deletes us before dropping it
    bool shadowsEnabled = true;
    float shadowDistance = 1.0f;
    int shadowQuality = 2048;
    bool planarReflection = true;
    bool postEffectsCreated = false;
    bool postEffectEnabled[PostEffectGroups] = {};
    bool postEffectDepth[PostEffectGroups] = {};
    bool captureRequested = false;
    bool splitView = false;
    bool renderingOffscreen = false;
    irr::core::dimension2du offscreenSize;
    irr::video::ITexture* offscreenOutputs[OffscreenRows] = {};

    // Reset around level changes.
    irr::scene::ICameraSceneNode* shadowCamera = nullptr;
    irr::scene::ICameraSceneNode* weatherCamera = nullptr;
    irr::scene::ICameraSceneNode* rippleCamera = nullptr;
    irr::video::ITexture* screenshotTarget = nullptr;
    irr::video::ITexture* thumbnailTarget = nullptr;
    int renderListCounters[2] = {};
    irr::core::vector3df effectCameraPlacement;
    float postEffectExtra[2] = {};
    bool effectCameraReplacePending = false;
    float effectCameraReplaceValue = 0.0f;
};
