// The meadow in the whole game on OpenGL, as the player stands in it, judged by the pixels of
// the drawn view: the grass fills the view over the meadow (hiding it leaves bare ground), the
// layered night sky covers the view above the horizon and shows the full moon in the east, and
// rain is drawn over the view. The frames are written beside the test program (Meadow*.png).
#include "FirstPersonGame.h"
#include "levels/LevelInfo.h"
#include "scene/SceneObjectTypes.h"
#include "visuals/GrassObject.h"
#include "visuals/SkyboxObject.h"

#include <IImage.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <system_error>

namespace {

using namespace irr;

constexpr const char* kMeadowLevel = "Content/Levels/MeadowDemo.irr";

// The meadow's layout, as tools/content/make_meadow_demo.py lays it out.
const core::vector3df kOverTheMeadow(0.0f, 0.0f, -30.0f); // ahead of the start, on the grass
// Half past three at night: the moon, opposite the sun, stands 52.5 degrees round from the
// zenith towards +x.
const f32 kMoonAngle = 2.0f * core::PI * 210.0f / 1440.0f;
const core::vector3df kMoonDirection = core::vector3df(std::sin(kMoonAngle), std::cos(kMoonAngle), 0.25f).normalize();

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

// The part of the pixels in rows [top, bottom) that are brighter in the first picture than in
// the second by more than the amount given.
double brightened(video::IImage* a, video::IImage* b, f32 top, f32 bottom, f32 by)
{
    const core::dimension2du size = a->getDimension();
    int passed = 0, all = 0;
    for (u32 y = static_cast<u32>(size.Height * top); y < static_cast<u32>(size.Height * bottom); ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            ++all;
            passed += brightness(a->getPixel(x, y)) > brightness(b->getPixel(x, y)) + by ? 1 : 0;
        }
    return all ? static_cast<double>(passed) / all : 0.0;
}

class MeadowGlTest : public test::FirstPersonGameTest
{
protected:
    MeadowGlTest()
    {
        m_level = kMeadowLevel;
        // The rain's streaks are checked where a 30th-of-a-second step puts them.
        m_stepSeconds = 1.0f / 30.0f;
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
};

TEST_F(MeadowGlTest, GrassFillsTheViewTheNightSkyShowsTheMoonAndRainIsDrawn)
{
    GrassObject* meadow = grass();
    ASSERT_NE(meadow, nullptr);
    ASSERT_TRUE(stepUntil([&] { return meadow->isBuilt(); }, 5.0));
    auto* sky = named<SkyboxObject>("NightSky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->getOverrideMaterial(), SkyboxObject::Layered);
    ASSERT_NE(LevelInfo::getCurrent(), nullptr);
    EXPECT_EQ(LevelInfo::getDayPhase(), DAY_PHASE_NIGHT) << "the meadow starts at night";
    EXPECT_NE(sky->getMoonTexture(), nullptr) << "the level's moon phase reaches the layered sky";

    // Over the meadow: the lower half is grass, and hiding the grass leaves bare ground.
    LevelInfo* info = LevelInfo::getCurrent();
    lookAt(kOverTheMeadow);
    seconds(0.5);
    ASSERT_EQ(info->getWeather(), 0) << "the meadow starts clear";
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

    // Rain over the same view (the level turns the weather itself; here it is set at once):
    // pale streaks brighten the still night sky above the meadow.
    lookAt(kOverTheMeadow);
    info->setWeather(1);
    seconds(1.0);
    video::IImage* rain = picture("MeadowRain.png");
    ASSERT_NE(rain, nullptr);
    const double rainy = brightened(rain, withGrass, 0.0f, 0.3f, 12.0f);
    const double still = brightened(bare, withGrass, 0.0f, 0.3f, 12.0f);
    EXPECT_GT(rainy, 0.005) << "rain streaks over the sky";
    EXPECT_LT(still, 0.001) << "the clear sky does not change by itself";

    for (video::IImage* image : {withGrass, bare, skyless, moon, rain})
        image->drop();
}

} // namespace
