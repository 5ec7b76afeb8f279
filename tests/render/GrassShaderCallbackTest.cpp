#include "render/EffectHandler.h"
#include "render/ObjectShaderCallback.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderOwner.h"
#include "render/SpecialShaderCallbacks.h"

#include "RecordingServices.h"
#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <ISceneNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace irr;

namespace {

// A grass object as the callbacks see it: its fade, its average tuft height and the
// flatteners of the patch being drawn.
class GrassOwnerNode : public scene::ISceneNode, public ShaderOwner
{
public:
    GrassOwnerNode(scene::ISceneNode* parent, scene::ISceneManager* smgr) : ISceneNode(parent, smgr, -1) {}
    void render() override {}
    const core::aabbox3df& getBoundingBox() const override { return m_box; }
    Role shaderRole() const override { return Role::Grass; }
    float effectiveAlpha() const override { return fade; }
    float grassHeight() const override { return height; }
    // Writes only the first flatteners rows and leaves the others as they were, so the caller has
    // to fill those. Row i holds i * 10 + k, which makes row 1 read 10, 11, 12, 13 and shows which
    // row landed where. The count must stay within the four rows of the array.
    int flattenPoints(float out[4][4]) const override
    {
        for (int i = 0; i < flatteners; ++i)
            for (int k = 0; k < 4; ++k)
                out[i][k] = static_cast<float>(i * 10 + k);
        return flatteners;
    }

    float fade = 0.25f;
    float height = 4.0f;
    int flatteners = 0;

private:
    core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
};

class GrassShaderCallbackTest : public test::NullDeviceTest
{
protected:
    // The base class goes first because the effect handler and the services are built from its
    // device and driver.
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        effects = std::make_unique<EffectHandler>(device(), core::dimension2du(1280, 720));
        services = std::make_unique<RecordingServices>(driver());
        renderEnvironment() = RenderEnvironment();
        shaderFrame() = ShaderFrame();
        grass = new GrassOwnerNode(smgr()->getRootSceneNode(), smgr());
        // The parent node holds its own reference from construction on, so the raw pointer stays
        // usable while the node is in the scene.
        grass->drop();
        setDrawnNode(grass);
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so that the global never points at a node that
        // is gone.
        setDrawnNode(nullptr);
        services.reset();
        effects.reset();
        NullDeviceTest::TearDown();
    }

    std::unique_ptr<EffectHandler> effects;
    std::unique_ptr<RecordingServices> services;
    GrassOwnerNode* grass = nullptr;
};

TEST_F(GrassShaderCallbackTest, FadeHeightRangeAndFlattenersReachTheColourAndDepthPasses)
{
    const u32 word = ShaderFlag::Grass | ShaderFlag::TransparencyRef;
    // Expected in each slot that has no flattener, where flattenPoints wrote nothing.
    const std::vector<float> empty = {-10000, -10000, -10000, 0};
    const struct
    {
        int flatteners;
        float height, inverse;
    } cases[] = {{2, 4.0f, 0.25f}, {0, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        grass->flatteners = c.flatteners;
        grass->height = c.height;

        // Without this, values left by the previous case or callback could satisfy the checks
        // below.
        services->clear();
        auto* colour = new ObjectShaderCallback(nullptr, effects.get());
        colour->OnSetMaterial(video::SMaterial());
        colour->OnSetConstants(services.get(), static_cast<s32>(word));
        // The callback is reference counted and was created with one reference, so drop() frees
        // it.
        colour->drop();
        EXPECT_FLOAT_EQ((*services)["vobj.mTextureTranslation"][2], 0.0f);
        EXPECT_FLOAT_EQ((*services)["vobj.mTextureTranslation"][3], c.inverse) << "1 / height, as for wind";
        EXPECT_FLOAT_EQ((*services)["pobj.mSpecular"][2], 0.25f) << "the fade is the alpha override";
        const std::vector<float>& spheres = (*services)["vobj.mReflectionView"];
        ASSERT_EQ(spheres.size(), 16u);
        // Floats 4 to 7 are the second slot: row 1 of the flatteners when there are two, the empty
        // value when there are none.
        EXPECT_EQ(std::vector<float>(spheres.begin() + 4, spheres.begin() + 8),
                  c.flatteners ? (std::vector<float>{10, 11, 12, 13}) : empty);
        // The last slot is empty in both cases, since neither has more than two flatteners.
        EXPECT_EQ(std::vector<float>(spheres.begin() + 12, spheres.end()), empty);

        services->clear();
        auto* depth = new DepthShaderCallback(nullptr, effects.get());
        depth->OnSetMaterial(video::SMaterial());
        depth->OnSetConstants(services.get(), static_cast<s32>(word));
        depth->drop();
        const std::vector<float>& alpha = (*services)["mAlphaOverride"];
        ASSERT_EQ(alpha.size(), 4u) << "a vec4 takes whole groups of four";
        // The depth pass gets the fade and the inverse height in one vector, in its first and last
        // components.
        EXPECT_FLOAT_EQ(alpha[0], 0.25f);
        EXPECT_FLOAT_EQ(alpha[3], c.inverse);
        const std::vector<float>& wind = (*services)["mWindInfo"];
        ASSERT_EQ(wind.size(), 16u);
        // The first slot is checked here and the second in the colour pass; row 0 of the
        // flatteners is 0, 1, 2, 3.
        EXPECT_EQ(std::vector<float>(wind.begin(), wind.begin() + 4),
                  c.flatteners ? (std::vector<float>{0, 1, 2, 3}) : empty);
    }
}

} // namespace
