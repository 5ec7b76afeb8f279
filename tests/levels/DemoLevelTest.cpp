/*
 * Loads the demo level from the game's content and checks what it brings into a running scene:
 * settings, animated nodes, weather and rain, and the file it writes back. Time moves only when a
 * test calls frames, so an expected duration is the number of frames times their length. A frame
 * of zero seconds lets the nodes react without adding time. LevelInfo is fetched after
 * processLevelEvents, which carries out the queued load.
 */
#include "LevelTestSupport.h"
#include "animators/AnimatorFactory.h"
#include "animators/AnimatorTypes.h"
#include "common/FrameClock.h"
#include "common/TempDir.h"
#include "levels/LevelInfo.h"
#include "levels/LoadingScreen.h"

#include <ISceneManager.h>
#include <ISceneNodeAnimator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace irr;

namespace {

// A relative path, so the tests need a working directory that holds Content.
constexpr const char* kDemoLevel = "Content/Levels/Demo.irr";

class DemoLevelTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        // The animator types have to be known before a level is read, or its nodes would come up
        // without their animators.
        registerStandardAnimatorTypes();
        (new AnimatorFactory(smgr(), true))->drop();
    }
    void TearDown() override
    {
        // The hooks are shared by all tests, and a test may have filled them with lambdas that
        // capture its own locals. They are emptied before the base teardown, so that nothing there
        // or in the next test calls into a finished function.
        levelInfoServices() = LevelInfoServices{};
        LevelFixture::TearDown();
    }
    scene::ISceneNode* named(const char* name) { return smgr()->getSceneNodeFromName(name); }
    // Sets the frame's length anew before each pass and then animates the tree from the root, with
    // the run state's time as the animators' clock. For example, frames(4, 0.5f) plays two
    // seconds.
    void frames(int count, float seconds)
    {
        for (int i = 0; i < count; ++i) {
            m_clock.setFrameDelta(seconds);
            smgr()->getRootSceneNode()->OnAnimate(runState().getTimeMs());
        }
    }
    test::FrameClock m_clock;
};

// The weather's time is the time the weather now holding has lasted: a shower that begins has
// lasted no time from the moment it begins (the player's rain screen may read it in that very
// frame, before the clock's step), and each later shower starts its own, though the first
// weather stays latched.
TEST_F(DemoLevelTest, EachShowerCountsItsOwnTime)
{
    LevelManager& levels = makeLevels(true);
    levels.queueLoadLevel(kDemoLevel, false, false);
    levels.processLevelEvents();
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    // Takes the level past its start without any weather time passing.
    frames(2, 0.f);
    ASSERT_EQ(info->getWeather(), WEATHER_CLEAR);
    // Ten seconds of clear weather, which must not show up in the rain's time.
    frames(20, 0.5f);
    info->setWeather(WEATHER_RAIN);
    EXPECT_FLOAT_EQ(info->getWeatherTime(), 0.f) << "begun now, before the clock's next step";
    frames(4, 0.5f);
    EXPECT_FLOAT_EQ(info->getWeatherTime(), 2.f);
    EXPECT_EQ(info->getLatchedWeather(), WEATHER_RAIN);
    info->setWeather(WEATHER_CLEAR);
    // Ten clear seconds between the showers. If the clock carried on from the first one, the next
    // check would not find 0.
    frames(20, 0.5f);
    info->setWeather(WEATHER_RAIN);
    EXPECT_FLOAT_EQ(info->getWeatherTime(), 0.f) << "the second shower counts from its own start";
    frames(2, 0.5f);
    EXPECT_FLOAT_EQ(info->getWeatherTime(), 1.f);
    info->setWeather(WEATHER_SNOW);
    EXPECT_FLOAT_EQ(info->getWeatherTime(), 0.f) << "snow after rain: a weather of its own";
    EXPECT_EQ(info->getLatchedWeather(), WEATHER_RAIN) << "the first weather stays latched";
}

TEST_F(DemoLevelTest, TheDemoLevelBringsItsSettingsAndMovingObjects)
{
    LevelManager& levels = makeLevels(true);
    float farValue = 0.f;
    std::string music;
    // The hooks must be in place before the load, since the level hands over its far value and its
    // music while it is being entered.
    levelInfoServices().setDefaultFarValue = [&](float f) { farValue = f; };
    levelInfoServices().changeMusic = [&](const c8* name, float) { music = name; };
    levels.queueLoadLevel(kDemoLevel, false, false);
    levels.processLevelEvents();
    // Shows that the LevelInfo came from the file and is not the substitute made when a level has
    // none.
    EXPECT_EQ(countLog("ERROR: Could not find LevelInfo, so creating one instead."), 0);

    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->getHideMouseCursor());
    EXPECT_EQ(info->getGameTimeSpeed(), 60.f);
    EXPECT_EQ(farValue, 1200.f);
    EXPECT_EQ(music, "event:/Music/Theme");
    EXPECT_GT(info->getAmbientColorTop().r, 0.4f);

    // A node's name and the type number its one animator must report.
    struct Moving
    {
        const char* name;
        s32 type;
    };
    const Moving moving[] = {{"Bobber", 1000},   {"Orbiter", 1012}, {"Spinner", 1013}, {"Pulser", 1005},
                             {"Scroller", 1004}, {"Flame", 1003},   {"Walker", 1006}};
    for (const Moving& m : moving) {
        scene::ISceneNode* node = named(m.name);
        ASSERT_NE(node, nullptr) << m.name;
        ASSERT_EQ(node->getAnimators().size(), 1u) << m.name;
        EXPECT_EQ(static_cast<s32>((*node->getAnimators().begin())->getType()), m.type) << m.name;
        // The engine reads a node's scale whether the file has one or not: drawn, not shrunk away.
        EXPECT_TRUE(node->getScale().equals({1.f, 1.f, 1.f})) << m.name;
    }
    const core::vector3df walkerStart = named("Walker")->getPosition();
    const core::vector3df spinnerStart = named("Spinner")->getRotation();
    // Three seconds in all, which at 60 game minutes a second moves the level's clock on by about
    // 180 minutes.
    frames(30, 0.1f);
    EXPECT_FALSE(named("Walker")->getPosition().equals(walkerStart)) << "follows its path";
    EXPECT_FALSE(named("Spinner")->getRotation().equals(spinnerStart));
    EXPECT_GT(info->getRunningTimeInMinutes(), 480) << "the clock runs at 60 game minutes a second";
}

TEST_F(DemoLevelTest, TheTimeManagerShowsTheRain)
{
    LevelManager& levels = makeLevels(true);
    levels.queueLoadLevel(kDemoLevel, false, false);
    levels.processLevelEvents();
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    scene::ISceneNode* timeManager = named("TimeManager");
    ASSERT_NE(timeManager, nullptr);
    // (The level library's save-category names hide the variable class's header here.)
    SceneObject* rain = isSceneObjectType(smgr()->getSceneNodeFromId(LevelInfo::kRainVariableId, timeManager));
    ASSERT_NE(rain, nullptr);
    // Fetched once and read again after each change, so it has to follow the attribute and not
    // hold a copy.
    const PropertyRef rainValue = rain->getAttribute("VariableValue");
    ASSERT_TRUE(rainValue);
    frames(2, 0.f); // the start: the time manager is found, the clock leaves its set state
    ASSERT_FALSE(info->getRainStarts().empty());
    // Ten minutes into the first rain window; starts and ends with the same index belong together.
    // The frames that follow carry the state over into the variable.
    info->setRunningTimeInMinutes(info->getRainStarts()[0] + 10);
    frames(2, 0.f);
    EXPECT_EQ(rainValue.get<f32>(), 1.f);
    info->setRunningTimeInMinutes(info->getRainEnds()[0] + 10);
    frames(2, 0.f);
    EXPECT_EQ(rainValue.get<f32>(), 0.f);
    EXPECT_EQ(info->getWeatherText(), core::stringw(L"Clear")) << "the weather variable's text";

    // A sandstorm latches with the time manager there and shortens every window to 180 minutes.
    const s32 start = info->getRainStarts()[1];
    // Rain 200 minutes after the start shows that the window is longer than 180 to begin with.
    // Once the sandstorm has latched, 170 is still inside the window and 200 is not.
    EXPECT_TRUE(info->isRaining(start + 200));
    info->setWeather(WEATHER_SANDSTORM);
    frames(1, 0.5f);
    EXPECT_EQ(info->getLatchedWeather(), WEATHER_SANDSTORM);
    EXPECT_FLOAT_EQ(info->getWeatherTime(), 0.5f);
    EXPECT_TRUE(info->isRaining(start + 170));
    EXPECT_FALSE(info->isRaining(start + 200));
    info->setWeather(WEATHER_RAIN);
    frames(1, 0.5f);
    EXPECT_EQ(info->getLatchedWeather(), WEATHER_SANDSTORM) << "the first weather stays latched";

    // The clone keeps the settings and the clock.
    scene::ISceneNode* copy = info->clone(smgr()->getRootSceneNode(), smgr());
    // The clone comes back as a plain scene node, so the cast also checks that its type was kept.
    auto* twin = dynamic_cast<LevelInfo*>(copy);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getDefaultFarValue(), 1200.f);
    EXPECT_TRUE(twin->getHideMouseCursor());
    // Equal only because no frame is played between the cloning and this check.
    EXPECT_EQ(twin->getGameTimeMinutes(), info->getGameTimeMinutes());
    EXPECT_EQ(twin->getGameTimeSpeed(), 60.f);
}

TEST_F(DemoLevelTest, TheDemoLevelWritesBackAndReloadsEqual)
{
    LevelManager& levels = makeLevels(false);
    levels.queueLoadLevel(kDemoLevel, false, false);
    levels.processLevelEvents();
    const std::string first = tmp().file("DemoFirst.irr");
    const std::string second = tmp().file("DemoSecond.irr");
    ASSERT_EQ(levels.saveLevel(first.c_str(), false), 0);
    EXPECT_GT(LevelInfo::getCurrent()->getTotalObjects(), 30) << "counted for the load progress";
    // The second load takes the way through the loading screen, where 0 means the change was
    // accepted. It replaces the LevelInfo, so the current one is asked for again below.
    ASSERT_EQ(levels.getLoadingScreen()->queueLevelChange(nullptr, first.c_str(), false, false), 0);
    levels.processLevelEvents();
    ASSERT_NE(LevelInfo::getCurrent(), nullptr);
    ASSERT_EQ(levels.saveLevel(second.c_str(), false), 0);
    // Compares the first written file with the second and not with the demo file, whose layout may
    // differ from the writer's. A value lost or altered by the reload shows up as a difference.
    const std::string a = test::TempDir::read(first), b = test::TempDir::read(second);
    // A plain truth check keeps a failure from printing both files whole; the message gives the
    // offset where they part.
    EXPECT_TRUE(a == b) << "first difference at byte "
                        << std::distance(a.begin(), std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first);
}

} // namespace
