// Sky and weather in the running game: the factory makes a level's sky box, the level settings
// bring the weather node under player 0's camera, and a moon phase change reaches layered skies.
#include "ClassLevelGameTest.h"

#include "levels/LevelInfo.h"
#include "scene/SceneObjectTypes.h"
#include "visuals/DecalManager.h"
#include "visuals/PrecipitationNode.h"
#include "visuals/SkyboxObject.h"
#include "visuals/VisualsServices.h"

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

class WeatherSkyWiringGameTest : public test::ClassLevelGameTest
{
};

TEST_F(WeatherSkyWiringGameTest, TheSkyBoxTheWeatherNodeAndTheMoonReachTheLevel)
{
    const std::string level = write(
        "WeatherSky",
        "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" />"
        "<enum name=\"Weather\" value=\"Rain\" /></attributes></node>\n"
        "<node type=\"SkyboxObject\"><attributes><string name=\"Name\" value=\"Sky\" />"
        "<enum name=\"OverrideMaterial\" value=\"Layered\" /></attributes></node>\n");
    enter(level.c_str());

    auto* sky = dynamic_cast<SkyboxObject*>(test::find("Sky"));
    ASSERT_NE(sky, nullptr) << "the factory makes type 2001";

    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getWeather(), 1);
    ASSERT_NE(info->getPrecipitation(), nullptr) << "the level settings make the weather node";
    EXPECT_EQ(static_cast<s32>(info->getPrecipitation()->getType()), SOT_PRECIPITATION);

    ASSERT_TRUE(levelInfoServices().setMoonPhase);
    levelInfoServices().setMoonPhase(3);
    EXPECT_NE(sky->getMoonTexture(), nullptr) << "a layered sky takes the moon of the phase";
}

} // namespace

namespace {

class DecalWiringGameTest : public test::WindowlessGameTest
{
};

// The run's decal manager takes the loaded level's static meshes as receivers, so the ground
// query the particles and path lines use finds the top of a static crate of the yard.
TEST_F(DecalWiringGameTest, TheLoadedLevelsGroundAnswersTheSurfaceQuery)
{
    enter("Content/Levels/ParticlesDemo.irr");
    ASSERT_NE(decalManager(), nullptr);
    ASSERT_TRUE(visualsServices().surfaceNormal);
    core::vector3df hit(0, 123, 0);
    const core::vector3df normal =
        visualsServices().surfaceNormal(core::line3df(core::vector3df(14, 30, 9), core::vector3df(14, -30, 9)), hit);
    EXPECT_GT(normal.Y, 0.9f) << "the crate's top faces up";
    EXPECT_GT(hit.Y, 0.5f) << "the ray meets the crate, not the open floor";
    EXPECT_LT(hit.Y, 1.6f);
}

} // namespace
