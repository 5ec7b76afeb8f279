// The advanced graphics page: its rows from the store, the quality presets (and the custom
// entry they step over), the shadow levels and the grass quality as the render pipeline and the
// grass objects receive them; leaving never restarts.
#include "menus/AdvancedGraphicsScreen.h"

#include "../visuals/GrassFixture.h"
#include "OptionPageRig.h"
#include "gui/GUIOptionCycle.h"
#include "render/EffectHandler.h"

#include <ISceneManager.h>

#include <memory>

using irr::s32;

namespace {

// Runs the advanced graphics page against a settings store and a live effect handler, then
// compares what each step left in the store, in the page's rows and in the handler. Settings are
// stored before the page is opened, because its rows take their values from the store. The page
// reaches the handler through the menu services, while the grass quality is a static value shared
// by all grass objects, so the fixture saves it and puts it back.
class AdvancedGraphicsScreenTest : public test::OptionPageTest
{
protected:
    void SetUp() override
    {
        OptionPageTest::SetUp();
        // The static value outlives the test. Without this copy a quality set by a preset would
        // carry over into whichever test runs next.
        m_savedGrassQuality = GrassObject::grassQuality;
        effects = std::make_unique<EffectHandler>(device(), irr::core::dimension2du(1280, 720));
        // The function looks up the pointer when it is called, so after the handler is reset it
        // returns null and not a stale address.
        menuServices().effectHandler = [this] { return effects.get(); };
        storePreset(true, 2048, 1, 3, 2); // the defaults: preset 3
    }
    void TearDown() override
    {
        // The scene and the handler go before the base tears down, since the handler was built on
        // its device.
        smgr()->clear();
        effects.reset();
        GrassObject::grassQuality = m_savedGrassQuality;
        OptionPageTest::TearDown();
    }
    void storePreset(bool shadows, s32 quality, s32 distance, s32 grass, s32 ambientOcclusion)
    {
        m_settings->setBool("Graphics_Shadows", shadows);
        m_settings->setInt("Graphics_ShadowQuality", quality);
        m_settings->setInt("Graphics_ShadowDistance", distance);
        m_settings->setInt("Graphics_GrassQuality", grass);
        m_settings->setInt("Graphics_AOQuality", ambientOcclusion);
        // The counter starts again here, so that later checks count the page's own writes and not
        // those of the set-up.
        settingWrites = 0;
    }
    AdvancedGraphicsScreen* openPage(bool frontEnd = true)
    {
        return show(new AdvancedGraphicsScreen(nullptr, env(), frontEnd));
    }
    // A grass object with stored tufts over a flat terrain, not built yet.
    GrassObject* addGrass(irr::u32 tufts)
    {
        auto* terrain = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
        // The scene root holds the node from its construction, so dropping the creating reference
        // leaves the pointer valid until the scene is cleared. The grass object below is handed
        // over to its terrain in the same way.
        terrain->drop();
        terrain->setBoundType(BT_NONE);
        irr::scene::SMesh* mesh = test::makeGrassGround(20, 20, [](irr::f32, irr::f32) { return 0.0f; });
        smgr()->addMeshSceneNode(mesh, terrain)->setName("MeshNode");
        // The mesh scene node keeps its own reference to the mesh, so the one from its creation
        // can go.
        mesh->drop();
        terrain->updateBoundingBox();
        auto* grass = new GrassObject(terrain, smgr());
        grass->drop();
        AttributeSet* attributes = createAttributeSet();
        grass->deserializeAttributes(attributes);
        attributes->drop();
        std::vector<GrassTuftRecord> records;
        // The steps of 7.3 and 3.1, wrapped at 20, spread the tufts over the ground the same way
        // in each run. Tuft 3, for example, lies at about x 1.9 (21.9 less 20) and z 9.3.
        for (irr::u32 i = 0; i < tufts; ++i)
            records.push_back({std::fmod(static_cast<irr::f32>(i) * 7.3f, 20.0f), -0.1f,
                               std::fmod(static_cast<irr::f32>(i) * 3.1f, 20.0f), 1.0f});
        GrassBuildAccess::setRecords(*grass, records);
        return grass;
    }
    static irr::u32 quads(const GrassObject& grass)
    {
        // Adds up the blades of each patch in the grid, so the result can be compared between
        // objects whatever way their tufts fall into patches.
        irr::u32 count = 0;
        for (const auto& row : grass.getPatchGrid())
            for (const GrassPatch* patch : row)
                count += static_cast<irr::u32>(patch->blades.size());
        return count;
    }

    std::unique_ptr<EffectHandler> effects;
    s32 m_savedGrassQuality = 0;
};

} // namespace

TEST_F(AdvancedGraphicsScreenTest, BuildsSixRowsFromTheStoreAndWritesNothing)
{
    m_settings->setBool("Graphics_MotionBlur", false);
    // The line above is a write by the test itself, so the counter is cleared again before the
    // page opens.
    settingWrites = 0;
    AdvancedGraphicsScreen* page = openPage();
    // The rows are used through their pointers below, so a wrong count has to stop the test.
    ASSERT_EQ(page->getRowCount(), 6);
    for (s32 i = 0; i < 6; ++i)
        EXPECT_EQ(page->getRow(i)->getID(), AdvancedGraphicsScreen::kFirstRowId + i);
    EXPECT_EQ(page->getPresetRow()->getValue(), 3);
    EXPECT_EQ(page->getShadowsRow()->getIndex(), 2);
    EXPECT_EQ(page->getAmbientOcclusionRow()->getValue(), 2);
    EXPECT_EQ(page->getMotionBlurRow()->getIndex(), 0);
    EXPECT_EQ(page->getBloomVignetteRow()->getIndex(), 1);
    EXPECT_EQ(page->getGrassRow()->getValue(), 3);
    EXPECT_EQ(settingWrites, 0);
    EXPECT_FALSE(page->needsRestart());

    // A change, then leaving: written, closed, no restart in the front end.
    page->getMotionBlurRow()->step(true);
    // With the old file gone, the text found at the end can only have been written on leaving the
    // page.
    std::remove(m_settings->getFilePath().c_str());
    page->back(nullptr);
    ticks(20);
    EXPECT_EQ(restartRequests, 0);
    EXPECT_FALSE(onStack(page));
    EXPECT_NE(configText().find("name=\"Graphics_MotionBlur\" value=\"true\""), std::string::npos) << configText();
}

TEST_F(AdvancedGraphicsScreenTest, ShadowLevelAndPresetFromTheStore)
{
    struct Case
    {
        bool shadows;
        s32 quality, distance, grass, ambientOcclusion;
        // With shadows on, distance 1 gives level 1 or 2 and distance 2 gives level 3 or 4, the
        // higher one for quality 2048. Quality 512 counts as level 1 even at distance 2, and
        // shadows off is level 0 whatever else is stored.
        s32 level, preset;
    };
    // A preset is not an exact match of all values. Ambient occlusion 1 gives preset 3 here, and
    // the fixture's defaults give 3 with a 2. Grass 0 at the top shadow level, on the other hand,
    // makes it custom, 0.
    const Case cases[] = {
        {false, 2048, 2, 4, 2, 0, 0}, {true, 1024, 1, 1, 0, 1, 2}, {true, 2048, 1, 3, 1, 2, 3},
        {true, 1024, 2, 3, 2, 3, 4},  {true, 2048, 2, 4, 2, 4, 5}, {true, 512, 2, 4, 2, 1, 2},
        {true, 2048, 2, 0, 2, 4, 0},
    };
    for (const Case& c : cases) {
        storePreset(c.shadows, c.quality, c.distance, c.grass, c.ambientOcclusion);
        EXPECT_EQ(AdvancedGraphicsScreen::currentShadowLevel(), c.level) << c.quality << "/" << c.distance;
        EXPECT_EQ(AdvancedGraphicsScreen::currentPreset(), c.preset) << c.quality << "/" << c.distance;
    }
}

TEST_F(AdvancedGraphicsScreenTest, PresetsStepOverTheCustomEntryBothWays)
{
    // The highest values are stored first, so that a single step up already has to wrap.
    storePreset(true, 2048, 2, 4, 2);
    AdvancedGraphicsScreen* page = openPage();
    ASSERT_EQ(page->getPresetRow()->getValue(), 5);

    page->getPresetRow()->step(true); // past the top: round to the first preset, not custom
    EXPECT_EQ(page->getPresetRow()->getValue(), 2);
    EXPECT_FALSE(m_settings->getBool("Graphics_Reflection"));
    EXPECT_EQ(m_settings->getInt("Graphics_ShadowQuality"), 1024);
    EXPECT_EQ(m_settings->getInt("Graphics_ShadowDistance"), 1);
    EXPECT_EQ(m_settings->getInt("Graphics_GrassQuality"), 1);
    EXPECT_EQ(m_settings->getInt("Graphics_AOQuality"), 0);
    EXPECT_FALSE(m_settings->getBool("Graphics_MotionBlur"));
    EXPECT_FALSE(m_settings->getBool("Graphics_BloomVignette"));
    EXPECT_EQ(m_settings->getInt("Graphics_ShaderLevel"), 3);
    // The handler is checked beside the store, because a preset has to take effect at once and not
    // only be saved.
    EXPECT_FALSE(effects->hasPlanarReflection());
    EXPECT_FALSE(effects->isPostEffectEnabled(EffectHandler::AmbientOcclusion));
    EXPECT_FALSE(effects->isPostEffectEnabled(EffectHandler::BloomVignette));
    // The other rows have to follow the preset, or the page would show values that are no longer
    // stored.
    EXPECT_EQ(page->getShadowsRow()->getIndex(), 1);
    EXPECT_EQ(page->getGrassRow()->getValue(), 1);
    EXPECT_EQ(page->getAmbientOcclusionRow()->getValue(), 0);
    EXPECT_EQ(page->getMotionBlurRow()->getIndex(), 0);

    page->getPresetRow()->step(false); // below the first: round to the top one
    EXPECT_EQ(page->getPresetRow()->getValue(), 5);
    EXPECT_TRUE(m_settings->getBool("Graphics_Reflection"));
    EXPECT_EQ(m_settings->getInt("Graphics_ShadowQuality"), 2048);
    EXPECT_EQ(m_settings->getInt("Graphics_ShadowDistance"), 2);
    EXPECT_EQ(m_settings->getInt("Graphics_GrassQuality"), 4);
    EXPECT_EQ(m_settings->getInt("Graphics_AOQuality"), 2);
    EXPECT_TRUE(effects->isPostEffectEnabled(EffectHandler::MotionBlur));
    EXPECT_TRUE(effects->hasPlanarReflection());
    EXPECT_EQ(effects->getShadowQuality(), 2048);
    EXPECT_EQ(page->getBloomVignetteRow()->getIndex(), 1);

    // A single row leaves the preset row as it was.
    page->getGrassRow()->step(false);
    EXPECT_EQ(page->getPresetRow()->getValue(), 5);
}

TEST_F(AdvancedGraphicsScreenTest, ShadowsOffKeepTheStoredQualityAndLevelThreeSetsIt)
{
    storePreset(true, 2048, 1, 3, 2);
    AdvancedGraphicsScreen* page = openPage();
    // setIndex only places the row and applies nothing; the step after it does. Were level 1
    // applied here, the stored quality would be 1024 and not the 2048 expected below.
    page->getShadowsRow()->setIndex(1);
    page->getShadowsRow()->step(false); // level 0
    EXPECT_FALSE(m_settings->getBool("Graphics_Shadows"));
    EXPECT_FALSE(effects->areShadowsEnabled());
    // Level 0 clears only the switch. The values kept, 2048 at distance 1, are those of level 2.
    EXPECT_EQ(m_settings->getInt("Graphics_ShadowQuality"), 2048);
    EXPECT_EQ(m_settings->getInt("Graphics_ShadowDistance"), 1);

    page->getShadowsRow()->setIndex(2);
    page->getShadowsRow()->step(true); // level 3
    EXPECT_TRUE(m_settings->getBool("Graphics_Shadows"));
    EXPECT_EQ(m_settings->getInt("Graphics_ShadowQuality"), 1024);
    EXPECT_EQ(m_settings->getInt("Graphics_ShadowDistance"), 2);
    EXPECT_TRUE(effects->areShadowsEnabled());
    EXPECT_EQ(effects->getShadowQuality(), 1024);
    EXPECT_EQ(effects->getShadowDistance(), 2.0f);
}

TEST_F(AdvancedGraphicsScreenTest, GrassOffRebuildsNothingAndHighRebuildsEveryObject)
{
    // Both objects exist before the quality changes, so the step has to reach objects already in
    // the scene.
    GrassObject* first = addGrass(40);
    GrassObject* second = addGrass(10);
    AdvancedGraphicsScreen* page = openPage();

    page->getGrassRow()->setIndex(1);
    page->getGrassRow()->step(false); // 0
    EXPECT_EQ(m_settings->getInt("Graphics_GrassQuality"), 0);
    EXPECT_EQ(GrassObject::grassQuality, 0);
    EXPECT_FALSE(first->isBuilt());
    EXPECT_FALSE(second->isBuilt());

    page->getGrassRow()->setIndex(2);
    page->getGrassRow()->step(true); // 3: every stored tuft
    EXPECT_EQ(m_settings->getInt("Graphics_GrassQuality"), 3);
    EXPECT_EQ(GrassObject::grassQuality, 3);
    EXPECT_TRUE(first->isBuilt());
    EXPECT_TRUE(second->isBuilt());
    // Without this the next check would also pass with no grass at all, as 0 equals 4 times 0.
    EXPECT_GT(quads(*second), 0u);
    // The objects hold 40 and 10 tufts, so planting all of them gives four times the quads in the
    // first.
    EXPECT_EQ(quads(*first), 4 * quads(*second)) << "every stored tuft of each object";
}
