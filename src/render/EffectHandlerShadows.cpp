// The effect handler's shadow cascades, weather view and depth and shadow-caster lists.

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/log/Log.h"
#include "render/EffectCamera.h"
#include "render/EffectHandler.h"
#include "core/util/MaterialMatrices.h"
#include "render/GlTextureUnit.h"
#include "render/ObjectShaderCallback.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"

#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <IMaterialRenderer.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

using namespace irr;

namespace {

// Added to the catalogue as an index, this is the plain opaque shadow shader. The add functions
// and drawShadowEntry reach the shadow range by adding 15 to a depth variant, which is the
// distance from kDepthBase to here (25 - 10), so the three numbers must change together.
constexpr int kShadowBase = 25;
constexpr int kDepthBase = 10;
constexpr float kShadowDepthScale = 0.05f;

// The mesh a node draws with, for the node kinds that have one.
scene::IMesh* meshOf(scene::ISceneNode* node)
{
    if (!node)
        return nullptr;
    // The casts below trust the type id, so a kind may be added here only if its class really
    // derives from the interface it is cast to.
    switch (node->getType()) {
    case scene::ESNT_MESH:
    case scene::ESNT_CUBE:
    case scene::ESNT_SPHERE:
    case scene::ESNT_OCTREE: return static_cast<scene::IMeshSceneNode*>(node)->getMesh();
    case scene::ESNT_ANIMATED_MESH: {
        auto* animated = static_cast<scene::IAnimatedMeshSceneNode*>(node);
        scene::IAnimatedMesh* mesh = animated->getMesh();
        // The frame number is cut to a whole frame, so 12.7 draws frame 12. A node that has no
        // mesh yet yields null, and drawEntryNode then lets the node render itself.
        return mesh ? mesh->getMesh(static_cast<s32>(animated->getFrameNr())) : nullptr;
    }
    default: return nullptr;
    }
}

// The point 10 units ahead of a view camera, where the effect cameras look.
core::vector3df focusAhead(const scene::ICameraSceneNode& view)
{
    const core::vector3df p = view.getAbsolutePosition();
    core::vector3df v = view.getTarget() - p;
    // A target closer than a millionth of a unit to the camera gives no direction to normalise, so
    // +Z stands in and the focus stays a finite point 10 units away.
    if (v.getLengthSQ() < 1e-12f)
        v.set(0, 0, 1);
    v.normalize();
    return p + v * 10.0f;
}

// Dereferences the node without a test, so the caller checks for null first. The kinds match those
// meshOf can resolve; a kind added to one list belongs in the other too.
bool castsFromScene(scene::ISceneNode* node)
{
    switch (node->getType()) {
    case scene::ESNT_MESH:
    case scene::ESNT_CUBE:
    case scene::ESNT_SPHERE:
    case scene::ESNT_OCTREE:
    case scene::ESNT_ANIMATED_MESH: return true;
    default: return false;
    }
}

// Puts an effect camera back under the scene's root when a scene clear took it out.
void keepInScene(EffectCamera* camera, scene::ISceneManager* smgr)
{
    // Works because the handler's own reference keeps the camera alive after the scene has let go
    // of it. A camera that still has a parent is left where it is.
    if (camera && smgr && !camera->getParent())
        smgr->getRootSceneNode()->addChild(camera);
}

// The reference that new creates is not dropped here, so it passes to the caller. keepInScene
// depends on it, since it reads the camera after a scene clear.
EffectCamera* makeEffectCamera(scene::ISceneManager* smgr, const char* name)
{
    // Held by the handler: the scene's reference is dropped at once.
    auto* camera = new EffectCamera(smgr->getRootSceneNode(), smgr, name);
    return camera;
}

} // namespace

// ---------------------------------------------------------------- shadow settings

int EffectHandler::clampShadowQuality(int quality, u32 largestTexture)
{
    if (quality <= 0)
        quality = 512;
    // Twice the quality must fit, and a side of 2^30 is far beyond any driver.
    quality = std::min(quality, 1 << 29);
    // Halves until an atlas of twice the quality fits: 4096 on a driver limited to 4096 would need
    // 8192, so it becomes 2048. A limit of 0 or 1 means unknown and leaves the quality alone.
    while (largestTexture > 1 && static_cast<u32>(quality) * 2 > largestTexture)
        quality /= 2;
    return std::max(quality, 1);
}

// Also chooses the map's layout from the current shadow distance, so it has to run again when the
// distance changes to or from 2, not just when the quality changes.
void EffectHandler::setShadowQuality(int quality)
{
    // Stays 0 without a real driver, which clampShadowQuality takes as no limit.
    u32 largest = 0;
    if (m_driver && m_driver->getDriverType() != video::EDT_NULL) {
        const core::dimension2du limit = m_driver->getMaxTextureSize();
        largest = std::min(limit.Width, limit.Height);
    }
    quality = clampShadowQuality(quality, largest);
    // One cascade fills a map of its own: clearing the three quarters of an atlas it would not
    // use costs as much every frame as the cascade's own quarter three times over.
    m_shadowMapWhole = m_shadowDistance != 2.0f;
    // Quality is the side of one cascade, not of the texture. At 1024 a whole map is 1024 wide,
    // while an atlas is 2048 wide with 1024 for each quarter.
    const u32 size = static_cast<u32>(quality) * (m_shadowMapWhole ? 1u : 2u);
    m_shadowQuality = quality;
    m_shadowView.size = size;
    m_shadowTarget = nullptr;
    // Quality and layout are both part of the name, so the lookup below cannot return a map of the
    // wrong size: 1024 gives "shadowCascadeRTT1024x1" whole and "shadowCascadeRTT1024" as an
    // atlas.
    m_shadowTargetName = "shadowCascadeRTT" + std::to_string(quality) + (m_shadowMapWhole ? "x1" : "");
    // A map of this quality and layout made before is taken again; a new one waits until it is
    // asked for.
    const bool drawable = m_driver && m_driver->getDriverType() != video::EDT_NULL;
    if (drawable)
        m_shadowTarget = m_driver->findTexture(m_shadowTargetName.c_str());
    // The cascades are laid out again for the distance at the next shadow pass.
    if (m_shadowCamera)
        setPendingLightDirection(m_lightDirection);
    // Clearing the flag on a real driver also gives getShadowMap a fresh try after an earlier
    // failure. Without one the flag is set, so no creation is attempted.
    m_shadowTargetMissing = !drawable;
}

// Tests the missing flag and not the map pointer, so it can be true before the map exists.
// runCascadePass relies on that: it asks here first and then has getShadowMap create the map.
bool EffectHandler::areShadowsActive() const
{
    return m_shadowsEnabled && m_shadowsValid && !m_shadowTargetMissing && m_lightDirectionUsable;
}

// Creates the map on first demand. Null means shadows are off or the target could not be made, so
// callers have to handle it.
video::ITexture* EffectHandler::getShadowMap()
{
    if (!m_shadowsEnabled || !m_shadowsValid)
        return nullptr;
    if (!m_shadowTarget && !m_shadowTargetMissing) {
        const u32 size = m_shadowView.size;
        m_shadowTarget = makeTarget({m_shadowTargetName, {size, size}});
        // Remembering the failure stops a new attempt on each call; setShadowQuality is what
        // resets it.
        m_shadowTargetMissing = m_shadowTarget == nullptr;
        if (m_shadowTargetMissing && !m_shadowTargetLogged) {
            m_shadowTargetLogged = true;
            logMessage(("ERROR: shadow target missing: " + m_shadowTargetName + " could not be created").c_str(),
                       ELL_ERROR);
        }
    }
    return m_shadowTarget;
}

// Only stores the direction; renderShadows rebuilds the cameras from it at the start of its next
// run. Of several calls before that, the last one wins.
void EffectHandler::setPendingLightDirection(const core::vector3df& direction)
{
    m_pendingDirection = direction;
    m_hasPendingDirection = true;
}

core::matrix4 EffectHandler::getShadowMatrix(int index) const
{
    if (index >= 0 && index < m_shadowSet.count)
        return m_shadowSet.texture[index];
    // Answers for the first cascade while the set has no cascades yet. The field starts as the
    // plain orthographic projection and is replaced by cascade 0's texture matrix once a sun pass
    // has run. Other indices out of range get the identity.
    if (index == 0)
        return m_shadowView.projection;
    return core::matrix4();
}

core::matrix4 EffectHandler::getShadowViewMatrix(int index) const
{
    if (index >= 0 && index < m_shadowSet.count)
        return m_shadowSet.lightView[index];
    return index == 0 ? m_shadowView.view : core::matrix4();
}

float EffectHandler::getSplitDistance(int index) const
{
    // Cascade i covers split[i] to split[i + 1], so this is its far edge, and a set of n cascades
    // has n + 1 edges. An index out of range gives 0.
    return index >= 0 && index < m_shadowSet.count ? m_shadowSet.split[index + 1] : 0.0f;
}

core::vector3df EffectHandler::getShadowCameraPosition() const
{
    return m_shadowCamera ? m_shadowCamera->getAbsolutePosition() : m_lightDirection;
}

// ---------------------------------------------------------------- effect cameras

void EffectHandler::createEffectCameras(const core::vector3df& direction)
{
    core::vector3df d = direction;
    // An unusable direction turns areShadowsActive off, but the cameras are still built, from
    // straight up, so later code finds valid matrices instead of ones made from a zero or broken
    // vector.
    m_lightDirectionUsable = ShadowMath::isUsableDirection(d);
    if (!m_lightDirectionUsable) {
        if (!m_lightDirectionLogged) {
            m_lightDirectionLogged = true;
            logFormat("Warning: shadow direction (%g, %g, %g) places no light; shadows are off", d.X, d.Y, d.Z);
        }
        d.set(0, 1, 0);
    }
    d.normalize();
    m_shadowWidth = 87.266464f;
    int cascades = 1;
    // The exact value 2 selects three cascades, the same test that setShadowQuality uses for the
    // atlas. The width grows from about 87.27 to about 1090.83.
    if (m_shadowDistance == 2.0f) {
        m_shadowWidth *= 12.5f;
        cascades = 3;
    }
    // Taken while d is still a unit vector; the next line stretches it to 100.
    const float maxDistance = ShadowMath::maxDistanceFor(d);
    d *= 100.0f;
    m_shadowView.view.buildCameraLookAtMatrixLH(
        d, {0, 0, 0}, std::fabs(d.Y) > 99.9f ? core::vector3df(1, 0, 0) : core::vector3df(0, 1, 0));
    m_shadowView.projection = EffectCamera::orthographic(m_shadowWidth, m_shadowWidth, 1.0f, 700.0f);

    scene::ISceneManager* smgr = m_smgr;
    // Without a scene manager the plain view and projection above are still set, but no camera
    // exists, and renderShadows stops when it finds none.
    if (!smgr)
        return;
    if (!m_shadowCamera)
        m_shadowCamera = makeEffectCamera(smgr, "EffectHandler_ShadowCamera");
    keepInScene(m_shadowCamera, smgr);
    m_shadowCamera->setFarValue(700.0f);
    m_shadowCamera->setFOV(m_shadowWidth);
    m_shadowCamera->setPosition(d);
    m_shadowCamera->setTarget({0, 0, 0});
    // Starting from an empty set discards splits and matrices of the old direction or cascade
    // count. They are filled again by the next runCascadePass.
    m_shadowSet = CascadeSet();
    m_shadowSet.setCount(cascades);
    m_shadowSet.maxDistance = maxDistance;
    // Keeps the vector at length 100, not 1. runCascadePass normalises it again before use.
    m_lightDirection = d;

    // Built once: a later change of the sun's direction moves the shadow camera but leaves this
    // one and the ripple camera with their state. Only their place in the scene is checked again
    // below.
    if (!m_weatherCamera) {
        m_weatherCamera = makeEffectCamera(smgr, "EffectHandler_WeatherCamera");
        m_weatherCamera->setFarValue(800.0f);
        m_weatherCamera->setFOV(698.13171f);
        m_weatherCamera->setPosition({0, 200, 0});
        m_weatherCamera->setTarget({0, 0, 0});
        m_weatherSet = CascadeSet();
        m_weatherSet.maxDistance = 700.0f;
    }
    keepInScene(m_weatherCamera, smgr);
    if (!m_rippleCamera) {
        m_rippleCamera = makeEffectCamera(smgr, "EffectHandler_WaterRippleCamera");
        m_rippleCamera->setFarValue(800.0f);
        m_rippleCamera->setFOV(349.06586f);
        m_rippleCamera->setPosition({0, 200, 0});
        m_rippleCamera->setTarget({0, 0, 0});
        m_rippleSet = CascadeSet();
        m_rippleSet.maxDistance = 600.0f;
    }
    keepInScene(m_rippleCamera, smgr);
    // Fired last, so listeners run when all three cameras exist and are in the scene. It fires on
    // each rebuild, not just the first.
    effectCamerasChanged.fire();
}

// ---------------------------------------------------------------- lists

int EffectHandler::addDepthNode(scene::ISceneNode* node, u32 flags)
{
    if (!node)
        return 0;
    RenderListEntry& e = m_depthList.emplace_back();
    // Leaves the entry's node field unset. drawEntryNode then falls back to sceneNode, and
    // runDepthListPass takes the gap as the sign to check whether a grass owner is visible.
    e.sceneNode = node;
    e.flags = flags;
    e.variant = RenderLists::depthVariant(flags);
    e.alphaMode = static_cast<u8>(RenderLists::alphaMode(flags));
    e.value = 1.0f;
    return e.alphaMode;
}

// The two arrays run in parallel and must hold at least count items. Each buffer becomes its own
// entry, so buffers of one node can differ in variant and sort apart.
void EffectHandler::addDepthMeshBuffers(scene::ISceneNode* node, const u32* flags, scene::IMeshBuffer* const* buffers,
                                        u32 count, float value, bool topLayer)
{
    if (!node || !flags || !buffers)
        return;
    for (u32 i = 0; i < count; ++i) {
        RenderListEntry& e = m_depthList.emplace_back();
        e.buffer = buffers[i];
        // Setting this as well as sceneNode marks the entry as listed by its buffers, which
        // exempts it from the grass visibility check in runDepthListPass.
        e.node = node;
        e.sceneNode = node;
        e.flags = flags[i];
        e.variant = RenderLists::depthVariant(flags[i]);
        e.alphaMode = static_cast<u8>(RenderLists::alphaMode(flags[i]));
        e.value = value;
        e.topLayer = topLayer ? 1 : 0;
    }
}

void EffectHandler::addShadowNode(scene::ISceneNode* node, u32 flags)
{
    if (!node)
        return;
    RenderListEntry& e = m_shadowList.emplace_back();
    e.sceneNode = node;
    e.flags = flags;
    // Moves the variant from the depth shaders to the matching shadow shaders.
    e.variant = RenderLists::depthVariant(flags) + 15;
    // Runs after the other fields so that it is handed a complete entry. drawShadowEntry skips an
    // entry whose culling record is not valid.
    RenderLists::fillCulling(e, m_gpuSkinning);
}

// Like addDepthMeshBuffers, but for the shadow list, with the owner kept in each entry and set
// before the culling record is filled.
void EffectHandler::addShadowMeshBuffers(ShaderOwner* owner, scene::ISceneNode* node, const u32* flags,
                                         scene::IMeshBuffer* const* buffers, u32 count)
{
    if (!node || !flags || !buffers)
        return;
    for (u32 i = 0; i < count; ++i) {
        RenderListEntry& e = m_shadowList.emplace_back();
        e.buffer = buffers[i];
        e.node = node;
        e.sceneNode = node;
        e.owner = owner;
        e.flags = flags[i];
        e.variant = RenderLists::depthVariant(flags[i]) + 15;
        RenderLists::fillCulling(e, m_gpuSkinning);
    }
}

void EffectHandler::addSceneCaster(scene::ISceneNode* node)
{
    // Only node kinds with geometry of their own can ever cast; owners list their own nodes.
    if (!node || !castsFromScene(node) || findShaderOwner(node) || m_sceneCasterIndex.count(node))
        return;
    // The reference keeps the stored pointer valid after the scene removes the node. It also makes
    // a count of 1 mean that this list is the last holder, which both sweeps below test for.
    node->grab();
    // The map holds the node's position in the vector. It must be the size before the push, and
    // dropSceneCasterAt keeps it true when nodes move.
    m_sceneCasterIndex.emplace(node, m_sceneCasters.size());
    m_sceneCasters.push_back(node);
}

// Removes in constant time by moving the last node into the gap: dropping index 0 of A, B, C
// leaves C, B and records C at 0. Order is not kept, and a loop that calls this must look at the
// same index again. The index must be in range.
void EffectHandler::dropSceneCasterAt(std::size_t i)
{
    scene::ISceneNode* node = m_sceneCasters[i];
    m_sceneCasterIndex.erase(node);
    if (i + 1 != m_sceneCasters.size()) {
        m_sceneCasters[i] = m_sceneCasters.back();
        m_sceneCasterIndex[m_sceneCasters[i]] = i;
    }
    m_sceneCasters.pop_back();
    // Comes last because it may delete the node, and by now neither the vector nor the map refers
    // to it.
    node->drop();
}

void EffectHandler::removeSceneCaster(scene::ISceneNode* node)
{
    // A node that was never added, or has already been dropped, is simply not found and nothing
    // happens.
    const auto it = m_sceneCasterIndex.find(node);
    if (it != m_sceneCasterIndex.end())
        dropSceneCasterAt(it->second);
}

void EffectHandler::dropLeftSceneCasters()
{
    // The index moves on only when nothing was dropped, because a drop puts a node not yet looked
    // at into this slot.
    for (std::size_t i = 0; i < m_sceneCasters.size();) {
        // Nothing but this list holds it: it has left the scene for good.
        if (m_sceneCasters[i]->getReferenceCount() == 1)
            dropSceneCasterAt(i);
        else
            ++i;
    }
}

// Feeds the shadow and depth lists from the remembered nodes and drops those that have left the
// scene, so it has to run before the passes that read the lists.
void EffectHandler::listSceneCasters()
{
    scene::ISceneNode* root = m_smgr ? m_smgr->getRootSceneNode() : nullptr;
    for (std::size_t i = 0; i < m_sceneCasters.size();) {
        scene::ISceneNode* node = m_sceneCasters[i];
        // Nothing but this list holds it: it has left the scene for good.
        if (node->getReferenceCount() == 1) {
            dropSceneCasterAt(i);
            continue;
        }
        // Advanced before the tests below, so that their continue cannot stall the loop.
        ++i;
        // Shown only when it and every node above it are, up to the scene's root.
        bool shown = true;
        scene::ISceneNode* top = node;
        for (scene::ISceneNode* up = node; up && shown; up = up->getParent()) {
            shown = up->isVisible();
            top = up;
        }
        // A chain that ends anywhere but at the root belongs to a detached branch. The owner is
        // looked up again because one may have been attached since addSceneCaster checked, and the
        // node would then be listed twice.
        if (!shown || top != root || node->isDebugObject() || findShaderOwner(node))
            continue;
        // Only the first material decides for the whole node. With no shader manager or no
        // materials the flags stay 0 and the node counts as opaque.
        u32 flags = 0;
        if (m_shaders && node->getMaterialCount() > 0)
            flags = m_shaders->getFlagsForMaterial(node->getMaterial(0).MaterialType);
        // Blended nodes go into neither list. Alpha-tested ones, with TransparencyRef alone, are
        // kept and get a shader that reads their texture.
        if (!(flags & ShaderFlag::Transparency)) {
            addShadowNode(node, flags);
            addDepthNode(node, flags);
        }
    }
}

// ---------------------------------------------------------------- the passes

void EffectHandler::OnPreRender(core::array<scene::ISceneNode*>& lightList)
{
    LightManager::OnPreRender(lightList);
    // Runs the passes once per frame, at the first main-pass call outside offscreen rendering. The
    // flag is set before the call, so a nested OnPreRender during the passes cannot start them
    // again.
    if (m_passState == MainPass && !m_prePassesDone && !m_renderingOffscreen) {
        m_prePassesDone = true;
        runPrePasses();
    }
}

// Order matters: scene casters join the lists, ripples and shadows are drawn, then scene depth,
// and only then are the lists emptied. Each pass puts back the target, pass state and view
// transforms it changed, so the next one can count on them.
void EffectHandler::runPrePasses()
{
    if (!m_driver || !m_smgr || m_driver->getDriverType() == video::EDT_NULL)
        return;
    const auto start = passClock();
    if (m_collectSceneCasters)
        listSceneCasters();
    renderWaterRipples();
    renderShadows();
    // The clock started before the casters were listed, so this figure covers that and the ripples
    // as well as the shadows.
    m_passTimes.shadowMs = passMsSince(start);
    const auto shadowsDone = passClock();
    runDepthPass();
    // A request lasts for one frame. It is cleared only after runDepthPass has read it through
    // isDepthPassNeeded.
    m_sceneDepthRequested = false;
    m_passTimes.depthMs = passMsSince(shadowsDone);
    // The add functions take no reference on the nodes, so entries must not outlive the frame they
    // were listed for.
    m_shadowList.clear();
    m_depthList.clear();
    // Targets of one size share a depth buffer: the view starts from a clean one.
    m_driver->clearZBuffer();
}

void EffectHandler::renderWaterRipples()
{
    m_rippleDraws = 0;
    // Made when ripples first draw or a water material reads it: until then nothing shows it.
    video::ITexture* target = findMadeTarget("waterRipplesRTT");
    scene::ICameraSceneNode* view = m_smgr ? m_smgr->getActiveCamera() : nullptr;
    // If the ripple camera itself were the active one, it would be placed from its own view and
    // then restored as the player's.
    if (!m_rippleCamera || !view || view == m_rippleCamera || !runState().runtimeActive)
        return;
    // Straight above the point just ahead of the view, so the ripples near the player get
    // the most texels.
    view->updateAbsolutePosition();
    const core::vector3df focus = focusAhead(*view);
    m_rippleCamera->setPosition(focus + core::vector3df(0.0f, 349.06586f, 0.0f));
    m_rippleCamera->setTarget(focus);
    m_rippleCamera->updateMatrices();
    // Projection times view applies the view first. The result is published even when nothing is
    // drawn below, so readers have a matrix that matches this frame.
    m_rippleViewProj = m_rippleCamera->getProjectionMatrix() * m_rippleCamera->getViewMatrix();
    m_rippleSet.cascade[0] = m_rippleViewProj;
    m_rippleSet.lightView[0] = m_rippleCamera->getViewMatrix();
    shaderFrame().rippleViewProj = m_rippleViewProj;

    m_rippleEmitters.clear();
    if (collectRippleEmitters)
        collectRippleEmitters(m_rippleEmitters);
    // The emitters move on first (one whose parent is hidden was kept out of this frame's
    // registration, which also moves its particles on). A target left flat by the last pass
    // stays flat while none has particles (each character keeps one, fed only in water):
    // clearing its four million texels again would change nothing.
    bool anyParticles = false;
    // Emitters registered in the loop run under the ripple camera. Both exits below have to make
    // the player's view active again.
    m_smgr->setActiveCamera(m_rippleCamera);
    for (scene::ISceneNode* emitter : m_rippleEmitters) {
        if (!emitter || !emitter->isVisible())
            continue;
        if (emitter->getParent() && !emitter->getParent()->isVisible())
            emitter->OnRegisterSceneNode();
        // Without the callback a visible emitter counts as having particles, so the pass draws
        // rather than risk leaving ripples out.
        if (!rippleEmitterHasParticles || rippleEmitterHasParticles(emitter))
            anyParticles = true;
    }
    if (!target && anyParticles)
        target = getTarget("waterRipplesRTT");
    // When the last particles vanish, m_ripplesFlat is still false, so one more pass clears the
    // target and sets it; the next frame without particles stops here. Skipping that last clear
    // would freeze old ripples on the water.
    if (!target || (!anyParticles && m_ripplesFlat)) {
        m_smgr->setActiveCamera(view);
        m_rippleEmitters.clear();
        return;
    }
    // Flat water reads (0.5, 0.5) as an unbent normal.
    const int previousPass = m_passState;
    m_passState = FrameDone;
    m_driver->setRenderTarget(target, true, true, video::SColor(0, 127, 127, 255));
    if (anyParticles) {
        m_rippleCamera->render();
        for (scene::ISceneNode* emitter : m_rippleEmitters) {
            if (!emitter || !emitter->isVisible())
                continue;
            emitter->render();
            ++m_rippleDraws;
        }
    }
    m_smgr->setActiveCamera(view);
    m_rippleEmitters.clear();
    m_ripplesFlat = !anyParticles;
    // Returns to the frame's target without clearing it, since it may already hold drawing.
    m_driver->setRenderTarget(m_frameTargetNow, false, false);
    m_passState = previousPass;
    // Rendering the camera sets the driver's view and projection back to the player's, which the
    // ripple camera had replaced.
    view->render();
}

void EffectHandler::renderShadows()
{
    m_shadowDraws = 0;
    // Handled before the cascade pass, so a change of direction or distance takes effect in this
    // frame's map. The flag is lowered first, so a request made by a listener during the rebuild
    // waits for the next pass.
    if (m_hasPendingDirection) {
        m_hasPendingDirection = false;
        createEffectCameras(m_pendingDirection);
    }
    if (!m_shadowCamera)
        createEffectCameras(renderEnvironment().shadowDirection);
    if (!m_shadowCamera)
        return;
    runCascadePass(m_shadowSet, m_shadowCamera, m_lightDirection, false);
    // Follows the pass, which may just have created the map or marked it missing.
    bindShadowMapUnit();

    const RenderEnvironment& env = renderEnvironment();
    scene::ICameraSceneNode* view = m_smgr->getActiveCamera();
    video::ITexture* weatherTarget = getTarget("weatherRTT");
    if (env.weather == 0 || !view || !m_weatherCamera || !weatherTarget)
        return;
    core::vector3df direction = view->getTarget() - view->getAbsolutePosition();
    direction.normalize();
    const core::vector3df position = view->getAbsolutePosition();
    if (direction.equals(m_weatherDirection, 0.000001f))
        return;
    // The old weather map is kept while the view is within 6 units (36 squared) and its direction
    // has a dot product of at least 0.9, about 26 degrees. Moving 5 units and turning 20 degrees
    // keeps it; turning 30 degrees, at 0.87, draws it again.
    if ((position.getDistanceFromSQ(m_weatherPosition) <= 36.0f || position.equals(m_weatherPosition, 0.000001f))
        && direction.dotProduct(m_weatherDirection) >= 0.9f)
        return;
    m_weatherPosition = position;
    m_weatherDirection = direction;
    runCascadePass(m_weatherSet, m_weatherCamera, m_weatherCamera->getAbsolutePosition(), true);
    shaderFrame().weatherViewProj = m_weatherSet.cascade[0];
    shaderFrame().hasWeatherViewProj = true;
}

// Places the camera around the view's focus, splits the view's depth range, then fits and draws
// one projection per slice. The matrices are worked out even when nothing can be drawn. Both the
// sun and the weather use it, and both draw from m_shadowList.
void EffectHandler::runCascadePass(CascadeSet& set, EffectCamera* camera, const core::vector3df& direction,
                                   bool weather)
{
    const int shadowMaterial = m_shaders ? m_shaders->getShaderMaterial(kShadowBase) : -1;
    const int shadowMaterialT = m_shaders ? m_shaders->getShaderMaterial(kShadowBase + 1) : -1;
    if (shadowMaterial < 1 || shadowMaterialT < 1) {
        // The flag is set just below, so this is logged once and not each frame, until
        // setShadowQuality clears it.
        if (!m_shadowTargetMissing && !weather)
            logMessage("ERROR: shadow target missing: no shadow shaders", ELL_ERROR);
        m_shadowTargetMissing = true;
        return;
    }
    scene::ICameraSceneNode* view = m_smgr->getActiveCamera();
    if (!view || view == camera)
        return;
    // focusAhead reads the absolute position, which would otherwise be that of the last update if
    // the camera has moved since.
    view->updateAbsolutePosition();
    view->render();
    const core::vector3df focus = focusAhead(*view);
    core::vector3df unit = direction;
    if (!ShadowMath::isUsableDirection(unit))
        unit.set(0, 1, 0);
    unit.normalize();
    // The camera stands this far from the focus towards the light: 700 units for the weather set,
    // and the distance chosen for the sun's angle otherwise.
    const core::vector3df offset = unit * set.maxDistance;
    // The width multiplier applies to the short shadow distances only. A result that is zero,
    // negative or not finite is taken as 1, so it cannot collapse or break the projection.
    if (!weather && m_shadowDistance <= 1.0f) {
        const float multiplier = shadowWidthMultiplier ? shadowWidthMultiplier() : 1.0f;
        camera->setFOV(m_shadowWidth * (std::isfinite(multiplier) && multiplier > 0.0f ? multiplier : 1.0f));
        set.nearValue = camera->getNearValue();
        set.farValue = camera->getFarValue();
    }
    camera->setPosition(focus + offset);
    camera->setTarget(focus);
    camera->updateMatrices();
    ShadowMath::computeSplits(set, view->getNearValue(), view->getFarValue());
    const int previousPass = m_passState;
    m_passState = FrameDone;
    // Sorted once here and then only read, so m_batched can hold pointers into the list throughout
    // the loop.
    RenderLists::sort(m_shadowList);
    // Saved because changing targets and drawing into quarters both alter it.
    const core::recti viewport = m_driver->getViewPort();
    // One light view serves all the cascades; they differ only in how the projection is cropped to
    // their slice.
    const core::matrix4 lightView = camera->getViewMatrix();
    // getShadowMap may create the map at this point. With shadows inactive an existing map is used
    // for its size only and not drawn to.
    video::ITexture* target = weather ? getTarget("weatherRTT") : areShadowsActive() ? getShadowMap() : m_shadowTarget;
    // The sun's cascades share an atlas by quarters unless the map holds one cascade whole.
    const bool atlas = !weather && !m_shadowMapWhole;
    // The missing flag is tested again because the call above can have set it.
    const bool draw = target && (weather || (areShadowsActive() && !m_shadowTargetMissing));
    // Cleared to the farthest depth: where nothing was drawn nothing is shadowed.
    if (draw)
        m_driver->setRenderTarget(target, true, true, video::SColor(255, 255, 255, 255));
    const core::dimension2du size = target ? target->getSize() : core::dimension2du(1, 1);
    const s32 w = static_cast<s32>(size.Width), h = static_cast<s32>(size.Height);

    // A whole map holds one cascade (the cascades follow the distance at the next pass).
    const int cascades = weather || atlas ? set.count : 1;
    for (int i = 0; i < cascades; ++i) {
        // The corners are scratch space overwritten for each slice, so both crops below have to
        // use them within this turn.
        ShadowMath::sliceCorners(*view, set.split[i], set.split[i + 1], 1.1f, set.corners);
        set.lightView[i] = lightView;
        set.cascade[i] = ShadowMath::cropProjection(lightView, set.corners) * lightView;
        // The matrix takes a world position through the cascade's projection and then to where
        // that cascade lies in the map, which is why it needs the index and the layout.
        set.texture[i] = ShadowMath::textureMatrix(i, atlas) * set.cascade[i];
        if (i == 0 && !weather) {
            m_shadowView.view = lightView;
            m_shadowView.projection = set.texture[0];
        }
        // Skipped only after the matrices are stored, so the getters stay current while shadows
        // are off.
        if (!draw)
            continue;
        if (atlas) {
            // In a 2048 atlas, cascade 0 starts at (0, 0), cascade 1 at (1024, 0) and cascade 2 at
            // (0, 1024). This has to agree with the textureMatrix call above, or lookups would
            // land in another cascade's quarter.
            const s32 qx = (i % 2) * (w / 2), qy = (i / 2) * (h / 2);
            m_driver->setViewPort(core::recti(qx, qy, qx + w / 2, qy + h / 2));
        }
        m_driver->setTransform(video::ETS_VIEW, lightView);
        m_driver->setTransform(video::ETS_PROJECTION, ShadowMath::cropProjection(lightView, set.corners));
        shaderFrame().depthViewProj = set.cascade[i];
        m_passValue = kShadowDepthScale;
        // Marks the passes that leave out small casters: the weather view, and the third of the
        // three sun cascades.
        const bool farCascade = weather || (i >= 2 && m_shadowDistance == 2.0f);
        // Built from projection times light view, so its planes are in world space and can be
        // compared directly with the entries' world boxes.
        scene::SViewFrustum frustum(set.cascade[i]);
        m_batched.clear();
        for (const RenderListEntry& entry : m_shadowList)
            drawShadowEntry(entry, farCascade, frustum);
        // Plain opaque casters were held back by drawShadowEntry so that they draw together with
        // one material, instead of switching between variants.
        if (!m_batched.empty()) {
            resetMaterialKeepingMatrices(m_sharedMaterial);
            m_sharedMaterial.MaterialType = static_cast<video::E_MATERIAL_TYPE>(shadowMaterial);
            m_sharedMaterial.Lighting = false;
            for (const RenderListEntry* entry : m_batched)
                drawEntryNode(*entry, shadowMaterial, false);
        }
    }
    if (draw) {
        m_driver->setRenderTarget(m_frameTargetNow, false, false);
        // Set after the target, so that the saved viewport is the last one to take effect.
        m_driver->setViewPort(viewport);
    }
    m_passValue = 0.0f;
    m_passState = previousPass;
    view->render();
}

// Culls one entry for the current cascade, then either queues it in m_batched or draws it at once.
// The queue must be flushed by the caller before the next cascade clears it.
void EffectHandler::drawShadowEntry(const RenderListEntry& entry, bool farCascade, const scene::SViewFrustum& frustum)
{
    const CullingRecord& c = entry.culling;
    if (!c.valid)
        return;
    if (c.small && farCascade)
        return;
    // An entry that is instanced, or has no world box, passes untested: it is drawn rather than
    // wrongly dropped.
    if (!c.instanced && c.hasWorldBox) {
        // Outside when the box lies wholly behind one of the frustum's planes.
        for (int p = 0; p < scene::SViewFrustum::VF_PLANE_COUNT; ++p)
            if (c.worldBox.classifyPlaneRelation(frustum.planes[p]) == core::ISREL3D_FRONT)
                return;
    }
    bool opaque = !c.further;
    if (opaque && m_shaders)
        opaque = !(entry.flags & (ShaderFlag::Transparency | ShaderFlag::TransparencyRef));
    // Flags are rebuilt from the culling record, not copied from the entry, so the variant carries
    // just what affects the depth. An opaque skinned caster ends up with Skinning alone.
    u32 flags = opaque ? 0 : ShaderFlag::TransparencyRef;
    if (c.skinned)
        flags |= ShaderFlag::Skinning;
    if (c.instanced)
        flags |= ShaderFlag::Instancing;
    if (c.wind)
        flags |= ShaderFlag::Wind;
    if (c.grass)
        flags |= ShaderFlag::Grass;
    const int index = RenderLists::depthVariant(flags) + 15;
    ++m_shadowDraws;
    // Only an entry that needs none of the special variants lands here. It is stored by address,
    // which holds because the list does not change during the pass.
    if (index == kShadowBase) {
        m_batched.push_back(&entry);
        return;
    }
    const int material = m_shaders ? m_shaders->getShaderMaterial(index) : -1;
    if (material < 1)
        return;
    drawEntryNode(entry, material, !opaque);
}

// Draws an entry with the given depth or shadow material in one of three ways: its single buffer,
// the buffers of its mesh, or the node's own render with swapped material types.
void EffectHandler::drawEntryNode(const RenderListEntry& entry, int materialType, bool alphaTexture)
{
    scene::ISceneNode* node = entry.node ? entry.node : entry.sceneNode;
    if (!node)
        return;
    // The depth shader finds its object (a skinned mesh's joint matrices) through the node
    // being drawn.
    struct DrawnNode
    {
        // Initialised before the constructor body runs, so it captures the node that was current
        // before. The destructor puts it back on each return path, which lets draws nest.
        scene::ISceneNode* previous = getDrawnNode();
        explicit DrawnNode(scene::ISceneNode* now) { setDrawnNode(now); }
        ~DrawnNode() { setDrawnNode(previous); }
    } drawn(node);
    // Takes from the source only what changes the silhouette: backface culling and, for alpha
    // casters, the first texture. Opaque draws clear that texture so one from an earlier entry
    // does not linger.
    auto bind = [&](const video::SMaterial& source) {
        const bool changed = m_sharedMaterial.MaterialType != materialType
                             || m_sharedMaterial.BackfaceCulling != source.BackfaceCulling
                             || (alphaTexture && m_sharedMaterial.getTexture(0) != source.getTexture(0));
        m_sharedMaterial.MaterialType = static_cast<video::E_MATERIAL_TYPE>(materialType);
        m_sharedMaterial.BackfaceCulling = source.BackfaceCulling;
        m_sharedMaterial.Lighting = false;
        m_sharedMaterial.setTexture(0, alphaTexture ? source.getTexture(0) : nullptr);
        (void)changed;
        m_driver->setMaterial(m_sharedMaterial);
    };
    m_driver->setTransform(video::ETS_WORLD, node->getAbsoluteTransformation());
    if (entry.buffer) {
        bind(entry.buffer->getMaterial());
        m_driver->drawMeshBuffer(entry.buffer);
        return;
    }
    if (scene::IMesh* mesh = meshOf(node)) {
        for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
            scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
            // The node's materials take precedence over the mesh's, and the buffer's own is used
            // when the node has fewer materials than the mesh has buffers.
            const video::SMaterial& material =
                i < node->getMaterialCount() ? node->getMaterial(i) : buffer->getMaterial();
            // A material that writes no depth in the main view is left out here as well. Entries
            // with a single buffer, handled above, do not get this test.
            if (!material.ZWriteEnable)
                continue;
            bind(material);
            m_driver->drawMeshBuffer(buffer);
        }
        return;
    }
    // Node kinds without a mesh draw themselves with their materials swapped for a moment.
    const std::size_t first = m_keptMaterialTypes.size();
    // The saved types form a stack above first, so a render that comes back into this method adds
    // its own and removes them without disturbing these.
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        m_keptMaterialTypes.push_back(node->getMaterial(i).MaterialType);
        node->getMaterial(i).MaterialType = static_cast<video::E_MATERIAL_TYPE>(materialType);
    }
    const std::size_t kept = m_keptMaterialTypes.size() - first;
    node->render();
    // Both limits matter: the node's render may change its material count, so neither a missing
    // material nor an unsaved type may be touched.
    for (u32 i = 0; i < node->getMaterialCount() && i < kept; ++i)
        node->getMaterial(i).MaterialType = m_keptMaterialTypes[first + i];
    m_keptMaterialTypes.resize(first);
}

void EffectHandler::bindShadowMapUnit()
{
    if (!m_driver || m_driver->getDriverType() != video::EDT_OPENGL)
        return;
    // Zero unbinds the unit in OpenGL, so with no usable map an old one does not stay bound.
    unsigned name = 0;
    if (video::ITexture* map = getShadowMap(); map && !m_shadowTargetMissing) {
        // The target's texture name is read while it is bound for drawing.
        if (m_shadowTextureName == 0 || m_shadowTextureOf != map) {
            // The map is made current without clearing, since the cascades were just drawn into
            // it. The name is cached with the map it came from, so these switches happen again
            // only when the map changes.
            m_driver->setRenderTarget(map, false, false);
            m_shadowTextureName = GlTextureUnit::currentTargetTexture();
            m_shadowTextureOf = map;
            m_driver->setRenderTarget(m_frameTargetNow, false, false);
        }
        name = m_shadowTextureName;
    }
    GlTextureUnit::bind(4, name);
}

// Decides whether this frame has a reader for scene depth. The veto overrides everything,
// including refractive objects.
bool EffectHandler::isDepthPassNeeded() const
{
    if (m_depthVeto)
        return false;
    auto on = [this](int group) {
        return isPostEffectAvailable(group) && isPostEffectEnabled(group) && isPostEffectActive(group);
    };
    // Soft particles fade against the depth only at the top particle setting, and only a
    // frame that draws one pays for the pass.
    const Settings* settings = Settings::getInstance();
    const bool particles =
        m_sceneDepthRequested && settings && settings->getInt("Graphics_Particles") == 3;
    // An effect counts only when available, enabled and active. Depth of field must also have a
    // strength other than 0, since at 0 it would show nothing for the cost.
    return on(AmbientOcclusion) || (on(DepthOfField) && renderEnvironment().dofStrength != 0.0f) || on(MotionBlur)
           || particles || !m_refractiveObjects.empty();
}

void EffectHandler::runDepthPass()
{
    video::ITexture* depth = getTarget("depthRTT");
    if (!depth)
        return;
    if (!isDepthPassNeeded()) {
        // The clear to white happens once when the pass falls idle; later idle frames skip it
        // until a real pass lowers the flag again.
        if (!m_depthCleared) {
            m_driver->setRenderTarget(depth, true, true, video::SColor(255, 255, 255, 255));
            m_driver->setRenderTarget(m_frameTargetNow, false, false);
            m_depthCleared = true;
        }
        // Zero tells readers of the frame data that there is no scene depth this frame, as a real
        // pass stores the camera's far value here.
        shaderFrame().sceneDepthFar = 0.0f;
        return;
    }
    m_depthCleared = false;
    scene::ICameraSceneNode* camera = m_smgr->getActiveCamera();
    if (!camera)
        return;
    // Brings the camera's matrices and the driver's transforms up to date before they are
    // multiplied below.
    camera->render();
    shaderFrame().depthViewProj = camera->getProjectionMatrix() * camera->getViewMatrix();
    shaderFrame().sceneDepthFar = camera->getFarValue();
    RenderLists::sort(m_depthList);
    runDepthListPass(depth, camera->getFarValue(), 0.5f);
}

void EffectHandler::runDepthListPass(video::ITexture* target, float farValue, float depthScale)
{
    const int previousPass = m_passState;
    m_passState = FrameDone;
    m_driver->setRenderTarget(target, true, true, video::SColor(255, 255, 255, 255));
    // Here the pass value is the far distance, while the shadow passes put kShadowDepthScale in
    // the same field. It goes back to 0 afterwards.
    m_passValue = farValue;
    scene::ICameraSceneNode* view = m_smgr ? m_smgr->getActiveCamera() : nullptr;
    // A copy, not a reference, because top-layer entries overwrite the original and need it
    // restored after each draw.
    const core::matrix4 viewDepth = shaderFrame().depthViewProj;
    resetMaterialKeepingMatrices(m_sharedMaterial);
    m_sharedMaterial.MaterialType = video::EMT_SOLID;
    for (const RenderListEntry& entry : m_depthList) {
        // Entries listed by node alone may belong to grass that its owner has hidden; those listed
        // by buffers are not checked.
        if (!entry.node) {
            ShaderOwner* owner = findShaderOwner(entry.sceneNode);
            if (owner && owner->shaderRole() == ShaderOwner::Role::Grass && !owner->isShaderVisible())
                continue;
        }
        // A scale of exactly 0 drops the transparency flags and draws everything as opaque.
        // runDepthPass passes 0.5, so alpha casters keep their textured variant.
        u32 flags = entry.flags;
        if (depthScale == 0.0f)
            flags &= ~(ShaderFlag::Transparency | ShaderFlag::TransparencyRef);
        const int material = m_shaders ? m_shaders->getShaderMaterial(RenderLists::depthVariant(flags)) : -1;
        if (material < 1)
            continue;
        // Held objects are seen through the top-layer camera.
        const bool topLayer = entry.topLayer && view;
        if (topLayer) {
            // The camera and depthViewProj have to change together and be undone together, or the
            // next ordinary entry would be drawn with the held object's view.
            applyTopLayerCamera(view);
            shaderFrame().depthViewProj = view->getProjectionMatrix() * view->getViewMatrix();
        }
        drawEntryNode(entry, material, flags & (ShaderFlag::Transparency | ShaderFlag::TransparencyRef));
        if (topLayer) {
            restoreViewCamera(view);
            shaderFrame().depthViewProj = viewDepth;
        }
    }
    m_passValue = 0.0f;
    m_driver->setRenderTarget(m_frameTargetNow, false, false);
    m_passState = previousPass;
    (void)kDepthBase;
}
