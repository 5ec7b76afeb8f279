// Sky and weather in the running game: the factory makes a level's sky box, the level settings
// bring the weather node under player 0's camera, and a moon phase change reaches layered skies.
#include "ClassLevelGameTest.h"

#include "levels/LevelInfo.h"
#include "scene/SceneObjectTypes.h"
#include "visuals/PrecipitationNode.h"
#include "visuals/SkyboxObject.h"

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
