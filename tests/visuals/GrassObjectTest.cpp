#include "GrassFixture.h"

#include "core/Event.h"
#include "core/RunState.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerPool.h"
#include "scene/UserLevelPaths.h"
#include "visuals/VisualsServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace irr;

namespace {

std::vector<GrassTuftRecord> scatteredRecords(u32 count, f32 size)
{
    std::vector<GrassTuftRecord> records;
    for (u32 i = 0; i < count; ++i)
        records.push_back(
            {std::fmod(static_cast<f32>(i) * 7.3f, size), -0.1f, std::fmod(static_cast<f32>(i) * 3.1f, size), 1.0f});
    return records;
}

class GrassObjectTest : public GrassFixture
{
protected:
    void TearDown() override
    {
        pool.reset();
        GrassFixture::TearDown();
    }
    void startPool() { pool = std::make_unique<WorkerPool>(); }
    void flushJobs() { pool->flushQueue0(); }

    std::unique_ptr<WorkerPool> pool;
};

} // namespace

TEST_F(GrassObjectTest, AttributesReadBackAndBadValuesFallBack)
{
    GrassObject* grass = addGrass(smgr()->getRootSceneNode());
    EXPECT_EQ(grass->getType(), static_cast<scene::ESCENE_NODE_TYPE>(2039));
    EXPECT_EQ(grass->getPatchSize(), 80);
    readAttributes(*grass, {{"PatchSize", "40"},
                            {"DrawDistance", "2"},
                            {"MaxSlopeAngle", "30"},
                            {"Spacing", "2.5"},
                            {"WindStrength", "3"},
                            {"WindRegularity", "0.5"},
                            {"GrassMapPath", "Content/Map.png"}});
    EXPECT_EQ(grass->getPatchSize(), 40);
    EXPECT_EQ(grass->getDrawDistance(), 2.0f);
    EXPECT_EQ(grass->getMaxSlopeAngle(), 30.0f);
    EXPECT_EQ(grass->getSpacing(), 2.5f);
    EXPECT_EQ(grass->getWind().getStrength(), 3.0f);
    EXPECT_EQ(grass->getWind().getRegularity(), 0.5f);
    EXPECT_EQ(grass->getGrassMapPath(), "Content/Map.png");
    EXPECT_FALSE(grass->isBuilt()); // nothing asked a build
    EXPECT_FALSE(grass->getMaterial(0).BackfaceCulling);
    EXPECT_TRUE(grass->getMaterial(0).AntiAliasing & video::EAAM_ALPHA_TO_COVERAGE);
    EXPECT_EQ(grass->getMaterial(0).TextureLayer[0].TextureWrapU, video::ETC_CLAMP);
    // No anisotropic filtering: a card beside the eye, nearly edge-on, held a software
    // rasteriser's frame for minutes (it walks the whole anisotropic footprint).
    for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer)
        EXPECT_EQ(grass->getMaterial(0).TextureLayer[layer].AnisotropicFilter, 0) << "layer " << layer;

    AttributeSet* out = createAttributeSet();
    grass->serializeAttributes(out);
    EXPECT_EQ(out->getAttributeAsFloat("Spacing"), 2.5f);
    EXPECT_EQ(out->getAttributeAsFloat("WindStrength"), 3.0f);
    EXPECT_EQ(out->getAttributeAsFloat("WindRegularity"), 0.5f);
    EXPECT_TRUE(out->existsAttribute("GrassData"));
    out->drop();

    // Values no build can use fall back.
    readAttributes(*grass, {{"PatchSize", "0"}, {"Spacing", "-1"}});
    EXPECT_EQ(grass->getPatchSize(), 80);
    EXPECT_EQ(grass->getSpacing(), 1.2f);
    grass->setImageCount(0, 3);
    EXPECT_EQ(grass->getImageCount(), core::dimension2du(1, 3));
    grass->setImageCount(1000, 1);
    EXPECT_EQ(grass->getImageCount().Width, GrassLimits::MaxImageCount);
}

// Build with GrassData: the stored tufts are dropped and grass placed anew at the next chance,
// and the next save carries the new tufts with Build read back false.
TEST_F(GrassObjectTest, BuildRequestPlacesAnewAndSavesTheTufts)
{
    PhysicsObject* terrain = addFlatTerrain(20, 20);
    GrassObject* grass = addGrass(terrain);
    const std::string stored = encodeGrassData({{1, 0, 1, 1}});
    readAttributes(*grass, {{"Build", "true"}, {"GrassData", stored.c_str()}});
    EXPECT_TRUE(grass->isRebuildRequested());
    EXPECT_TRUE(grass->getTuftRecords().empty());
    grass->OnAnimate(0);
    EXPECT_FALSE(grass->isRebuildRequested());
    EXPECT_TRUE(grass->isBuilt());
    EXPECT_GT(grass->getTuftRecords().size(), 10u);
    EXPECT_NE(grass->getGrassData(), stored);

    AttributeSet* out = createAttributeSet();
    grass->serializeAttributes(out);
    EXPECT_EQ(std::string(out->getAttributeAsString("GrassData").c_str()), grass->getGrassData());
    EXPECT_FALSE(out->existsAttribute("Build") && out->getAttributeAsBool("Build"));
    out->drop();
}

TEST_F(GrassObjectTest, GrassDataStartsTheRightBuild)
{
    startPool();
    PhysicsObject* terrain = addFlatTerrain(50, 50);
    struct Case
    {
        std::string text;
        bool built;    // right after the read
        bool pending;  // a job was posted
        bool hasTufts; // after the job
    } cases[] = {
        {encodeGrassData(scatteredRecords(40, 50)), false, true, true},
        {"AAAAAAAA", true, false, true}, // six bytes: placed at once
        {"%%%%", false, false, false},   // no base64: nothing
    };
    for (const Case& c : cases) {
        GrassObject* grass = addGrass(terrain);
        readAttributes(*grass, {{"GrassData", c.text.c_str()}});
        EXPECT_EQ(grass->isBuilt(), c.built) << c.text;
        EXPECT_EQ(grass->isBuildPending(), c.pending) << c.text;
        flushJobs();
        EXPECT_FALSE(grass->isBuildPending());
        EXPECT_EQ(quadCount(*grass) > 0, c.hasTufts) << c.text;
        if (c.pending) {
            EXPECT_TRUE(grass->isBuilt());
            EXPECT_EQ(quadCount(*grass), 3u * 40u);
            EXPECT_EQ(grass->getGrassData(), c.text); // the stored path keeps the text
            EXPECT_GE(grass->getAverageHeight(), 3.75f);
            EXPECT_LE(grass->getAverageHeight(), 5.0f);
        }
        grass->remove();
    }
}

// A terrain that changes its scale while the stored build runs: the grid is made again for it.
TEST_F(GrassObjectTest, StoredBuildFollowsATerrainChangedMeanwhile)
{
    startPool();
    PhysicsObject* terrain = addFlatTerrain(40, 40);
    GrassObject* grass = addGrass(terrain);
    readAttributes(*grass, {{"GrassData", encodeGrassData(scatteredRecords(30, 40)).c_str()}});
    ASSERT_TRUE(grass->isBuildPending());
    terrain->setScale({2, 2, 2});
    flushJobs();
    flushJobs(); // the build posted again for the new scale
    ASSERT_TRUE(grass->isBuilt());
    const GrassBlade& blade = grass->getPatchGrid()[0][0]->blades.at(0);
    EXPECT_LE(blade.top1.Y - blade.bottom1.Y, 2.5f); // half as high in the terrain's units
    EXPECT_GE(grass->getAverageHeight(), 3.75f);     // the same in the world
}

// The job may still be queued or running when its object goes or rebuilds: nothing of it
// reaches the object afterwards, and nothing races (run under the thread sanitizer).
TEST_F(GrassObjectTest, ObjectDestroyedOrRebuiltMidJob)
{
    startPool();
    PhysicsObject* terrain = addFlatTerrain(100, 100);
    const std::string text = encodeGrassData(scatteredRecords(20000, 100));
    for (int round = 0; round < 3; ++round) {
        GrassObject* gone = addGrass(terrain);
        readAttributes(*gone, {{"GrassData", text.c_str()}, {"PatchSize", "20"}});
        GrassObject* rebuilt = addGrass(terrain);
        readAttributes(*rebuilt, {{"GrassData", text.c_str()}, {"PatchSize", "20"}});
        GrassObject* finished = addGrass(terrain);
        readAttributes(*finished, {{"GrassData", text.c_str()}, {"PatchSize", "20"}});
        ASSERT_TRUE(gone->isBuildPending());
        gone->remove(); // destroyed with its job queued or running

        rebuilt->rebuildGuarded();
        EXPECT_FALSE(rebuilt->isBuildPending());
        EXPECT_TRUE(rebuilt->isBuilt());
        EXPECT_EQ(quadCount(*rebuilt), 3u * 20000u);

        finished->finishPendingBuild();
        EXPECT_FALSE(finished->isBuildPending());
        EXPECT_TRUE(finished->isBuilt());
        EXPECT_EQ(quadCount(*finished), 3u * 20000u);

        flushJobs(); // the completions find nothing to do
        EXPECT_EQ(quadCount(*rebuilt), 3u * 20000u);
        EXPECT_NE(rebuilt->getPatchGrid()[0][0]->buffer, nullptr);
        rebuilt->remove();
        finished->remove();
    }
}

TEST_F(GrassObjectTest, RegistryAndQualityChanges)
{
    PhysicsObject* terrain = addFlatTerrain(30, 30);
    const std::size_t before = GrassObject::registry().size();
    GrassObject* first = addGrass(terrain);
    GrassObject* second = addGrass(terrain);
    readAttributes(*first, {});
    readAttributes(*second, {});
    GrassBuildAccess::setRecords(*second, scatteredRecords(10, 30));
    ASSERT_EQ(GrassObject::registry().size(), before + 2);
    first->remove();
    ASSERT_EQ(GrassObject::registry().size(), before + 1);
    EXPECT_EQ(GrassObject::registry().back(), second);

    // Quality 0 only stops drawing; 2 rebuilds with every other record.
    GrassObject::setGrassQuality(0);
    EXPECT_FALSE(second->isBuilt());
    GrassObject::setGrassQuality(2);
    EXPECT_TRUE(second->isBuilt());
    EXPECT_EQ(quadCount(*second), 15u);
    GrassObject::setGrassQuality(3);
    EXPECT_EQ(quadCount(*second), 30u);
}

TEST_F(GrassObjectTest, ReparentingRebuildsOnTheNewTerrain)
{
    PhysicsObject* small = addFlatTerrain(30, 30);
    PhysicsObject* large = addFlatTerrain(300, 30);
    GrassObject* grass = addGrass(small);
    readAttributes(*grass, {});
    GrassBuildAccess::setRecords(*grass, scatteredRecords(10, 30));
    grass->rebuildGuarded();
    EXPECT_EQ(grass->getPatchGrid().size(), 2u);
    grass->setParent(large);
    EXPECT_EQ(grass->getTerrain(), large);
    EXPECT_EQ(grass->getPatchGrid().size(), 5u);
    EXPECT_EQ(quadCount(*grass), 30u);
    // Away from any terrain: built with nothing to draw.
    grass->setParent(smgr()->getRootSceneNode());
    EXPECT_TRUE(grass->isBuilt());
    EXPECT_TRUE(grass->getPatchGrid().empty());
}

TEST_F(GrassObjectTest, AfterLoadEventServesTheRequest)
{
    Event<> afterLoad;
    visualsServices().levelAfterLoad = [&afterLoad] { return &afterLoad; };
    runState().runtimeActive = true;
    PhysicsObject* terrain = addFlatTerrain(20, 20);
    GrassObject* grass = addGrass(terrain);
    readAttributes(*grass, {{"Build", "true"}});
    EXPECT_FALSE(grass->isBuilt());
    afterLoad.fire();
    EXPECT_TRUE(grass->isBuilt());
    EXPECT_FALSE(grass->getTuftRecords().empty());
    grass->remove();
    EXPECT_EQ(afterLoad.getHandlerCount(), 0u);
    runState().runtimeActive = false;
    visualsServices().levelAfterLoad = nullptr;
}

TEST_F(GrassObjectTest, CloneCarriesTheAttributesAndTufts)
{
    PhysicsObject* terrain = addFlatTerrain(30, 30);
    GrassObject* grass = addGrass(terrain);
    const std::string text = encodeGrassData(scatteredRecords(12, 30));
    readAttributes(*grass, {{"GrassData", text.c_str()}, {"Spacing", "3"}, {"WindStrength", "2"}, {"PatchSize", "20"}});
    auto* copy = static_cast<GrassObject*>(grass->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), terrain);
    EXPECT_EQ(copy->getGrassData(), text);
    EXPECT_EQ(copy->getSpacing(), 3.0f);
    EXPECT_EQ(copy->getWind().getStrength(), 2.0f);
    EXPECT_EQ(copy->getPatchSize(), 20);
    EXPECT_TRUE(copy->isBuilt()); // no worker pool: built at once
    EXPECT_EQ(quadCount(*copy), 36u);
}

TEST_F(GrassObjectTest, ExportWritesOnlyGameContent)
{
    PhysicsObject* terrain = addFlatTerrain(10, 10);
    GrassObject* grass = addGrass(terrain);
    // No splat texture: nothing written, nothing logged as written.
    readAttributes(*grass, {{"ExportGrassMap", "true"}});
    AttributeSet* out = createAttributeSet();
    grass->serializeAttributes(out);
    EXPECT_FALSE(out->getAttributeAsBool("ExportGrassMap"));
    out->drop();
}

TEST(GrassWind, DirectionAndStrength)
{
    WindGenerator wind;
    EXPECT_EQ(wind.getWind({1, 2, 3}, 5000), core::vector2df(0, 0));
    wind.setStrength(2.0f);
    // Without regularity the direction is a full turn: the wind blows along x.
    const core::vector2df steady = wind.getWind({0, 0, 0}, 1000);
    EXPECT_NEAR(steady.X, 2.0f * std::sin(1.0f), 1e-4f);
    EXPECT_NEAR(steady.Y, 0.0f, 1e-4f);
    wind.setRegularity(0.5f);
    const core::vector2df gusty = wind.getWind({10, 0, 5}, 1000);
    EXPECT_NEAR(
        gusty.getLength(),
        std::fabs(2.0f
                  * std::sin((1000.0f + std::cos(1000.0f / 120000.0f) * 70.0f + std::sin(1000.0f / 120000.0f) * 35.0f)
                             / 1000.0f)),
        1e-4f);
    // The noise is a fixed function of its input.
    EXPECT_EQ(windNoise(3.7f), windNoise(3.7f));
    EXPECT_NEAR(smoothedNoise1D(1), -0.11022605141624808, 1e-12);
    EXPECT_NEAR(smoothedNoise1D(-1), 0.2038172404281795, 1e-12); // wraps, never overflows
    EXPECT_LE(std::fabs(windNoise(123.4f)), 2.0f);
}
