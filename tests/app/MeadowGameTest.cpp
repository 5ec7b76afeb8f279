// The meadow in the running game: it loads without a complaint, its grass is placed over the
// terrain from the grass map (none on the dirt path, the rocky knoll or the cliff), the
// walker's path line is made, the capsule zone counts a visit, the sauce lump's splat tints the
// blades under it, and the level's own trigger turns the weather clear, rain, snow, sandstorm
// and clear again.
#include "GameRun.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelInfo.h"
#include "navigation/WaypointObject.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "visuals/GrassObject.h"
#include "visuals/LineMesh.h"

#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <IAttributes.h>
#include <IFileSystem.h>
#include <IrrlichtDevice.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace irr;

constexpr const char* kMeadowLevel = "Content/Levels/MeadowDemo.irr";

// The meadow's layout, as tools/content/make_meadow_demo.py lays it out.
constexpr f32 kTerrainEdge = 200.0f;
constexpr f32 kPatchSize = 40.0f;
const core::vector2df kKnoll(46.0f, 22.0f);
constexpr f32 kKnollRadius = 11.0f;
constexpr f32 kCliffZ = 72.0f;
const core::vector3df kCapsuleZone(-14.0f, 2.1f, -54.0f); // the player's middle, in the zone
constexpr u32 kNoTint = 0x00FFFFFF;

// The middle of the dirt path at z.
f32 pathX(f32 z) { return 18.0f * std::sin(z / 37.0f) - 6.0f; }

class MeadowGameTest : public test::WindowlessGameTest
{
protected:
    void SetUp() override
    {
        WindowlessGameTest::SetUp();
        if (HasFatalFailure())
            return;
        // What loading the meadow prints, to be read for complaints.
        testing::internal::CaptureStdout();
        enter(kMeadowLevel);
        m_loadLog = testing::internal::GetCapturedStdout();
    }

    static GrassObject* grass()
    {
        scene::ISceneNode* node = test::find("MeadowGrass");
        return node && static_cast<s32>(node->getType()) == SOT_GRASS ? static_cast<GrassObject*>(node) : nullptr;
    }
    template <class T>
    static T* named(const char* name)
    {
        return dynamic_cast<T*>(test::find(name));
    }

    std::string m_loadLog;
};

TEST_F(MeadowGameTest, LoadsWithoutAComplaintAndPlacesItsGrassFromTheGrassMap)
{
    std::istringstream lines(m_loadLog);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.find("ERROR") == std::string::npos && line.find("Warning") == std::string::npos)
            << "loading the meadow: " << line;

    GrassObject* meadow = grass();
    ASSERT_NE(meadow, nullptr) << "the terrain carries a grass object";
    ASSERT_TRUE(test::runUntil([&] { return meadow->isBuilt(); }, 10.0)) << "the grass is built after the load";
    ASSERT_NE(meadow->getTerrain(), nullptr) << "its parent physics object is its terrain";
    EXPECT_EQ(meadow->getTerrain(), named<PhysicsObject>("MeadowTerrain"));
    EXPECT_EQ(meadow->getImageCount(), core::dimension2du(4, 1)) << "four tufts in the atlas";

    // 200 units across in cells of 40: five, and the two the grid always adds.
    const auto& grid = meadow->getPatchGrid();
    ASSERT_EQ(grid.size(), static_cast<size_t>(kTerrainEdge / kPatchSize) + 2);
    size_t quads = 0;
    for (const auto& row : grid)
        for (const GrassPatch* patch : row)
            quads += patch && patch->buffer ? patch->buffer->getVertexCount() / 4 : 0;

    // Placed from the grass map: over a thousand tufts of the map's densities, on the meadow only.
    const std::vector<GrassTuftRecord>& tufts = meadow->getTuftRecords();
    ASSERT_GT(tufts.size(), 1000u) << "the grass map steers a placement over the whole meadow";
    EXPECT_GE(quads, 3 * tufts.size()) << "every tuft's three quads are in the patches' buffers";
    EXPECT_FALSE(meadow->getGrassData().empty()) << "the placement is kept for the next save";
    size_t onPath = 0, onKnoll = 0, onCliff = 0, outOfRange = 0;
    for (const GrassTuftRecord& t : tufts) {
        onPath += std::fabs(t.x - pathX(t.z)) < 2.5f ? 1 : 0;
        onKnoll += (core::vector2df(t.x, t.z) - kKnoll).getLength() < 0.8f * kKnollRadius ? 1 : 0;
        onCliff += t.z > kCliffZ ? 1 : 0;
        outOfRange += t.density < 0.2f || t.density > 0.55f ? 1 : 0;
    }
    EXPECT_EQ(onPath, 0u) << "tufts on the dirt path";
    EXPECT_EQ(onKnoll, 0u) << "tufts on the rocky knoll";
    EXPECT_EQ(onCliff, 0u) << "tufts on the cliff";
    EXPECT_EQ(outOfRange, 0u) << "densities are the map's green / 128 (0.22 to 0.5)";
}

// The level keeps the tufts of one Build, so it loads without placing grass: a Build now places
// the same tufts. When it does not (the terrain or the grass map changed), the new tufts are
// written beside the test program for tools/content/make_meadow_demo.py --grass-data.
TEST_F(MeadowGameTest, TheLevelKeepsTheTuftsOfOneBuild)
{
    GrassObject* meadow = grass();
    ASSERT_NE(meadow, nullptr);
    ASSERT_TRUE(test::runUntil([&] { return meadow->isBuilt(); }, 10.0));
    const std::string kept = meadow->getGrassData();

    io::IAttributes* request = game.getDevice()->getFileSystem()->createEmptyAttributes();
    meadow->serializeAttributes(request);
    request->setAttribute("Build", true);
    meadow->deserializeAttributes(request);
    request->drop();
    ASSERT_TRUE(test::runUntil([&] { return meadow->isBuilt() && !meadow->isRebuildRequested(); }, 10.0));
    const std::string placed = meadow->getGrassData();
    ASSERT_FALSE(placed.empty());
    if (placed != kept) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        std::ofstream(folder / "MeadowGrassData.txt") << placed << "\n";
    }
    EXPECT_TRUE(placed == kept) << "the level's GrassData is not one Build's placement: run "
                                   "tools/content/make_meadow_demo.py --grass-data build/tests/MeadowGrassData.txt";
}

TEST_F(MeadowGameTest, ThePathLineIsMadeTheCapsuleCountsAVisitAndTheSauceTintsTheGrass)
{
    GrassObject* meadow = grass();
    ASSERT_NE(meadow, nullptr);
    ASSERT_TRUE(test::runUntil([&] { return meadow->isBuilt(); }, 10.0));

    // The walker's path line is made (a walking path: the waypoint is tagged "Path").
    auto* path = named<WaypointObject>("WalkPath");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->getVisualizePath());
    ASSERT_TRUE(test::runUntil([&] { return path->getPathLine() && path->getPathLine()->built; }, 10.0))
        << "the path line is made";

    // Stepping into the capsule counts one visit.
    auto* visits = named<VariableObject>("CapsuleVisits");
    ASSERT_NE(visits, nullptr);
    EXPECT_EQ(visits->getValue(), 0.0f);
    PlayerObject* player = runState().getPlayer(0);
    ASSERT_NE(player, nullptr);
    player->teleport(kCapsuleZone);
    EXPECT_TRUE(test::runUntil([&] { return visits->getValue() == 1.0f; }, 5.0)) << "the capsule zone sees the player";

    // The lump lands in the grass and the trigger splats it: the blades round it take its tint.
    ASSERT_TRUE(test::runUntil([&] { return !meadow->getColourSplats().empty(); }, 10.0))
        << "the sauce splats the grass";
    const GrassColourSplat& splat = meadow->getColourSplats().front();
    EXPECT_NE(splat.decal, nullptr);
    EXPECT_GT(splat.radius, 1.0f) << "a quarter of the decal's size";
    size_t tinted = 0;
    for (const auto& row : meadow->getPatchGrid())
        for (const GrassPatch* patch : row)
            if (patch && patch->buffer)
                for (u32 i = 0; i < patch->buffer->getVertexCount(); ++i)
                    tinted += patch->buffer->Vertices[i].Color.color != kNoTint ? 1 : 0;
    EXPECT_GT(tinted, 0u) << "blades under the splat are tinted";
}

TEST_F(MeadowGameTest, TheLevelsOwnTriggerTurnsTheWeather)
{
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getWeather(), 0) << "the meadow starts clear";
    // Each weather holds for eight seconds, in turn, and round again.
    EXPECT_TRUE(test::runUntil([&] { return info->getWeather() == 1; }, 12.0)) << "rain follows";
    EXPECT_TRUE(test::runUntil([&] { return info->getWeather() == 2; }, 12.0)) << "snow follows the rain";
    EXPECT_TRUE(test::runUntil([&] { return info->getWeather() == 3; }, 12.0)) << "a sandstorm follows the snow";
    EXPECT_TRUE(test::runUntil([&] { return info->getWeather() == 0; }, 12.0)) << "and it clears again";
}

} // namespace
