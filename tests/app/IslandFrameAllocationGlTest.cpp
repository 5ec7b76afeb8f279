// Steady frames of the running game allocate nothing on the game's thread: the title with its
// start prompt up, and each of the island's levels at the look a first start has and at the
// plainest look the options give (no shadows, no reflections, no occlusion, blur or bloom). A
// frame is counted whole, its update and its render, the engine's scene drawing included (its
// scene manager starts each scene with a bare material, which the game's scene driver hands on
// with texture matrices).
//
// A level with a shower is counted again while it rains.
//
// The island's clock turns a minute every second or so of play and the HUD lays its text out
// again then: those frames are counted apart, and allocate nothing either, as the text is laid
// out again in what it already holds.
#include "CountingNew.h"
#include "MenuDrive.h"
#include "ScenePassCounter.h"
#include "gui/ScreenManager.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelInfo.h"
#include "visuals/GrassObject.h"

#include <IEventReceiver.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace {

using namespace irr;

struct IslandLevel
{
    const char* path;
    bool shower;
};

constexpr IslandLevel kIslandLevels[] = {{"Content/Levels/Church_DemoControls.irr", false},
                                         {"Content/Levels/Forest_Inner.irr", false},
                                         {"Content/Levels/Camp.irr", true}};

struct Look
{
    const char* name;
    const char* entries;
};

const Look kLooks[] = {
    {"default look", ""},
    {"plain look", "<bool name=\"Graphics_Shadows\" value=\"false\" />\n"
                   "<bool name=\"Graphics_Reflection\" value=\"false\" />\n"
                   "<int name=\"Graphics_AOQuality\" value=\"0\" />\n"
                   "<bool name=\"Graphics_MotionBlur\" value=\"false\" />\n"
                   "<bool name=\"Graphics_BloomVignette\" value=\"false\" />\n"},
};

// The level's clock in minutes of the day, -1 without one.
int clockMinute()
{
    LevelInfo* info = LevelInfo::getCurrent();
    return info ? info->getHourOfDay() * 60 + info->getMinuteOfHour() : -1;
}

// What a run of whole frames allocates, beside the scene passes it drew; frames in which the
// clock turned are counted apart.
struct Count
{
    std::size_t allocations = 0;
    std::size_t passes = 0;
    int clockFrames = 0;
    std::size_t clockAllocations = 0;
    std::size_t clockPasses = 0;
};

// The frames, and with forClock further ones until the clock has turned in one, up to four
// times as many in all.
Count countFrames(int frames, bool forClock)
{
    auto* counter = new test::ScenePassCounter(game.getSceneManager()->getRootSceneNode(), game.getSceneManager());
    counter->drop();
    test::frame();
    Count count;
    for (int i = 0; i < frames || (forClock && count.clockFrames == 0 && i < 4 * frames); ++i) {
        const int minute = clockMinute();
        const std::size_t passes = counter->passes;
        const std::size_t before = countedAllocations();
        test::frame();
        const std::size_t allocations = countedAllocations() - before;
        if (clockMinute() != minute) {
            ++count.clockFrames;
            count.clockAllocations += allocations;
            count.clockPasses += counter->passes - passes;
        } else {
            count.allocations += allocations;
            count.passes += counter->passes - passes;
        }
    }
    counter->remove();
    return count;
}

// Plays on, undrawn (as the game passes the frames it skips after a load), until the level's
// shower has gone on for the seconds given, for up to limit seconds of play; true once it has.
bool rainedFor(double seconds, double limit)
{
    for (double played = 0.0; played < limit; played += 1.0 / 30.0) {
        const LevelInfo* info = LevelInfo::getCurrent();
        if (info && info->getWeather() == WEATHER_RAIN && info->getWeatherTime() > seconds)
            return true;
        game.update();
        game.setFrameSkip(2);
        game.render();
    }
    return false;
}

bool grassBuilt()
{
    for (GrassObject* grass : GrassObject::registry())
        if (!grass->isBuilt() || grass->isBuildPending())
            return false;
    return true;
}

using IslandFrameAllocationGlTest = test::MenuGlTest;

TEST_F(IslandFrameAllocationGlTest, TitleAndIslandLevelsAllocateNothing)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    constexpr int kFrames = 30;
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        const std::string which = &look == kLooks ? "default" : "plain";
        // Frames of a 30th of a second, as the counts were taken.
        ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(320, 180) + look.entries, 1.0f / 30.0f),
                  0);
        ASSERT_TRUE(test::updateUntil([] { return test::settledIn(LevelManager::kInitialLevelPath); }, 60.0));
        ASSERT_TRUE(test::updateUntil(test::promptShown, 10.0)) << "the start prompt shows";
        // The title's first seconds: the prompt fades in, the shaders start-up left are compiled.
        test::drawFor(3.0);
        const Count title = countFrames(kFrames, false);
        ASSERT_GT(title.passes, 0u) << "the title's scene is drawn";
        EXPECT_EQ(title.allocations, 0u) << kFrames << " title frames in " << title.passes << " scene passes";
        RecordProperty("title_" + which, static_cast<int>(title.allocations));

        game.getScreenManager()->clearAllStacks();
        for (const IslandLevel& island : kIslandLevels) {
            const char* level = island.path;
            SCOPED_TRACE(level);
            ASSERT_TRUE(test::enterLevel(level, 60.0));
            ASSERT_TRUE(test::updateUntil([level] { return test::settledIn(level) && grassBuilt(); }, 60.0));
            // The level's first seconds: what it makes once (its shadows, its sounds) is made.
            test::drawFor(2.0);
            const Count steady = countFrames(kFrames, true);
            ASSERT_GT(steady.passes, 0u);
            EXPECT_EQ(steady.allocations, 0u)
                << kFrames - steady.clockFrames << " frames drawn in " << steady.passes << " scene passes";
            // The HUD's clock shows a new minute: its text is laid out again in what it holds.
            ASSERT_GT(steady.clockFrames, 0) << "the clock turns";
            EXPECT_EQ(steady.clockAllocations, 0u)
                << steady.clockFrames << " frames with a new minute in " << steady.clockPasses << " scene passes";
            const std::string name = std::filesystem::path(level).stem().string() + "_" + which;
            RecordProperty(name, static_cast<int>(steady.allocations));
            // A level with a shower: its frames in the rain, once the drops run down the view.
            if (island.shower) {
                ASSERT_TRUE(rainedFor(8.0, 20.0)) << "the shower comes";
                test::drawFor(1.0);
                const Count rain = countFrames(kFrames, false);
                EXPECT_EQ(rain.allocations, 0u)
                    << kFrames << " frames in the rain in " << rain.passes << " scene passes";
                RecordProperty(name + "_rain", static_cast<int>(rain.allocations));
            }
            RecordProperty(name + "_clock_frames", steady.clockFrames);
            RecordProperty(name + "_clock_allocations", static_cast<int>(steady.clockAllocations));
        }
        test::stopGlGame();
    }
}

// The journal lying open in the forest clearing on its first page, the creature page, whose
// photograph of an idling creature has the page drawn every frame: the frames with the book up
// allocate nothing, the page's drawing and the photograph's included.
TEST_F(IslandFrameAllocationGlTest, TheOpenJournalAllocatesNothing)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(320, 180), 1.0f / 30.0f), 0);
    ASSERT_TRUE(test::enterLevel(kIslandLevels[1].path, 60.0));
    ASSERT_TRUE(test::updateUntil([] { return test::settledIn(kIslandLevels[1].path) && grassBuilt(); }, 60.0));
    test::drawFor(2.0);
    test::tap(irr::KEY_KEY_J);
    ASSERT_TRUE(test::updateUntil([] { return JournalScreen::instance && JournalScreen::instance->isShown(); }, 4.0))
        << "the journal opens";
    // The tutorial's notes over the first page go by; then the book rests.
    test::drawFor(1.0);
    auto noteShown = [] {
        GUIScreen* active = game.getScreenManager()->getActiveScreen();
        return active && active != JournalScreen::instance;
    };
    for (int notes = 0; noteShown() && notes < 20; ++notes)
        test::tap(irr::KEY_SPACE);
    ASSERT_FALSE(noteShown());
    test::drawFor(1.0);
    ASSERT_EQ(JournalScreen::instance->currentTab, JournalTab::Pedia) << "the tutorial opens on the creatures";
    const irr::u32 pageDraws = game.getScreenManager()->getOffscreenDrawCount(1);
    const Count open = countFrames(30, false);
    ASSERT_GT(open.passes, 0u);
    // The creature idles in its photograph: the page is drawn with every frame.
    EXPECT_GE(game.getScreenManager()->getOffscreenDrawCount(1), pageDraws + 30) << "the page is drawn";
    EXPECT_EQ(open.allocations, 0u) << "30 frames with the journal open in " << open.passes << " scene passes";
    RecordProperty("journal_open", static_cast<int>(open.allocations));

    // One turn on, the quest page: it rests. (The clearing's resident, idling in view, starts
    // a sound now and then; the frames in which she does allocate in the sound engine.)
    test::tap(irr::KEY_KEY_E);
    ASSERT_TRUE(test::updateUntil(
        [] {
            JournalScreen* journal = JournalScreen::instance;
            return journal->currentTab == JournalTab::Quests && journal->pendingTab < 0 && !journal->isTurningPage();
        },
        4.0));
    test::drawFor(1.0);
    for (int notes = 0; noteShown() && notes < 20; ++notes)
        test::tap(irr::KEY_SPACE);
    test::drawFor(1.0);
    const irr::u32 questDraws = game.getScreenManager()->getOffscreenDrawCount(1);
    test::drawFor(1.0);
    EXPECT_EQ(game.getScreenManager()->getOffscreenDrawCount(1), questDraws) << "the quest page rests";
    test::stopGlGame();
}

} // namespace
