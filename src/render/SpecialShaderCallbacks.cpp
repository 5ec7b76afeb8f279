/*
 * Feeds the shaders that are not the main object shader: depth, images, particles and billboards,
 * lines, highlights, sky, transitions and precipitation. When a material is set up, its callback
 * gathers values from the frame record, the drawn node's owner, the material and the driver, and
 * sends them to the shader by constant name. The drawn node and the frame record must therefore be
 * current before the draw. On OpenGL the callbacks also send texture unit numbers for the
 * samplers. Image parameters and the current transition callback are kept in file-level variables,
 * so they outlast a single draw.
 */
#include "render/SpecialShaderCallbacks.h"

#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "render/MaterialSide.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"
#include "render/WeatherConstants.h"

#include <ICameraSceneNode.h>
#include <IMaterialRendererServices.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

// The block is one float array with fixed places: 0 to 3 MaxD, 4 to 19 the view-projection, 20 to
// 35 the world matrix, 36 to 37 the alpha override, 38 to 39 the height range, 40 to 55 the wind
// data, and the joint or instance matrices from BlockFloats on. Both matrices start as identity.
DepthShaderCallback::DepthShaderCallback(const ShaderManager* shaders, const EffectHandler* effects)
    : m_shaders(shaders), m_effects(effects)
{
    const core::matrix4 identity;
    copyMatrix(identity, m_block + 4);
    copyMatrix(identity, m_block + 20);
}

// The user data is the permutation's shader flag word, and it decides which parts of the block are
// filled and sent. The block lives on between draws, so a part that a branch does not write keeps
// its earlier value.
void DepthShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32 userData)
{
    const u32 flags = static_cast<u32>(userData);
    video::IVideoDriver* driver = services->getVideoDriver();
    const ShaderFrame& frame = shaderFrame();
    const RenderEnvironment& env = renderEnvironment();
    float* maxD = m_block;
    maxD[0] = m_effects ? m_effects->getPassValue() : 0.0f;
    std::memcpy(m_block + 36, frame.alphaOverride, 2 * sizeof(float));
    const bool windOrGrass = flags & (ShaderFlag::Wind | ShaderFlag::Grass);
    const core::matrix4 world = driver->getTransform(video::ETS_WORLD);
    scene::ISceneNode* node = getDrawnNode();
    if (windOrGrass) {
        // Wind and grass get the world matrix and the view-projection separately. With instancing
        // the world matrix is identity, because the node's own transform already travels in the
        // first instance slot below.
        copyMatrix((flags & ShaderFlag::Instancing) ? core::matrix4() : world, m_block + 20);
        if (env.levelLoaded)
            maxD[2] = env.windTime;
        copyMatrix(frame.depthViewProj, m_block + 4);
        if (flags & ShaderFlag::Wind) {
            if (ShaderOwner* owner = findObjectOwner(node)) {
                const core::aabbox3df box = owner->shaderBox();
                // The range starts at the object's origin or lower, and its reciprocal is sent. A
                // box from Y -1 to 4 gives low -1 and 0.2; a box without height gives 0 instead of
                // a division by zero.
                const float low = std::min(box.MinEdge.Y, 0.0f);
                const float range = box.MaxEdge.Y - low;
                m_block[38] = low;
                m_block[39] = range > 0.0f ? 1.0f / range : 0.0f;
                float points[4][4];
                fillFlattenPoints(m_block + 40, points, owner->flattenPoints(points));
            }
        } else {
            // Clears what an earlier wind object left in the block, so grass without a height or
            // without an owner sends 0 for both values.
            m_block[38] = m_block[39] = 0.0f;
            if (scene::ISceneManager* smgr = m_effects ? m_effects->getSceneManager() : nullptr)
                if (scene::ICameraSceneNode* camera = smgr->getActiveCamera()) {
                    // The camera's X and Z travel in the two places of MaxD that the pass value
                    // and the wind time leave free.
                    maxD[1] = camera->getAbsolutePosition().X;
                    maxD[3] = camera->getAbsolutePosition().Z;
                }
            // The grass object being drawn: its fade cuts the alpha test, its height range
            // and the patch's flatteners bend the blades as in the colour pass.
            ShaderOwner* grass = findShaderOwner(node);
            float points[4][4];
            int count = 0;
            if (grass && grass->shaderRole() == ShaderOwner::Role::Grass) {
                const float height = grass->grassHeight();
                m_block[36] = grass->effectiveAlpha();
                m_block[39] = height > 0.0f ? 1.0f / height : 0.0f;
                count = grass->flattenPoints(points);
            }
            fillFlattenPoints(m_block + 40, points, count);
        }
    } else {
        copyMatrix(frame.depthViewProj * world, m_block + 4);
    }
    const bool preferIndexed = m_shaders ? m_shaders->getMaterialUniformToggle() != 0 : true;
    if ((flags & ShaderFlag::Skinning) && m_effects && m_effects->isGpuSkinningEnabled()) {
        u32 count = 0;
        ShaderOwner* owner = findObjectOwner(node);
        const float* joints = owner ? owner->skinningMatrices(count) : nullptr;
        // An owner may report more joints than the array has room for; the limit keeps the copy
        // inside the block. The send below has the full array length, whatever the count is.
        count = std::min<u32>(count, ShaderConstants::MaxJointMatrices);
        if (joints && count > 0) {
            std::memcpy(m_block + BlockFloats, joints, count * 12 * sizeof(float));
            m_jointArray.send(services, m_block + BlockFloats, ShaderConstants::JointFloats, preferIndexed);
        }
    }
    if ((flags & ShaderFlag::Instancing) && m_effects && m_effects->isHardwareInstancingEnabled()
        && (!m_shaders || m_shaders->getShaderModel() >= 2)) {
        // Replaces the combined matrix written above for plain objects: the instance matrices
        // carry the world transforms, so only the view-projection may stay here.
        copyMatrix(frame.depthViewProj, m_block + 4);
        // Instances use the same part of the block as the joints, so old matrices are cleared
        // first.
        std::memset(m_block + BlockFloats, 0, ShaderConstants::JointFloats * sizeof(float));
        u32 count = 0;
        if (node && node->isVisible()) {
            writeMatrixRows(world, m_block + BlockFloats);
            count = 1;
        }
        // The node's own matrix takes the first slot if it is visible, and the owner appends after
        // it with only the remaining room on offer. A visible node with five instances sends 6
        // matrices, which is 72 floats.
        if (ShaderOwner* owner = findObjectOwner(node))
            count += owner->writeInstanceMatrices(m_block + BlockFloats + count * 12,
                                                  ShaderConstants::MaxJointMatrices - count);
        if (count > 0)
            m_jointArray.send(services, m_block + BlockFloats, static_cast<int>(count * 12), preferIndexed);
    }
    services->setVertexShaderConstant("MaxD", maxD, 4);
    services->setVertexShaderConstant("mWorldViewProj", m_block + 4, 16);
    if (windOrGrass) {
        services->setVertexShaderConstant("mWorld", m_block + 20, 16);
        // Whole: a vec4 takes only whole groups of four, and the height range rides in 38-39.
        services->setVertexShaderConstant("mAlphaOverride", m_block + 36, 4);
        services->setVertexShaderConstant("mWindInfo", m_block + 40, 16);
    } else if (flags & ShaderFlag::Transparency) {
        // The transparency bit is known to be set in this branch, so alphaTestSwitch alone decides
        // whether the pair is sent.
        if (alphaTestSwitch != ((flags & ShaderFlag::Transparency) != 0))
            services->setPixelShaderConstant("mAlphaOverride", m_block + 36, 2);
    }
    if (driver->getDriverType() == video::EDT_OPENGL) {
        const s32 unit = 0;
        services->setPixelShaderConstant("ColorMapSampler", &unit, 1);
    }
}

namespace {

bool isOpenGl(video::IMaterialRendererServices* services)
{
    return services->getVideoDriver() && services->getVideoDriver()->getDriverType() == video::EDT_OPENGL;
}

// Falls back to the world origin when the effects, the scene manager or the active camera is
// absent, so callers need no check of their own.
core::vector3df activeCameraPosition(const EffectHandler* effects)
{
    scene::ISceneManager* smgr = effects ? effects->getSceneManager() : nullptr;
    scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    return camera ? camera->getAbsolutePosition() : core::vector3df();
}

TransitionShaderCallback* g_transition = nullptr;
// One set of image parameters serves all image draws. Callers write through the pointers that
// userData() and userData2() return, and the values stay in force until they are written again.
float g_imageUserData[4] = {0, 0, 0, 0};
float g_imageBlend[2] = {1, 0};

} // namespace

// Runs from a to b over the first half of t and from b to c over the second. With 0, 0.2 and 0, t
// 0.25 gives 0.1, t 0.5 gives 0.2 and t 0.75 gives 0.1 again. t is not clamped, so values outside
// 0 to 1 run past the end points.
float SpecialCallbacks::easeThroughMidpoint(float a, float b, float c, float t)
{
    // Linear easing on both halves.
    if (t < 0.5f)
        return a + (b - a) * (2.0f * t);
    if (t > 0.5f)
        return b + (c - b) * (2.0f * t - 1.0f);
    return b;
}

// Ties each sampler to the texture unit with its layer's number, so Texture1Sampler reads unit 0.
// Layers without a texture are skipped. The name table has eight entries, so layers must not be
// above 8.
void SpecialCallbacks::sendLayerSamplers(video::IMaterialRendererServices* services, const video::SMaterial& material,
                                         int layers)
{
    if (!isOpenGl(services))
        return;
    static const char* const names[] = {"Texture1Sampler", "Texture2Sampler", "Texture3Sampler", "Texture4Sampler",
                                        "Texture5Sampler", "Texture6Sampler", "Texture7Sampler", "Texture8Sampler"};
    for (s32 layer = 0; layer < layers && layer < static_cast<s32>(video::MATERIAL_MAX_TEXTURES); ++layer)
        if (material.getTexture(static_cast<u32>(layer)))
            services->setPixelShaderConstant(names[layer], &layer, 1);
}

float* ImageShaderCallback::userData() { return g_imageUserData; }
float* ImageShaderCallback::userData2() { return g_imageBlend; }

void ImageShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
    video::IVideoDriver* driver = services->getVideoDriver();
    // Takes the driver's current transforms and not the frame's view-projection, so the picture
    // lands wherever the caller has set up the driver to draw.
    copyMatrix(driver->getTransform(video::ETS_PROJECTION) * driver->getTransform(video::ETS_VIEW)
                   * driver->getTransform(video::ETS_WORLD),
               worldViewProj);
    materialTextureTransform(m_material, textureRotate, textureTranslation);
    // A render target's rows lie bottom up on OpenGL: v becomes 1 - v after the transform, as
    // the stock 2D draw does for one.
    const video::ITexture* picture = m_material.getTexture(0);
    if (picture && picture->isRenderTarget() && isOpenGl(services)) {
        // With a plain transform of scale 1 and offset 0 these become -1 and 1, so v 0.25 reads
        // the row at 0.75.
        textureRotate[3] = -textureRotate[3];
        textureTranslation[1] = 1.0f - textureTranslation[1];
    }
    textureTranslation[2] = static_cast<float>(shaderFrame().stamp) * 0.001f;
    textureTranslation[3] = 0.0f;
    services->setVertexShaderConstant("worldViewProj", worldViewProj, 16);
    services->setPixelShaderConstant("userData", g_imageUserData, 4);
    blendData[0] = g_imageBlend[0];
    blendData[1] = g_imageBlend[1];
    // The pixel shader gets the same scaled time stamp as the vertex shader: a stamp of 2500
    // arrives as 2.5 in both.
    blendData[2] = textureTranslation[2];
    blendData[3] = 0.0f;
    services->setPixelShaderConstant("userData2", blendData, 4);
    services->setVertexShaderConstant("mTextureTranslation", textureTranslation, 4);
    services->setVertexShaderConstant("mTextureRotate", textureRotate, 4);
    if (isOpenGl(services)) {
        const s32 units[3] = {0, 1, 2};
        services->setPixelShaderConstant("Texture1Sampler", &units[0], 1);
        services->setPixelShaderConstant("Texture2Sampler", &units[1], 1);
        // The third sampler is set only when the third user value is exactly 2 or 3; whole numbers
        // this small are exact in a float, so the comparison is reliable.
        if (g_imageUserData[2] == 2.0f || g_imageUserData[2] == 3.0f)
            services->setPixelShaderConstant("Texture3Sampler", &units[2], 1);
    }
}

void EffectShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
    video::IVideoDriver* driver = services->getVideoDriver();
    scene::ISceneNode* node = getDrawnNode();
    // The engine's particle node, or the visuals layer's own ('prsm', which this layer cannot
    // name: visuals sits above render).
    const bool particles = node
                           && (node->getType() == scene::ESNT_PARTICLE_SYSTEM
                               || static_cast<u32>(node->getType()) == MAKE_IRR_ID('p', 'r', 's', 'm'));
    // Particles are ruled out first, so a particle node is never treated as a billboard, even if
    // it has a billboard owner.
    const bool flat =
        !particles && findShaderOwner(node) && findShaderOwner(node)->shaderRole() == ShaderOwner::Role::Billboard;
    core::matrix4 wvp = driver->getTransform(video::ETS_PROJECTION) * driver->getTransform(video::ETS_VIEW);
    // Billboard vertices are sent without the node's world matrix, so they must already be in
    // world space.
    if (!flat)
        wvp *= driver->getTransform(video::ETS_WORLD);
    const int additiveMaterial = m_shaders ? m_shaders->getShaderMaterial(3) : -1;
    // Additive is 1 for billboards and for particles whose first material is named shader 3. The
    // test above 0 keeps the -1 of an absent manager, and type 0, the engine's solid material,
    // from counting as a match.
    additive = (particles && node->getMaterialCount() > 0 && additiveMaterial > 0
                && node->getMaterial(0).MaterialType == additiveMaterial)
                       || flat
                   ? 1.0f
                   : 0.0f;
    const float maxD = m_effects ? m_effects->getPassValue() : 0.0f;
    // Without the scene depth in layer 2 (or before a depth pass wrote it) nothing fades.
    const bool depthAtHand = m_material.getTexture(2) && shaderFrame().sceneDepthFar > 0.0f;
    const float depthFade = depthAtHand ? m_material.MaterialTypeParam2 : 0.0f;
    const float depthFar = shaderFrame().sceneDepthFar;
    SpecialCallbacks::sendLayerSamplers(services, m_material, 4);
    services->setVertexShaderConstant("mWorldViewProj", wvp.pointer(), 16);
    services->setPixelShaderConstant("additive", &additive, 1);
    services->setVertexShaderConstant("MaxD", &maxD, 1);
    services->setPixelShaderConstant("mDepthFade", &depthFade, 1);
    services->setPixelShaderConstant("mDepthFar", &depthFar, 1);
    if (isOpenGl(services))
        services->setVertexShaderConstant("mClipPlane", shaderFrame().clipPlane, 4);
}

void LineShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
    const core::matrix4 wvp = shaderFrame().viewProj * services->getVideoDriver()->getTransform(video::ETS_WORLD);
    services->setVertexShaderConstant("mWorldViewProj", wvp.pointer(), 16);
    services->setVertexShaderConstant("lineHalfWidth", &lineHalfWidth, 1);
    // Tells the shader whether layer 0 holds a picture, so one shader serves plain and textured
    // lines. The sampler is set only in the textured case.
    const float textured = m_material.getTexture(0) ? 1.0f : 0.0f;
    services->setPixelShaderConstant("textured", &textured, 1);
    if (isOpenGl(services) && m_material.getTexture(0)) {
        const s32 unit = 0;
        services->setPixelShaderConstant("diffuseSampler", &unit, 1);
    }
    if (isOpenGl(services))
        services->setVertexShaderConstant("mClipPlane", shaderFrame().clipPlane, 4);
}

void HighlightShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32 userData)
{
    m_services = services;
    m_driver = services->getVideoDriver();
    const u32 flags = static_cast<u32>(userData);
    // The owner pointer read below comes from this call, so it has to run before the overlay
    // values are chosen.
    resolveOwner();
    ShaderConstants& c = m_constants;
    if (m_ownerObject) {
        const float p = m_ownerObject->overlayPulse();
        switch (m_ownerObject->overlayMode()) {
        case 1:
            // The pulse raises this value from 0 to 0.2 at its midpoint and brings it back to 0 at
            // its end.
            c.specular[1] = SpecialCallbacks::easeThroughMidpoint(0.0f, 0.2f, 0.0f, p);
            c.specular[2] = 0.5f;
            break;
        case 2:
            c.specular[1] = 0.0f;
            c.specular[2] = p > 0.5f ? p * (1.0f - p) : p;
            break;
        default:
            c.specular[1] = 0.0f;
            c.specular[2] = 1.0f;
            break;
        }
        setColour(c.highlightColor, video::SColorf(m_ownerObject->highlightColor()));
    } else {
        // The same values as an owner without a special overlay mode gets, with a black highlight
        // colour.
        c.specular[1] = 0.0f;
        c.specular[2] = 1.0f;
        setVector(c.highlightColor, 0, 0, 0, 1);
    }
    const core::vector3df eye = activeCameraPosition(m_effects);
    setVector(c.cameraPosition, eye.X, eye.Y, eye.Z, static_cast<float>(shaderFrame().stamp) / 1000.0f);
    copyMatrix(m_driver->getTransform(video::ETS_WORLD), c.world);
    copyMatrix(shaderFrame().viewProj, c.viewProj);
    const bool skinned = (flags & ShaderFlag::Skinning) && m_effects && m_effects->isGpuSkinningEnabled();
    u32 joints = 0;
    if (skinned) {
        joints = takeJoints();
        // Joints are sent only if the permutation was built for skinning, GPU skinning is switched
        // on and the owner delivered matrices.
        if (joints > 0)
            m_jointArray.send(services, m_joints, ShaderConstants::JointFloats, preferIndexed());
    }
    c.textureTranslation[2] = joints > 0 ? 1.0f : 0.0f;
    const bool gl = isOpenGl(services);
    // The OpenGL shaders declare plain constant names, while the others group them in structures,
    // so the name needs the prefix of its group. A constant added here needs both spellings.
    send(gl ? "mSpecular" : "pobj.mSpecular", c.specular, 4);
    send(gl ? "mWorld" : "vobj.mWorld", c.world, 16);
    send(gl ? "mViewProj" : "vobj.mViewProj", c.viewProj, 16);
    send(gl ? "mHighlightColor" : "pobj.mHighlightColor", c.highlightColor, 4);
    send(gl ? "mCameraPosition" : "pfr.mCameraPosition", c.cameraPosition, 4);
}

void SkyShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32 userData)
{
    m_services = services;
    m_driver = services->getVideoDriver();
    const u32 t = static_cast<u32>(userData);
    resolveOwner();
    ShaderConstants& c = m_constants;
    // A sky owner comes first, then an object owner. With neither, both colours stay black and the
    // clouds keep the speed of 0.25.
    ShaderOwner* sky = m_ownerSky ? m_ownerSky : m_ownerObject;
    video::SColorf a(0, 0, 0, 1), b(0, 0, 0, 1);
    float speed = 0.25f;
    if (sky) {
        a = sky->skyColour(1);
        b = sky->skyColour(0);
        speed = sky->cloudSpeed();
    }
    setColour(c.diffuseBaseColor, a);
    setColour(c.highlightColor, b);
    // For the sky this place holds the full world-view-projection, which is why it goes out as
    // mWorldViewProj on OpenGL.
    copyMatrix(shaderFrame().viewProj * m_driver->getTransform(video::ETS_WORLD), c.viewProj);
    const RenderEnvironment& env = renderEnvironment();
    c.shadowMapInfo[2] = static_cast<float>(shaderFrame().stamp) * 0.001f * speed;
    // The time of day becomes a fraction of a day of 1440 minutes: minute 1080 gives 0.75. Without
    // a loaded level it stays at noon, 0.5.
    c.shadowMapInfo[3] = env.levelLoaded ? env.timeOfDayMinutes / 1440.0f : 0.5f;
    float translation[2];
    materialTextureTransform(m_material, c.textureRotate, translation);
    c.textureTranslation[0] = translation[0];
    c.textureTranslation[1] = translation[1];
    sendFog(t, false);
    const bool gl = isOpenGl(services);
    send(gl ? "mWorldViewProj" : "vobj.mViewProj", c.viewProj, 16);
    // The flag word picks the extra constants. OpenGL takes the cloud time and the day fraction as
    // single floats, while the other drivers get both inside the shadow map vector.
    if (t == 8) {
        if (gl) {
            send("mPad1", &c.shadowMapInfo[3], 1);
            send("mDiffuseBaseColor", c.diffuseBaseColor, 4);
            send("mFogColor", c.fogColor, 4);
            send("mFogInfo", c.fogInfo, 4);
            send("mTime", &c.shadowMapInfo[2], 1);
        } else {
            send("pobj.mDiffuseBaseColor", c.diffuseBaseColor, 4);
            send("pfr.mFogColor", c.fogColor, 4);
            send("pfr.mFogInfo", c.fogInfo, 4);
            send("vfr.mShadowMapInfo", c.shadowMapInfo, 4);
        }
    } else if (t == 4 || t == 0x800) {
        if (gl)
            send("mTime", &c.shadowMapInfo[2], 1);
        else
            send("vfr.mShadowMapInfo", c.shadowMapInfo, 4);
    }
    send(gl ? "mHighlightColor" : "pobj.mHighlightColor", c.highlightColor, 4);
    send(gl ? "mTextureTranslation" : "vobj.mTextureTranslation", c.textureTranslation, 4);
    send(gl ? "mTextureRotate" : "vobj.mTextureRotate", c.textureRotate, 4);
    SpecialCallbacks::sendLayerSamplers(services, m_material, 8);
    // Layers the sky keeps beside its material (the moon on 6) go to the units of their number.
    if (gl) {
        // Undoes the side textures bound earlier before new ones are bound. It runs even if this
        // sky keeps none, so that an old texture does not stay on a unit.
        restoreSideUnits();
        MaterialSide side;
        if (sky && sky->ownMaterialSide(m_material, side)) {
            bindSideUnits(side);
            static const char* const names[] = {"Texture5Sampler",  "Texture6Sampler",  "Texture7Sampler",
                                                "Texture8Sampler",  "Texture9Sampler",  "Texture10Sampler",
                                                "Texture11Sampler", "Texture12Sampler", "Texture13Sampler",
                                                "Texture14Sampler", "Texture15Sampler", "Texture16Sampler"};
            // The names start at the fifth sampler because the side layers start at layer 4; the
            // moon on layer 6 is thus read through Texture7Sampler. Layers with name 0 are
            // skipped.
            for (int i = 0; i < MaterialSide::LayerCount; ++i)
                if (side.layerNames[i])
                    sendInt(names[i], MaterialSide::FirstLayer + i);
        }
    }
}

// The newest callback becomes the one that instance() returns.
TransitionShaderCallback::TransitionShaderCallback(const EffectHandler* effects) : m_effects(effects)
{
    g_transition = this;
}

TransitionShaderCallback::~TransitionShaderCallback()
{
    // Only the registered callback clears the pointer, so destroying an older one leaves a newer
    // one in place. After the registered one is gone, instance() returns null.
    if (g_transition == this)
        g_transition = nullptr;
}

TransitionShaderCallback* TransitionShaderCallback::instance() { return g_transition; }

void TransitionShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32 userData)
{
    const int type = userData;
    core::dimension2du size = m_effects ? m_effects->getRenderSize() : core::dimension2du(1280, 720);
    // A side of 0 counts as 1, so neither ratio below divides by zero.
    const float w = static_cast<float>(std::max(1u, size.Width)), h = static_cast<float>(std::max(1u, size.Height));
    const float a = w / h;
    if (type == 3 || type == 4 || type == 8) {
        const float b = h / w;
        // The larger of the two aspect ratios plus a margin is the greatest size sent: 1280 by 720
        // gives about 1.78 + 0.3 = 2.08.
        const float m = std::max(a, b) + 0.3f;
        float p = progress;
        if (type == 4)
            p = 1.0f - p;
        else if (type == 8)
            p = 1.0f - std::sqrt(std::max(0.0f, 1.0f - (p - 1.0f) * (p - 1.0f)));
        // The first and last tenth of the run hold still, and the part between is stretched to 0
        // to 1.
        float u = std::clamp((p - 0.1f) / 0.8f, 0.0f, 1.0f);
        if (type != 8)
            u = 1.0f - std::cos(u * core::PI / 2.0f);
        // Type 3 shrinks from the greatest size to 0, while types 4 and 8 grow from 0 to it. At
        // 1280 by 720, type 3 at progress 0.5 has an eased u of about 0.29 and sends about 1.47.
        userData1[1] = std::max(0.0f, (1.0f - u) * m);
    } else {
        userData1[1] = progress;
    }
    userData1[0] = a;
    userData1[2] = static_cast<float>(shaderFrame().stamp) / 1000.0f;
    userData2[0] = m_effects ? m_effects->getPassValue() : 0.0f;
    // The two transition values go out in swapped order: the second in place 2, the first in place
    // 3.
    userData2[2] = transitionValues[1];
    userData2[3] = transitionValues[0];
    setVector(screenData, w, h, 0.0f, 0.0f);
    services->setVertexShaderConstant("ScreenData", screenData, 4);
    services->setPixelShaderConstant("UserData1", userData1, 4);
    services->setPixelShaderConstant("UserData2", userData2, 4);
    if (type == 8) {
        services->setPixelShaderConstant("ExtraData0", shaderFrame().extraData0, 4);
        services->setPixelShaderConstant("ExtraData1", shaderFrame().extraData1, 4);
    }
    SpecialCallbacks::sendLayerSamplers(services, m_material, 8);
    if (isOpenGl(services)) {
        static const char* const upper[] = {"Texture5Sampler", "Texture6Sampler", "Texture7Sampler", "Texture8Sampler"};
        for (s32 i = 0; i < 4; ++i) {
            // These four pictures are bound by GL name to units 4 to 7. The bind also runs for a
            // name of 0, which is no texture in OpenGL, but the sampler is set only when there is
            // a picture.
            GlTextureUnit::bind(4 + i, upperTextureNames[i]);
            s32 unit = 4 + i;
            if (upperTextureNames[i])
                services->setPixelShaderConstant(upper[i], &unit, 1);
        }
    }
}

void PrecipitationShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
    video::IVideoDriver* driver = services->getVideoDriver();
    const WeatherConstants& weather = weatherConstants();
    const core::matrix4 wvp = shaderFrame().viewProj * driver->getTransform(video::ETS_WORLD);
    const core::vector3df eye = activeCameraPosition(m_effects);
    const float cam[3] = {eye.X, eye.Y, eye.Z};
    // The view's right and up axes in world space, to turn each point's quad to the viewer.
    const core::matrix4& view = driver->getTransform(video::ETS_VIEW);
    const float right[3] = {view[0], view[4], view[8]};
    const float up[3] = {view[1], view[5], view[9]};
    irr::IrrlichtDevice* device = m_effects ? m_effects->getDevice() : nullptr;
    const u32 now = device && device->getTimer() ? device->getTimer()->getTime() : 0;
    // Differences modulo 2^32, so a timer wrap only restarts the count.
    time = static_cast<float>(now - weather.startTime) / 1000.0f;
    // The weather map counts only if the frame has its matrix and layer 1 has its texture.
    // Otherwise an identity matrix and a 0 switch are sent, so values from an earlier draw do not
    // linger.
    const bool hasMap = shaderFrame().hasWeatherViewProj && m_material.getTexture(1);
    const core::matrix4 weatherView = hasMap ? shaderFrame().weatherViewProj : core::matrix4();
    const float mapOn = hasMap ? 1.0f : 0.0f;
    const float band[2] = {weather.bandTop, weather.bandBottom};
    services->setVertexShaderConstant("mWorldViewProj", wvp.pointer(), 16);
    services->setVertexShaderConstant("mWeatherViewProj", weatherView.pointer(), 16);
    services->setVertexShaderConstant("mCamPos", cam, 3);
    services->setVertexShaderConstant("mViewRight", right, 3);
    services->setVertexShaderConstant("mViewUp", up, 3);
    services->setVertexShaderConstant("mAreaOrigin", weather.areaOrigin, 3);
    services->setVertexShaderConstant("mAreaSize", &weather.areaSize, 1);
    services->setVertexShaderConstant("mBand", band, 2);
    services->setVertexShaderConstant("mAmount", &weather.amount, 1);
    services->setVertexShaderConstant("mTime", &time, 1);
    services->setPixelShaderConstant("mWeatherMapOn", &mapOn, 1);
    if (isOpenGl(services)) {
        const s32 units[2] = {0, 1};
        services->setPixelShaderConstant("Texture1Sampler", &units[0], 1);
        services->setPixelShaderConstant("Texture2Sampler", &units[1], 1);
    }
}
