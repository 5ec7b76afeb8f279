/*
 * Runs a countdown sticker frame by frame and checks its stage, picture, label, shake, rumble and
 * sounds. A test writes the total and remaining time into the sticker, calls for a frame and reads
 * the result back, partly from the sticker and partly from the sound instances. Picture files and
 * a sound bank are written for each test, and log messages are caught so that reports can be
 * counted. The sticker reaches sound, run state and services through state outside the fixture, so
 * setup must come before the first frame and teardown must undo it in order.
 */
#include "gui/GUIFixture.h"

#include "common/SoundEventCount.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureAnimation.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/TimerSticker.h"
#include "sound/SoundManager.h"

#include <ILogger.h>
#include <ISceneManager.h>
#include <ISceneNode.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace irr;

namespace {

// Screens whose journal or feeding screen the test opens.
class CoveringScreens : public ScreenManager
{
public:
    using ScreenManager::ScreenManager;
    // The two queries answer from plain flags, so a test can cover the sticker without opening a
    // real journal or feeding screen.
    bool isJournalScreenVisible() const override { return journal; }
    bool isFeedingScreenVisible() const override { return feeding; }
    bool journal = false;
    bool feeding = false;
};

// A sticker over the null driver with three stage files of its own, the device-free mixer on a
// bank holding a tick and a rumble (both with a "Speed" parameter), and the log caught.
class TimerStickerTest : public test::GUITest, public IEventReceiver
{
protected:
    // Order matters: the base builds device and GUI, the manager is then replaced by one with
    // switchable screens, and files and sound follow. An ASSERT that fails here ends the setup
    // early.
    void SetUp() override
    {
        GUITest::SetUp();
        m_screens.reset();
        m_screens = std::make_unique<CoveringScreens>(env());
        m_screens->init();
        setGameDevice(device());
        registerDdsImageLoader(driver());
        // Lets informational messages through to the receiver set on the next line, where OnEvent
        // collects them for countLog.
        device()->getLogger()->setLogLevel(ELL_INFORMATION);
        device()->setEventReceiver(this);
        runState().runtimeActive = true;
        // Each frame counts as 0.1 s, so the animation times expected below are simple multiples:
        // three frames make 0.3.
        m_clock.setFrameDelta(0.1f);

        // Stage files inside the content folder (the path rule allows no other), each a
        // four-frame strip of an existing sheet.
        const std::string stem = "Content/Screens/HUD/TimerStickerTest" + std::to_string(getpid()) + "_";
        // The process id in the name keeps test runs side by side from overwriting or removing
        // each other's files. Amber is a valid strip whose name lacks the word Yellow, for the
        // text colour check.
        for (const char* stage : {"Green", "Yellow", "Red", "Amber"}) {
            const std::string path = stem + stage + ".xml";
            // The stream is a temporary and closes at the end of the statement, so the file is
            // complete before the sticker loads it. Four frames of 128 pixels fill the strip width
            // of 512, and at 8 fps they last half a second.
            std::ofstream(path) << "<?xml version=\"1.0\"?>\n"
                                   "<SpriteAnimation file=\"Content/Screens/HUD/SaveSticker_128x128.dds\">\n"
                                   "<Sprite x=\"0\" y=\"0\" width=\"128\" height=\"128\" overallWidth=\"512\" "
                                   "overallHeight=\"128\" frameCount=\"4\" fps=\"8\" />\n"
                                   "</SpriteAnimation>\n";
            m_files.push_back(path);
        }
        m_sticker.greenPath = m_files[0];
        m_sticker.yellowPath = m_files[1];
        m_sticker.redPath = m_files[2];

        std::ifstream in("Content/Sound/Demo.bank", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string demo = text.str();
        const std::size_t from = demo.find("<Sample id=\"click\"");
        const std::size_t to = demo.find("</Sample>", from);
        // One check covers both searches: if the opening tag is missing, the second search starts
        // at npos and also returns npos.
        ASSERT_NE(to, std::string::npos);
        const std::string speed = "<Parameter name=\"Speed\" min=\"0\" max=\"2\" default=\"0\"/>";
        // The closing tag is 9 characters long, so to + 9 - from copies the sample with its end
        // tag. Both events loop that sample, which keeps them playing for as long as a test needs.
        tmp().write("Banks/Demo.bank",
                    "<SoundBank version=\"1\" name=\"Countdown\">\n" + demo.substr(from, to + 9 - from)
                        + "\n<Event path=\"event:/Ui/Tick\" 3d=\"1\" maxDistance=\"40\"><Sound sample=\"click\" "
                          "loop=\"1\"/>"
                        + speed + "</Event>\n<Event path=\"event:/Ui/Rumble\" 3d=\"1\" maxDistance=\"40\">"
                        + "<Sound sample=\"click\" loop=\"1\"/>" + speed + "</Event>\n</SoundBank>\n");
        m_sound = std::make_unique<SoundManager>(0);
        // Output type, loading mode and folder are set before initAudio reads them. Loading at
        // once is what allows the check for loaded banks directly after it.
        m_sound->setOutputType(snd::OutputType::NoSoundManual);
        m_sound->setLoadBanksAtOnce(true);
        m_sound->setBankFolder(tmp().file("Banks/"));
        m_sound->initAudio();
        ASSERT_TRUE(m_sound->areBanksLoaded());

        // The strengths and the length are checked on every call, while the tests themselves
        // compare the number of calls.
        timerStickerServices().rumble = [this](float left, float right, float seconds) {
            ++m_rumbles;
            EXPECT_FLOAT_EQ(left, 0.8f);
            EXPECT_FLOAT_EQ(right, 0.8f);
            EXPECT_FLOAT_EQ(seconds, 0.15f);
        };
        // Reads m_listener at each call, so a test moves the listener by changing that member.
        timerStickerServices().listener = [this](core::vector3df& position, core::vector3df& forward) {
            position = m_listener;
            forward = core::vector3df(1.f, 0.f, 0.f);
            return true;
        };
    }
    void TearDown() override
    {
        // Sounds are stopped while the sound manager still exists. The sticker is a member and
        // lives longer than this function, so it must hold no instance or text element afterwards.
        m_sticker.stopSounds();
        m_sticker.setTextElement(nullptr);
        // The callbacks capture this fixture. They are replaced by empty ones so that the next
        // test cannot call into a destroyed object.
        timerStickerServices() = TimerStickerServices();
        m_sound.reset();
        TextureAnimation::clearCache();
        for (const std::string& path : m_files)
            std::remove(path.c_str());
        runState().runtimeActive = false;
        // Hands the events back to the normal input before the fixture, which has been the
        // receiver, goes away. The base teardown comes last because it ends what the lines above
        // still use.
        device()->setEventReceiver(m_input.get());
        setGameDevice(nullptr);
        GUITest::TearDown();
    }
    // Returning true for a log line marks it as handled, so the logger does not print it as well.
    // Other events go on to the input object as long as there is one.
    bool OnEvent(const SEvent& event) override
    {
        if (event.EventType == EET_LOG_TEXT_EVENT) {
            m_log.emplace_back(event.LogEvent.Text);
            return true;
        }
        return m_input && m_input->OnEvent(event);
    }
    // Counts lines that contain the text, so a line naming it twice still counts as one report.
    int countLog(const std::string& part) const
    {
        int count = 0;
        for (const std::string& line : m_log)
            count += line.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    // The cast holds because SetUp put a CoveringScreens into m_screens.
    CoveringScreens& screens() { return static_cast<CoveringScreens&>(*m_screens); }

    // One drawn frame at a 100-pixel square.
    core::recti frame(bool drawNow = true, f32 scale = 1.f)
    {
        // The area is passed by reference and changed by the update, so the returned rectangle is
        // the scaled and shaken one. A scale of 0.5 gives 50 by 50 around the centre 150,150.
        core::recti area(100, 100, 200, 200);
        m_sticker.update(drawNow, area, scale);
        return area;
    }
    // The owner's write of a new remaining time, keeping the previous one.
    void countTo(f32 remaining)
    {
        // The old value must be saved before it is overwritten, as the rumble compares the two to
        // find a whole second passed.
        m_sticker.previousRemaining = m_sticker.remainingTime;
        m_sticker.remainingTime = remaining;
    }
    f32 speedOf(snd::EventInstance instance)
    {
        // Starts at -1, which lies outside the parameter's range of 0 to 2, so a failed read
        // cannot pass for a real speed. The volume below is read in the same way.
        f32 value = -1.f;
        m_sound->getEventParameter(instance, "Speed", &value);
        return value;
    }
    f32 volumeOf(snd::EventInstance instance)
    {
        f32 volume = -1.f;
        instance.getVolume(&volume);
        return volume;
    }
    core::vector3df placeOf(snd::EventInstance instance)
    {
        snd::Attributes3D attributes;
        instance.get3DAttributes(&attributes);
        return core::vector3df(attributes.position.x, attributes.position.y, attributes.position.z);
    }

    TimerSticker m_sticker;
    std::unique_ptr<SoundManager> m_sound;
    std::vector<std::string> m_files;
    std::vector<std::string> m_log;
    core::vector3df m_listener{5.f, 0.f, 0.f};
    int m_rumbles = 0;
};

// Checks that stage, picture, tempo, shake and text colour change together, for long counts, short
// counts and counts without a usable total.
TEST_F(TimerStickerTest, TheStageFollowsTheShareOrTheSecondsLeft)
{
    m_sticker.firstSoundPath = "Ui/Tick";
    struct Case
    {
        f32 total, remaining;
        s32 stage;
        f32 speed;
        s32 shake;
    };
    // 40 of 60 is two thirds and already yellow, while 50 is green. 5 of 5 is a full share but
    // yellow, as few seconds are left. With a total of 0 or below there is no share, and the
    // seconds decide: 10 is green, 5 yellow and 2 red.
    const Case cases[] = {
        {60.f, 50.f, TimerSticker::STAGE_GREEN, 0.f, 0},  {60.f, 40.f, TimerSticker::STAGE_YELLOW, 1.f, 0},
        {60.f, 17.f, TimerSticker::STAGE_RED, 2.f, 10},   {5.f, 5.f, TimerSticker::STAGE_YELLOW, 1.f, 0},
        {5.f, 2.5f, TimerSticker::STAGE_RED, 2.f, 10},    {20.f, 20.f, TimerSticker::STAGE_GREEN, 0.f, 0},
        {20.f, 13.f, TimerSticker::STAGE_YELLOW, 1.f, 0}, {6.f, 6.f, TimerSticker::STAGE_YELLOW, 1.f, 0},
        {3.f, 2.9f, TimerSticker::STAGE_RED, 2.f, 10},    {0.f, 10.f, TimerSticker::STAGE_GREEN, 0.f, 0},
        {0.f, 5.f, TimerSticker::STAGE_YELLOW, 1.f, 0},   {0.f, 2.f, TimerSticker::STAGE_RED, 2.f, 10},
        {-4.f, 8.f, TimerSticker::STAGE_GREEN, 0.f, 0},
    };
    // Indexed by the stage constant, so the order here must stay that of the stage values: green,
    // yellow, red.
    const std::string* files[] = {&m_sticker.greenPath, &m_sticker.yellowPath, &m_sticker.redPath};
    for (const Case& c : cases) {
        m_sticker.totalTime = c.total;
        m_sticker.remainingTime = c.remaining;
        frame();
        const std::string at = std::to_string(c.remaining) + " of " + std::to_string(c.total);
        EXPECT_EQ(m_sticker.getStage(), c.stage) << at;
        EXPECT_EQ(m_sticker.currentPath, *files[c.stage]) << at;
        EXPECT_EQ(m_sticker.getPath(), *files[c.stage]) << at << ": the picture holds the stage file";
        EXPECT_EQ(m_sticker.getTickSpeed(), c.speed) << at;
        EXPECT_EQ(m_sticker.getShakeAmplitude(), c.shake) << at;
        ASSERT_TRUE(m_sticker.firstSound.isValid());
        // Read back from the playing instance, which shows that the tempo reached the sound and
        // was not just stored in the sticker.
        EXPECT_EQ(speedOf(m_sticker.firstSound), c.speed) << at;
        const video::SColor text = c.stage == TimerSticker::STAGE_YELLOW ? 0xFF000000 : 0xFFFFFFFF;
        EXPECT_EQ(m_sticker.getTextColor(), text) << at;
    }

    // Without a red file the red stage shows the green picture and does not shake.
    m_sticker.redPath.clear();
    m_sticker.totalTime = 60.f;
    m_sticker.remainingTime = 1.f;
    frame();
    EXPECT_EQ(m_sticker.getStage(), TimerSticker::STAGE_RED);
    // The stage itself stays red, so the fallback concerns the picture and the shake and not the
    // count.
    EXPECT_EQ(m_sticker.currentPath, m_sticker.greenPath);
    EXPECT_EQ(m_sticker.getShakeAmplitude(), 0);

    // A yellow file without that word keeps the text white.
    m_sticker.yellowPath = m_files[3];
    m_sticker.remainingTime = 30.f;
    frame();
    EXPECT_EQ(m_sticker.currentPath, m_files[3]);
    EXPECT_EQ(m_sticker.getTextColor(), video::SColor(0xFFFFFFFF));
}

TEST_F(TimerStickerTest, TheLabelRoundsUpAndAHeldCountShowsABangOnGreen)
{
    auto* text = new GUIFreeTypeText(L"", false, env(), nullptr, 0, core::recti());
    m_sticker.setTextElement(text);
    // With no parent the text starts with one reference, and the sticker takes another. After this
    // drop the sticker alone keeps it alive, so the pointer is good until the sticker lets go.
    text->drop();
    ASSERT_EQ(text->getReferenceCount(), 1) << "the sticker holds the one reference left";
    m_sticker.totalTime = 60.f;
    struct Case
    {
        f32 remaining;
        bool frozen;
        const wchar_t* label;
    };
    // Parts of a second round up: 2.01 shows 3 and 0.5 shows 1, so 0 appears when the time is
    // really over. The frozen case has 2 of 60 left, which would be red, yet it shows the bang.
    const Case cases[] = {{2.f, false, L"2"},   {2.01f, false, L"3"}, {0.5f, false, L"1"},
                          {42.f, false, L"42"}, {2.f, true, L"!"},    {0.f, false, L"0"}};
    for (const Case& c : cases) {
        m_sticker.remainingTime = c.remaining;
        m_sticker.frozen = c.frozen;
        const core::recti area = frame(true, 0.5f);
        EXPECT_STREQ(m_sticker.getLabel(), c.label) << c.remaining;
        EXPECT_STREQ(text->getText(), c.label) << c.remaining;
        EXPECT_FLOAT_EQ(text->getTextScale(), 0.5f);
        EXPECT_EQ(text->getColor(), m_sticker.getTextColor());
        EXPECT_EQ(text->getRelativePosition(), area) << "the label covers the sticker";
        if (c.frozen) {
            EXPECT_EQ(m_sticker.currentPath, m_sticker.greenPath) << "held: the green picture";
            EXPECT_EQ(m_sticker.getTickSpeed(), 2.f) << "with the stage's tempo";
        }
    }

    // The area is scaled about its centre, then shaken by the red stage within 10 pixels of
    // the 1080-line screen (720 lines here: 6).
    m_sticker.frozen = false;
    m_sticker.remainingTime = 1.f;
    for (int i = 0; i < 20; ++i) {
        const core::recti area = frame(true, 0.5f);
        EXPECT_EQ(area.getWidth(), 50);
        // The allowed distance of 7 is the 6-pixel reach plus one pixel for rounding. The width
        // stays at 50, as the shake moves the area without resizing it.
        EXPECT_LE(std::abs(area.getCenter().X - 150), 7);
        EXPECT_LE(std::abs(area.getCenter().Y - 150), 7);
    }
    m_sticker.remainingTime = 50.f;
    // This frame takes the sticker from red back to green, so the measured frame after it starts
    // with no shake. 100 to 200 at half scale is 125 to 175.
    frame();
    EXPECT_EQ(frame(true, 0.5f), core::recti(125, 125, 175, 175)) << "green does not shake";
}

TEST_F(TimerStickerTest, ItRumblesOnEachWholeSecondWhenAsked)
{
    m_sticker.totalTime = 10.f;
    const auto rumblesOver = [&](std::initializer_list<f32> values) {
        m_rumbles = 0;
        // Makes the first step start and end at the same value, so nothing is left over from an
        // earlier run and the first frame passes no second.
        m_sticker.remainingTime = *values.begin();
        for (f32 value : values)
            countTo(value), frame();
        return m_rumbles;
    };
    EXPECT_EQ(rumblesOver({3.02f, 2.98f}), 1);
    EXPECT_EQ(rumblesOver({3.5f, 3.1f}), 0);
    // 8 to 7.6 leaves 8, 7.2 to 6.8 passes 7 and 6.1 to 5.9 passes 6, which makes 3. The steps
    // between them stay within one second and add nothing.
    EXPECT_EQ(rumblesOver({8.f, 7.6f, 7.2f, 6.8f, 6.1f, 5.9f}), 3) << "8, 7 and 6 passed";
    m_sticker.rumble = false;
    EXPECT_EQ(rumblesOver({3.02f, 2.98f}), 0) << "rumble off";
    m_sticker.rumble = true;
    timerStickerServices().rumble = nullptr;
    EXPECT_EQ(rumblesOver({3.02f, 2.98f}), 0) << "no player 0: nothing, and no crash";
}

// Follows the two sounds through a whole life: held back, started, moved, paused, stopped and
// started again.
TEST_F(TimerStickerTest, SoundsStartLazilyAtTheNodeAndTheListenerAndPauseTogether)
{
    m_sticker.firstSoundPath = "Ui/Tick";
    m_sticker.secondSoundPath = "event:/Ui/Rumble";
    m_sticker.totalTime = 60.f;
    m_sticker.remainingTime = 50.f;

    runState().runtimeActive = false;
    frame();
    EXPECT_FALSE(m_sticker.firstSound.isValid()) << "not while the runtime is off";
    runState().runtimeActive = true;
    m_screens->setUIVisible(false);
    frame();
    EXPECT_FALSE(m_sticker.firstSound.isValid()) << "not while the UI is hidden";
    m_screens->setUIVisible(true);

    scene::ISceneNode* node = smgr()->addEmptySceneNode();
    node->setPosition(core::vector3df(0.f, 3.f, 0.f));
    // No scene is drawn in this test, so the absolute position has to be brought up to date by
    // hand before the sticker reads it.
    node->updateAbsolutePosition();
    m_sticker.soundNode = node;
    frame();
    ASSERT_TRUE(m_sticker.firstSound.isValid());
    ASSERT_TRUE(m_sticker.secondSound.isValid());
    EXPECT_TRUE(m_sound->isEventPlaying(m_sticker.firstSound));
    EXPECT_EQ(placeOf(m_sticker.firstSound), core::vector3df(0.f, 3.f, 0.f)) << "the first at its node";
    EXPECT_EQ(placeOf(m_sticker.secondSound), m_listener) << "the second at the listener";
    // The second sound follows the listener on later frames too, and takes the new tempo in the
    // same frame.
    m_listener.set(7.f, 0.f, 0.f);
    m_sticker.remainingTime = 2.f;
    frame();
    EXPECT_EQ(placeOf(m_sticker.secondSound), m_listener);
    EXPECT_EQ(speedOf(m_sticker.secondSound), 2.f);
    const snd::EventInstance made = m_sticker.firstSound;
    frame();
    EXPECT_TRUE(m_sticker.firstSound == made) << "made once";

    // A node taken out of the scene first counts as not placed.
    node->grab();
    // The scene gives up its reference here, and the grab above keeps the node alive. It is moved
    // to height 9 while detached, but the sound stays at the 3 it had.
    node->remove();
    node->setPosition(core::vector3df(0.f, 9.f, 0.f));
    node->updateAbsolutePosition();
    frame();
    EXPECT_EQ(placeOf(m_sticker.firstSound), core::vector3df(0.f, 3.f, 0.f));
    // The sticker's pointer is cleared before the drop, so no frame afterwards can read a node
    // that the drop may have freed.
    m_sticker.soundNode = nullptr;
    node->drop();

    m_sticker.setSoundsPaused(true);
    EXPECT_TRUE(m_sound->isEventPaused(m_sticker.firstSound));
    EXPECT_TRUE(m_sound->isEventPaused(m_sticker.secondSound));
    m_sticker.setSoundsPaused(false);
    EXPECT_FALSE(m_sound->isEventPaused(m_sticker.firstSound));

    m_sticker.stopSounds();
    EXPECT_FALSE(m_sticker.firstSound.isValid());
    EXPECT_FALSE(m_sticker.secondSound.isValid());
    m_sound->update();
    // The pause is set while no instance exists. The next frame makes a new one, which must take
    // over the paused state and not start out loud.
    m_sticker.setSoundsPaused(true);
    frame();
    ASSERT_TRUE(m_sticker.firstSound.isValid()) << "made again";
    EXPECT_TRUE(m_sound->isEventPaused(m_sticker.firstSound)) << "a sound made while paused starts paused";
}

TEST_F(TimerStickerTest, AJournalOrFeedingScreenHidesItAndMutesItsSounds)
{
    m_sticker.firstSoundPath = "Ui/Tick";
    m_sticker.secondSoundPath = "Ui/Rumble";
    m_sticker.totalTime = 60.f;
    m_sticker.remainingTime = 30.f;
    frame();
    ASSERT_TRUE(m_sticker.wasDrawn());
    // Tests one cover at a time and clears its flag before the next, so each of them must hide the
    // sticker alone. The volume goes to 0 and back to 1 on the same instances.
    for (bool* cover : {&screens().journal, &screens().feeding}) {
        *cover = true;
        frame();
        EXPECT_FALSE(m_sticker.wasDrawn());
        EXPECT_EQ(volumeOf(m_sticker.firstSound), 0.f);
        EXPECT_EQ(volumeOf(m_sticker.secondSound), 0.f);
        EXPECT_TRUE(m_sound->isEventPlaying(m_sticker.firstSound)) << "muted, still playing";
        *cover = false;
        frame();
        EXPECT_TRUE(m_sticker.wasDrawn());
        EXPECT_EQ(volumeOf(m_sticker.firstSound), 1.f);
        EXPECT_EQ(volumeOf(m_sticker.secondSound), 1.f);
    }
    frame(false);
    EXPECT_FALSE(m_sticker.wasDrawn()) << "behind the camera";
}

TEST_F(TimerStickerTest, ThePictureReloadsOnlyOnAStageChangeAndPlaysOnWithin)
{
    m_sticker.totalTime = 60.f;
    m_sticker.remainingTime = 50.f;
    for (int i = 0; i < 3; ++i)
        frame();
    // Three frames in the same stage share one load. The time of 0.3 s is below the half second of
    // the strip, so it would show a restart.
    EXPECT_EQ(m_sticker.getPictureLoads(), 1);
    EXPECT_NE(m_sticker.getCurrentTexture(), nullptr);
    EXPECT_NEAR(m_sticker.getTime(), 0.3f, 1e-4f) << "the animation keeps its place within the stage";
    m_sticker.remainingTime = 30.f;
    frame();
    frame();
    // The change to yellow adds one load, and the second yellow frame adds none.
    EXPECT_EQ(m_sticker.getPictureLoads(), 2);
    EXPECT_EQ(m_sticker.getPath(), m_sticker.yellowPath);

    // A held game keeps the animation and the shake where they are.
    m_screens->getServices().isGameBlocked = [] { return true; };
    // The time is taken after the block is set, and a frame that would normally add 0.1 s must
    // leave it unchanged.
    const f32 at = m_sticker.getTime();
    frame();
    EXPECT_EQ(m_sticker.getTime(), at);
}

TEST_F(TimerStickerTest, BadPathsAreRefusedAndReportedOnce)
{
    m_sticker.totalTime = 60.f;
    m_sticker.remainingTime = 50.f;
    // Three different refusals: a path leading out of the content folder, a sound path that names
    // a bus and not an event, and an event missing from the bank.
    m_sticker.greenPath = "../outside/Green.xml";
    m_sticker.firstSoundPath = "bus:/sounds";
    m_sticker.secondSoundPath = "Ui/NoSuchEvent";
    // Five frames meet the same bad paths again, yet each of them may appear in the log once.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(m_sticker.getCurrentTexture(), nullptr) << "a refused file: no picture";
    EXPECT_FALSE(m_sticker.firstSound.isValid());
    EXPECT_FALSE(m_sticker.secondSound.isValid()) << "an unknown event leaves no instance";
    EXPECT_EQ(countLog("../outside/Green.xml"), 1);
    EXPECT_EQ(countLog("bus:/sounds"), 1);
    EXPECT_EQ(countLog("Ui/NoSuchEvent"), 1);
    // Yellow has a usable file, so the picture changes away from the refused one and back. The
    // count must still be 1, so the refusal is remembered across stage changes.
    m_sticker.remainingTime = 30.f;
    frame();
    m_sticker.remainingTime = 50.f;
    frame();
    EXPECT_EQ(countLog("../outside/Green.xml"), 1) << "back on the refused stage: no second report";
}

} // namespace
