/*
 * Tests the chain of post-effect passes with no real GPU: which passes exist, in what order, which
 * of them count as running for a phase mask, and what constants they send. The fixture feeds a
 * fake GPU from a table of in-memory sources, builds an effect handler and a shader manager on a
 * null device, and leaves the post-effect groups switched off so that a test enables just what it
 * needs. Tests then steer the passes through the handler and through the global render environment
 * and shader frame, and read back counts, sizes and constants.
 */
#include "render/PostEffects.h"
#include "core/Settings.h"
#include "render/EffectHandler.h"
#include "render/PostShaderCallback.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderConstants.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"
#include "render/SpecialShaderCallbacks.h"

#include "FakeShaderGpu.h"
#include "RecordingServices.h"
#include "common/NullDeviceTest.h"

#include <IParticleSystemSceneNode.h>
#include <ISceneManager.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace irr;

namespace {

class PostEffectsTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        settings.load(false);
        // The instance pointer is global and points at a member of this fixture, so TearDown has
        // to clear it before the fixture is destroyed.
        Settings::setInstance(&settings);
        for (const char* name : kSources) {
            // The source text is just a tag made of the stage and the shader's name, such as
            // "VS:Post/DOF" and a newline. A test can make one shader fail by naming its tag in
            // gpu.refusedMarkers.
            gpu.files[std::string("Content/Shaders/glsl/") + name + ".vert"] = std::string("VS:") + name + "\n";
            gpu.files[std::string("Content/Shaders/glsl/") + name + ".frag"] = std::string("PS:") + name + "\n";
        }
        renderEnvironment() = RenderEnvironment();
    }
    void TearDown() override
    {
        // Both objects go before the base class's tear-down, because the handler was built from
        // device().
        effects.reset();
        shaders.reset();
        renderEnvironment() = RenderEnvironment();
        Settings::setInstance(nullptr);
        NullDeviceTest::TearDown();
    }
    // The order matters: groups are made available and shaders are initialised before
    // createPostEffects, whose entries carry the material types the shaders got. A test that wants
    // a shader to fail must set gpu.refusedMarkers before it calls this.
    EffectHandler& build()
    {
        effects = std::make_unique<EffectHandler>(device(), core::dimension2du(1280, 720));
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectAvailable(group);
        shaders = std::make_unique<ShaderManager>(std::make_unique<FakeGpu>(gpu));
        shaders->setEffectHandler(effects.get());
        shaders->init();
        effects->createPostEffects();
        // Start with no group enabled, so that a count in a test comes from what that test
        // switches on.
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectEnabled(group, false);
        return *effects;
    }
    // Records the view for motion blur, then moves it: the next frame has motion to blur.
    void moveView(EffectHandler& e)
    {
        // Needs the entry of shader 53, so it must not be used in a test that refuses the
        // motion-blur shader. The callback is called directly, as no frame is drawn here.
        PostEffectEntry* blur = e.findPostEffect(entry(53)->materialType);
        video::SMaterial quad;
        shaderFrame().viewProj = core::matrix4();
        blur->callback->onSetMaterial(e, *blur, quad);
        // Only the current view changes; the recorded one is still the identity, so the two now
        // differ by a shift of 0.5.
        shaderFrame().viewProj.setTranslation({0.5f, 0.0f, 0.0f});
    }
    // Tests know a pass by its shader index, while the handler finds passes by material type, a
    // number given at run time. Returns null when no entry has the index. The pointer leads into
    // the handler's own list and holds only as long as that list is unchanged.
    const PostEffectEntry* entry(int shaderIndex) const
    {
        for (const PostEffectEntry& e : effects->getPostEffects())
            if (e.shaderIndex == shaderIndex)
                return &e;
        return nullptr;
    }

    Settings settings;
    FakeGpu::State gpu;
    std::unique_ptr<EffectHandler> effects;
    std::unique_ptr<ShaderManager> shaders;
};

TEST_F(PostEffectsTest, TheListRunsInShaderOrderWithGroupsAndPhases)
{
    EffectHandler& e = build();
    const std::vector<PostEffectEntry>& list = e.getPostEffects();
    ASSERT_EQ(list.size(), 11u);
    // The running order is not the numeric order of the shader indices. It follows the material
    // types, which must rise strictly, so two entries can't share one.
    const int order[] = {53, 48, 54, 55, 51, 52, 56, 57, 49, 50, 58};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].shaderIndex, order[i]) << i;
        if (i > 0)
            EXPECT_LT(list[i - 1].materialType, list[i].materialType);
    }
    EXPECT_EQ(entry(48)->phase, PostEffectPhase::Final);
    EXPECT_EQ(entry(56)->phase, PostEffectPhase::Refraction);
    EXPECT_EQ(entry(55)->phase, PostEffectPhase::PerView);
    EXPECT_EQ(entry(53)->group, EffectHandler::MotionBlur);
}

TEST_F(PostEffectsTest, MasksGroupsAndOcclusionLevels)
{
    EffectHandler& e = build();
    // A phase is a bit in the mask given to countPostEffects, so one call can count several phases
    // together; 7 sets the three lowest bits.
    const int all = 7;
    EXPECT_EQ(e.countPostEffects(all), 0) << "nothing enabled";
    e.setPostEffectEnabled(EffectHandler::BloomVignette, true);
    e.setPostEffectEnabled(EffectHandler::ColourGrading, true);
    EXPECT_EQ(e.countPostEffects(5), 2) << "the final chain with mask 5 runs bloom and grading";
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 0);
    e.setPostEffectActive(EffectHandler::BloomVignette, false);
    EXPECT_EQ(e.countPostEffects(5), 1) << "an inactive group takes no part";
    e.setPostEffectActive(EffectHandler::BloomVignette, true);

    e.setPostEffectEnabled(EffectHandler::DepthOfField, true);
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 0) << "depth of field with strength 0";
    // Depth of field is three passes, two blurs and the pass of shader 55, and all three stay out
    // while the strength is 0.
    renderEnvironment().dofStrength = 0.5f;
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 3);
    // Motion blur has two more gates besides its enabled flag: it must not be suppressed, and the
    // view must have moved since it was recorded. The count goes from 3 to 4 only when both are
    // open.
    e.setMotionBlurSuppressed(true);
    e.setPostEffectEnabled(EffectHandler::MotionBlur, true);
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 3) << "suppressed motion blur";
    e.setMotionBlurSuppressed(false);
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 3) << "a still view blurs nothing";
    moveView(e);
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 4);

    e.setPostEffectEnabled(EffectHandler::AmbientOcclusion, true);
    // The sizes follow from the 1280 by 720 render size: level 1 works at 480 lines, level 2 at
    // half size, and level 3 at one and a half times the size, 1920 by 1080.
    const struct
    {
        int level;
        bool low, high;
        core::dimension2du occlusion, blurH, blurV;
    } levels[] = {
        {1, true, false, {852, 480}, {852, 480}, {852, 480}},
        // Half the render size, and each blur halves one side once more.
        {2, true, false, {960, 540}, {480, 540}, {480, 270}},
        {3, false, true, {1920, 1080}, {1920, 1080}, {1920, 1080}},
    };
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        e.setPostEffectTarget(EffectHandler::AmbientOcclusion, l.level);
        // The group has five entries, but each level allows just one of the two occlusion passes
        // 56 and 57, so four count.
        EXPECT_EQ(e.countPostEffects(PostEffectPhase::Refraction), 4) << "one occlusion, two blurs, the combine";
        // Enabling the group once more must leave the level's choice of pass in place, which the
        // checks below confirm.
        e.setPostEffectEnabled(EffectHandler::AmbientOcclusion, true);
        const PostEffectEntry* low = entry(56);
        const PostEffectEntry* high = entry(57);
        EXPECT_EQ(low->isLevelAllowed(), l.low);
        EXPECT_EQ(high->isLevelAllowed(), l.high);
        EXPECT_EQ(low->sizeAtLevel(), l.occlusion);
        EXPECT_EQ(entry(49)->sizeAtLevel(), l.blurH);
        EXPECT_EQ(entry(50)->sizeAtLevel(), l.blurV);
        EXPECT_EQ(entry(58)->sizeAtLevel(), core::dimension2du(0, 0)) << "the combine is full size";
    }
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::Final), 2) << "occlusion is not part of the final chain";
}

// The bloom pass's vignette is the base amount plus the cutscene's or menu's extra, only while
// vignette is on; the extra goes with the level.
TEST_F(PostEffectsTest, BloomVignetteAddsTheCutsceneExtra)
{
    EffectHandler& e = build();
    PostEffectEntry* bloom = e.findPostEffect(entry(48)->materialType);
    ASSERT_TRUE(bloom && bloom->callback && bloom->constants);
    // Runs the pass's callback without drawing and reads the third value of ExtraData0. A missing
    // constant or one of the wrong length gives -1, which matches no expected amount.
    auto vignette = [&] {
        video::SMaterial quad;
        bloom->callback->onSetConstants(e, *bloom, quad);
        const std::vector<float>* values = bloom->constants->getFloats("ExtraData0");
        return values && values->size() == 4 ? (*values)[2] : -1.0f;
    };
    EXPECT_EQ(vignette(), 0.0f) << "vignette off";
    e.setPostEffectEnabled(EffectHandler::BloomVignette, true);
    EXPECT_FLOAT_EQ(vignette(), 0.4f);
    EXPECT_TRUE(e.setExtraVignette(0.6f));
    EXPECT_FLOAT_EQ(vignette(), 1.0f);
    testing::internal::CaptureStdout();
    // The && stops at the first value that is accepted, so refused is true only when all three
    // were turned down.
    const bool refused = !e.setExtraVignette(std::nanf("")) && !e.setExtraVignette(-0.1f)
                         && !e.setVignetteAmount(std::numeric_limits<float>::infinity());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(refused);
    EXPECT_NE(out.find("Warning: extra vignette"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(vignette(), 1.0f) << "refused values keep the old ones";
    e.onLevelUnloaded();
    EXPECT_FLOAT_EQ(vignette(), 0.4f);
}

// A pass that would hand the frame on unchanged is left out of the chain.
TEST_F(PostEffectsTest, PassesOfZeroStrengthAreLeftOut)
{
    EffectHandler& e = build();
    e.setPostEffectEnabled(EffectHandler::MotionBlur, true);
    shaderFrame().viewProj = core::matrix4();
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 0) << "no view recorded yet: no motion";
    moveView(e);
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 1) << "the view moved";
    e.setPostEffectEnabled(EffectHandler::MotionBlur, false);

    e.setPostEffectEnabled(EffectHandler::BloomVignette, true);
    renderEnvironment().levelLoaded = true;
    // The pass does two jobs, so it is left out only when bloom and vignette are both 0; either
    // one alone keeps it running.
    const struct
    {
        float amount, vignette;
        int runs;
    } cases[] = {{0.0f, 0.0f, 0}, {0.0f, 0.4f, 1}, {1.0f, 0.0f, 1}};
    for (const auto& c : cases) {
        renderEnvironment().bloomAmount = c.amount;
        e.setVignetteAmount(c.vignette);
        EXPECT_EQ(e.countPostEffects(PostEffectPhase::Final), c.runs) << c.amount << " " << c.vignette;
    }
}

TEST_F(PostEffectsTest, AMissingShaderGivesAnEntryThatNeverRuns)
{
    // The newline closes the first marker, so it fits only a shader named exactly Post/DOF and not
    // one whose name goes on after it.
    gpu.refusedMarkers = {"VS:Post/DOF\n", "VS:Post/CamBlur"};
    EffectHandler& e = build();
    // A failed shader shows in two ways: depth of field keeps its entry, with a negative material
    // type that is not counted, while motion blur gets no entry at all.
    const PostEffectEntry* dof = entry(55);
    ASSERT_NE(dof, nullptr);
    EXPECT_LT(dof->materialType, 0);
    EXPECT_EQ(entry(53), nullptr) << "motion blur is only added when its shader exists";
    renderEnvironment().dofStrength = 1.0f;
    e.setPostEffectEnabled(EffectHandler::DepthOfField, true);
    EXPECT_EQ(e.countPostEffects(PostEffectPhase::PerView), 2) << "only the two blurs";
    // Calls that address a pass by a negative material type must pass without effect, since such a
    // type belongs to no pass that can be looked up.
    e.setPostEffectSize(-1, 1, {4, 4});
    e.setPostEffectAllowedLevel(dof->materialType, 1, false);
    EXPECT_EQ(e.findPostEffect(-1), nullptr);
}

TEST(MotionBlurTest, BlendFollowsTheTimeSinceTheLastFrame)
{
    // The expected values fit a blend that grows as the frame rate falls from 60 to 30. 25 ms is
    // 40 frames a second, and (60 - 40) / 30 is 0.667; 33 ms is 30.3, which gives 0.990. 16 ms is
    // above 60 frames a second and is held at 0, and times longer than 33.3 ms are held at 1.
    const struct
    {
        u32 ms;
        float t;
    } cases[] = {{0, 0.0f},      {10, 0.0f},  {16, 0.0f},  {25, 0.66664f},
                 {33, 0.98988f}, {199, 1.0f}, {200, 1.0f}, {5000, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(motionBlurBlend(c.ms), c.t, 1e-4f) << c.ms;
}

TEST_F(PostEffectsTest, ParticlesOnTheAdditiveShaderDrawAdditive)
{
    build();
    scene::IParticleSystemSceneNode* particles = smgr()->addParticleSystemSceneNode(false);
    RecordingServices services(driver());
    EffectShaderCallback* callback = new EffectShaderCallback(shaders.get(), effects.get());
    const struct
    {
        int material;
        float additive;
    } cases[] = {{shaders->getShaderMaterial(3), 1.0f}, {shaders->getShaderMaterial(2), 0.0f}, {0, 0.0f}};
    for (const auto& c : cases) {
        particles->getMaterial(0).MaterialType = static_cast<video::E_MATERIAL_TYPE>(c.material);
        // The callback learns what is being drawn from this global, not from its material alone,
        // so it is set before each case.
        setDrawnNode(particles);
        callback->OnSetMaterial(particles->getMaterial(0));
        callback->OnSetConstants(&services, 0);
        EXPECT_EQ(services["additive"], std::vector<float>{c.additive}) << c.material;
    }
    // Clearing the global serves the last case and also keeps a node of this scene from being seen
    // by later tests.
    setDrawnNode(nullptr);
    callback->OnSetConstants(&services, 0);
    EXPECT_EQ(services["additive"], std::vector<float>{0.0f}) << "no node";
    // Irrlicht objects are reference counted, so the reference taken by new is given back here.
    callback->drop();
}

} // namespace
