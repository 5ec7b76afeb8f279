// The meadow in the whole game on OpenGL, as the player stands in it: the level loads without a
// complaint, its grass is built over the terrain from the grass map (none on the dirt path, the
// rocky knoll or the cliff) and fills the view over the meadow, the layered night sky covers
// the view above the horizon and shows the full moon in the east, the sauce lump's splat tints
// the blades under it, the walker's path line is drawn, the capsule zone counts a visit, and
// the level's own trigger turns the weather clear, rain, snow, sandstorm and clear again, the
// rain drawn over the view. The frames are written beside the test program (Meadow*.png).
#include "FirstPersonGame.h"
#include "levels/LevelInfo.h"
#include "navigation/WaypointObject.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "visuals/GrassObject.h"
#include "visuals/LineMesh.h"
#include "visuals/SkyboxObject.h"

#include <IImage.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>

namespace {

using namespace irr;

constexpr const char* kMeadowLevel = "Content/Levels/MeadowDemo.irr";

// The meadow's layout, as tools/content/make_meadow_demo.py lays it out.
constexpr f32 kTerrainHalf = 100.0f;
constexpr s32 kPatchSize = 40;
const core::vector3df kOverTheMeadow(0.0f, 0.0f, -30.0f); // ahead of the start, on the grass
const core::vector3df kKnoll(46.0f, 0.0f, 22.0f);
constexpr f32 kKnollRadius = 11.0f;
constexpr f32 kCliffZ = 72.0f;
const core::vector3df kCapsuleZone(-14.0f, 2.1f, -54.0f); // the player's middle, in the zone
constexpr u32 kNoTint = 0x00FFFFFF;
// 4 am: the moon, opposite the sun, stands 60 degrees round from the zenith towards +x.
const core::vector3df kMoonDirection = core::vector3df(std::sin(core::PI / 3.0f), std::cos(core::PI / 3.0f), 0.25f)
                                           .normalize();

// The middle of the dirt path at z (no grass within a few units of it).
f32 pathX(f32 z) { return 18.0f * std::sin(z / 37.0f) - 6.0f; }

f32 brightness(video::SColor c) { return (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f; }

bool grassGreen(video::SColor c)
{
    return c.getGreen() > 30 && c.getGreen() > c.getRed() * 5 / 4 && c.getGreen() > c.getBlue() * 5 / 4;
}

// The part of the pixels in rows [top, bottom) of the picture that pass the test.
double share(video::IImage* picture, f32 top, f32 bottom, const std::function<bool(video::SColor)>& test)
{
    const core::dimension2du size = picture->getDimension();
    int passed = 0, all = 0;
    for (u32 y = static_cast<u32>(size.Height * top); y < static_cast<u32>(size.Height * bottom); y += 2)
        for (u32 x = 0; x < size.Width; x += 2) {
            ++all;
            passed += test(picture->getPixel(x, y)) ? 1 : 0;
        }
    return all ? static_cast<double>(passed) / all : 0.0;
}

// The part of the pixels in rows [top, bottom) that differ clearly between two pictures.
double changed(video::IImage* a, video::IImage* b, f32 top, f32 bottom, u32 by)
{
    const core::dimension2du size = a->getDimension();
    int passed = 0, all = 0;
    for (u32 y = static_cast<u32>(size.Height * top); y < static_cast<u32>(size.Height * bottom); y += 2)
        for (u32 x = 0; x < size.Width; x += 2) {
            const video::SColor p = a->getPixel(x, y), q = b->getPixel(x, y);
            const u32 d = static_cast<u32>(std::abs(static_cast<int>(p.getRed()) - static_cast<int>(q.getRed()))
                                           + std::abs(static_cast<int>(p.getGreen()) - static_cast<int>(q.getGreen()))
                                           + std::abs(static_cast<int>(p.getBlue()) - static_cast<int>(q.getBlue())));
            ++all;
            passed += d > by ? 1 : 0;
        }
    return all ? static_cast<double>(passed) / all : 0.0;
}

class MeadowGlTest : public test::FirstPersonGameTest
{
protected:
    MeadowGlTest() { m_level = kMeadowLevel; }

    void SetUp() override
    {
        // What loading the meadow prints, to be read for complaints.
        testing::internal::CaptureStdout();
        FirstPersonGameTest::SetUp();
        m_loadLog = testing::internal::GetCapturedStdout();
    }

    // The grass object of the meadow (found by its type: the level names it once).
    static GrassObject* grass()
    {
        scene::ISceneNode* node = named("MeadowGrass");
        return node && static_cast<s32>(node->getType()) == SOT_GRASS ? static_cast<GrassObject*>(node) : nullptr;
    }

    // The view drawn by the next step, kept beside the test program under the name given.
    video::IImage* picture(const char* name)
    {
        video::IImage* shown = shot("MEADOW_FRAME");
        if (!shown)
            return nullptr;
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        if (!error)
            game.getVideoDriver()->writeImageToFile(shown, (folder / name).string().c_str());
        return shown;
    }

    std::string m_loadLog;
};

TEST_F(MeadowGlTest, LoadsWithoutAComplaintAndBuildsItsGrassFromTheGrassMap)
{
    std::istringstream lines(m_loadLog);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.find("ERROR") == std::string::npos && line.find("Warning") == std::string::npos)
            << "loading the meadow: " << line;

    GrassObject* meadow = grass();
    ASSERT_NE(meadow, nullptr) << "the terrain carries a grass object";
    ASSERT_TRUE(stepUntil([&] { return meadow->isBuilt(); }, 5.0)) << "the grass is built after the load";
    ASSERT_NE(meadow->getTerrain(), nullptr) << "its parent physics object is its terrain";
    EXPECT_EQ(meadow->getTerrain(), named<PhysicsObject>("MeadowTerrain"));
    EXPECT_EQ(meadow->getImageCount(), core::dimension2du(4, 1)) << "four tufts in the atlas";

    // 200 units across in cells of 40: five, and the two the grid always adds.
    const auto& grid = meadow->getPatchGrid();
    ASSERT_EQ(grid.size(), static_cast<size_t>(2 * kTerrainHalf / kPatchSize + 2));
    u32 quads = 0;
    for (const auto& row : grid)
        for (const GrassPatch* patch : row)
            quads += patch && patch->buffer ? patch->buffer->getVertexCount() / 4 : 0;

    // Placed from the grass map: a few thousand tufts, of the map's densities, on the meadow
    // only. The path, the knoll and the cliff have no grass in the map (and are too steep).
    const std::vector<GrassTuftRecord>& tufts = meadow->getTuftRecords();
    ASSERT_GT(tufts.size(), 2000u) << "the grass map steers a placement over the whole meadow";
    EXPECT_GT(quads, 3 * tufts.size() / 2) << "the tufts are in the patches' buffers";
    EXPECT_FALSE(meadow->getGrassData().empty()) << "the placement is kept for the next save";
    size_t onPath = 0, onKnoll = 0, onCliff = 0, outOfRange = 0;
    for (const GrassTuftRecord& t : tufts) {
        onPath += std::fabs(t.x - pathX(t.z)) < 2.5f ? 1 : 0;
        onKnoll += core::vector2df(t.x - kKnoll.X, t.z - kKnoll.Z).getLength() < 0.8f * kKnollRadius ? 1 : 0;
        onCliff += t.z > kCliffZ ? 1 : 0;
        outOfRange += t.density < 0.2f || t.density > 0.55f ? 1 : 0;
    }
    EXPECT_EQ(onPath, 0u) << "tufts on the dirt path";
    EXPECT_EQ(onKnoll, 0u) << "tufts on the rocky knoll";
    EXPECT_EQ(onCliff, 0u) << "tufts on the cliff";
    EXPECT_EQ(outOfRange, 0u) << "densities are the map's green / 128 (0.22 to 0.5)";
}

TEST_F(MeadowGlTest, GrassFillsTheViewAndTheNightSkyShowsTheMoon)
{
    GrassObject* meadow = grass();
    ASSERT_NE(meadow, nullptr);
    ASSERT_TRUE(stepUntil([&] { return meadow->isBuilt(); }, 5.0));
    auto* sky = named<SkyboxObject>("NightSky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->getOverrideMaterial(), SkyboxObject::Layered);
    ASSERT_NE(LevelInfo::getCurrent(), nullptr);
    EXPECT_EQ(LevelInfo::getCurrent()->getDayPhase(), DAY_PHASE_NIGHT) << "the meadow starts at night";
    EXPECT_NE(sky->getMoonTexture(), nullptr) << "the level's moon phase reaches the layered sky";

    // Over the meadow: the lower half is grass, and hiding the grass leaves bare ground.
    lookAt(kOverTheMeadow);
    seconds(0.5);
    video::IImage* withGrass = picture("MeadowGrass.png");
    ASSERT_NE(withGrass, nullptr);
    meadow->setVisible(false);
    video::IImage* bare = picture("MeadowBare.png");
    meadow->setVisible(true);
    ASSERT_NE(bare, nullptr);
    const double green = share(withGrass, 0.5f, 1.0f, grassGreen);
    const double bareGreen = share(bare, 0.5f, 1.0f, grassGreen);
    EXPECT_GT(green, 0.25) << "green blades in the lower half";
    EXPECT_GT(green, bareGreen + 0.15) << "the green is the grass's (bare ground: " << bareGreen << ")";

    // Above the horizon the sky covers what the frame is cleared to.
    sky->setVisible(false);
    video::IImage* skyless = picture("MeadowSkyless.png");
    sky->setVisible(true);
    ASSERT_NE(skyless, nullptr);
    EXPECT_GT(changed(withGrass, skyless, 0.0f, 0.3f, 12), 0.9) << "the sky fills the upper part";

    // In the east the full moon: bright in the middle of the view, dark sky round it.
    const core::vector3df eye = playerCamera()->getAbsolutePosition();
    lookAt(eye + kMoonDirection * 100.0f);
    seconds(0.2);
    video::IImage* moon = picture("MeadowMoon.png");
    ASSERT_NE(moon, nullptr);
    const core::vector3df moonAt = eye + kMoonDirection * 100.0f;
    const core::vector3df besideMoon = moonAt + core::vector3df(0, 0, 45.0f); // 25 degrees off
    const double lit = partAround(moon, moonAt, 12, [](video::SColor c) { return brightness(c) > 110; });
    const double around = partAround(moon, besideMoon, 12, [](video::SColor c) { return brightness(c) > 110; });
    EXPECT_GT(lit, 0.8) << "the moon shows bright";
    EXPECT_LT(around, 0.1) << "in a dark night sky";

    for (video::IImage* image : {withGrass, bare, skyless, moon})
        image->drop();
}

TEST_F(MeadowGlTest, TheSauceTintsTheGrassThePathDrawsAndTheCapsuleCountsAVisit)
{
    GrassObject* meadow = grass();
    ASSERT_NE(meadow, nullptr);
    ASSERT_TRUE(stepUntil([&] { return meadow->isBuilt(); }, 5.0));

    // The lump lands in the grass and the trigger splats it: the blades round it take its tint.
    ASSERT_TRUE(stepUntil([&] { return !meadow->getColourSplats().empty(); }, 8.0)) << "the sauce splats the grass";
    const GrassColourSplat& splat = meadow->getColourSplats().front();
    EXPECT_NE(splat.decal, nullptr);
    EXPECT_GT(splat.radius, 1.0f) << "a quarter of the decal's size";
    u32 tinted = 0;
    for (const auto& row : meadow->getPatchGrid())
        for (const GrassPatch* patch : row)
            if (patch && patch->buffer)
                for (u32 i = 0; i < patch->buffer->getVertexCount(); ++i)
                    tinted += patch->buffer->Vertices[i].Color.color != kNoTint ? 1 : 0;
    EXPECT_GT(tinted, 0u) << "blades under the splat are tinted";

    // The walker's path line is built and drawn along the path.
    auto* path = named<WaypointObject>("WalkPath");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->getVisualizePath());
    ASSERT_TRUE(stepUntil([&] { return path->getPathLine() && path->getPathLine()->built; }, 5.0))
        << "the path line is made";
    EXPECT_GT(path->getPathLine()->mesh.getPoints().size(), 2u);

    // Stepping into the capsule counts one visit.
    auto* visits = named<VariableObject>("CapsuleVisits");
    ASSERT_NE(visits, nullptr);
    EXPECT_EQ(visits->getValue(), 0.0f);
    player()->teleport(kCapsuleZone);
    EXPECT_TRUE(stepUntil([&] { return visits->getValue() == 1.0f; }, 3.0)) << "the capsule zone sees the player";
}

TEST_F(MeadowGlTest, TheWeatherTurnsByTheLevelsOwnTriggerAndTheRainIsDrawn)
{
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    lookAt(kOverTheMeadow);
    EXPECT_TRUE(stepUntil([&] { return info->getWeather() == 0; }, 1.0)) << "the meadow starts clear";
    video::IImage* clear = picture("MeadowClear.png");
    ASSERT_NE(clear, nullptr);

    // Each weather holds for eight seconds, in turn.
    ASSERT_TRUE(stepUntil([&] { return info->getWeather() == 1; }, 10.0)) << "rain follows";
    seconds(1.0);
    video::IImage* rain = picture("MeadowRain.png");
    ASSERT_NE(rain, nullptr);
    const auto streak = [](video::SColor c) { return c.getBlue() > 110 && c.getBlue() + 10 >= c.getRed(); };
    const double rainy = share(rain, 0.0f, 1.0f, streak);
    const double dry = share(clear, 0.0f, 1.0f, streak);
    EXPECT_GT(rainy, dry + 0.01) << "rain streaks over the view (clear: " << dry << ", rain: " << rainy << ")";
    clear->drop();
    rain->drop();

    EXPECT_TRUE(stepUntil([&] { return info->getWeather() == 2; }, 10.0)) << "snow follows the rain";
    EXPECT_TRUE(stepUntil([&] { return info->getWeather() == 3; }, 10.0)) << "a sandstorm follows the snow";
    EXPECT_TRUE(stepUntil([&] { return info->getWeather() == 0; }, 10.0)) << "and it clears again";
}

} // namespace
