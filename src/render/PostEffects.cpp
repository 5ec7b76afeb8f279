/*
 * Works out the shader constants of the post-processing passes and manages the textures their
 * entries hold. For a pass, onSetConstants gathers values from the effect handler, the render
 * environment or the shared frame record and sends them by name through the entry's constants.
 * Some passes also change how the quad's layers are sampled, and some use onSetMaterial to reset a
 * filter or record the view. The depth-of-field pass must run before its blurs, because they read
 * what it leaves in g_dof.
 */
#include "render/PostEffects.h"

#include "core/RunState.h"
#include "core/util/FileUtils.h"
#include "render/EffectHandler.h"
#include "render/PostShaderCallback.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderConstants.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SMaterial.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace irr;

// Relies on the texture slots starting as null: the assignment first releases whatever the target
// holds.
PostEffectEntry::PostEffectEntry(PostEffectEntry&& other) noexcept { *this = std::move(other); }

PostEffectEntry& PostEffectEntry::operator=(PostEffectEntry&& other) noexcept
{
    if (this == &other)
        return *this;
    // Gives up this entry's own references while the pointers are still known; the plain copies
    // below would otherwise leak them.
    setExtraTexture(nullptr);
    setSecondTexture(nullptr);
    constants = other.constants;
    callback = std::move(other.callback);
    materialType = other.materialType;
    shaderIndex = other.shaderIndex;
    extraTexture = other.extraTexture;
    secondTexture = other.secondTexture;
    // The two references changed hands without a grab, so the source must forget them, or its
    // destructor would drop them a second time.
    other.extraTexture = other.secondTexture = nullptr;
    phase = other.phase;
    group = other.group;
    targetLevel = other.targetLevel;
    sizes = std::move(other.sizes);
    allowed = std::move(other.allowed);
    return *this;
}

PostEffectEntry::~PostEffectEntry()
{
    setExtraTexture(nullptr);
    setSecondTexture(nullptr);
}

namespace {
// Puts a counted reference into a slot; a null texture just empties it. The new texture is grabbed
// before the old one is dropped, so releasing the old one cannot destroy the new one on the way.
void hold(video::ITexture*& slot, video::ITexture* texture)
{
    if (slot == texture)
        return;
    if (texture)
        texture->grab();
    if (slot)
        slot->drop();
    slot = texture;
}
} // namespace

void PostEffectEntry::setExtraTexture(video::ITexture* texture) { hold(extraTexture, texture); }
void PostEffectEntry::setSecondTexture(video::ITexture* texture) { hold(secondTexture, texture); }

// Only a stored zero forbids a level; a negative level or one beyond the list is allowed. With
// allowed = {1, 0}, level 1 is refused and level 2 passes.
bool PostEffectEntry::isLevelAllowed() const
{
    return targetLevel < 0 || static_cast<std::size_t>(targetLevel) >= allowed.size() || allowed[targetLevel] != 0;
}

core::dimension2du PostEffectEntry::sizeAtLevel() const
{
    // A level without a stored size gives 0 x 0, so callers must be ready for an empty size.
    if (targetLevel < 0 || static_cast<std::size_t>(targetLevel) >= sizes.size())
        return {};
    return sizes[targetLevel];
}

// Weight of the current view when it is mixed with the recorded one, from the milliseconds e
// between them: 0 keeps the recorded view (full blur), 1 the current view (no blur). It stays 0 up
// to 16 ms, is about 0.67 at 25 ms (2 * (1 - 16.667 / 25)) and reaches 1 from 34 ms on.
float motionBlurBlend(u32 e)
{
    if (e >= 200)
        return 1.0f;
    // Must come before the division by e below.
    if (e == 0)
        return 0.0f;
    const float base = 1.0f - 16.667f / static_cast<float>(e);
    return std::clamp(e <= 15 ? base : 2.0f * base, 0.0f, 1.0f);
}

namespace {

// Sends a full vector of four even when fewer values are given, the rest as zero. An entry without
// constants is skipped, so callers need no check of their own.
void setFloats(PostEffectEntry& entry, const char* name, float a, float b = 0, float c = 0, float d = 0)
{
    if (!entry.constants)
        return;
    const float v[4] = {a, b, c, d};
    entry.constants->setFloats(name, v, 4);
}

void cameraRange(EffectHandler& effects, float& nearValue, float& farValue, float& fov)
{
    // Callers pass uninitialised variables, so all three get values before the scene manager or
    // camera turns out to be absent. The default field of view is 72 degrees.
    nearValue = 1.0f;
    farValue = 1000.0f;
    fov = core::PI / 2.5f;
    if (scene::ISceneManager* smgr = effects.getSceneManager())
        if (scene::ICameraSceneNode* camera = smgr->getActiveCamera()) {
            nearValue = camera->getNearValue();
            farValue = camera->getFarValue();
            fov = camera->getFOV();
        }
}

// A loaded level supplies both values. Otherwise the density comes from the driver's current fog,
// or is 0 without a driver, and the maximum is 1; the rest of what getFog returns is discarded.
void fogOf(EffectHandler& effects, float& density, float& fogMax)
{
    const RenderEnvironment& env = renderEnvironment();
    if (env.levelLoaded) {
        density = env.fogDensity;
        fogMax = env.fogMax;
        return;
    }
    video::SColor colour;
    video::E_FOG_TYPE type;
    float start = 0, end = 0;
    bool pixel = false, range = false;
    density = 0;
    if (effects.getVideoDriver())
        effects.getVideoDriver()->getFog(colour, type, start, end, density, pixel, range);
    fogMax = 1.0f;
}

class OcclusionConstants : public PostEffectConstants
{
public:
    void onSetConstants(EffectHandler& effects, PostEffectEntry& entry, video::SMaterial& quad) override
    {
        // The offsets are counted in texels of the frame at level 2, whose target is half the
        // frame on each side: the occlusion spreads as far on the screen as at full size.
        const video::ITexture* frame = quad.getTexture(1);
        // For a 1920 x 1080 frame at level 2 this sends 1920 and 1080 rather than the target's 960
        // and 540. Without a frame texture in layer 1 the target's size is used.
        const core::dimension2du size =
            entry.targetLevel == 2 && frame ? frame->getSize() : effects.currentTargetSize();
        float density = 0, fogMax = 1, nearValue, farValue, fov;
        fogOf(effects, density, fogMax);
        cameraRange(effects, nearValue, farValue, fov);
        setFloats(entry, "ExtraData0", static_cast<float>(size.Width), static_cast<float>(size.Height), density,
                  fogMax);
        setFloats(entry, "ExtraData1", fov, farValue, nearValue, 1.0f);
        setFloats(entry, "ExtraData2", 0.05f, 0.7f, 0.2f, 4.0f);
        // The sample offsets are the same for every pixel: read once from the offsets texture
        // rather than from it by every pixel.
        if (!m_offsetsRead) {
            // Set before the attempt, so a picture that cannot be loaded is not looked for again
            // in each frame.
            m_offsetsRead = true;
            readOffsets(effects);
        }
        static const char* const offsetNames[4] = {"SampleOffsets0", "SampleOffsets1", "SampleOffsets2",
                                                   "SampleOffsets3"};
        // Each vector carries two samples: number k holds sample 2k in its first two floats and
        // sample 2k + 1 in the last two.
        if (entry.constants)
            for (int k = 0; k < 4; ++k)
                entry.constants->setFloats(offsetNames[k], m_offsets + 4 * k, 4);
        // The depth is read unfiltered: a filtered read at an object's edge blends the near and
        // the far surface into a depth that neither has, which turns the edge into a false
        // occluder; and on a float target each filtered read costs four.
        quad.TextureLayer[2].TextureWrapU = quad.TextureLayer[2].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        quad.TextureLayer[2].BilinearFilter = false;
        quad.TextureLayer[3].TextureWrapU = quad.TextureLayer[3].TextureWrapV = video::ETC_REPEAT;
        quad.TextureLayer[3].BilinearFilter = false;
    }
    void onSetMaterial(EffectHandler&, PostEffectEntry&, video::SMaterial& quad) override
    {
        // The quad belongs to the caller and keeps the change made in onSetConstants, so the
        // filter is switched on again here.
        quad.TextureLayer[3].BilinearFilter = true;
    }

private:
    // Sample i is the texel (i mod 4, i / 4) of the 4 x 4 offsets texture, its red and green
    // mapped to -1..1; without the texture every offset is zero (no occlusion).
    void readOffsets(EffectHandler& effects)
    {
        video::IVideoDriver* driver = effects.getVideoDriver();
        video::IImage* image =
            driver ? driver->createImageFromFile(EffectHandler::fxTexturePath("SphereJittered4.dds")) : nullptr;
        if (!image)
            return;
        const core::dimension2du size = image->getDimension();
        // Eight samples reach only the first two rows, so 4 x 2 texels are enough. A smaller
        // picture leaves the offsets at zero.
        if (size.Width >= 4 && size.Height >= 2) {
            for (u32 i = 0; i < 8; ++i) {
                const video::SColor c = image->getPixel(i % 4, i / 4);
                // Sample 5 is texel (1, 1) and fills floats 10 and 11; a red byte of 0 becomes -1
                // and one of 255 becomes 1.
                m_offsets[2 * i] = static_cast<float>(c.getRed()) / 255.0f * 2.0f - 1.0f;
                m_offsets[2 * i + 1] = static_cast<float>(c.getGreen()) / 255.0f * 2.0f - 1.0f;
            }
        }
        // createImageFromFile hands over a reference, which ends here whether or not the size was
        // sufficient.
        image->drop();
    }
    bool m_offsetsRead = false;
    float m_offsets[16] = {};
};

// Sets up the pass that joins the occlusion in layer 0 with layer 1, sending the size of layer 0's
// texture (0 x 0 without one) and the environment's shadow colour.
class CombineConstants : public PostEffectConstants
{
public:
    void onSetConstants(EffectHandler&, PostEffectEntry& entry, video::SMaterial& quad) override
    {
        core::dimension2du size;
        if (quad.getTexture(0))
            size = quad.getTexture(0)->getSize();
        setFloats(entry, "ExtraData0", static_cast<float>(size.Width), static_cast<float>(size.Height));
        const video::SColorf& shadow = renderEnvironment().shadowColor;
        setFloats(entry, "ExtraData1", shadow.r, shadow.g, shadow.b, shadow.a);
        for (int layer = 0; layer < 2; ++layer) {
            quad.TextureLayer[layer].TextureWrapU = quad.TextureLayer[layer].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
            quad.TextureLayer[layer].BilinearFilter = false;
        }
        // The occlusion may come from a smaller target: read it filtered.
        quad.TextureLayer[0].BilinearFilter = true;
    }
    void onSetMaterial(EffectHandler&, PostEffectEntry&, video::SMaterial& quad) override
    {
        quad.TextureLayer[0].BilinearFilter = false;
    }
};

// What the depth-of-field pass leaves for its blurs.
struct DepthOfFieldShared
{
    float strength4 = 0;
    float blurScale = 1;
    float distance = 0;
};
// Written by DepthOfFieldConstants and read by DepthOfFieldBlurConstants. It is one global record,
// so a blur uses the values of whichever depth-of-field pass ran last.
DepthOfFieldShared g_dof;

class DepthOfFieldConstants : public PostEffectConstants
{
public:
    void onSetConstants(EffectHandler& effects, PostEffectEntry& entry, video::SMaterial&) override
    {
        const RenderEnvironment& env = renderEnvironment();
        float nearValue, farValue, fov;
        cameraRange(effects, nearValue, farValue, fov);
        const float range = env.dofDistance - env.dofFocalSize;
        // The blur grows as the range shrinks, within 1 to 20: strength 0.5 over a range of 25
        // gives 2, over 200 it is raised to 1. A zero range takes the upper limit instead of
        // dividing by zero, and a negative one ends at 1 when the strength is positive.
        g_dof.blurScale = range != 0.0f ? std::clamp(env.dofStrength * 100.0f / range, 1.0f, 20.0f) : 20.0f;
        g_dof.strength4 = 4.0f * env.dofStrength;
        g_dof.distance = env.dofDistance;
        setFloats(entry, "ExtraData0", farValue - nearValue, range, 12.0f, 0.0f);
    }
};

class DepthOfFieldBlurConstants : public PostEffectConstants
{
public:
    void onSetConstants(EffectHandler& effects, PostEffectEntry& entry, video::SMaterial&) override
    {
        float nearValue, farValue, fov;
        cameraRange(effects, nearValue, farValue, fov);
        // Only the depth span is worked out afresh; the other three values are those left in
        // g_dof.
        setFloats(entry, "ExtraData0", farValue - nearValue, g_dof.strength4, g_dof.blurScale, g_dof.distance);
    }
};

// Blurs along the movement between the view recorded at the last blurred frame and the current
// one. onSetConstants has to read the recording before onSetMaterial replaces it; in the other
// order the pass would compare the current view with itself.
class MotionBlurConstants : public PostEffectConstants
{
public:
    void onSetConstants(EffectHandler& effects, PostEffectEntry& entry, video::SMaterial& quad) override
    {
        const core::matrix4 blended = previousViewProj(effects);
        if (entry.constants)
            entry.constants->setFloats("PrevViewProj", blended.pointer(), 16);
        quad.TextureLayer[2].TextureWrapU = quad.TextureLayer[2].TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        quad.TextureLayer[2].BilinearFilter = false;
    }
    void onSetMaterial(EffectHandler& effects, PostEffectEntry&, video::SMaterial&) override
    {
        // View and time are stored together, since the blend weight depends on the age of exactly
        // this matrix.
        m_previous = shaderFrame().viewProj;
        m_recordedAt = now(effects);
        m_recorded = true;
    }

    // A view that has not moved since the last blurred frame blurs nothing. (Skipped frames
    // keep the old recording: the first frame that moves again is more than 200 ms away from
    // it and blurs nothing either.)
    bool isNeutral(const EffectHandler& effects) const override
    {
        const core::matrix4& current = shaderFrame().viewProj;
        const core::matrix4 blended = previousViewProj(effects);
        for (int i = 0; i < 16; ++i)
            if (std::fabs(blended[i] - current[i]) > 1e-6f * (1.0f + std::fabs(current[i])))
                return false;
        return true;
    }

private:
    // Mixes the matrices element by element. An element recorded as 2 and now 5 becomes about 4
    // after 25 ms, so a third of the movement is left to blur. Before the first recording the
    // current view is returned unchanged.
    core::matrix4 previousViewProj(const EffectHandler& effects) const
    {
        const core::matrix4& current = shaderFrame().viewProj;
        core::matrix4 blended = current;
        if (m_recorded) {
            const float t = motionBlurBlend(now(effects) - m_recordedAt);
            for (int i = 0; i < 16; ++i)
                blended[i] = m_previous[i] + (current[i] - m_previous[i]) * t;
        }
        return blended;
    }
    static u32 now(const EffectHandler& effects)
    {
        // Without a device the time stands at 0, so a recorded view always has age 0 and is used
        // unmixed.
        return effects.getDevice() ? runState().getRealTimeMs() : 0;
    }
    core::matrix4 m_previous;
    u32 m_recordedAt = 0;
    bool m_recorded = false;
};

// Sends glow amount, threshold and vignette. Without a loaded level, amount and threshold are both
// 1; the vignette is the sum of the handler's two amounts and is sent as 0 while its effect is
// switched off.
class BloomConstants : public PostEffectConstants
{
public:
    void onSetConstants(EffectHandler& effects, PostEffectEntry& entry, video::SMaterial&) override
    {
        const RenderEnvironment& env = renderEnvironment();
        const float amount = env.levelLoaded ? env.bloomAmount : 1.0f;
        const float threshold = env.levelLoaded ? env.bloomThreshold : 1.0f;
        const float vignette = effects.isPostEffectEnabled(EffectHandler::BloomVignette)
                                   ? effects.getVignetteAmount() + effects.getExtraVignette()
                                   : 0.0f;
        setFloats(entry, "ExtraData0", amount, threshold, vignette, 1.0f);
        setFloats(entry, "ExtraData1", 1.0f, 1.0f, 1.0f, 0.0f);
    }
    // No glow and no vignette: the frame times one.
    bool isNeutral(const EffectHandler& effects) const override
    {
        const RenderEnvironment& env = renderEnvironment();
        const float amount = env.levelLoaded ? env.bloomAmount : 1.0f;
        const float vignette = effects.getVignetteAmount() + effects.getExtraVignette();
        // Outside a level the amount is 1, so the pass is then never neutral.
        return amount == 0.0f && vignette == 0.0f;
    }
};

// Picks two colour look-up textures and the blend between them, from the level's paths or else the
// fallback picture. The path check and the texture loading each remember their last pair of paths,
// so both run only when that pair changes.
class ColourGradingConstants : public PostEffectConstants
{
public:
    void onSetConstants(EffectHandler& effects, PostEffectEntry& entry, video::SMaterial&) override
    {
        const RenderEnvironment& env = renderEnvironment();
        video::IVideoDriver* driver = effects.getVideoDriver();
        if (!driver)
            return;
        // Steady frames compare the paths only; nothing is copied unless they change.
        static const std::string fallback = EffectHandler::fxTexturePath("ColorGradeLUT.png");
        // Pointers to the chosen strings, so that choosing does not copy a path in each frame.
        const std::string* first = &fallback;
        const std::string* second = &fallback;
        float blend = 0.0f;
        const bool levelLook = env.levelLoaded && !env.colorGradePath1.empty();
        if (levelLook && (env.colorGradePath1 != m_checkedFirst || env.colorGradePath2 != m_checkedSecond)) {
            m_checkedFirst = env.colorGradePath1;
            m_checkedSecond = env.colorGradePath2;
            // Both paths have to pass; if one is refused, the level's look is dropped as a whole
            // and the fallback is used with a blend of 0.
            m_pathsAllowed = isAllowedContentPath(env.colorGradePath1.c_str(), "level", "ColorGradePath1")
                             && isAllowedContentPath(env.colorGradePath2.c_str(), "level", "ColorGradePath2");
        }
        if (levelLook && m_pathsAllowed) {
            first = &env.colorGradePath1;
            // With a single path both slots get the same texture, and the blend makes no
            // difference.
            second = env.colorGradePath2.empty() ? first : &env.colorGradePath2;
            blend = env.colorGradeBlend;
        }
        if (*first != m_loadedFirst || *second != m_loadedSecond) {
            // Remembered before loading, so that a failing pair is tried once and not again until
            // a path changes.
            m_loadedFirst = *first;
            m_loadedSecond = *second;
            video::ITexture* a = driver->getTexture(first->c_str());
            video::ITexture* b = driver->getTexture(second->c_str());
            m_failed = !a || !b;
            if (m_failed) {
                // A look-up that cannot load leaves the frame ungraded, never black.
                a = b = *first == fallback ? nullptr : driver->getTexture(fallback.c_str());
            }
            // The entry takes its own reference for each slot, also when both hold the same
            // texture.
            entry.setExtraTexture(a);
            entry.setSecondTexture(b);
        }
        // The failure outlasts the frame that found it: later frames skip the loading but still
        // have to override the level's blend.
        if (m_failed)
            blend = 0.0f;
        if (entry.constants)
            entry.constants->setFloats("ExtraData0", &blend, 1);
    }

private:
    std::string m_loadedFirst;
    std::string m_loadedSecond;
    std::string m_checkedFirst;
    std::string m_checkedSecond;
    bool m_pathsAllowed = false;
    bool m_failed = false;
};

} // namespace

// Each call returns an object with its own state, such as the recorded view or the remembered
// paths; only the depth-of-field pair shares data, through g_dof.
std::unique_ptr<PostEffectConstants> makeOcclusionConstants() { return std::make_unique<OcclusionConstants>(); }
std::unique_ptr<PostEffectConstants> makeCombineConstants() { return std::make_unique<CombineConstants>(); }
std::unique_ptr<PostEffectConstants> makeDepthOfFieldConstants() { return std::make_unique<DepthOfFieldConstants>(); }
std::unique_ptr<PostEffectConstants> makeDepthOfFieldBlurConstants()
{
    return std::make_unique<DepthOfFieldBlurConstants>();
}
std::unique_ptr<PostEffectConstants> makeMotionBlurConstants() { return std::make_unique<MotionBlurConstants>(); }
std::unique_ptr<PostEffectConstants> makeBloomConstants() { return std::make_unique<BloomConstants>(); }
std::unique_ptr<PostEffectConstants> makeColourGradingConstants() { return std::make_unique<ColourGradingConstants>(); }
