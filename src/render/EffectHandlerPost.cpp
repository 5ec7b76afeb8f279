// The effect handler's post-effect chain: the list by group, which entries run for a mask,
// and the full-screen passes between the frame and the output.

#include "core/Settings.h"
#include "render/EffectHandler.h"
#include "core/util/MaterialMatrices.h"
#include "render/PostShaderCallback.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderManager.h"

#include <ITexture.h>
#include <IVideoDriver.h>
#include <S3DVertex.h>

#include <algorithm>

using namespace irr;

namespace {

constexpr int kBloomGlow = 60, kBloomOccluded = 61, kBlurVGlow = 62, kBloomPacked = 63;
constexpr int kCamBlur = 53, kBloom = 48, kColourGrade = 54, kDof = 55, kBlurHDof = 51, kBlurVDof = 52, kSsao = 56,
              kSsaoHigh = 57, kBlurH = 49, kBlurV = 50, kSsaoCombine = 58;
const core::dimension2du kLow(852, 480);
// Level 2's occlusion: half the render size on each side (named by half of the high size).
const core::dimension2du kHalf(960, 540);
// Its blurs, which go down to a quarter of the render size on each side as they blur.
const core::dimension2du kQuarterWide(480, 540);
const core::dimension2du kQuarter(480, 270);
const core::dimension2du kHigh(1920, 1080);

} // namespace

const char* EffectHandler::fxTexturePath(const char* file)
{
    static thread_local std::string path;
    path = std::string("Content/FX/") + file;
    return path.c_str();
}

void EffectHandler::setPostEffectAvailable(int group, bool available)
{
    if (group >= 0 && group < PostEffectGroups)
        m_postEffectAvailable[group] = available;
}

void EffectHandler::createPostEffects()
{
    m_postEffectsCreated = true;
    createPostEffectsList();
}

void EffectHandler::createPostEffectsList()
{
    m_postEffects.clear();
    auto material = [this](int index) { return m_shaders ? m_shaders->getShaderMaterial(index) : -1; };
    auto exists = [&](int index) { return material(index) > 0; };
    auto add = [&](int index, int phase, int group, std::unique_ptr<PostEffectConstants> callback) -> PostEffectEntry& {
        PostEffectEntry& e = m_postEffects.emplace_back();
        e.shaderIndex = index;
        e.materialType = material(index);
        e.constants = m_shaders ? m_shaders->getPostShaderCallback(index) : nullptr;
        e.phase = phase;
        e.group = group;
        e.callback = std::move(callback);
        return e;
    };
    video::ITexture* jitter = m_driver && m_driver->getDriverType() != video::EDT_NULL
                                  ? m_driver->getTexture(fxTexturePath("SphereJittered4.dds"))
                                  : nullptr;
    const Settings* settings = Settings::getInstance();
    const int aoLevel = settings ? settings->getInt("Graphics_AOQuality") : 1;
    if (isPostEffectAvailable(AmbientOcclusion) && exists(kSsao) && exists(kSsaoCombine)) {
        for (int index : {kSsao, kSsaoHigh, kBlurH, kBlurV, kSsaoCombine}) {
            std::unique_ptr<PostEffectConstants> callback;
            if (index == kSsao || index == kSsaoHigh)
                callback = makeOcclusionConstants();
            else if (index == kSsaoCombine)
                callback = makeCombineConstants();
            PostEffectEntry& e = add(index, PostEffectPhase::Refraction, AmbientOcclusion, std::move(callback));
            e.setExtraTexture(jitter);
            e.targetLevel = aoLevel;
            // Level 2 works out the occlusion at half the render size on each side (a quarter
            // of the pixels), and each blur halves one side once more as it blurs: what it
            // leaves is smooth over more pixels than a texel of the smaller target, and the
            // combine reads it filtered at full size.
            const core::dimension2du level2 = index == kBlurH ? kQuarterWide : index == kBlurV ? kQuarter : kHalf;
            if (index != kSsaoCombine)
                e.sizes = {{0, 0}, kLow, level2, kHigh};
            if (index == kSsao)
                e.allowed = {0, 1, 1, 0};
            if (index == kSsaoHigh)
                e.allowed = {0, 0, 0, 1};
        }
    }
    if (isPostEffectAvailable(DepthOfField)) {
        add(kDof, PostEffectPhase::PerView, DepthOfField, makeDepthOfFieldConstants());
        add(kBlurHDof, PostEffectPhase::PerView, DepthOfField, makeDepthOfFieldBlurConstants());
        add(kBlurVDof, PostEffectPhase::PerView, DepthOfField, makeDepthOfFieldBlurConstants());
    }
    if (isPostEffectAvailable(MotionBlur) && exists(kCamBlur))
        add(kCamBlur, PostEffectPhase::PerView, MotionBlur, makeMotionBlurConstants());
    if (isPostEffectAvailable(BloomVignette) && material(kBloom) != 0)
        add(kBloom, PostEffectPhase::Final, BloomVignette, makeBloomConstants());
    if (isPostEffectAvailable(ColourGrading) && exists(kColourGrade)) {
        PostEffectEntry& e = add(kColourGrade, PostEffectPhase::Final, ColourGrading, makeColourGradingConstants());
        if (m_driver && m_driver->getDriverType() != video::EDT_NULL) {
            video::ITexture* identity = m_driver->getTexture(fxTexturePath("ColorGradeLUT.png"));
            m_identityLook = identity;
            e.setExtraTexture(identity);
            e.setSecondTexture(identity);
        }
    }
    sortPostEffects();
}

void EffectHandler::sortPostEffects()
{
    // Entries without a shader sort first and never run.
    std::stable_sort(
        m_postEffects.begin(), m_postEffects.end(),
        [](const PostEffectEntry& a, const PostEffectEntry& b) { return a.materialType < b.materialType; });
}

PostEffectEntry* EffectHandler::findPostEffect(int materialType)
{
    if (materialType < 0)
        return nullptr;
    for (PostEffectEntry& e : m_postEffects)
        if (e.materialType == materialType)
            return &e;
    return nullptr;
}

void EffectHandler::setPostEffectTarget(int group, int level)
{
    for (PostEffectEntry& e : m_postEffects)
        if (e.group == group)
            e.targetLevel = level;
}

void EffectHandler::setPostEffectPhaseAndGroup(int materialType, int phase, int group)
{
    if (PostEffectEntry* e = findPostEffect(materialType)) {
        e->phase = phase;
        e->group = group;
    }
}

void EffectHandler::setPostEffectSize(int materialType, int level, core::dimension2du size)
{
    PostEffectEntry* e = findPostEffect(materialType);
    if (!e || level < 0 || level > 16)
        return;
    if (e->sizes.size() <= static_cast<std::size_t>(level))
        e->sizes.resize(level + 1);
    e->sizes[level] = size;
}

void EffectHandler::setPostEffectAllowedLevel(int materialType, int level, bool allowed)
{
    PostEffectEntry* e = findPostEffect(materialType);
    if (!e || level < 0 || level > 16)
        return;
    if (e->allowed.size() <= static_cast<std::size_t>(level))
        e->allowed.resize(level + 1, 0);
    e->allowed[level] = allowed ? 1 : 0;
}

void EffectHandler::setPostEffectUniform(int materialType, const std::string& name, const float* values, int count)
{
    if (PostEffectEntry* e = findPostEffect(materialType); e && e->constants)
        e->constants->setFloats(name, values, count);
}

void EffectHandler::attachPostEffectCallback(int materialType, std::unique_ptr<PostEffectConstants> callback)
{
    if (PostEffectEntry* e = findPostEffect(materialType)) {
        e->callback = std::move(callback);
        sortPostEffects();
    }
}

bool EffectHandler::entryRuns(const PostEffectEntry& e, int mask) const
{
    if (e.group < 0 || e.group >= PostEffectGroups || e.materialType < 0)
        return false;
    if (!isPostEffectEnabled(e.group) || !isPostEffectActive(e.group))
        return false;
    if (e.group == DepthOfField && renderEnvironment().dofStrength == 0.0f)
        return false;
    if (e.group == MotionBlur && m_motionBlurSuppressed)
        return false;
    // Grading without a look-up texture would turn the frame black, and grading through the
    // identity look-up alone changes nothing: neither is worth a full-screen pass.
    if (e.group == ColourGrading && m_driver && m_driver->getDriverType() != video::EDT_NULL) {
        if (!e.extraTexture)
            return false;
        const RenderEnvironment& env = renderEnvironment();
        if (!(env.levelLoaded && !env.colorGradePath1.empty()) && e.extraTexture == m_identityLook)
            return false;
    }
    if (!e.isLevelAllowed() || (e.phase & mask) != e.phase)
        return false;
    return !(e.callback && e.callback->isNeutral(*this));
}

int EffectHandler::countPostEffects(int mask) const
{
    if (m_renderingOffscreen)
        return 0;
    return static_cast<int>(std::count_if(m_postEffects.begin(), m_postEffects.end(),
                                          [&](const PostEffectEntry& e) { return entryRuns(e, mask); }));
}

core::dimension2du EffectHandler::currentTargetSize() const
{
    if (m_driver && m_driver->getDriverType() != video::EDT_NULL)
        return m_driver->getCurrentRenderTargetSize();
    return m_renderSize;
}

video::ITexture* EffectHandler::nextPostTarget(core::dimension2du size)
{
    // The targets of each size in turn, as created: the first without a number.
    static const char* const lowNames[] = {"downresQuadLow", "downresQuadLow1"};
    static const char* const highNames[] = {"downresQuad", "downresQuad1"};
    static const char* const halfNames[] = {"halfQuad", "halfQuad1"};
    static const char* const quarterWideNames[] = {"quarterWideQuad", "quarterWideQuad1"};
    static const char* const quarterNames[] = {"quarterQuad", "quarterQuad1"};
    static const char* const quadNames[] = {"screenQuad", "screenQuad1", "screenQuad2", "screenQuad3"};
    auto pick = [this](const char* const* names, int count, int& cursor) -> video::ITexture* {
        for (int tries = 0; tries < count; ++tries) {
            const int k = cursor;
            cursor = (cursor + 1) % count;
            if (video::ITexture* t = getTarget(names[k]))
                return t;
        }
        return nullptr;
    };
    const struct
    {
        const core::dimension2du& size;
        const char* const* names;
        int& cursor;
    } sized[] = {{kLow, lowNames, m_downresLowCursor},
                 {kHigh, highNames, m_downresCursor},
                 {kHalf, halfNames, m_halfCursor},
                 {kQuarterWide, quarterWideNames, m_quarterWideCursor},
                 {kQuarter, quarterNames, m_quarterCursor}};
    for (const auto& s : sized)
        if (size == s.size)
            if (video::ITexture* t = pick(s.names, 2, s.cursor))
                return t;
    return pick(quadNames, 4, m_quadCursor);
}

void EffectHandler::drawQuad()
{
    // Clip-space corners; the post shaders pass them through.
    static const u16 indices[6] = {0, 1, 2, 2, 1, 3};
    const video::SColor white(255, 255, 255, 255);
    video::S3DVertex vertices[4] = {
        {-1, -1, 0, 0, 0, 1, white, 0, 0},
        {1, -1, 0, 0, 0, 1, white, 1, 0},
        {-1, 1, 0, 0, 0, 1, white, 0, 1},
        {1, 1, 0, 0, 0, 1, white, 1, 1},
    };
    const core::matrix4 identity;
    m_driver->setTransform(video::ETS_WORLD, identity);
    m_driver->setMaterial(m_quadMaterial);
    m_driver->drawIndexedTriangleList(vertices, 4, indices, 2);
}

void EffectHandler::useBloomShader(PostEffectEntry& bloom, int shaderIndex, video::ITexture* occlusion)
{
    m_quadMaterial.MaterialType = static_cast<video::E_MATERIAL_TYPE>(m_shaders->getShaderMaterial(shaderIndex));
    // The bloom's constants, on the shader's own record.
    PostShaderCallback* own = bloom.constants;
    bloom.constants = m_shaders->getPostShaderCallback(shaderIndex);
    bloom.callback->onSetConstants(*this, bloom, m_quadMaterial);
    if (occlusion && bloom.constants) {
        const video::SColorf& shadow = renderEnvironment().shadowColor;
        const float colour[4] = {shadow.r, shadow.g, shadow.b, shadow.a};
        bloom.constants->setFloats("ExtraData2", colour, 4);
    }
    bloom.constants = own;
    if (occlusion && shaderIndex == kBloomOccluded) {
        // Smaller than the frame: read filtered.
        m_quadMaterial.setTexture(1, occlusion);
        m_quadMaterial.TextureLayer[1].BilinearFilter = true;
    }
}

void EffectHandler::drawBloomGlow(PostEffectEntry& bloom, video::ITexture* frame)
{
    // The glow is gathered from the frame into a small target; the bloom pass itself then reads
    // the frame and the glow once per pixel. Without the glow pass the frame is only vignetted.
    // The glow is taken from the frame before the occlusion darkens it: the occlusion lies in
    // creases and shade, which hardly reach the glow's threshold, and reading it at each of the
    // glow's taps costs more than the glow itself.
    m_bloomGlowNow = nullptr;
    video::ITexture* glow = getTarget("bloomGlow");
    const int material = m_shaders ? m_shaders->getShaderMaterial(kBloomGlow) : -1;
    if (!glow || material <= 0 || !bloom.callback)
        return;
    m_driver->setRenderTarget(glow, false, false);
    m_quadMaterial.setTexture(0, frame);
    useBloomShader(bloom, kBloomGlow, nullptr);
    drawQuad();
    m_bloomGlowNow = glow;
    // Read back at full size, filtered: the glow is smooth.
    m_quadMaterial.MaterialType = static_cast<video::E_MATERIAL_TYPE>(bloom.materialType);
    m_quadMaterial.TextureLayer[3].BilinearFilter = true;
}

bool EffectHandler::packGlowWithOcclusion(video::ITexture* frame, video::ITexture* blurTarget)
{
    const int packing = m_shaders ? m_shaders->getShaderMaterial(kBlurVGlow) : -1;
    video::ITexture* glow = getTarget("bloomGlow");
    if (packing <= 0 || m_shaders->getShaderMaterial(kBloomPacked) <= 0 || !glow || !blurTarget || !frame
        || glow->getSize() != blurTarget->getSize())
        return false;
    const auto bloom = std::find_if(m_postEffects.begin(), m_postEffects.end(),
                                    [](const PostEffectEntry& e) { return e.shaderIndex == kBloom && e.callback; });
    if (bloom == m_postEffects.end())
        return false;
    video::ITexture* blurred = m_quadMaterial.getTexture(0);
    drawBloomGlow(*bloom, frame);
    if (!m_bloomGlowNow)
        return false;
    // The blur reads the glow texel for texel: both targets have the same size.
    m_quadMaterial.MaterialType = static_cast<video::E_MATERIAL_TYPE>(packing);
    m_quadMaterial.setTexture(0, blurred);
    m_quadMaterial.TextureLayer[3].BilinearFilter = false;
    return true;
}

bool EffectHandler::canBloomTakeOcclusion(int mask) const
{
    if (!m_shaders || m_shaders->getShaderMaterial(kBloomOccluded) <= 0)
        return false;
    const auto combine = std::find_if(m_postEffects.begin(), m_postEffects.end(), [this](const PostEffectEntry& e) {
        return e.shaderIndex == kSsaoCombine && entryRuns(e, PostEffectPhase::Refraction);
    });
    if (combine == m_postEffects.end())
        return false;
    for (const PostEffectEntry& e : m_postEffects)
        if (entryRuns(e, mask))
            return e.shaderIndex == kBloom && e.callback;
    return false;
}

void EffectHandler::runPostEffects(video::ITexture* output, video::ITexture* input, int mask)
{
    if (!m_driver || m_driver->getDriverType() == video::EDT_NULL)
        return;
    const int n = countPostEffects(mask);
    if (n == 0)
        return;
    const core::matrix4 view = m_driver->getTransform(video::ETS_VIEW);
    const core::matrix4 projection = m_driver->getTransform(video::ETS_PROJECTION);
    m_driver->setTransform(video::ETS_VIEW, core::matrix4());
    m_driver->setTransform(video::ETS_PROJECTION, core::matrix4());
    resetMaterialKeepingMatrices(m_quadMaterial);
    m_quadMaterial.Lighting = false;
    m_quadMaterial.ZBuffer = video::ECFN_ALWAYS;
    m_quadMaterial.ZWriteEnable = false;
    m_quadMaterial.BackfaceCulling = false;
    // Unfiltered unless a pass asks for filtering: the passes read their inputs texel by texel,
    // and an unfiltered read is the cheap one.
    for (video::SMaterialLayer& layer : m_quadMaterial.TextureLayer) {
        layer.TextureWrapU = layer.TextureWrapV = video::ETC_CLAMP_TO_EDGE;
        layer.BilinearFilter = false;
    }
    m_quadMaterial.setTexture(1, input);
    m_quadMaterial.setTexture(2, getTarget("depthRTT"));
    video::ITexture* previous = input;
    int run = 0;
    bool glowPacked = false;
    for (PostEffectEntry& e : m_postEffects) {
        if (!entryRuns(e, mask))
            continue;
        if (e.shaderIndex == kSsaoCombine && m_occlusionToBloom) {
            // The bloom darkens the frame by the blurred occlusion as it draws it.
            m_occlusionForBloom = previous;
            m_glowPacked = glowPacked;
            continue;
        }
        ++run;
        const auto passStart = m_exactPassTimes ? passClock() : std::chrono::steady_clock::time_point();
        m_quadMaterial.MaterialType = static_cast<video::E_MATERIAL_TYPE>(e.materialType);
        m_quadMaterial.setTexture(3, e.extraTexture);
        m_quadMaterial.setTexture(0, previous);
        video::ITexture* target = run == n ? output : nextPostTarget(e.sizeAtLevel());
        if (target == previous || target == input)
            target = nextPostTarget(e.sizeAtLevel());
        video::ITexture* occlusion = nullptr;
        bool packed = false;
        if (e.shaderIndex == kBloom) {
            occlusion = m_occlusionForBloom;
            packed = occlusion && m_glowPacked;
            m_occlusionForBloom = nullptr;
            m_glowPacked = false;
            if (packed) {
                // The occlusion's last blur left the glow beside it; read both filtered.
                m_bloomGlowNow = occlusion;
                m_quadMaterial.TextureLayer[3].BilinearFilter = true;
            } else {
                drawBloomGlow(e, previous);
            }
        }
        const bool packing = e.shaderIndex == kBlurV && m_occlusionToBloom && packGlowWithOcclusion(input, target);
        glowPacked = glowPacked || packing;
        m_driver->setRenderTarget(target, false, false);
        if (packed)
            useBloomShader(e, kBloomPacked, occlusion);
        else if (occlusion)
            useBloomShader(e, kBloomOccluded, occlusion);
        else if (e.callback)
            e.callback->onSetConstants(*this, e, m_quadMaterial);
        // The callback may have loaded the entry's texture. Grading reads no depth: its
        // second look-up takes the depth's layer. The bloom reads its glow on layer 3, and so
        // does the blur that packs it.
        m_quadMaterial.setTexture(3, e.shaderIndex == kBloom || packing ? m_bloomGlowNow : e.extraTexture);
        m_quadMaterial.setTexture(2, e.secondTexture ? e.secondTexture : getTarget("depthRTT"));
        // The occlusion's blurs read filtered: where a blur halves its target, the centre of each
        // texel it draws lies between two that it reads, and a filtered tap takes both alike.
        const bool blur = e.shaderIndex == kBlurH || e.shaderIndex == kBlurV;
        m_quadMaterial.TextureLayer[0].BilinearFilter = blur;
        drawQuad();
        m_quadMaterial.TextureLayer[0].BilinearFilter = false;
        if (e.callback)
            e.callback->onSetMaterial(*this, e, m_quadMaterial);
        if (e.shaderIndex == kBloom)
            m_quadMaterial.TextureLayer[3].BilinearFilter = false;
        if (occlusion) {
            m_quadMaterial.setTexture(1, input);
            m_quadMaterial.TextureLayer[1].BilinearFilter = false;
        }
        previous = target;
        if (m_exactPassTimes)
            m_passTimes.groupMs[e.group] += passMsSince(passStart);
    }
    m_driver->setTransform(video::ETS_VIEW, view);
    m_driver->setTransform(video::ETS_PROJECTION, projection);
}
