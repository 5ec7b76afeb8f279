#pragma once

// The frame's render pipeline: the render targets and screen quads, the views, the top-layer
// queues, the depth and shadow-caster lists, the sun's shadow cascades, the post-effect chain
// and the copies of the frame. Derived from the light manager, so the scene manager's own
// draw calls back into it: its pre-render step runs the shadow, weather and depth passes.

#include "core/Event.h"
#include "render/LightManager.h"
#include "render/PostEffects.h"
#include "render/RenderLists.h"
#include "render/ShadowCascades.h"

#include <SMaterial.h>
#include <matrix4.h>

#include <dimension2d.h>
#include <rect.h>
#include <vector3d.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace scene {
struct SViewFrustum;
class ICameraSceneNode;
class IMeshBuffer;
class ISceneNode;
} // namespace scene
namespace video {
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace irr

struct SettingValue;
class EffectCamera;
class ShaderManager;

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
    // The targets for a render size, created once ones included. Each is made the first time
    // it is asked for, or with the rest by makeAllTargets.
    static std::vector<TargetPlan> planRenderTargets(irr::core::dimension2du renderSize, bool quadTargetsFour);
    // The viewports of 1 to 4 views over a render size; one view covers it all. Held by value,
    // since each frame asks for them.
    struct Viewports {
        irr::core::recti rects[4];
        std::size_t count = 0;
        std::size_t size() const { return count; }
        const irr::core::recti& operator[](std::size_t i) const { return rects[i]; }
        const irr::core::recti* begin() const { return rects; }
        const irr::core::recti* end() const { return rects + count; }
    };
    static Viewports viewViewports(int views, irr::core::dimension2du renderSize);

    // size: the render size; zero takes the driver's screen size.
    explicit EffectHandler(irr::IrrlichtDevice* device, irr::core::dimension2du size = {});
    ~EffectHandler() override;

    // Set by the shader manager when it is given this handler.
    void setShaderManager(ShaderManager* shaders) { m_shaders = shaders; }
    ShaderManager* getShaderManager() const { return m_shaders; }

    // ---- shadows ----
    void setShadowsEnabled(bool enabled) { m_shadowsEnabled = enabled; }
    // setting: 1 one cascade, 2 three cascades. The map follows at the next setShadowQuality.
    void setShadowDistance(float distance) { m_shadowDistance = distance; }
    // The cascades' atlas is twice the quality on a side (a quarter per cascade), within the
    // driver's largest texture; with one cascade (distance 1) the map is that one quarter, the
    // quality on a side. Its target is reused for the same quality and layout.
    void setShadowQuality(int quality);
    // Whether the map holds one cascade over its whole area rather than the four quarters.
    bool isShadowMapWhole() const { return m_shadowMapWhole; }
    // The quality a setting comes to: 512 for none, halved until its map fits the largest texture.
    static int clampShadowQuality(int quality, irr::u32 largestTexture);
    void setShadowsValid(bool valid) { m_shadowsValid = valid; }
    void setPlanarReflection(bool enabled) { m_planarReflection = enabled; }
    bool areShadowsEnabled() const { return m_shadowsEnabled; }
    bool areShadowsValid() const { return m_shadowsValid; }
    // Enabled, valid, with a target and a usable light direction.
    bool areShadowsActive() const;
    bool isShadowTargetMissing() const { return m_shadowTargetMissing; }
    float getShadowDistance() const { return m_shadowDistance; }
    int getShadowQuality() const { return m_shadowQuality; }
    irr::u32 getShadowMapSize() const { return m_shadowView.size; }
    float getShadowViewValue() const { return m_shadowView.value; }
    // The shadow target while shadows are enabled and valid, else null; made when first asked
    // for (by a material or the shadow pass) at the quality and layout set last.
    irr::video::ITexture* getShadowMap();
    // Rebuilds the effect cameras for a light direction (towards the light).
    void createEffectCameras(const irr::core::vector3df& direction);
    // Rebuilds them before the next shadow pass.
    void setPendingLightDirection(const irr::core::vector3df& direction);
    // The matrix the shaders read for cascade index: it maps world space into the cascade's
    // quarter of the shadow map (texture coordinates and depth).
    irr::core::matrix4 getShadowMatrix(int index) const;
    irr::core::matrix4 getShadowViewMatrix(int index) const;
    float getSplitDistance(int index) const;
    int getCascadeCount() const { return m_shadowSet.count; }
    const CascadeSet& getShadowSet() const { return m_shadowSet; }
    irr::core::vector3df getShadowCameraPosition() const;
    EffectCamera* getShadowCamera() const { return m_shadowCamera; }
    // The shadow multiplier of player 0's camera, which widens the single cascade; the Game
    // sets it once the cameras exist (1 without it).
    std::function<float()> shadowWidthMultiplier;
    // The value the shaders get for the pass being drawn.
    float getPassValue() const { return m_passValue; }
    // Runs the shadow cascades now (normally from the pre-render step).
    void renderShadows();
    // The particle systems that draw the water ripples (visible ones are drawn); the Game
    // hands over the level's ripple emitters.
    std::function<void(std::vector<irr::scene::ISceneNode*>& emitters)> collectRippleEmitters;
    // Whether an emitter, moved on for this frame, has particles to draw (without an answer,
    // every visible one is taken to have some).
    std::function<bool(irr::scene::ISceneNode* emitter)> rippleEmitterHasParticles;
    // Draws the ripple emitters from above into the ripple target (normally from the
    // pre-render step): only with a ripple camera, an active camera and the game running.
    void renderWaterRipples();
    // The view-projection of the last ripple pass (world to the ripple target).
    const irr::core::matrix4& getRippleViewProjection() const { return m_rippleViewProj; }
    irr::u32 getRippleDrawCount() const { return m_rippleDraws; }
    // Milliseconds the last frame spent in its passes. The renderer works behind the calls
    // that hand it the drawing, so by default a pass is charged only for its calls; with
    // exact times on, each pass waits for its drawing to be done (the frame then gives up the
    // overlap of the two and costs more: for measuring, never for play).
    struct PassTimes
    {
        double shadowMs = 0.0;    // the shadow cascades (and the weather view)
        double depthMs = 0.0;     // the scene's depth for the effects that read it
        double sceneMs = 0.0;     // the views' colour pass, its pre-passes not counted
        double worldPostMs = 0.0; // the effects that run before the held items are drawn
        double topLayerMs = 0.0;  // the held items
        double postMs = 0.0;      // the frame's effects and the copy to the window
        double offscreenMs = 0.0; // the offscreen views drawn before the frame (reflections)
        // Each effect group's own passes, wherever they ran (only with exact times).
        double groupMs[PostEffectGroups] = {};
    };
    const PassTimes& getPassTimes() const { return m_passTimes; }
    void setExactPassTimes(bool exact) { m_exactPassTimes = exact; }
    // The shadow casters drawn by the last shadow pass, all cascades counted.
    irr::u32 getShadowDrawCount() const { return m_shadowDraws; }

    // ---- depth and shadow-caster lists ----
    // Returns the entry's alpha mode.
    int addDepthNode(irr::scene::ISceneNode* node, irr::u32 flags);
    void addDepthMeshBuffers(irr::scene::ISceneNode* node, const irr::u32* flags,
                             irr::scene::IMeshBuffer* const* buffers, irr::u32 count, float value, bool topLayer);
    void addShadowNode(irr::scene::ISceneNode* node, irr::u32 flags);
    void addShadowMeshBuffers(ShaderOwner* owner, irr::scene::ISceneNode* node, const irr::u32* flags,
                              irr::scene::IMeshBuffer* const* buffers, irr::u32 count);
    const std::vector<RenderListEntry>& getDepthList() const { return m_depthList; }
    const std::vector<RenderListEntry>& getShadowList() const { return m_shadowList; }
    // Mesh nodes of the scene with no owner to register them enter the lists on their own
    // (on by default); objects that register themselves switch it off.
    void setSceneCastersCollected(bool on) { m_collectSceneCasters = on; }
    // The scene's own casters: nodes join when they are made (a scene load joins every node
    // it reads) and are held until they leave. A node leaves when it is taken out or when
    // nothing but this list holds it any more. Each frame lists those that are shown, have
    // geometry, no owner and an opaque first material; the rest of the scene is never walked.
    void addSceneCaster(irr::scene::ISceneNode* node);
    void removeSceneCaster(irr::scene::ISceneNode* node);
    std::size_t sceneCasterCount() const { return m_sceneCasters.size(); }
    // Puts this frame's scene casters into the depth and shadow lists (the pre-passes do).
    void listSceneCasters();
    // Whether the frame needs the scene's depth.
    bool isDepthPassNeeded() const;
    // A drawer that reads the scene depth (a soft particle) says so while the scene registers
    // for drawing; the frame's depth pass then runs. Each frame's pre-passes clear the request.
    void requestSceneDepth() { m_sceneDepthRequested = true; }
    bool isSceneDepthRequested() const { return m_sceneDepthRequested; }
    void setDepthPassVeto(bool veto) { m_depthVeto = veto; }

    // ---- post effects ----
    int countPostEffects(int mask) const;
    // Draws the effects of the mask from input into output (null: the screen).
    void runPostEffects(irr::video::ITexture* output, irr::video::ITexture* input, int mask);
    void setPostEffectTarget(int group, int level);
    PostEffectEntry* findPostEffect(int materialType);
    const std::vector<PostEffectEntry>& getPostEffects() const { return m_postEffects; }
    void setPostEffectPhaseAndGroup(int materialType, int phase, int group);
    void setPostEffectSize(int materialType, int level, irr::core::dimension2du size);
    void setPostEffectAllowedLevel(int materialType, int level, bool allowed);
    void setPostEffectUniform(int materialType, const std::string& name, const float* values, int count);
    void attachPostEffectCallback(int materialType, std::unique_ptr<PostEffectConstants> callback);
    void setMotionBlurSuppressed(bool suppressed) { m_motionBlurSuppressed = suppressed; }
    // The bloom pass darkens the frame's edges by the vignette amount plus an extra that
    // cutscenes and menus raise; a level unload drops the extra. Values that are not finite or
    // below 0 are refused (false).
    bool setVignetteAmount(float amount);
    float getVignetteAmount() const { return m_postEffectExtra[0]; }
    bool setExtraVignette(float amount);
    float getExtraVignette() const { return m_postEffectExtra[1]; }
    // The run's render size, or that of the current render target.
    irr::core::dimension2du currentTargetSize() const;
    irr::video::IVideoDriver* getVideoDriver() const { return m_driver; }
    irr::IrrlichtDevice* getDevice() const { return m_device; }
    // Where the FX textures are found: "Content/FX/<file>", the one folder of the effect
    // textures that the object looks read too.
    static const char* fxTexturePath(const char* file);
    bool hasPlanarReflection() const { return m_planarReflection; }
    // A free planar-reflection target, or a new one (1024 x 1024); null when the driver makes
    // no render targets. Given back, it waits for the next taker.
    virtual irr::video::ITexture* acquirePlanarReflectionTarget();
    void releasePlanarReflectionTarget(irr::video::ITexture* target);
    void setGpuSkinningEnabled(bool enabled) { m_gpuSkinning = enabled; }
    void setHardwareInstancingEnabled(bool enabled) { m_hardwareInstancing = enabled; }
    bool isGpuSkinningEnabled() const { return m_gpuSkinning; }
    bool isHardwareInstancingEnabled() const { return m_hardwareInstancing; }

    irr::core::dimension2du getRenderSize() const { return m_renderSize; }
    // Set when the render size is not the screen's: frames are drawn offscreen and scaled.
    bool isScaledRendering() const { return m_scaledRendering; }
    // Plans the render targets for the current screen (also after a resolution change) and
    // drops those made for the last plan; once makeAllTargets has run, makes them all again.
    void createRenderTargets();
    // By name, made the first time it is asked for: the front end makes only what its frames
    // draw with. Once made, asking allocates nothing, so the frame asks for its targets as it
    // goes. Null for a name outside the plan, or one the driver could not make.
    irr::video::ITexture* getTarget(std::string_view name);
    // Makes every planned target not made yet, and the shadow map: a level that plays loads
    // behind its loading screen, and its frames then make none.
    void makeAllTargets();
    std::size_t countPlannedTargets() const { return m_targetPlan.size(); }
    std::size_t countMadeTargets() const { return m_targets.size(); }

    virtual void createPostEffects();
    // group: a PostEffectGroup; other values are ignored.
    void setPostEffectAvailable(int group, bool available = true);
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
    // Draws the frame kept by the last requested capture (grabRTT) over the whole screen.
    virtual void presentGrabbedFrame();
    // Copies the frame drawn so far into a render target, scaled to its size.
    void copyScreenToTexture(irr::video::ITexture* target);
    // The target screenshots are copied into, made at the render size on first use.
    irr::video::ITexture* getScreenshotTarget();
    // Writes an image of a texture to folder + name + extension (JPEG at quality 90) and puts
    // the screen back as render target. False, with a log line, when nothing was written.
    bool writeScreenshot(irr::video::ITexture* texture, const std::string& folder, const std::string& name,
                         const std::string& extension);
    // Asks for a screenshot to folder + name + extension; writeRequestedScreenshot takes it
    // through the screenshot target once the frame (GUI included) is drawn.
    void requestScreenshot(std::string folder, std::string name, std::string extension = ".jpg");
    void writeRequestedScreenshot();
    bool isScreenshotRequested() const { return !m_screenshotName.empty(); }
    // Set before the main render to keep the frame's final image for presentGrabbedFrame.
    void requestCapture() { m_captureRequested = true; }
    bool isCaptureRequested() const { return m_captureRequested; }
    // A transition drawn over the scene image is visible this frame: the next main render
    // leaves the scene in the screen target (no read-back), where the transition samples it.
    // The flag lasts one render. Covered: the transition draws every pixel of the frame,
    // opaque, from that image, so the render does not copy the image to the frame itself
    // (when no post effect and no capture needs the frame).
    void noteSceneImageVisible(bool covered = false)
    {
        m_sceneImageWanted = true;
        m_sceneImageCovered = m_sceneImageCovered || covered;
    }
    bool isSceneImageWanted() const { return m_sceneImageWanted; }
    int getPassState() const { return m_passState; }
    // Something drew over the scene in this render (a preview line); cleared as each render
    // starts.
    void setOverlayDrawn(bool drawn) { m_overlayDrawn = drawn; }
    bool isOverlayDrawn() const { return m_overlayDrawn; }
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
    // pass: 8 solid, 16 transparent, 32 transparent effect, 24 by the node's materials.
    bool registerNodeForRendering(irr::scene::ISceneNode* node, int pass);
    std::size_t queueSize(int queue) const;
    void addOffscreenRenderObject(irr::scene::ISceneNode* node);
    void addRefractiveObject(irr::scene::ISceneNode* node);
    void addScreenTextureObject(irr::scene::ISceneNode* node);
    std::size_t registrationCount() const;
    // How many frames drew screen-texture objects (for tests and the frame statistics).
    irr::u32 getScreenTextureDrawCount() const { return m_screenTextureDraws; }
    // The field of view (radians) of the top-layer camera for a screen aspect ratio: wide
    // screens see the held items a little narrower.
    static float topLayerFieldOfView(float aspect);
    // The sky after the opaque scene: drawn in the sky pass it would be shaded under all that
    // is drawn over it. A sky asks while the sky pass of a view runs; when taken (true) it is
    // drawn at the end of the solid pass, tested against the scene's depth, where only the sky
    // that shows is shaded. Only the views' perspective skies are taken.
    bool deferSky(irr::scene::ISceneNode* sky);
    // True while the taken skies draw: they test against the depth then.
    bool isDrawingDeferredSky() const { return m_drawingDeferredSky; }
    // Empties the lists; called when the scene clears and after each view.
    virtual void clearRenderLists();

    virtual void onLevelUnloading();
    virtual void onLevelLoading();
    virtual void onLevelUnloaded();

    // The EffectHandler's own notification of its effect cameras.
    Event<> effectCamerasChanged;

    void OnPreRender(irr::core::array<irr::scene::ISceneNode*>& lightList) override;
    void OnNodePreRender(irr::scene::ISceneNode* node) override;
    void OnNodePostRender(irr::scene::ISceneNode* node) override;

protected:
    void onFocusRegained();
    bool isMainPass() const override { return m_passState == MainPass; }
    void OnRenderPassPostRender(irr::scene::E_SCENE_NODE_RENDER_PASS pass) override;
    void runPrePasses();
    void dropSceneCasterAt(std::size_t index);
    void dropLeftSceneCasters();
    void runCascadePass(CascadeSet& set, EffectCamera* camera, const irr::core::vector3df& direction, bool weather);
    void drawShadowEntry(const RenderListEntry& entry, bool farCascade, const irr::scene::SViewFrustum& frustum);
    void runDepthPass();
    void runDepthListPass(irr::video::ITexture* target, float farValue, float depthScale);
    void drawEntryNode(const RenderListEntry& entry, int materialType, bool alphaTexture);
    bool entryRuns(const PostEffectEntry& entry, int mask) const;
    irr::video::ITexture* nextPostTarget(irr::core::dimension2du size);
    void drawQuad();
    void drawBloomGlow(PostEffectEntry& bloom, irr::video::ITexture* frame);
    // Whether the first effect the mask runs is the bloom, and the bloom can darken the frame
    // by the ambient occlusion itself (its occluded shaders exist).
    bool canBloomTakeOcclusion(int mask) const;
    // Points the quad's material at one of the bloom's shaders and fills that shader's own
    // constants through the bloom's callback; the occluded bloom also gets the shadow colour and
    // reads the occlusion on layer 1 (the packed one reads it with the glow on layer 3).
    void useBloomShader(PostEffectEntry& bloom, int shaderIndex, irr::video::ITexture* occlusion);
    // When the occlusion's last blur draws into a target of the glow's size, the glow is drawn
    // first and that blur packs it beside the occlusion (glow in colour, occlusion in alpha): the
    // bloom then reads one small target instead of two. Returns whether the glow was drawn.
    bool packGlowWithOcclusion(irr::video::ITexture* frame, irr::video::ITexture* blurTarget);
    void sortPostEffects();
    void bindShadowMapUnit();
    // A target made now, with the bindings of a frame under way left as they were.
    irr::video::ITexture* makeTarget(const TargetPlan& plan);
    // A made target only (the ripple pass makes its target only when ripples draw).
    irr::video::ITexture* findMadeTarget(std::string_view name) const;
    void createPostEffectsList();
    void drawQueues();
    void drawDeferredSkies();
    // Draws one refractive object in the refraction step: its water mesh (the node itself when
    // it is a mesh node, else its visible mesh children, which the owner keeps out of the
    // scene's passes), solid materials and then transparent ones, then the node's own render.
    void drawRefractiveObject(irr::scene::ISceneNode* node);
    void drawRefractiveMesh(irr::scene::ISceneNode* meshNode, irr::scene::IMesh* mesh);
    // Draws the objects that read the frame: their depth into the screen quad's first target,
    // then their batches into output with that target on texture unit 8.
    void drawScreenTextureObjects(irr::video::ITexture* output);
    void applyTopLayerCamera(irr::scene::ICameraSceneNode* camera);
    void restoreViewCamera(irr::scene::ICameraSceneNode* camera);
    // Copies a whole frame image, opaque: its alpha is what blending left in the target and
    // weighs nothing (blending by it would darken what translucent things were drawn over).
    void drawTextureToScreen(irr::video::ITexture* texture, const irr::core::recti& destination);

    irr::IrrlichtDevice* m_device; // not grabbed: the Game deletes us before dropping it
    irr::video::IVideoDriver* m_driver = nullptr;
    ShaderManager* m_shaders = nullptr;

    // Shadows.
    bool m_shadowsValid = true;
    bool m_shadowTargetMissing = false;
    bool m_shadowTargetLogged = false;
    bool m_lightDirectionUsable = true;
    bool m_lightDirectionLogged = false;
    irr::video::ITexture* m_shadowTarget = nullptr;
    bool m_shadowMapWhole = false;
    CascadeSet m_shadowSet;
    CascadeSet m_weatherSet;
    CascadeSet m_rippleSet;
    irr::core::matrix4 m_rippleViewProj;
    irr::u32 m_rippleDraws = 0;
    // The ripple target holds only its clear colour.
    bool m_ripplesFlat = false;
    irr::u32 m_screenTextureDraws = 0;
    std::vector<irr::scene::ISceneNode*> m_rippleEmitters; // this frame's, not grabbed
    float m_savedNear = 1.0f;
    float m_savedFov = 1.0f;
    ShadowView m_shadowView;
    irr::core::vector3df m_lightDirection;
    irr::core::vector3df m_pendingDirection;
    bool m_hasPendingDirection = false;
    float m_shadowWidth = 87.266464f;
    float m_passValue = 0.0f;
    irr::u32 m_shadowDraws = 0;
    PassTimes m_passTimes;
    double m_offscreenMs = 0.0;
    bool m_exactPassTimes = false;
    // The moment the pass being timed began, its earlier drawing waited for when times are exact.
    std::chrono::steady_clock::time_point passClock();
    double passMsSince(std::chrono::steady_clock::time_point start);
    irr::core::vector3df m_weatherPosition{999999.0f, 999999.0f, 999999.0f};
    irr::core::vector3df m_weatherDirection;
    bool m_prePassesDone = false;
    irr::video::SMaterial m_sharedMaterial;
    std::vector<const RenderListEntry*> m_batched;
    // Material types of mesh-less nodes drawn in a depth or shadow pass, kept while they draw
    // (reused: the passes allocate nothing once warm).
    std::vector<irr::video::E_MATERIAL_TYPE> m_keptMaterialTypes;
    // Where the views draw this frame: the frame target, or the scene copy post effects read.
    irr::video::ITexture* m_frameTargetNow = nullptr;
    irr::video::ITexture* m_shadowTextureOf = nullptr;
    unsigned m_shadowTextureName = 0;

    // Lists.
    std::vector<RenderListEntry> m_depthList;
    std::vector<RenderListEntry> m_shadowList;
    bool m_collectSceneCasters = true;
    std::vector<irr::scene::ISceneNode*> m_sceneCasters; // each grabbed
    std::unordered_map<irr::scene::ISceneNode*, std::size_t> m_sceneCasterIndex;
    bool m_depthVeto = false;
    bool m_depthCleared = false;
    bool m_sceneDepthRequested = false;

    // Post effects.
    std::vector<PostEffectEntry> m_postEffects;
    irr::video::SMaterial m_quadMaterial;
    int m_quadCursor = 0;
    int m_downresCursor = 0;
    int m_halfCursor = 0;
    int m_quarterWideCursor = 0;
    int m_quarterCursor = 0;
    int m_downresLowCursor = 0;
    bool m_motionBlurSuppressed = false;
    irr::video::ITexture* m_identityLook = nullptr; // the grading's fallback, held by its entry
    irr::video::ITexture* m_bloomGlowNow = nullptr;  // this frame's glow, when drawn
    // The occlusion's combine is left to the bloom pass while this is set; the occlusion run
    // then leaves its blurred result here for the bloom, which clears it.
    bool m_occlusionToBloom = false;
    irr::video::ITexture* m_occlusionForBloom = nullptr;
    bool m_glowPacked = false; // m_occlusionForBloom carries the glow too
    irr::core::dimension2du m_renderSize;
    bool m_fixedRenderSize = false;
    bool m_scaledRendering = false;
    bool m_shadowsEnabled = true;
    float m_shadowDistance = 1.0f;
    int m_shadowQuality = 1024;
    bool m_planarReflection = true;
    bool m_gpuSkinning = true;
    bool m_hardwareInstancing = true;
    bool m_splitScreenAllowed = false;
    bool m_postEffectsCreated = false;
    bool m_postEffectAvailable[PostEffectGroups] = {};
    bool m_postEffectEnabled[PostEffectGroups] = {};
    bool m_postEffectActive[PostEffectGroups] = {true, true, true, true, true};
    bool m_captureRequested = false;
    bool m_sceneImageWanted = false;
    bool m_sceneImageCovered = false;
    bool m_captured = false;
    bool m_splitView = false;
    bool m_renderingOffscreen = false;
    int m_passState = FrameDone;
    bool m_overlayDrawn = false;
    irr::core::dimension2du m_offscreenSize;
    irr::video::ITexture* m_offscreenOutputs[OffscreenRows] = {};
    irr::video::ITexture* m_frameTarget = nullptr;
    std::vector<std::pair<std::string, irr::video::ITexture*>> m_targets; // made; null when making failed
    std::vector<TargetPlan> m_targetPlan;
    bool m_allTargetsWanted = false;
    std::string m_shadowTargetName; // made when first asked for
    std::vector<irr::scene::ISceneNode*> m_queues[3];
    // A queue's draw order while it is sorted: kept, so that sorting allocates nothing.
    struct QueueOrder
    {
        double distanceSq;
        std::size_t registered;
        irr::scene::ISceneNode* node;
    };
    std::vector<QueueOrder> m_queueOrder;
    std::vector<irr::scene::ISceneNode*> m_offscreenObjects;
    // The frame's list while its views draw, swapped with the list taking the next frame's
    // (each grabbed); both keep their storage.
    std::vector<irr::scene::ISceneNode*> m_offscreenDrawing;
    std::vector<irr::scene::ISceneNode*> m_refractiveObjects;
    std::vector<irr::scene::ISceneNode*> m_deferredSkies; // this view's, each grabbed
    bool m_drawingDeferredSky = false;
    std::vector<irr::scene::ISceneNode*> m_screenTextureObjects;
    std::vector<irr::video::ITexture*> m_freeReflectionTargets;

    // Reset around level changes.
    // Each grabbed; put back into the scene when a scene clear took them out.
    EffectCamera* m_shadowCamera = nullptr;
    EffectCamera* m_weatherCamera = nullptr;
    EffectCamera* m_rippleCamera = nullptr;
    irr::video::ITexture* m_screenshotTarget = nullptr;
    std::string m_screenshotFolder, m_screenshotName, m_screenshotExtension;
    irr::video::ITexture* m_thumbnailTarget = nullptr;
    int m_renderListCounters[2] = {};
    irr::core::vector3df m_effectCameraPlacement;
    float m_postEffectExtra[2] = {};
    bool m_effectCameraReplacePending = false;
    float m_effectCameraReplaceValue = 0.0f;
};
