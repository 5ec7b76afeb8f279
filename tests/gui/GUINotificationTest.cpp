/*
 * Drives on-screen notifications, the cutscene bars and the debug statistics with simulated
 * frames, and checks their timing, order and sounds. The fixture runs a screen tick and then the
 * root's post-render for each frame, so time passes just as fast as a test asks. Notifications are
 * looked up by name, shown through the screen manager, which lets one be active at a time, and
 * followed by their progress and elapsed time. Played sounds go into a list by way of a service
 * callback, which has to be installed again whenever a test replaces the screen manager.
 */
#include "gui/GUINotification.h"
#include "GUIFreeTypeTextFixture.h"
#include "core/attributes/XmlReader.h"
#include "gui/GUICutscene.h"
#include "gui/GUIDebugStats.h"
#include "input/devices/GamepadDevice.h"

#include <IGUIStaticText.h>
#include <IGUITable.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using irr::core::recti;

// Adds to the base fixture a running game state, a recorder for sound ids and a way to step whole
// frames.
class GUINotificationTest : public test::FreeTypeTextTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, as m_screens is used two lines further on.
        FreeTypeTextTest::SetUp();
        runState().runtimeActive = true;
        // Sounds are recorded as ids in the order they are asked for. The callback lives in this
        // manager's services, so a new manager needs its own.
        m_screens->getServices().playSound = [this](int id) { m_sounds.push_back(id); };
    }
    void TearDown() override
    {
        // Undoes the flag from SetUp before the base is torn down.
        runState().runtimeActive = false;
        FreeTypeTextTest::TearDown();
    }
    // One tick of the game: the notifications move in the frame's post-render.
    void frame(float delta = kTick)
    {
        // The tick comes first, then the post-render. The latter gets a constant time of 0, so the
        // movement comes from delta alone.
        screenTick(delta);
        root()->OnPostRender(0);
    }
    std::vector<int> m_sounds;
};

TEST_F(GUINotificationTest, DefinitionsInheritAndMatchDeviceAndScheme)
{
    // The second to fourth entries leave attributes out, so what they end up with shows which
    // values pass from one entry to the next.
    const std::string file = R"(<Notifications>
  <Notification name="Jump" device="Mouse" text="Press space" textFont="Content/Fonts/DejaVuSans.ttf" textFontSize="40" scheme="2"/>
  <Notification name="Jump" device="Gamepad" text="Press A"/>
  <Notification name="Jump" device="Gamepad" text="Press B" scheme="1"/>
  <Notification name="Run" text="Hold shift"/>
</Notifications>)";
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(file, "Notifications.xml");
    // The list starts with one entry at index 0, and the reader appends behind it. Four entries in
    // the file therefore give five in all, at indices 1 to 4.
    std::vector<NotificationDefinition> list(1);
    readNotificationDefinitions(*reader, list);
    ASSERT_EQ(list.size(), 5u);
    // Scheme 2 stands on this entry. The next one names no scheme and gets 0, although it does
    // take over the font size.
    EXPECT_EQ(list[1].scheme, 2);
    EXPECT_EQ(list[2].textFontSize, 40);  // inherited
    EXPECT_EQ(list[2].scheme, 0);         // never inherited
    EXPECT_EQ(list[4].device, "Gamepad"); // inherited from the entry before
    // The 40 was set on the first entry and has passed through the two between, so inheritance
    // goes on from entry to entry.
    EXPECT_EQ(list[4].textFontSize, 40);
}

TEST_F(GUINotificationTest, TheEntryFollowsTheDeviceInUse)
{
    loadNotificationDefinitions(); // the packaged English file
    // The lookup depends on the map's current device, so it is set before each search.
    map().setCurrentDevice(&mouse());
    const NotificationDefinition& withMouse = findNotificationDefinition("jump"); // any letter case
    EXPECT_EQ(withMouse.device, "Mouse");
    ASSERT_NE(m_input->getGamepad(), nullptr);
    map().setCurrentDevice(m_input->getGamepad());
    // The same name gives another entry once the gamepad is current. The two results are kept as
    // references and compared below.
    const NotificationDefinition& withPad = findNotificationDefinition("Jump");
    EXPECT_EQ(withPad.device, "Gamepad");
    EXPECT_NE(withPad.text, withMouse.text);
    // Without an entry of the device, the first of the name; an unknown name, the fallback.
    EXPECT_EQ(&findNotificationDefinition("NoSuchHint"), &notificationDefinitions().front());
    // Leaves the map on the mouse, the device it was given at the start of the test.
    map().setCurrentDevice(&mouse());
}

TEST_F(GUINotificationTest, FiveSecondsSlideInRestSlideOutAndGo)
{
    // The first search for a name creates its notification, hidden, and a second search returns
    // the same object.
    GUINotification* n = m_screens->findNotification("Hint");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(m_screens->findNotification("Hint"), n);
    EXPECT_FALSE(n->isVisible());
    m_screens->showNotification(n, 5.0f);
    // It is the active one as soon as it is shown, before a frame has run.
    EXPECT_EQ(m_screens->getActiveNotification(), n);

    const float step = 0.1f;
    float t = 0.0f;
    // Progress is not negative, so a -1 that survives the loop means that the moment was never
    // sampled.
    float atHalf = -1.0f;
    float atRest = -1.0f;
    float atOut = -1.0f;
    // Five seconds of showing and one more until removal make 6.0 s. The loop runs slightly past
    // that.
    while (t < 6.25f) {
        frame(step);
        t += step;
        // t is a sum of float steps and seldom hits 0.3 exactly, so each sample is taken within a
        // small distance of its time.
        if (std::abs(t - 0.3f) < 0.01f)
            atHalf = n->getProgress();
        if (std::abs(t - 2.0f) < 0.01f) {
            atRest = n->getProgress();
            // At rest in the top-right corner.
            EXPECT_EQ(n->getRelativePosition().LowerRightCorner.X, 1280);
            EXPECT_EQ(n->getRelativePosition().UpperLeftCorner.Y, 0);
        }
        if (std::abs(t - 4.7f) < 0.01f)
            atOut = n->getProgress();
    }
    EXPECT_NEAR(atHalf, 0.5f, 0.05f); // eased: halfway at half the slide
    EXPECT_FLOAT_EQ(atRest, 1.0f);
    // A slide takes 0.6 s. Sliding out runs from 4.4 s to 5.0 s, and its middle is 4.7 s, just as
    // 0.3 s is the middle of sliding in.
    EXPECT_NEAR(atOut, 0.5f, 0.05f); // sliding out from 4.4 s
    // Id 10 belongs to the start and 11 comes after it. Neither may repeat over the 63 or so
    // frames.
    EXPECT_EQ(m_sounds, (std::vector<int>{10, 11}));
    // Removed once a second past its end.
    EXPECT_EQ(m_screens->getActiveNotification(), nullptr);
    EXPECT_FALSE(n->isVisible());
}

TEST_F(GUINotificationTest, DurationZeroRestsUntilDismissedAndThenFreesTheQueue)
{
    // Dismissed after resting 1 s or 10 s, gently or at once: when it has gone, in seconds.
    const struct
    {
        float restFor;
        bool immediately;
        // The limits add up from the dismissal, each with 0.2 s to spare. After 1 s of rest:
        // another 1 s until 2 s is reached, 0.6 s of sliding and 1 s until removal, 2.6 s. After
        // 10 s: 0.6 s and 1 s. At once: just the last 1 s.
        float goneWithin;
    } cases[] = {{1.0f, false, 2.8f}, {10.0f, false, 1.8f}, {10.0f, true, 1.2f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rest " << c.restFor << (c.immediately ? ", at once" : ""));
        // Gives Rest1, Rest10 and Rest10!. The names must differ, because a dismissed notification
        // stays dismissed under its name.
        const std::string name = "Rest" + std::to_string(static_cast<int>(c.restFor)) + (c.immediately ? "!" : "");
        GUINotification* resting = m_screens->findNotification(name);
        GUINotification* next = m_screens->findNotification(name + "Next");
        m_screens->showNotification(resting, 0.0f);
        // Shown while the first one rests, so it has to wait. A duration of 0 would hold it back
        // for good without the dismissal.
        m_screens->showNotification(next, 5.0f);
        for (float t = 0.0f; t < c.restFor; t += 0.1f)
            frame(0.1f);
        EXPECT_EQ(m_screens->getActiveNotification(), resting);
        EXPECT_TRUE(resting->isVisible());
        EXPECT_FLOAT_EQ(resting->getProgress(), 1.0f);
        EXPECT_EQ(resting->getRelativePosition().LowerRightCorner.X, 1280);

        m_screens->hideNotification(name, c.immediately);
        float t = 0.0f;
        // The 20 s bound ends the loop if the notification never leaves, and the check after it
        // then fails instead of hanging.
        while (m_screens->getActiveNotification() == resting && t < 20.0f) {
            frame(0.1f);
            t += 0.1f;
        }
        EXPECT_LE(t, c.goneWithin);
        EXPECT_FALSE(resting->isVisible());
        // The one queued behind it takes its turn.
        EXPECT_EQ(m_screens->getActiveNotification(), next);
        // One frame is enough to show that the next one has begun to slide in.
        frame(0.3f);
        EXPECT_GT(next->getProgress(), 0.0f);
        // Clears the queue for the next case. t runs on from the loop above, hence the higher
        // bound of 40 s.
        m_screens->hideNotification(name + "Next", true);
        while (m_screens->getActiveNotification() == next && t < 40.0f) {
            frame(0.1f);
            t += 0.1f;
        }
    }
}

TEST_F(GUINotificationTest, DurationsAndDismissal)
{
    GUINotification* n = m_screens->findNotification("A");
    // Durations below the minimum are raised to 3 s. Zero is the exception, as it stands for
    // resting until dismissed.
    n->setDuration(1.0f); // logs the minimum message
    EXPECT_FLOAT_EQ(n->getDuration(), 3.0f);
    n->setDuration(0.0f);
    EXPECT_FLOAT_EQ(n->getDuration(), 0.0f);

    m_screens->showNotification(n, 5.0f);
    for (int i = 0; i < 60; ++i)
        frame(); // one second
    n->dismiss(false);
    // Replaces the 5.0 given to showNotification: 2 s of minimum stay plus 0.6 s for sliding out.
    EXPECT_FLOAT_EQ(n->getDuration(), 2.6f); // stays until 2 s, then slides out
    n->dismiss(true);                        // a second dismissal changes nothing
    EXPECT_FLOAT_EQ(n->getDuration(), 2.6f);

    GUINotification* late = m_screens->findNotification("B");
    m_screens->showNotification(late, 5.0f);
    late->dismiss(false); // not started: ended before it shows
    // No frame has run since it was shown, so the dismissal itself must have put it past its end.
    EXPECT_GT(late->getElapsed(), late->getDuration());
    // A dismissed notification is not shown again.
    GUINotification* again = m_screens->findNotification("B");
    // The search returns the dismissed object and does not make a fresh one, so its state cannot
    // be lost by asking again.
    EXPECT_EQ(again, late);

    // A hide asked for before the notification exists catches it when it shows.
    m_screens->hideNotification("C", false);
    GUINotification* c = m_screens->findNotification("C");
    m_screens->showNotification(c, 5.0f);
    frame();
    EXPECT_TRUE(c->isDismissed());
}

TEST_F(GUINotificationTest, CutsceneBarsFollowTheGameClock)
{
    GUICutscene* cutscene = m_screens->getCutscene();
    ASSERT_NE(cutscene, nullptr);
    // Starts outside the range from 0 to 0.6, so a callback that never runs cannot pass for a
    // result.
    float strength = -1.0f;
    m_screens->getServices().setCutsceneStrength = [&](float s) { strength = s; };
    m_screens->setCutscenePlaying(true, false);
    for (int i = 0; i < 30; ++i)
        frame();
    // 30 frames are half a second and the bars take one second, so they stand at half. The
    // strength follows them up to 0.6, which gives 0.3 here.
    EXPECT_NEAR(cutscene->getBarProgress(), 0.5f, 0.03f);
    EXPECT_NEAR(strength, 0.3f, 0.03f);
    for (int i = 0; i < 40; ++i)
        frame();
    // 70 frames in total go past the full second, and the progress has to stop at exactly 1.
    EXPECT_FLOAT_EQ(cutscene->getBarProgress(), 1.0f);
    EXPECT_FLOAT_EQ(strength, 0.6f);

    // A blocking screen freezes the bars.
    m_screens->getServices().isGameBlocked = [] { return true; };
    // Asks the bars to leave while the game is blocked, so the following frame would move them if
    // the clock were not held.
    m_screens->setCutscenePlaying(false, false);
    frame();
    EXPECT_FLOAT_EQ(cutscene->getBarProgress(), 1.0f);
    m_screens->getServices().isGameBlocked = nullptr;

    const struct
    {
        float value;
        // The frame expected for the value. Positive values stop at 9 even above 1.0, a negative
        // one has frame 10 to itself, and 0 gives frame 0.
        irr::s32 frame;
    } frames[] = {{0.5f, 4}, {1.0f, 9}, {2.0f, 9}, {-0.2f, 10}, {0.0f, 0}};
    for (const auto& f : frames) {
        m_screens->setCutsceneProgress(f.value);
        EXPECT_EQ(cutscene->promptFrame(), f.frame) << f.value;
        // Setting the progress also decides whether a cutscene counts as playing: any value but 0
        // does, the negative one included.
        EXPECT_EQ(m_screens->isCutscenePlaying(), f.value != 0.0f);
    }
    // An unload snaps the bars out.
    m_screens->onLevelUnloaded();
    // No frame has run since the bars were seen at 1.0, so the unload itself must bring them and
    // the strength to 0.
    EXPECT_FLOAT_EQ(cutscene->getBarProgress(), 0.0f);
    EXPECT_FLOAT_EQ(strength, 0.0f);
}

// The screen manager with a feeding screen and a scope the test shows and hides.
class ToolScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    // The two overrides answer from plain flags, so a test can start and end either state between
    // frames without building the real screens.
    bool isFeedingScreenVisible() const override { return feeding; }
    bool isScopeScreenVisible() const override { return scope; }
    bool feeding = false;
    bool scope = false;
};

TEST_F(GUINotificationTest, TheFeedingScreenAndTheScopeHoldHintsBack)
{
    for (const bool scope : {false, true}) {
        SCOPED_TRACE(scope ? "scope" : "feeding");
        m_sounds.clear();
        // The old manager is destroyed before its successor is built on the same environment.
        m_screens.reset();
        auto screens = std::make_unique<ToolScreens>(env());
        // Ownership moves to m_screens below. This pointer keeps the flags within reach and is
        // valid until the next reset.
        ToolScreens* tools = screens.get();
        (scope ? tools->scope : tools->feeding) = true;
        m_screens = std::move(screens);
        m_screens->init();
        // The new manager comes with services of its own, so the recorder and the definitions are
        // set again before anything is shown.
        m_screens->getServices().playSound = [this](int id) { m_sounds.push_back(id); };
        m_screens->getServices().definitions = &m_definitions;

        GUINotification* n = m_screens->findNotification("Hint");
        m_screens->showNotification(n, 5.0f);
        // Three seconds of frames pass. The elapsed time must stay at 0, so waiting uses up none
        // of the 5 s.
        for (int i = 0; i < 30; ++i)
            frame(0.1f);
        EXPECT_FLOAT_EQ(n->getElapsed(), 0.0f) << "waits while the player is busy";
        EXPECT_TRUE(m_sounds.empty());

        tools->feeding = tools->scope = false;
        frame(0.1f);
        frame(0.1f);
        EXPECT_GT(n->getElapsed(), 0.0f);
        // The start sound was put off, not lost: it plays once, after the flag is cleared.
        EXPECT_EQ(m_sounds, (std::vector<int>{10}));
    }
}

TEST_F(GUINotificationTest, StatisticsCycleWithF6InDeveloperModeOnly)
{
    GUIDebugStats* stats = m_screens->getDebugStats();
    ASSERT_NE(stats, nullptr);
    // Press and release get a tick each, so that every call counts as a new key press and not as
    // one key held down.
    auto pressF6 = [this] {
        key(irr::KEY_F6, true);
        screenTick();
        key(irr::KEY_F6, false);
        screenTick();
    };
    pressF6();
    EXPECT_FALSE(stats->isVisible()); // no developer mode
    m_screens->getServices().developerMode = [] { return true; };
    const struct
    {
        bool rows;
        // The expected states after each press: rows, rows with the table, nothing, and rows
        // again. The refused press before must not have moved the cycle, or the first state would
        // differ.
        bool table;
    } modes[] = {{true, false}, {true, true}, {false, false}, {true, false}};
    for (const auto& m : modes) {
        pressF6();
        EXPECT_EQ(stats->isVisible(), m.rows);
        EXPECT_EQ(stats->getTable()->isVisible(), m.table);
    }
    // The last sample, 45, is the current value, 60 is the highest, and the average is (60 + 30 +
    // 45) / 3 = 45.
    for (irr::u32 fps : {60u, 30u, 45u})
        stats->addSample(fps);
    EXPECT_STREQ(stats->getRows()[1]->getText(), L" FPS: 45 Best: 60 Average: 45");
    // At the right edge, 400 wide and 22 high with the default skin.
    const recti row = stats->getRows()[0]->getRelativePosition();
    // The right edge is taken from the driver's screen size, so this check follows the size of the
    // test device.
    EXPECT_EQ(row.LowerRightCorner.X, static_cast<irr::s32>(device()->getVideoDriver()->getScreenSize().Width));
    EXPECT_EQ(row.getWidth(), 400);
    EXPECT_EQ(row.getHeight(), 22);
}

} // namespace
