#pragma once

// The frame's render pipeline: the render targets and screen quads, the views, the top-layer
// queues and the copies of the frame. Derived from the light manager, so the scene manager's
// own draw calls back into it. Shadows, the depth lists and the post-effect chain come later;
// their switches and resets are kept here already.

#include "core/Event.h"
#include "render/LightManager.h"

#include <dimension2d.h>
#include <rect.h>
#include <vector3d.h>

#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace scene {
class ICameraSceneNode;
class ISceneNode;
} // namespace scene
namespace video {
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace irr

struct SettingValue;

class EffectHandler : public LightManager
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

    // Pass state: a view's main draw, the top-layer draw, between frames.
    enum PassState : int
    {
        MainPass = 0,
        TopLayerPass = 1,
        FrameDone = 2,
    };

    // One render target the pipeline makes for a render size.
    struct TargetPlan
    {
        std::string name;
        irr::core::dimension2du size;
        bool depthFormat = false; // a floating-point target for depth-type data
    };
    // The targets for a render size, created once ones included.
    static std::vector<TargetPlan> planRenderTargets(irr::core::dimension2du renderSize, bool quadTargetsFour);
    // The viewports of 1 to 4 views over a render size; one view covers it all.
    static std::vector<irr::core::recti> viewViewports(int views, irr::core::dimension2du renderSize);

    // size: the render size; zero takes the driver's screen size.
    explicit EffectHandler(irr::IrrlichtDevice* device, irr::core::dimension2du size = {});
    ~EffectHandler() override;

    void setShadowsEnabled(bool enabled) { m_shadowsEnabled = enabled; }
    void setShadowDistance(float distance) { m_shadowDistance = distance; }
    void setShadowQuality(int quality) { m_shadowQuality = quality; }
    void setPlanarReflection(bool enabled) { m_planarReflection = enabled; }
    bool areShadowsEnabled() const { return m_shadowsEnabled; }
    float getShadowDistance() const { return m_shadowDistance; }
    int getShadowQuality() const { return m_shadowQuality; }
    bool hasPlanarReflection() const { return m_planarReflection; }
    void setGpuSkinningEnabled(bool enabled) { m_gpuSkinning = enabled; }
    void setHardwareInstancingEnabled(bool enabled) { m_hardwareInstancing = enabled; }
    bool isGpuSkinningEnabled() const { return m_gpuSkinning; }
    bool isHardwareInstancingEnabled() const { return m_hardwareInstancing; }

    irr::core::dimension2du getRenderSize() const { return m_renderSize; }
    // Remakes the render targets for the current screen; also after a resolution change.
    void createRenderTargets();
    irr::video::ITexture* getTarget(const std::string& name) const;

    virtual void createPostEffects();
    // group: a PostEffectGroup; other values are ignored.
    void setPostEffectAvailable(int group);
    void setPostEffectEnabled(int group, bool enabled);
    void setPostEffectActive(int group, bool active);
    bool isPostEffectAvailable(int group) const;
    bool isPostEffectEnabled(int group) const;
    bool isPostEffectActive(int group) const;
    // Reads the groups' switches from the settings again (after the options change them).
    void followPostEffectSettings();
    // A changed setting of a post-effect group switches the group at once.
    void onSettingChanged(const char* key, const SettingValue& value);

    virtual void renderOffscreenPass();
    // The main render; fires the run state's viewRendered once per view. Drawing never
    // animates: the scene's animation belongs to the tick.
    virtual void render();
    // Draws the frame kept by the last requested capture.
    virtual void redrawLastFrame();
    // Set before the main render to keep the frame's final image for redrawLastFrame.
    void requestCapture() { m_captureRequested = true; }
    bool isCaptureRequested() const { return m_captureRequested; }
    int getPassState() const { return m_passState; }
    // Frames are drawn into this target instead of the screen while it is set (held by a
    // reference); null draws to the screen again.
    void setFrameTarget(irr::video::ITexture* target);
    irr::video::ITexture* getFrameTarget() const { return m_frameTarget; }
    // The number of views the next frame draws.
    int countViews() const;
    void setSplitScreenAllowed(bool allowed) { m_splitScreenAllowed = allowed; }

    bool isSplitView() const { return m_splitView; }
    bool isRenderingOffscreen() const { return m_renderingOffscreen; }
    irr::core::dimension2du getOffscreenSize() const { return m_offscreenSize; }
    // row: 0 to 3; null clears it. The texture is grabbed while it is held.
    void setOffscreenOutput(int row, irr::video::ITexture* texture);
    irr::video::ITexture* getOffscreenOutput(int row) const;

    // The top layer: nodes drawn after the views' scene, over a cleared depth buffer.
    enum Queue : int
    {
        SolidQueue = 0,
        TransparentQueue = 1,
        TransparentEffectQueue = 2,
    };
    void registerNodeForRendering(irr::scene::ISceneNode* node, int queue);
    std::size_t queueSize(int queue) const;
    void addOffscreenRenderObject(irr::scene::ISceneNode* node);
    void addRefractiveObject(irr::scene::ISceneNode* node);
    void addScreenTextureObject(irr::scene::ISceneNode* node);
    std::size_t registrationCount() const;
    virtual void clearRenderLists();

    virtual void onLevelUnloading();
    virtual void onLevelLoading();
    virtual void onLevelUnloaded();

    // The EffectHandler's own notification of its effect cameras.
    Event<> effectCamerasChanged;

protected:
    void onFocusRegained();
    bool isMainPass() const override { return m_passState == MainPass; }
    void OnRenderPassPostRender(irr::scene::E_SCENE_NODE_RENDER_PASS pass) override;
    void drawQueues();
    void drawTextureToScreen(irr::video::ITexture* texture, const irr::core::recti& destination);

    irr::IrrlichtDevice* m_device; // not grabbed: the Game deletes us before dropping it
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::core::dimension2du m_renderSize;
    bool m_fixedRenderSize = false;
    bool m_shadowsEnabled = true;
    float m_shadowDistance = 1.0f;
    int m_shadowQuality = 2048;
    bool m_planarReflection = true;
    bool m_gpuSkinning = true;
    bool m_hardwareInstancing = true;
    bool m_splitScreenAllowed = false;
    bool m_postEffectsCreated = false;
    bool m_postEffectAvailable[PostEffectGroups] = {};
    bool m_postEffectEnabled[PostEffectGroups] = {};
    bool m_postEffectActive[PostEffectGroups] = {true, true, true, true, true};
    bool m_captureRequested = false;
    bool m_captured = false;
    bool m_splitView = false;
    bool m_renderingOffscreen = false;
    int m_passState = FrameDone;
    irr::core::dimension2du m_offscreenSize;
    irr::video::ITexture* m_offscreenOutputs[OffscreenRows] = {};
    irr::video::ITexture* m_frameTarget = nullptr;
    std::vector<std::pair<std::string, irr::video::ITexture*>> m_targets;
    std::vector<irr::scene::ISceneNode*> m_queues[3];
    std::vector<irr::scene::ISceneNode*> m_offscreenObjects;
    std::vector<irr::scene::ISceneNode*> m_refractiveObjects;
    std::vector<irr::scene::ISceneNode*> m_screenTextureObjects;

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
