#pragma once

// The render pipeline: offscreen and main passes, shadows, post effects and the views. This
// first form draws the scene and keeps the state the Game configures and resets.

#include "core/Event.h"

#include <dimension2d.h>
#include <vector3d.h>

namespace irr {
class IrrlichtDevice;
namespace scene {
class ICameraSceneNode;
}
namespace video {
class ITexture;
}
} // namespace irr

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

    void setShadowsEnabled(bool enabled) { m_shadowsEnabled = enabled; }
    void setShadowDistance(float distance) { m_shadowDistance = distance; }
    void setShadowQuality(int quality) { m_shadowQuality = quality; }
    void setPlanarReflection(bool enabled) { m_planarReflection = enabled; }
    bool areShadowsEnabled() const { return m_shadowsEnabled; }
    float getShadowDistance() const { return m_shadowDistance; }
    int getShadowQuality() const { return m_shadowQuality; }
    bool hasPlanarReflection() const { return m_planarReflection; }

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
    void requestCapture() { m_captureRequested = true; }
    bool isCaptureRequested() const { return m_captureRequested; }

    bool isSplitView() const { return m_splitView; }
    bool isRenderingOffscreen() const { return m_renderingOffscreen; }
    irr::core::dimension2du getOffscreenSize() const { return m_offscreenSize; }
    // row: 0 to 3; null clears it. The texture is grabbed while it is held.
    void setOffscreenOutput(int row, irr::video::ITexture* texture);
    irr::video::ITexture* getOffscreenOutput(int row) const;

    virtual void onLevelUnloading();
    virtual void onLevelLoading();
    virtual void onLevelUnloaded();

    // The EffectHandler's own notification of its effect cameras.
    Event<> effectCamerasChanged;

protected:
    irr::IrrlichtDevice* m_device; // not grabbed: the Game deletes us before dropping it
    bool m_shadowsEnabled = true;
    float m_shadowDistance = 1.0f;
    int m_shadowQuality = 2048;
    bool m_planarReflection = true;
    bool m_postEffectsCreated = false;
    bool m_postEffectEnabled[PostEffectGroups] = {};
    bool m_postEffectDepth[PostEffectGroups] = {};
    bool m_captureRequested = false;
    bool m_splitView = false;
    bool m_renderingOffscreen = false;
    irr::core::dimension2du m_offscreenSize;
    irr::video::ITexture* m_offscreenOutputs[OffscreenRows] = {};

    // Reset around level changes.
    irr::scene::ICameraSceneNode* m_shadowCamera = nullptr;
    irr::scene::ICameraSceneNode* m_weatherCamera = nullptr;
    irr::scene::ICameraSceneNode* m_rippleCamera = nullptr;
    irr::video::ITexture* m_screenshotTarget = nullptr;
    irr::video::ITexture* m_thumbnailTarget = nullptr;
    int m_renderListCounters[2] = {};
    irr::core::vector3df m_effectCameraPlacement;
    float m_postEffectExtra[2] = {};
    bool m_effectCameraReplacePending = false;
    float m_effectCameraReplaceValue = 0.0f;
};
