/*
 * Tests how nodes get into the depth and shadow lists and the maths behind the sun's cascades. The
 * plain functions are run over tables: flag words to variants, light directions to distances,
 * camera ranges to splits, and wanted qualities to what a driver can hold. The scene tests use an
 * effect handler on a null device. There the lists are filled for a view and emptied by render()
 * or clearRenderLists(), while scene casters stay registered between frames and feed the lists
 * through listSceneCasters().
 */
#include "render/RenderLists.h"
#include "render/EffectCamera.h"
#include "render/EffectHandler.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderOwner.h"
#include "render/ShadowCascades.h"

#include "common/NullDeviceTest.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace irr;

namespace {

TEST(RenderListsTest, VariantIndicesFollowTheFlagWord)
{
    using namespace ShaderFlag;
    // The table pins which flag wins when several are set. Skinning outranks Wind: with
    // TransparencyRef they give 13, beside plain Skinning's 12. Transparency splits Wind with
    // Grass into 23 and 21 but leaves Grass alone at 20. Flags without a depth variant, such as
    // Terrain and Highlight, end at 10 like an empty word.
    const struct
    {
        u32 flags;
        int variant;
    } cases[] = {
        {Instancing | Wind | Transparency, 17},
        {Instancing | Wind | Grass | TransparencyRef, 22},
        {Instancing | Wind, 16},
        {Instancing | Wind | Grass, 24},
        {Instancing | Skinning | Transparency, 15},
        {Instancing | Grass, 14},
        {Skinning | Wind | TransparencyRef, 13},
        {Skinning, 12},
        {Wind | Transparency, 19},
        {Wind, 18},
        {Wind | Grass | Transparency, 21},
        {Wind | Grass, 23},
        {Grass, 20},
        {Grass | Transparency, 20},
        {TransparencyRef, 11},
        {0, 10},
        {Terrain | Highlight, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderLists::depthVariant(c.flags), c.variant) << std::hex << c.flags;
    // Terrain with transparency gets a mode of its own between opaque, 0, and blended, 2.
    // TransparencyRef stays at mode 0 although it picks variant 11 above.
    EXPECT_EQ(RenderLists::alphaMode(Terrain | Transparency), 1);
    EXPECT_EQ(RenderLists::alphaMode(Transparency), 2);
    EXPECT_EQ(RenderLists::alphaMode(TransparencyRef), 0);
}

TEST(RenderListsTest, SortingGroupsByAlphaModeThenVariant)
{
    std::vector<RenderListEntry> list;
    const int modes[] = {2, 0, 1, 0, 2, 0, 1};
    const int variants[] = {10, 12, 11, 10, 11, 12, 10};
    for (int i = 0; i < 7; ++i) {
        RenderListEntry e;
        e.alphaMode = static_cast<u8>(modes[i]);
        e.variant = variants[i];
        list.push_back(e);
    }
    RenderLists::sort(list);
    for (std::size_t i = 1; i < list.size(); ++i) {
        // Folds both fields into one number with the alpha mode on top: mode 1 with variant 10
        // gives 110 and so follows mode 0 with variant 12, which gives 12. The list holds that
        // last pair twice, so equal neighbours are allowed.
        const auto key = [](const RenderListEntry& e) { return e.alphaMode * 100 + e.variant; };
        EXPECT_LE(key(list[i - 1]), key(list[i])) << i;
    }
}

class RenderListsSceneTest : public test::NullDeviceTest
{};

TEST_F(RenderListsSceneTest, AutomaticPassPlacesANodeByItsMaterials)
{
    scene::ISceneNode* node = smgr()->addCubeSceneNode();
    // The result is a set of bits: 1 for opaque parts, 2 for transparency that writes depth, 4 for
    // transparency in a node that does not. In the last case the transparent material does write
    // depth, yet the result is 1 + 4, because the other material's missing depth write counts too.
    const struct
    {
        const char* name;
        std::vector<bool> transparent;
        std::vector<bool> writesDepth;
        int queues;
    } cases[] = {
        {"opaque", {false}, {true}, 1},
        {"transparent writing depth", {true}, {true}, 2},
        {"transparent without depth", {true}, {false}, 4},
        {"opaque and transparent", {false, true}, {true, true}, 3},
        {"transparent, then opaque without depth", {true, false}, {true, false}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<video::SMaterial> materials(c.transparent.size());
        for (std::size_t i = 0; i < materials.size(); ++i)
            materials[i].ZWriteEnable = c.writesDepth[i];
        // A node with the case's materials.
        struct Node : scene::ISceneNode
        {
            // Keeps a reference to the case's vector, so that vector has to outlive the node.
            Node(scene::ISceneNode* p, scene::ISceneManager* s, std::vector<video::SMaterial>& m)
                : ISceneNode(p, s, -1), materials(m)
            {}
            void render() override {}
            const core::aabbox3df& getBoundingBox() const override { return box; }
            u32 getMaterialCount() const override { return static_cast<u32>(materials.size()); }
            video::SMaterial& getMaterial(u32 i) override { return materials[i]; }
            std::vector<video::SMaterial>& materials;
            core::aabbox3df box;
        };
        Node* n = new Node(node, smgr(), materials);
        EXPECT_EQ(RenderLists::automaticQueues(n, [&](u32 i) { return c.transparent[i]; }), c.queues);
        // Both calls are needed: remove() gives back the parent's reference and drop() the one
        // taken by new.
        n->remove();
        n->drop();
    }
    EXPECT_EQ(RenderLists::automaticQueues(nullptr, [](u32) { return false; }), 0);
}

TEST_F(RenderListsSceneTest, ListsTakeEntriesWithCullingAndClearAfterTheView)
{
    EffectHandler effects(device(), core::dimension2du(1280, 720));
    scene::ISceneNode* cube = smgr()->addCubeSceneNode(2.0f, nullptr, -1, {5, 0, 0});
    // No frame has run, so the absolute position is brought up to date by hand before the world
    // box is taken. A cube of side 2 at x = 5 starts at x = 4, the edge checked below.
    cube->updateAbsolutePosition();
    EXPECT_EQ(effects.addDepthNode(cube, ShaderFlag::Transparency), 2);
    // A null node is turned down and leaves no entry: the depth list still holds just the cube.
    EXPECT_EQ(effects.addDepthNode(nullptr, 0), 0);
    effects.addShadowNode(cube, ShaderFlag::Skinning);
    ASSERT_EQ(effects.getDepthList().size(), 1u);
    ASSERT_EQ(effects.getShadowList().size(), 1u);
    const RenderListEntry& shadow = effects.getShadowList()[0];
    // Shadow entries use variant numbers of their own: Skinning is 27 here but 12 in the depth
    // table.
    EXPECT_EQ(shadow.variant, 27);
    EXPECT_EQ(shadow.culling.valid, 1);
    EXPECT_EQ(shadow.culling.hasWorldBox, 1);
    EXPECT_FLOAT_EQ(shadow.culling.worldBox.MinEdge.X, 4.0f);
    EXPECT_EQ(shadow.alphaMode, 0);

    // A grass object's box is a placeholder far above the scene: its entries take no world box.
    struct GrassNode : scene::ISceneNode, ShaderOwner
    {
        using ISceneNode::ISceneNode;
        void render() override {}
        const core::aabbox3df& getBoundingBox() const override { return box; }
        Role shaderRole() const override { return Role::Grass; }
        core::aabbox3df box{0, 10000, 0, 0, 10000, 0};
    };
    auto* grass = new GrassNode(smgr()->getRootSceneNode(), smgr(), -1);
    effects.addShadowNode(grass, ShaderFlag::Grass);
    ASSERT_EQ(effects.getShadowList().size(), 2u);
    EXPECT_EQ(effects.getShadowList()[1].culling.grass, 1);
    EXPECT_EQ(effects.getShadowList()[1].culling.hasWorldBox, 0);
    grass->remove();
    grass->drop();

    effects.addRefractiveObject(cube);
    effects.addRefractiveObject(cube);
    effects.addScreenTextureObject(cube);
    effects.addScreenTextureObject(cube);
    // The cube may stand in both lists at once: four calls leave one refractive and one
    // screen-texture entry.
    EXPECT_EQ(effects.registrationCount(), 2u) << "each object once";

    // A new camera becomes the active one in Irrlicht, which gives render() a view to draw.
    smgr()->addCameraSceneNode();
    effects.render();
    EXPECT_TRUE(effects.getDepthList().empty());
    EXPECT_TRUE(effects.getShadowList().empty());
    effects.addShadowNode(cube, 0);
    effects.clearRenderLists();
    EXPECT_TRUE(effects.getShadowList().empty());
}

// Scene casters are kept in a list instead of being found by a walk of the scene each frame:
// a frame lists the shown ones, and a node the scene let go leaves the list.
TEST_F(RenderListsSceneTest, SceneCastersJoinOnceAndLeaveWhenTheSceneLetsThemGo)
{
    EffectHandler effects(device(), core::dimension2du(1280, 720));
    scene::ISceneNode* holder = smgr()->addEmptySceneNode();
    scene::IMeshSceneNode* cube = smgr()->addCubeSceneNode(2.0f, holder);
    scene::IMeshSceneNode* marker = smgr()->addCubeSceneNode(2.0f);
    marker->setIsDebugObject(true);
    // The cube comes twice and the holder has no geometry, so two casters remain. The marker is
    // counted as a caster, but the lists further down leave it out.
    for (scene::ISceneNode* node : {static_cast<scene::ISceneNode*>(cube), static_cast<scene::ISceneNode*>(cube),
                                    static_cast<scene::ISceneNode*>(marker), holder})
        effects.addSceneCaster(node);
    EXPECT_EQ(effects.sceneCasterCount(), 2u) << "each node once, and only nodes with geometry";

    struct Case
    {
        const char* name;
        bool holderShown;
        std::size_t listed;
    };
    for (const Case& c : {Case{"shown", true, 1u}, Case{"under a hidden node", false, 0u}}) {
        // The cube's own visible flag stays set in both cases, so the listing has to look at its
        // parents too.
        holder->setVisible(c.holderShown);
        effects.listSceneCasters();
        EXPECT_EQ(effects.getShadowList().size(), c.listed) << c.name;
        EXPECT_EQ(effects.getDepthList().size(), c.listed) << c.name;
        if (!effects.getShadowList().empty())
            EXPECT_EQ(effects.getShadowList()[0].sceneNode, cube) << "the marker is a debug object";
        // Empty the lists by hand, as no view is rendered here, so that the next case counts only
        // its own entries.
        effects.clearRenderLists();
    }
    holder->setVisible(true);

    // Out of the scene but still held elsewhere: not drawn, still known.
    cube->grab();
    cube->remove();
    effects.listSceneCasters();
    EXPECT_TRUE(effects.getShadowList().empty());
    EXPECT_EQ(effects.sceneCasterCount(), 2u);
    // Let go for good: it leaves.
    cube->drop();
    // The count falls from 2 to 1 with this listing, without a removeSceneCaster call for the
    // cube.
    effects.listSceneCasters();
    EXPECT_EQ(effects.sceneCasterCount(), 1u);
    effects.removeSceneCaster(marker);
    EXPECT_EQ(effects.sceneCasterCount(), 0u);
}

TEST(ShadowMathTest, SplitsFollowTheViewCamera)
{
    // The camera's far value is held at 200. Inner splits fit three quarters of even spacing plus
    // one quarter of logarithmic spacing: for three cascades from 1 to 60 the first is 0.75 *
    // 20.667 + 0.25 * 3.915 = 16.48. A set of n cascades has n + 1 splits, counting both ends.
    const struct
    {
        int cascades;
        float nearValue, farValue;
        std::vector<float> splits;
    } cases[] = {
        {1, 1.0f, 500.0f, {1.0f, 200.0f}},
        {3, 1.0f, 500.0f, {1.0f, 25.0f, 108.8f, 200.0f}}, // the first inner split is capped at 25
        {3, 1.0f, 60.0f, {1.0f, 16.48f, 34.08f, 60.0f}},
        {2, 0.0f, 100.0f, {0.1f, 38.33f, 100.0f}}, // a near of 0 is taken as 0.1
        {4, -5.0f, 50.0f, {0.1f, 9.55f, 19.35f, 30.79f, 50.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cascades);
        CascadeSet set;
        // The count must be set first, as computeSplits takes the number of slices from the set.
        set.setCount(c.cascades);
        ShadowMath::computeSplits(set, c.nearValue, c.farValue);
        for (std::size_t i = 0; i < c.splits.size(); ++i) {
            EXPECT_TRUE(std::isfinite(set.split[i]));
            EXPECT_NEAR(set.split[i], c.splits[i], 0.05f) << i;
        }
    }
    CascadeSet clamped;
    // Counts are held to the range 1 to 4, which matches the four quarters of the atlas.
    clamped.setCount(9);
    EXPECT_EQ(clamped.count, 4);
    clamped.setCount(0);
    EXPECT_EQ(clamped.count, 1);
}

TEST(ShadowMathTest, MaximumDistanceByLightDirection)
{
    // For a sun above the horizon the values fit 600 + 1500 * (1 - y): a y of 0.8 gives 900 and
    // 0.001 gives 2098.5. At y = 0 or below the distance falls back to 600.
    const struct
    {
        core::vector3df d;
        float distance;
    } cases[] = {
        {{0, 1, 0}, 600.0f}, {{1, 0.001f, 0}, 2098.5f}, {{0, -1, 0}, 600.0f},
        {{1, 0, 0}, 600.0f}, {{0.6f, 0.8f, 0}, 900.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ShadowMath::maxDistanceFor(c.d), c.distance, 0.01f) << c.d.X << " " << c.d.Y;
    // A zero, NaN or infinite vector can't be normalised, so no light view could be built from it.
    EXPECT_FALSE(ShadowMath::isUsableDirection({0, 0, 0}));
    EXPECT_FALSE(ShadowMath::isUsableDirection({NAN, 1, 0}));
    EXPECT_FALSE(ShadowMath::isUsableDirection({INFINITY, 1, 0}));
    EXPECT_TRUE(ShadowMath::isUsableDirection({0, 1, 0}));
}

TEST(ShadowMathTest, CascadeMatricesMapTheSliceIntoItsQuarter)
{
    // The slice of a view: the near face at z = 10 is 2 wide and 2 high, the far face at z = 30 is
    // 6 wide and 4 high.
    core::vector3df corners[8] = {{-1, 0, 10}, {1, 0, 10}, {-1, 2, 10}, {1, 2, 10},
                                  {-3, 0, 30}, {3, 0, 30}, {-3, 4, 30}, {3, 4, 30}};
    core::matrix4 view;
    // The light looks straight down, so the up vector has to lie along z; one along y would be
    // parallel to the view and give no usable axes.
    view.buildCameraLookAtMatrixLH({0, 100, 20}, {0, 0, 20}, {0, 0, 1});
    // The right-hand matrix acts first: points go through the light's view, then the crop fitted
    // around the corners, then the move into a quarter.
    const core::matrix4 cascade = ShadowMath::cropProjection(view, corners) * view;
    for (int q = 0; q < 4; ++q) {
        const core::matrix4 t = ShadowMath::textureMatrix(q, true) * cascade;
        // Odd quarters start at u = 0.5, and quarters 0 and 1 start at v = 0.5. Quarter 1 thus
        // covers 0.5 to 1 on both axes, and quarter 2 covers 0 to 0.5 on both.
        const float lowU = 0.5f * static_cast<float>(q % 2), lowV = q < 2 ? 0.5f : 0.0f;
        for (const core::vector3df& c : corners) {
            f32 p[4] = {c.X, c.Y, c.Z, 1};
            t.multiplyWith1x4Matrix(p);
            EXPECT_GE(p[0] + 1e-4f, lowU) << q;
            EXPECT_LE(p[0] - 1e-4f, lowU + 0.5f) << q;
            EXPECT_GE(p[1] + 1e-4f, lowV) << q;
            EXPECT_LE(p[1] - 1e-4f, lowV + 0.5f) << q;
            // A scale and bias of one half put a depth of 0 to 1 into 0.5 to 1.
            EXPECT_GE(p[2], 0.5f);
            EXPECT_LE(p[2], 1.0f);
        }
    }
}

TEST_F(RenderListsSceneTest, EffectCamerasAreOrthographicAndBadDirectionsTurnShadowsOff)
{
    EffectHandler effects(device(), core::dimension2du(1280, 720));
    // A distance of 2 asks for three cascades, as the count below confirms.
    effects.setShadowDistance(2.0f);
    effects.createEffectCameras({0.2f, 1.0f, 0.1f});
    EffectCamera* camera = effects.getShadowCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->getName(), "EffectHandler_ShadowCamera");
    EXPECT_EQ(effects.getCascadeCount(), 3);
    EXPECT_NEAR(camera->getFOV(), 87.266464f * 12.5f, 0.01f);
    camera->setNearValue(2.0f); // a stock camera would rebuild a perspective projection here
    const core::matrix4& p = camera->getProjectionMatrix();
    // The FOV of this camera holds the width of its box, not an angle, so the first term is 2 /
    // width.
    EXPECT_NEAR(p[0], 2.0f / camera->getFOV(), 1e-6f);
    // Left-handed orthographic depth for near 2 and far 700: a scale of 1 / 698, and below it an
    // offset of near / (near - far), which is -2 / 698.
    EXPECT_NEAR(p[10], 1.0f / (700.0f - 2.0f), 1e-6f);
    EXPECT_NEAR(p[14], 2.0f / (2.0f - 700.0f), 1e-6f);
    EXPECT_EQ(p[11], 0.0f) << "no perspective divide";
    EXPECT_NE(smgr()->getSceneNodeFromName("EffectHandler_WeatherCamera"), nullptr);
    EXPECT_NE(smgr()->getSceneNodeFromName("EffectHandler_WaterRippleCamera"), nullptr);

    // An unusable direction must switch shadows off without leaving NaN in matrices that are still
    // read.
    effects.createEffectCameras({0, 0, 0});
    EXPECT_FALSE(effects.areShadowsActive());
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(effects.getShadowViewMatrix(0)[i]));
    effects.createEffectCameras({NAN, 1, 0});
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(effects.getShadowMatrix(0)[i]));

    smgr()->clear(); // a level change
    // The scene has let its cameras go, but the handler holds on to its own and must add the same
    // object again, which the pointer comparison proves.
    effects.createEffectCameras({0, 1, 0});
    EXPECT_EQ(smgr()->getSceneNodeFromName("EffectHandler_ShadowCamera"), camera) << "put back into the scene";
}

TEST(ShadowQualityTest, SettingsComeToAMapTheDriverCanHold)
{
    // The atlas is twice the quality on a side, so the quality is halved until it fits: 3000 would
    // need 6000 of 4096 and becomes 1500. A largest size of 0 sets no limit, yet 1 << 30 is still
    // halved, because twice that no longer fits an int. A quality of 0 or less becomes 512.
    const struct
    {
        int quality;
        u32 largest;
        int want;
    } cases[] = {
        {1024, 16384, 1024}, {2048, 4096, 2048}, {4096, 4096, 2048},    {3000, 4096, 1500},
        {0, 4096, 512},      {-5, 0, 512},       {1 << 30, 0, 1 << 29}, {8192, 0, 8192},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EffectHandler::clampShadowQuality(c.quality, c.largest), c.want) << c.quality << " " << c.largest;
}

} // namespace
