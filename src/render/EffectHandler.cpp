#include "render/EffectHandler.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/log/Log.h"
#include "render/EffectCamera.h"
#include "render/GlTextureUnit.h"
#include "render/ObjectShaderCallback.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <IImage.h>
#include <IMeshSceneNode.h>
#include <IMaterialRenderer.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

using namespace irr;

namespace {

const video::SColor kClearColour(255, 24, 28, 36);
const core::dimension2du kDownresLow(852, 480);
const core::dimension2du kDownresHigh(1920, 1080);

// Drawing a view must not run the scene's animation a second time; the flag is put back even
// when a pass returns early.
class RenderOnlyScope
{
public:
    RenderOnlyScope() : m_previous(runState().renderOnlyPass) { runState().renderOnlyPass = true; }
    ~RenderOnlyScope() { runState().renderOnlyPass = m_previous; }
    RenderOnlyScope(const RenderOnlyScope&) = delete;
    RenderOnlyScope& operator=(const RenderOnlyScope&) = delete;

private:
    bool m_previous;
};

void addUnique(std::vector<scene::ISceneNode*>& list, scene::ISceneNode* node)
{
    if (node && std::find(list.begin(), list.end(), node) == list.end()) {
        node->grab();
        list.push_back(node);
    }
}

void dropAll(std::vector<scene::ISceneNode*>& list)
{
    for (scene::ISceneNode* node : list)
        node->drop();
    list.clear();
}

// The mesh a mesh node draws (an animated node's current buffers), or null for other nodes.
scene::IMesh* drawnMeshOf(scene::ISceneNode* node)
{
    switch (node->getType()) {
    case scene::ESNT_MESH:
        if (auto* meshNode = dynamic_cast<scene::IMeshSceneNode*>(node))
            return meshNode->getMesh();
        return nullptr;
    case scene::ESNT_ANIMATED_MESH:
        if (auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node))
            return animated->getMesh();
        return nullptr;
    default: return nullptr;
    }
}

} // namespace

std::vector<EffectHandler::TargetPlan> EffectHandler::planRenderTargets(core::dimension2du size, bool quadTargetsFour)
{
    std::vector<TargetPlan> plan;
    auto add = [&plan](std::string name, core::dimension2du s, bool depth = false) {
        plan.push_back({std::move(name), s, depth});
    };
    auto quad = [&add](const std::string& name, core::dimension2du s, int count) {
        for (int k = 0; k < count; ++k)
            add(k == 0 ? name : name + std::to_string(k), s);
    };
    add("screenRTT", size);
    quad("colorQuad", size, 2);
    quad("screenQuad", size, quadTargetsFour ? 4 : 2);
    if (size.Width > kDownresHigh.Width || size.Height > kDownresHigh.Height)
        quad("downresQuad", kDownresHigh, 2);
    quad("downresQuadLow", kDownresLow, 2);
    quad("halfQuad", core::dimension2du(std::max(size.Width / 2, 1u), std::max(size.Height / 2, 1u)), 2);
    // The level-2 occlusion's blurs: the first halves the width once more, the second the height.
    quad("quarterWideQuad", core::dimension2du(std::max(size.Width / 4, 1u), std::max(size.Height / 2, 1u)), 2);
    quad("quarterQuad", core::dimension2du(std::max(size.Width / 4, 1u), std::max(size.Height / 4, 1u)), 2);
    // The bloom's glow is soft: a quarter of the render size on each side carries it.
    add("bloomGlow", core::dimension2du(std::max(size.Width / 4, 1u), std::max(size.Height / 4, 1u)));
    add("refractRTT", size);
    add("grabRTT", size);
    add("offscreenRTT", size.Height < 800 ? core::dimension2du(512, 512) : core::dimension2du(1024, 1024));
    add("depthRTT", size, true);
    add("weatherRTT", core::dimension2du(512, 512), true);
    add("waterRipplesRTT", core::dimension2du(2048, 2048));
    return plan;
}

EffectHandler::Viewports EffectHandler::viewViewports(int views, core::dimension2du size)
{
    const s32 w = static_cast<s32>(size.Width), h = static_cast<s32>(size.Height);
    const s32 hw = w / 2, hh = h / 2;
    switch (views) {
    case 2: return {{{0, 0, hw, h}, {hw, 0, hw + hw, h}}, 2};
    case 3: return {{{0, 0, hw, h}, {hw, 0, hw + hw, hh}, {hw, hh, hw + hw, hh + hh}}, 3};
    case 4: return {{{0, 0, hw, hh}, {hw, 0, hw + hw, hh}, {0, hh, hw, hh + hh}, {hw, hh, hw + hw, hh + hh}}, 4};
    default: return {{{0, 0, w, h}}, 1};
    }
}

EffectHandler::EffectHandler(IrrlichtDevice* dev, core::dimension2du size)
    : LightManager(sceneManagerOf(dev)), m_device(dev), m_driver(dev ? dev->getVideoDriver() : nullptr),
      m_renderSize(size)
{
    m_fixedRenderSize = m_renderSize.Width != 0 && m_renderSize.Height != 0;
    if (!m_fixedRenderSize)
        m_renderSize = m_driver ? m_driver->getScreenSize() : core::dimension2du(1280, 720);
    createRenderTargets();
    // The map itself is made when first asked for, at the quality set by then.
    setShadowQuality(m_shadowQuality);
    m_effectCameraPlacement.set(-10000.0f, -10000.0f, -10000.0f);
    m_postEffectExtra[0] = 0.4f;
    runState().focusRegained.addHandler(this, &EffectHandler::onFocusRegained);
}

namespace {

bool takeVignette(float& field, float amount, const char* what)
{
    if (!std::isfinite(amount) || amount < 0.0f) {
        logMessage((std::string("Warning: ") + what + " " + std::to_string(amount) + " refused, keeping "
                    + std::to_string(field))
                       .c_str(),
                   ELL_WARNING);
        return false;
    }
    field = amount;
    return true;
}

} // namespace

bool EffectHandler::setVignetteAmount(float amount)
{
    return takeVignette(m_postEffectExtra[0], amount, "vignette amount");
}

bool EffectHandler::setExtraVignette(float amount)
{
    return takeVignette(m_postEffectExtra[1], amount, "extra vignette");
}

void EffectHandler::onFocusRegained()
{
    // The weather view is redrawn on the next frame.
    m_effectCameraPlacement.set(999999.0f, 999999.0f, 999999.0f);
}

EffectHandler::~EffectHandler()
{
    runState().focusRegained.removeHandler(this, &EffectHandler::onFocusRegained);
    for (int row = 0; row < OffscreenRows; ++row)
        setOffscreenOutput(row, nullptr);
    setFrameTarget(nullptr);
    clearRenderLists();
    for (auto& queue : m_queues)
        dropAll(queue);
    dropAll(m_sceneCasters);
    m_sceneCasterIndex.clear();
    for (EffectCamera* camera : {m_shadowCamera, m_weatherCamera, m_rippleCamera}) {
        if (camera) {
            camera->remove();
            camera->drop();
        }
    }
    m_postEffects.clear();
    for (video::ITexture* target : m_freeReflectionTargets)
        target->drop();
    for (auto& target : m_targets)
        if (m_driver && target.second)
            m_driver->removeTexture(target.second);
}

void EffectHandler::createRenderTargets()
{
    if (!m_driver || m_driver->getDriverType() == video::EDT_NULL)
        return;
    const bool mipmaps = m_driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
    const bool bits32 = m_driver->getTextureCreationFlag(video::ETCF_ALWAYS_32_BIT);
    for (auto& target : m_targets)
        if (target.second)
            m_driver->removeTexture(target.second);
    m_targets.clear();
    m_scaledRendering = false;
    if (!m_fixedRenderSize) {
        // Fullscreen covers the desktop at its own resolution; a different resolution chosen
        // for it is rendered offscreen at that size and drawn scaled to the screen.
        const core::dimension2du screen = m_driver->getScreenSize();
        m_renderSize = screen;
        if (const Settings* settings = Settings::getInstance();
            settings && settings->getInt("Graphics_FullscreenMode") == 1) {
            const int w = settings->getInt("Graphics_ScreenWidth"), h = settings->getInt("Graphics_ScreenHeight");
            const core::dimension2du chosen(static_cast<u32>(std::max(w, 0)), static_cast<u32>(std::max(h, 0)));
            if (w > 0 && h > 0 && chosen != screen) {
                m_renderSize = chosen;
                m_scaledRendering = true;
            }
        }
    }
    m_targetPlan = planRenderTargets(m_renderSize, true);
    // A new ripple target holds no ripples and is not flat yet.
    m_ripplesFlat = false;
    m_driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mipmaps);
    m_driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, bits32);
    if (m_allTargetsWanted)
        makeAllTargets();
}

video::ITexture* EffectHandler::makeTarget(const TargetPlan& plan)
{
    const bool gl = m_driver->getDriverType() == video::EDT_OPENGL;
    const GlTextureUnit::Bindings kept = gl ? GlTextureUnit::keepBindings() : GlTextureUnit::Bindings();
    const bool mipmaps = m_driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
    const bool bits32 = m_driver->getTextureCreationFlag(video::ETCF_ALWAYS_32_BIT);
    video::ITexture* texture = m_driver->addRenderTargetTexture(
        plan.size, plan.name.c_str(), plan.depthFormat ? video::ECF_R32F : video::ECF_A8R8G8B8);
    m_driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mipmaps);
    m_driver->setTextureCreationFlag(video::ETCF_ALWAYS_32_BIT, bits32);
    if (gl)
        GlTextureUnit::restoreBindings(kept);
    if (!texture)
        logFormat("Warning: the render target %s (%ux%u) could not be made", plan.name.c_str(), plan.size.Width,
                  plan.size.Height);
    return texture;
}

video::ITexture* EffectHandler::findMadeTarget(std::string_view name) const
{
    for (const auto& target : m_targets)
        if (target.first == name)
            return target.second;
    return nullptr;
}

video::ITexture* EffectHandler::getTarget(std::string_view name)
{
    for (const auto& target : m_targets)
        if (target.first == name)
            return target.second;
    for (const TargetPlan& plan : m_targetPlan)
        if (plan.name == name)
            return m_targets.emplace_back(plan.name, makeTarget(plan)).second;
    return nullptr;
}

void EffectHandler::makeAllTargets()
{
    m_allTargetsWanted = true;
    for (const TargetPlan& plan : m_targetPlan)
        getTarget(plan.name);
    getShadowMap();
}

void EffectHandler::setPostEffectEnabled(int group, bool enabled)
{
    if (group >= 0 && group < PostEffectGroups)
        m_postEffectEnabled[group] = enabled;
}

void EffectHandler::setPostEffectActive(int group, bool active)
{
    if (group >= 0 && group < PostEffectGroups)
        m_postEffectActive[group] = active;
}

bool EffectHandler::isPostEffectAvailable(int group) const
{
    return group >= 0 && group < PostEffectGroups && m_postEffectAvailable[group];
}

bool EffectHandler::isPostEffectEnabled(int group) const
{
    return group >= 0 && group < PostEffectGroups && m_postEffectEnabled[group];
}

bool EffectHandler::isPostEffectActive(int group) const
{
    return group >= 0 && group < PostEffectGroups && m_postEffectActive[group];
}

void EffectHandler::followPostEffectSettings()
{
    const Settings* settings = Settings::getInstance();
    if (!settings)
        return;
    const int occlusion = settings->getInt("Graphics_AOQuality");
    setPostEffectEnabled(AmbientOcclusion, occlusion != 0);
    setPostEffectTarget(AmbientOcclusion, occlusion);
    setPostEffectEnabled(MotionBlur, settings->getBool("Graphics_MotionBlur"));
    setPostEffectEnabled(BloomVignette, settings->getBool("Graphics_BloomVignette"));
    setPostEffectEnabled(DepthOfField, settings->getBool("Graphics_DOF"));
    setPostEffectEnabled(ColourGrading, true);
}

void EffectHandler::onSettingChanged(const char* key, const SettingValue&)
{
    static const char* const keys[] = {"Graphics_AOQuality", "Graphics_MotionBlur", "Graphics_BloomVignette",
                                       "Graphics_DOF"};
    for (const char* name : keys)
        if (key && std::strcmp(key, name) == 0)
            followPostEffectSettings();
}

int EffectHandler::countViews() const
{
    if (!m_splitScreenAllowed)
        return 1;
    const u32 players = runState().getPlayerCount();
    return players == 0 ? 1 : static_cast<int>(std::min<u32>(players, 4));
}

void EffectHandler::renderOffscreenPass()
{
    if (!m_device || !sceneManagerOf(m_device)->getActiveCamera())
        return;
    // Each offscreen object draws its own view (a reflective object its mirror image); the
    // list lives for one frame.
    const auto offscreenStart = passClock();
    if (m_planarReflection && !m_renderingOffscreen) {
        m_renderingOffscreen = true;
        // The views may register objects again while they draw; those wait in the other list.
        m_offscreenDrawing.swap(m_offscreenObjects);
        for (scene::ISceneNode* node : m_offscreenDrawing)
            if (ShaderOwner* owner = findShaderOwner(node))
                owner->renderOffscreenView();
        m_renderingOffscreen = false;
        dropAll(m_offscreenDrawing);
        // What the mirrored views listed is not the main view's.
        m_shadowList.clear();
        m_depthList.clear();
    }
    dropAll(m_offscreenObjects);
    m_offscreenMs = passMsSince(offscreenStart);
}

video::ITexture* EffectHandler::acquirePlanarReflectionTarget()
{
    if (!m_freeReflectionTargets.empty()) {
        video::ITexture* target = m_freeReflectionTargets.back();
        m_freeReflectionTargets.pop_back();
        return target;
    }
    if (!m_driver || !m_driver->queryFeature(video::EVDF_RENDER_TO_TARGET))
        return nullptr;
    video::ITexture* target =
        m_driver->addRenderTargetTexture(core::dimension2du(1024, 1024), "planeReflection", video::ECF_A8R8G8B8);
    if (target)
        target->grab();
    return target;
}

void EffectHandler::releasePlanarReflectionTarget(video::ITexture* target)
{
    if (target)
        m_freeReflectionTargets.push_back(target);
}

std::chrono::steady_clock::time_point EffectHandler::passClock()
{
    if (m_exactPassTimes && m_driver && m_driver->getDriverType() == video::EDT_OPENGL)
        GlTextureUnit::finish();
    return std::chrono::steady_clock::now();
}

double EffectHandler::passMsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(passClock() - start).count();
}

void EffectHandler::render()
{
    const bool capture = m_captureRequested;
    m_captureRequested = false;
    m_overlayDrawn = false;
    const bool sceneImage = m_sceneImageWanted;
    const bool sceneCovered = m_sceneImageCovered;
    m_sceneImageWanted = false;
    m_sceneImageCovered = false;
    if (!m_device || !m_driver)
        return;
    scene::ISceneManager* smgr = sceneManagerOf(m_device);
    scene::ICameraSceneNode* camera = smgr->getActiveCamera();
    if (!camera)
        return;
    RenderOnlyScope renderOnly;
    if (ITimer* timer = m_device->getTimer())
        shaderFrame().stamp = timer->getTime();
    m_prePassesDone = false;
    m_passTimes = PassTimes();
    m_passTimes.offscreenMs = m_offscreenMs;
    const auto sceneStart = passClock();
    // With post effects to run, the views draw into the scene copy the effects read.
    video::ITexture* sceneCopy = getTarget("screenRTT");
    const int allPhases = PostEffectPhase::Final | PostEffectPhase::Refraction | PostEffectPhase::PerView;
    // Scaled rendering draws everything at the render size and scales the result at the end.
    video::ITexture* scaledOutput = m_scaledRendering ? getTarget("colorQuad1") : nullptr;
    const bool scaled = sceneCopy && scaledOutput;
    const bool post = sceneCopy && (scaled || sceneImage || countPostEffects(allPhases) > 0);
    video::ITexture* const finalTarget = scaled ? scaledOutput : m_frameTarget;
    m_frameTargetNow = post ? sceneCopy : m_frameTarget;
    m_driver->setRenderTarget(m_frameTargetNow, true, true, kClearColour);

    const core::dimension2du size = m_driver->getCurrentRenderTargetSize();
    const int views = countViews();
    m_splitView = views > 1;
    const Viewports viewports = viewViewports(views, size);
    const f32 aspect = camera->getAspectRatio();
    for (const core::recti& viewport : viewports) {
        if (views > 1) {
            m_driver->setViewPort(viewport);
            camera->setAspectRatio(static_cast<f32>(viewport.getWidth()) / static_cast<f32>(viewport.getHeight()));
        }
        m_passState = MainPass;
        smgr->drawAll();
        // The scene manager keeps its own lists; ours end with the view.
        m_shadowList.clear();
        m_depthList.clear();
        runState().viewRendered.fire();
    }
    if (views > 1) {
        m_driver->setViewPort(core::recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)));
        camera->setAspectRatio(aspect);
    }

    m_passTimes.sceneMs = passMsSince(sceneStart) - m_passTimes.shadowMs - m_passTimes.depthMs;
    const auto worldPostStart = passClock();
    const bool topLayer = !m_queues[SolidQueue].empty() || !m_queues[TransparentQueue].empty()
                          || !m_queues[TransparentEffectQueue].empty();
    const core::recti wholeView(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height));
    bool worldEffectsDone = false;
    if (topLayer && post && countPostEffects(PostEffectPhase::PerView) > 0) {
        // Depth of field and motion blur belong to the world, not to the held items drawn
        // over it: they run (after the occlusion) before the top layer, and the result goes
        // back into the scene copy, which keeps the views' depth for what is drawn next.
        video::ITexture* first = getTarget("colorQuad");
        video::ITexture* second = getTarget("colorQuad1");
        if (first && second) {
            video::ITexture* in = sceneCopy;
            if (countPostEffects(PostEffectPhase::Refraction) > 0) {
                runPostEffects(first, in, PostEffectPhase::Refraction);
                in = first;
            }
            video::ITexture* out = in == first ? second : first;
            runPostEffects(out, in, PostEffectPhase::PerView);
            m_driver->setRenderTarget(sceneCopy, false, false);
            drawTextureToScreen(out, wholeView);
            worldEffectsDone = true;
        }
    }

    // Outlines go over the views' scene, tested against its depth; then objects that read
    // the frame draw once the views have made it.
    std::erase_if(m_screenTextureObjects, [](scene::ISceneNode* node) {
        ShaderOwner* owner = findShaderOwner(node);
        if (!owner || !owner->drawScreenTexture())
            return false;
        node->drop();
        return true;
    });
    drawScreenTextureObjects(m_frameTargetNow);
    m_passTimes.worldPostMs = passMsSince(worldPostStart);
    const auto topLayerStart = passClock();
    if (topLayer) {
        applyTopLayerCamera(camera);
        m_driver->clearZBuffer();
        m_passState = TopLayerPass;
        drawQueues();
        m_passState = MainPass;
        restoreViewCamera(camera);
    }
    m_passTimes.topLayerMs = passMsSince(topLayerStart);
    const auto postStart = passClock();
    if (post) {
        // Occlusion darkens the lit scene before the frame's own effects run on it.
        video::ITexture* graded = sceneCopy;
        video::ITexture* occluded = getTarget("colorQuad");
        const int rest = worldEffectsDone ? PostEffectPhase::Final : PostEffectPhase::Final | PostEffectPhase::PerView;
        if (!worldEffectsDone && occluded && countPostEffects(PostEffectPhase::Refraction) > 0) {
            // When the bloom comes next it applies the occlusion as it draws the frame, which
            // saves the combine's full-screen pass.
            m_occlusionToBloom = canBloomTakeOcclusion(rest);
            runPostEffects(occluded, sceneCopy, PostEffectPhase::Refraction);
            m_occlusionToBloom = false;
            if (!m_occlusionForBloom)
                graded = occluded;
        }
        if (countPostEffects(rest) > 0) {
            runPostEffects(finalTarget, graded, rest);
            m_occlusionForBloom = nullptr;
        } else {
            m_driver->setRenderTarget(finalTarget, false, false);
            // A transition that covers the window draws it from the scene image itself.
            if (!(sceneCovered && !capture && !finalTarget))
                drawTextureToScreen(graded,
                                    core::recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)));
        }
    }
    if (scaled) {
        m_driver->setRenderTarget(m_frameTarget, false, false);
        const core::dimension2du screen = m_driver->getCurrentRenderTargetSize();
        drawTextureToScreen(scaledOutput,
                            core::recti(0, 0, static_cast<s32>(screen.Width), static_cast<s32>(screen.Height)));
    }
    // The frame's final image, at the render size, for the copies taken below.
    m_frameTargetNow = finalTarget;
    m_passTimes.postMs = passMsSince(postStart);

    m_passState = FrameDone;
    const core::dimension2du screen = m_driver->getCurrentRenderTargetSize();
    const s32 w = static_cast<s32>(screen.Width), h = static_cast<s32>(screen.Height);
    for (int row = 0; row < OffscreenRows; ++row)
        if (m_offscreenOutputs[row])
            drawTextureToScreen(m_offscreenOutputs[row], core::recti(w - h / 4, row * h / 4, w, (row + 1) * h / 4));

    if (capture) {
        // The grabbed frame replaces the last one; it is drawn while an overlay has the input.
        // It is copied on the GPU: reading the window back mid-frame sees the front buffer.
        if (video::ITexture* grab = getTarget("grabRTT")) {
            copyScreenToTexture(grab);
            m_captured = true;
        }
    }
    m_frameTargetNow = m_frameTarget;
    if (m_frameTarget)
        m_driver->setRenderTarget(static_cast<video::ITexture*>(nullptr), false, false);
    m_passState = FrameDone;
    // The world's frame starts drawing while the interface is asked for over it.
    if (m_driver->getDriverType() == video::EDT_OPENGL)
        GlTextureUnit::flush();
}

void EffectHandler::setFrameTarget(video::ITexture* target)
{
    if (target == m_frameTarget)
        return;
    if (target)
        target->grab();
    if (m_frameTarget)
        m_frameTarget->drop();
    m_frameTarget = target;
}

float EffectHandler::topLayerFieldOfView(float aspect)
{
    const float c = std::isfinite(aspect) ? std::clamp((aspect - 1.25f) / 0.52779996f, 0.0f, 1.0f) : 0.0f;
    return (73.0f - 13.0f * c) * core::DEGTORAD;
}

void EffectHandler::applyTopLayerCamera(scene::ICameraSceneNode* camera)
{
    m_savedNear = camera->getNearValue();
    m_savedFov = camera->getFOV();
    float aspect = runState().aspectRatio;
    if (!(aspect > 0.0f) && m_renderSize.Height > 0)
        aspect = static_cast<float>(m_renderSize.Width) / static_cast<float>(m_renderSize.Height);
    camera->setFOV(topLayerFieldOfView(aspect));
    camera->setNearValue(0.1f);
    camera->render();
    const int model = m_shaders ? m_shaders->getShaderModel() : 3;
    ObjectShaderCallback::updateFrameMatrices(m_driver, this, model, static_cast<int>(m_shadowDistance));
}

void EffectHandler::restoreViewCamera(scene::ICameraSceneNode* camera)
{
    camera->setFOV(m_savedFov);
    camera->setNearValue(m_savedNear);
    camera->render();
    const int model = m_shaders ? m_shaders->getShaderModel() : 3;
    ObjectShaderCallback::updateFrameMatrices(m_driver, this, model, static_cast<int>(m_shadowDistance));
}

void EffectHandler::drawScreenTextureObjects(video::ITexture* output)
{
    scene::ICameraSceneNode* camera = m_smgr ? m_smgr->getActiveCamera() : nullptr;
    video::ITexture* frameDepth = getTarget("screenQuad");
    if (m_screenTextureObjects.empty() || !camera || !frameDepth) {
        dropAll(m_screenTextureObjects);
        return;
    }
    // Their depth, seen with a near plane close enough for held objects.
    m_depthList.clear();
    for (scene::ISceneNode* node : m_screenTextureObjects) {
        if (!node->isVisible())
            continue;
        ShaderOwner* owner = findShaderOwner(node);
        if (!owner || !owner->addScreenTextureDepth(*this)) {
            const u32 flags = m_shaders && node->getMaterialCount() > 0
                                  ? m_shaders->getFlagsForMaterial(node->getMaterial(0).MaterialType)
                                  : 0u;
            addDepthNode(node, flags);
        }
    }
    const float nearValue = camera->getNearValue();
    camera->setNearValue(0.1f);
    camera->render();
    shaderFrame().depthViewProj = camera->getProjectionMatrix() * camera->getViewMatrix();
    RenderLists::sort(m_depthList);
    runDepthListPass(frameDepth, camera->getFarValue(), 0.05f);
    m_depthList.clear();
    ++m_screenTextureDraws;

    // The batches read that depth on unit 8 while they draw over the frame.
    unsigned depthName = 0;
    const bool gl = m_driver->getDriverType() == video::EDT_OPENGL;
    if (gl) {
        m_driver->setRenderTarget(frameDepth, false, false);
        depthName = GlTextureUnit::currentTargetTexture();
    }
    m_driver->setRenderTarget(output, false, true);
    if (gl)
        GlTextureUnit::bind(8, depthName);
    OnRenderPassPreRender(scene::ESNRP_SOLID);
    for (scene::ISceneNode* node : m_screenTextureObjects) {
        if (!node->isVisible())
            continue;
        OnNodePreRender(node);
        ShaderOwner* owner = findShaderOwner(node);
        if (!owner || !owner->renderScreenTextureBatch())
            node->render();
        OnNodePostRender(node);
    }
    OnRenderPassPostRender(scene::ESNRP_SOLID);
    if (gl)
        GlTextureUnit::bind(8, 0);
    camera->setNearValue(nearValue);
    camera->render();
    const int model = m_shaders ? m_shaders->getShaderModel() : 3;
    ObjectShaderCallback::updateFrameMatrices(m_driver, this, model, static_cast<int>(m_shadowDistance));
    dropAll(m_screenTextureObjects);
}

void EffectHandler::drawQueues()
{
    static const scene::E_SCENE_NODE_RENDER_PASS passes[3] = {scene::ESNRP_SOLID, scene::ESNRP_TRANSPARENT,
                                                              scene::ESNRP_TRANSPARENT_EFFECT};
    for (int q = 0; q < 3; ++q) {
        auto& queue = m_queues[q];
        if (queue.empty())
            continue;
        OnRenderPassPreRender(passes[q]);
        if (q > 0 && queue.size() > 1) {
            // Farthest first, by the squared distance from the world's origin; nodes at the
            // same distance keep their order of registration. A position that is not a number
            // counts as the origin, which keeps the order a strict one.
            m_queueOrder.clear();
            for (std::size_t i = 0; i < queue.size(); ++i) {
                const double distanceSq = queue[i]->getAbsolutePosition().getLengthSQ();
                m_queueOrder.push_back({std::isnan(distanceSq) ? 0.0 : distanceSq, i, queue[i]});
            }
            std::sort(m_queueOrder.begin(), m_queueOrder.end(), [](const QueueOrder& a, const QueueOrder& b) {
                return a.distanceSq != b.distanceSq ? a.distanceSq > b.distanceSq : a.registered < b.registered;
            });
            for (std::size_t i = 0; i < queue.size(); ++i)
                queue[i] = m_queueOrder[i].node;
        }
        for (scene::ISceneNode* node : queue) {
            OnNodePreRender(node);
            node->render();
            OnNodePostRender(node);
        }
        dropAll(queue);
        OnRenderPassPostRender(passes[q]);
    }
}

void EffectHandler::OnNodePreRender(scene::ISceneNode* node)
{
    setDrawnNode(node);
    LightManager::OnNodePreRender(node);
}

void EffectHandler::OnNodePostRender(scene::ISceneNode* node)
{
    // The owner draws its overlays and extra passes over what was just drawn, with the
    // node's lights still chosen.
    if (ShaderOwner* owner = node ? findObjectOwner(node) : nullptr; owner && owner != dynamic_cast<ShaderOwner*>(node))
        owner->onMeshPostRender(node);
    LightManager::OnNodePostRender(node);
    ObjectShaderCallback::restoreSideUnits();
    setDrawnNode(nullptr);
}

void EffectHandler::drawTextureToScreen(video::ITexture* texture, const core::recti& destination)
{
    const core::dimension2du s = texture->getOriginalSize();
    m_driver->draw2DImage(texture, destination,
                          core::recti(0, 0, static_cast<s32>(s.Width), static_cast<s32>(s.Height)), nullptr, nullptr,
                          false);
}

void EffectHandler::OnRenderPassPostRender(scene::E_SCENE_NODE_RENDER_PASS pass)
{
    if (pass == scene::ESNRP_SOLID) {
        // The view's opaque scene starts drawing while the sky and the transparent rest are
        // asked for.
        if (m_passState == MainPass && m_driver && m_driver->getDriverType() == video::EDT_OPENGL)
            GlTextureUnit::flush();
        drawDeferredSkies();
    }
    LightManager::OnRenderPassPostRender(pass);
    if (pass == scene::ESNRP_CAMERA && m_driver) {
        const int model = m_shaders ? m_shaders->getShaderModel() : 3;
        ObjectShaderCallback::updateFrameMatrices(m_driver, this, model, static_cast<int>(m_shadowDistance));
    }
    if (pass != scene::ESNRP_TRANSPARENT || m_passState == TopLayerPass || m_refractiveObjects.empty())
        return;
    if (m_renderingOffscreen)
        return;
    // Refractive objects draw after everything they can see through, reading a copy of it.
    if (video::ITexture* refract = getTarget("refractRTT")) {
        const core::recti viewport = m_driver->getViewPort();
        copyScreenToTexture(refract);
        m_driver->setViewPort(viewport);
    }
    for (scene::ISceneNode* node : m_refractiveObjects)
        drawRefractiveObject(node);
    dropAll(m_refractiveObjects);
}

bool EffectHandler::deferSky(scene::ISceneNode* sky)
{
    if (!sky || m_passState != MainPass || m_renderingOffscreen || getCurrentRenderPass() != scene::ESNRP_SKY_BOX)
        return false;
    addUnique(m_deferredSkies, sky);
    return true;
}

void EffectHandler::drawDeferredSkies()
{
    if (m_deferredSkies.empty())
        return;
    m_drawingDeferredSky = true;
    for (scene::ISceneNode* sky : m_deferredSkies) {
        OnNodePreRender(sky);
        sky->render();
        OnNodePostRender(sky);
    }
    m_drawingDeferredSky = false;
    dropAll(m_deferredSkies);
}

void EffectHandler::drawRefractiveObject(scene::ISceneNode* node)
{
    if (scene::IMesh* own = drawnMeshOf(node)) {
        drawRefractiveMesh(node, own);
        return;
    }
    // A water object withholds its mesh node from the scene's passes so that it is drawn
    // here, over the copy of the frame; a mesh node's own render would draw only the
    // materials of the pass under way, and this step runs after the transparent one.
    for (scene::ISceneNode* child : node->getChildren())
        if (child->isVisible())
            if (scene::IMesh* mesh = drawnMeshOf(child))
                drawRefractiveMesh(child, mesh);
    OnNodePreRender(node);
    node->render();
    OnNodePostRender(node);
}

void EffectHandler::drawRefractiveMesh(scene::ISceneNode* meshNode, scene::IMesh* mesh)
{
    OnNodePreRender(meshNode);
    m_driver->setTransform(video::ETS_WORLD, meshNode->getAbsoluteTransformation());
    const u32 count = std::min(mesh->getMeshBufferCount(), meshNode->getMaterialCount());
    // As the solid pass and then the transparent pass would draw it.
    for (const bool transparentPass : {false, true})
        for (u32 i = 0; i < count; ++i) {
            const video::SMaterial& material = meshNode->getMaterial(i);
            video::IMaterialRenderer* renderer = m_driver->getMaterialRenderer(material.MaterialType);
            if ((renderer && renderer->isTransparent()) != transparentPass)
                continue;
            m_driver->setMaterial(material);
            m_driver->drawMeshBuffer(mesh->getMeshBuffer(i));
        }
    OnNodePostRender(meshNode);
}

void EffectHandler::presentGrabbedFrame()
{
    if (!m_driver || !m_captured)
        return;
    video::ITexture* frame = getTarget("grabRTT");
    if (!frame)
        return;
    m_driver->setRenderTarget(m_frameTarget, false, false);
    const core::dimension2du size = m_driver->getCurrentRenderTargetSize();
    drawTextureToScreen(frame, core::recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)));
    if (m_frameTarget)
        m_driver->setRenderTarget(static_cast<video::ITexture*>(nullptr), false, false);
}

void EffectHandler::requestScreenshot(std::string folder, std::string name, std::string extension)
{
    m_screenshotFolder = std::move(folder);
    m_screenshotName = std::move(name);
    m_screenshotExtension = std::move(extension);
}

void EffectHandler::writeRequestedScreenshot()
{
    if (m_screenshotName.empty() || m_passState != FrameDone)
        return;
    if (video::ITexture* shot = getScreenshotTarget()) {
        copyScreenToTexture(shot);
        writeScreenshot(shot, m_screenshotFolder, m_screenshotName, m_screenshotExtension);
    }
    m_screenshotName.clear();
}

video::ITexture* EffectHandler::getScreenshotTarget()
{
    if (m_screenshotTarget && m_screenshotTarget->getSize() != m_renderSize) {
        m_driver->removeTexture(m_screenshotTarget);
        m_screenshotTarget = nullptr;
    }
    if (!m_screenshotTarget && m_driver && m_driver->queryFeature(video::EVDF_RENDER_TO_TARGET)
        && m_renderSize.Width > 0 && m_renderSize.Height > 0)
        m_screenshotTarget = m_driver->addRenderTargetTexture(m_renderSize, "screenshot", video::ECF_A8R8G8B8);
    return m_screenshotTarget;
}

void EffectHandler::copyScreenToTexture(video::ITexture* target)
{
    if (!m_driver || !target)
        return;
    // The frame is either in a render target (the frame target, or the scene copy while the
    // views draw) or in the window's back buffer.
    video::ITexture* source = m_frameTargetNow;
    if (source == target)
        return;
    // Inside a view the view's target stays bound; after the frame, the screen's.
    video::ITexture* restore = m_passState == FrameDone ? m_frameTarget : source;
    const core::dimension2du targetSize = target->getSize();
    const core::recti whole(0, 0, static_cast<s32>(targetSize.Width), static_cast<s32>(targetSize.Height));
    if (source) {
        m_driver->setRenderTarget(target, false, false);
        drawTextureToScreen(source, whole);
        m_driver->setRenderTarget(restore, false, false);
        return;
    }
    if (m_driver->getDriverType() != video::EDT_OPENGL)
        return;
    const core::dimension2du frameSize = m_driver->getScreenSize();
    video::ITexture* copy = target;
    if (frameSize != targetSize) {
        // A frame of another size goes through the screenshot target and is drawn scaled.
        copy = getScreenshotTarget();
        if (!copy || copy == target || copy->getSize() != frameSize)
            return;
    }
    video::ITexture* const textures[4] = {copy, nullptr, nullptr, nullptr};
    unsigned names[4] = {};
    GlTextureUnit::textureNames(m_driver, textures, names);
    if (!GlTextureUnit::copyBackBuffer(names[0], frameSize.Width, frameSize.Height) || copy == target)
        return;
    m_driver->setRenderTarget(target, false, false);
    drawTextureToScreen(copy, whole);
    m_driver->setRenderTarget(static_cast<video::ITexture*>(nullptr), false, false);
}

bool EffectHandler::writeScreenshot(video::ITexture* texture, const std::string& folder, const std::string& name,
                                    const std::string& extension)
{
    if (!m_driver || !texture)
        return false;
    const std::string path = folder + name + extension;
    bool written = false;
    if (void* pixels = texture->lock(video::ETLM_READ_ONLY)) {
        video::IImage* image =
            m_driver->createImageFromData(texture->getColorFormat(), texture->getSize(), pixels, false, false);
        texture->unlock();
        if (image) {
            written = m_driver->writeImageToFile(image, path.c_str(), 90);
            image->drop();
        }
    }
    if (!written)
        logConcat("Warning: could not write the screenshot ", path.c_str(), ELL_WARNING);
    m_driver->setRenderTarget(static_cast<video::ITexture*>(nullptr), false, false);
    return written;
}

void EffectHandler::setOffscreenOutput(int row, video::ITexture* texture)
{
    if (row < 0 || row >= OffscreenRows || m_offscreenOutputs[row] == texture)
        return;
    if (texture)
        texture->grab();
    if (m_offscreenOutputs[row])
        m_offscreenOutputs[row]->drop();
    m_offscreenOutputs[row] = texture;
}

video::ITexture* EffectHandler::getOffscreenOutput(int row) const
{
    return row >= 0 && row < OffscreenRows ? m_offscreenOutputs[row] : nullptr;
}

bool EffectHandler::registerNodeForRendering(scene::ISceneNode* node, int pass)
{
    if (!node)
        return false;
    int queues = 0;
    switch (pass) {
    case scene::ESNRP_SOLID: queues = 1; break;
    case scene::ESNRP_TRANSPARENT: queues = 2; break;
    case scene::ESNRP_TRANSPARENT_EFFECT: queues = 4; break;
    case scene::ESNRP_AUTOMATIC:
        queues = RenderLists::automaticQueues(node, [this, node](u32 i) {
            video::IMaterialRenderer* renderer =
                m_driver ? m_driver->getMaterialRenderer(node->getMaterial(i).MaterialType) : nullptr;
            return renderer && renderer->isTransparent();
        });
        break;
    default: return false;
    }
    for (int q = 0; q < 3; ++q)
        if (queues & (1 << q))
            addUnique(m_queues[q], node);
    return queues != 0;
}

std::size_t EffectHandler::queueSize(int queue) const
{
    return queue >= SolidQueue && queue <= TransparentEffectQueue ? m_queues[queue].size() : 0;
}

void EffectHandler::addOffscreenRenderObject(scene::ISceneNode* node) { addUnique(m_offscreenObjects, node); }
void EffectHandler::addRefractiveObject(scene::ISceneNode* node) { addUnique(m_refractiveObjects, node); }
void EffectHandler::addScreenTextureObject(scene::ISceneNode* node) { addUnique(m_screenTextureObjects, node); }

std::size_t EffectHandler::registrationCount() const
{
    return m_offscreenObjects.size() + m_refractiveObjects.size() + m_screenTextureObjects.size();
}

void EffectHandler::clearRenderLists()
{
    m_depthList.clear();
    m_shadowList.clear();
    dropFrameLights();
    dropAll(m_deferredSkies);
    dropAll(m_refractiveObjects);
    dropAll(m_screenTextureObjects);
    dropAll(m_offscreenObjects);
}

void EffectHandler::onLevelUnloading() { clearRenderLists(); }

void EffectHandler::onLevelLoading()
{
    // The effect cameras stay ours; a scene clear only takes them out of the scene, and the
    // next shadow pass puts them back.
    m_hasPendingDirection = false;
}

void EffectHandler::onLevelUnloaded()
{
    m_thumbnailTarget = nullptr;
    m_depthList.clear();
    m_shadowList.clear();
    // The next level's environment writes its own look.
    renderEnvironment() = RenderEnvironment();
    effectCamerasChanged.clear();
    m_renderListCounters[0] = m_renderListCounters[1] = 0;
    dropAll(m_refractiveObjects);
    dropAll(m_deferredSkies);
    dropAll(m_screenTextureObjects);
    dropAll(m_offscreenObjects);
    // Far away, so that the next placement always counts as a change.
    m_effectCameraPlacement.set(-10000.0f, -10000.0f, -10000.0f);
    m_postEffectExtra[0] = 0.4f;
    m_postEffectExtra[1] = 0.0f;
    m_effectCameraReplacePending = false;
    m_effectCameraReplaceValue = 0.0f;
    for (auto& queue : m_queues)
        dropAll(queue);
    // The old level's nodes are gone from the scene; only this list still holds them.
    dropLeftSceneCasters();
    clearLights();
}
