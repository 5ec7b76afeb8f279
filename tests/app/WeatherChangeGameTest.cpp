// The level's weather changed while it runs (as a trigger's attribute change sets "Weather")
// reaches the render pipeline at once, so that the precipitation and the weather passes follow.
#include "ClassLevelGameTest.h"

#include "levels/LevelInfo.h"
#include "render/RenderEnvironment.h"
#include "scene/PropertyDescriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WeatherChangeGameTest : public test::ClassLevelGameTest
{};

TEST_F(WeatherChangeGameTest, TheRenderEnvironmentFollowsEachWeather)
{
    const std::string level =
        write("WeatherChange", "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" />"
                               "<enum name=\"Weather\" value=\"Clear\" /></attributes></node>\n");
    enter(level.c_str());
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(renderEnvironment().weather, 0);

    const struct
    {
        const char* literal;
        int weather;
    } cases[] = {{"Rain", 1}, {"Snow", 2}, {"Sandstorm", 3}, {"Clear", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        const PropertyRef weather = info->getAttribute("Weather");
        ASSERT_TRUE(weather);
        weather.setString(c.literal);
        EXPECT_EQ(info->getWeather(), c.weather);
        EXPECT_EQ(renderEnvironment().weather, c.weather) << "at once";
        game.update();
        EXPECT_EQ(renderEnvironment().weather, c.weather) << "and in the frames after";
    }
}

} // namespace
