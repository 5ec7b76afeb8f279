/*
 * Opens, resumes and leaves the pause menu through the screen manager and checks what the game is
 * told. The fixture replaces three service callbacks with recorders, so tests compare whole
 * vectors of pause requests, leave choices and sound ids, and an extra call fails as surely as a
 * missing one. Screens come and go over several frames, so a test acts, steps frames and then
 * looks, or looks without a frame to prove that something happens at once.
 */
#include "gui/PauseScreen.h"
#include "GUIFixture.h"
#include "core/Settings.h"
#include "gui/DialogBox.h"
#include "gui/ScreenCreators.h"
#include "input/InputActionMap.h"
#include "input/InputDevice.h"
#include "input/devices/KeyboardDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test::GUITest;
using Choice = ScreenServices::LeaveChoice;

class PauseScreenTest : public GUITest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below already reach into m_screens.
        GUITest::SetUp();
        ScreenServices& services = m_screens->getServices();
        services.pauseAllSounds = [this](bool pause) { m_sounds.push_back(pause); };
        services.leaveLevel = [this](Choice choice) { m_left.push_back(choice); };
        services.playSound = [this](int id) { m_played.push_back(id); };
        m_pause = dynamic_cast<PauseScreen*>(m_screens->getPauseScreen());
    }
    // Ticks with a drawn frame each, so post-render effects run.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            screenTick();
            env()->drawAll();
        }
    }
    void pauseAndOpen()
    {
        m_screens->setPaused(true);
        // Forty frames outlast the intro, which the assertion confirms. Entries are pressed only
        // after that, on a menu that has settled.
        frames(40);
        ASSERT_TRUE(m_pause->isShown());
    }
    void press(irr::s32 textId)
    {
        // The text id serves as the entry's element id too, so one constant both finds the row and
        // names it in the order check further down.
        GUIButton* entry = m_pause->getEntry(textId);
        ASSERT_NE(entry, nullptr);
        entry->click();
    }

    PauseScreen* m_pause = nullptr;
    std::vector<bool> m_sounds;
    std::vector<Choice> m_left;
    std::vector<int> m_played;
};

TEST_F(PauseScreenTest, TheUnsavedTimeNoteCountsSecondsThenMinutes)
{
    struct Case
    {
        float saved, total;
        const wchar_t* prefix; // null: no note
    };
    // The difference decides the unit: 130 - 100 is 30 seconds and gives "30", 1.5 seconds becomes
    // "2", and 300 seconds is told as "5" minutes. There is no note when nothing was saved yet
    // (saved is 0), or when the total is equal to or below the saved time.
    const Case cases[] = {
        {100.0f, 130.0f, L"30"}, {100.0f, 101.5f, L"2"},    {100.0f, 400.0f, L"5"},
        {0.0f, 50.0f, nullptr},  {100.0f, 100.0f, nullptr}, {100.0f, 90.0f, nullptr},
    };
    for (const Case& c : cases) {
        const irr::core::stringw note = PauseScreen::unsavedTimeNote(c.saved, c.total);
        if (!c.prefix) {
            EXPECT_TRUE(note.empty()) << c.saved << " " << c.total;
            continue;
        }
        // Without a language table the number stands before the (empty) phrase.
        EXPECT_EQ(note, irr::core::stringw(c.prefix) + L" ") << c.saved << " " << c.total;
    }
}

TEST_F(PauseScreenTest, PausingDimsAndStillsTheSoundsUntilResumed)
{
    ASSERT_NE(m_pause, nullptr);
    irr::s32 darkest = 0;
    m_screens->setPaused(true);
    // No frame has run yet, so both the pause request and the opening sound must come out of
    // setPaused itself.
    EXPECT_EQ(m_sounds, std::vector<bool>({true}));
    EXPECT_EQ(m_played, std::vector<int>({PauseScreen::kOpenSound}));
    for (int i = 0; i < 60; ++i) {
        frames(1);
        // Keeping the peak of all 60 frames catches a fade that overshoots the target as well as
        // one that stops short of it.
        darkest = std::max(darkest, m_pause->getBackdropAlpha());
    }
    EXPECT_EQ(darkest, PauseScreen::kBackdropAlpha);
    // The dimming is the black picture tinted white at that alpha, under the whole menu and
    // past the screen on every side.
    GUIImage* backdrop = m_pause->getBackdrop();
    ASSERT_NE(backdrop, nullptr);
    // Children are drawn in list order, so the first child lies beneath all the others.
    EXPECT_EQ(*m_pause->getChildren().begin(), backdrop);
    EXPECT_EQ(backdrop->getColor(), irr::video::SColor(PauseScreen::kBackdropAlpha, 255, 255, 255));
    EXPECT_TRUE(backdrop->isImageScaled());
    const irr::core::recti screen = env()->getRootGUIElement()->getAbsolutePosition();
    // The lower right corner of a rect is already one past the last pixel, so only the upper left
    // has to be stepped out by one.
    EXPECT_TRUE(backdrop->getAbsolutePosition().isPointInside(screen.UpperLeftCorner - irr::core::vector2di(1, 1)));
    EXPECT_TRUE(backdrop->getAbsolutePosition().isPointInside(screen.LowerRightCorner));

    // Back resumes; the sounds play on once the outro has closed the screen.
    EXPECT_TRUE(m_pause->isShown());
    m_pause->back(nullptr);
    frames(60);
    EXPECT_FALSE(m_pause->isVisible());
    // A single true followed by a single false: the outro must not repeat either request while it
    // runs.
    EXPECT_EQ(m_sounds, std::vector<bool>({true, false}));
    EXPECT_EQ(m_pause->getBackdropAlpha(), 0);
}

TEST_F(PauseScreenTest, LeavingAsksFirstAndCancelQueuesNothing)
{
    pauseAndOpen();
    press(PauseScreen::kRestartText);
    auto* box = dynamic_cast<NoticeDialogBox*>(m_screens->getActiveScreen());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getOptionElementCount(), 2);
    frames(60);
    // Option 1 is the cancel and option 0, used in the loop below, the confirmation. The frames
    // before it let the box finish opening.
    box->chooseIndex(1);
    frames(60);
    EXPECT_TRUE(m_left.empty());
    EXPECT_EQ(m_screens->getActiveScreen(), m_pause);
    EXPECT_TRUE(m_pause->isShown());

    struct Case
    {
        irr::s32 id;
        Choice choice;
    };
    const Case cases[] = {{PauseScreen::kMainMenuText, Choice::MainMenu}, {PauseScreen::kQuitText, Choice::QuitGame}};
    for (const Case& c : cases) {
        // Each round starts from an empty record and a hidden menu with no stacked screens, so the
        // comparison at its end sees the choice of this round alone.
        m_left.clear();
        m_screens->clearAllStacks();
        m_pause->setVisible(false);
        frames(60);
        pauseAndOpen();
        press(c.id);
        auto* confirm = dynamic_cast<NoticeDialogBox*>(m_screens->getActiveScreen());
        ASSERT_NE(confirm, nullptr);
        frames(60);
        confirm->chooseIndex(0);
        frames(60);
        EXPECT_EQ(m_left, std::vector<Choice>({c.choice}));
    }
}

TEST_F(PauseScreenTest, BackUnderAConfirmationResumesAndCancelsIt)
{
    pauseAndOpen();
    press(PauseScreen::kQuitText);
    auto* box = dynamic_cast<NoticeDialogBox*>(m_screens->getActiveScreen());
    ASSERT_NE(box, nullptr);
    frames(60);
    // The box must be fully open and in front, or Escape would reach the menu directly and the
    // passing down would go untested.
    ASSERT_TRUE(box->isShown());
    ASSERT_EQ(m_screens->getActiveScreen(), box);

    // Escape is the menu's back: the notice takes no back itself and passes it down.
    key(irr::KEY_ESCAPE, true);
    frames(1);
    key(irr::KEY_ESCAPE, false);
    // One frame after the press both screens are already on their way out together; the box does
    // not wait for the menu to finish.
    EXPECT_TRUE(m_pause->isClosing());
    EXPECT_TRUE(box->isClosing()) << "nothing is left to confirm";
    frames(60);
    EXPECT_FALSE(m_pause->isVisible());
    EXPECT_TRUE(m_screens->getStack(0).empty());
    EXPECT_TRUE(m_left.empty()) << "the cancelled confirmation queues nothing";
    EXPECT_EQ(m_sounds, std::vector<bool>({true, false}));
}

TEST_F(PauseScreenTest, TheMenuOffersOptionsOnlyOutsideTheDemo)
{
    // Collects the ids in display order, so the comparisons check the sequence of the rows as well
    // as their presence.
    auto rows = [](PauseScreen* pause) {
        std::vector<irr::s32> ids;
        for (irr::s32 i = 0; i < pause->getOptionCount(); ++i)
            ids.push_back(pause->getOption(i)->getID());
        return ids;
    };
    EXPECT_EQ(rows(m_pause),
              std::vector<irr::s32>({PauseScreen::kResumeText, PauseScreen::kOptionsText, PauseScreen::kRestartText,
                                     PauseScreen::kMainMenuText, PauseScreen::kQuitText}));
    // The flag is global, so it is raised just around the constructor. The rows read afterwards,
    // with the flag down again, still lack the options entry, which shows that the choice is made
    // at construction.
    demoModeEnabled = true;
    auto* demo = new PauseScreen(nullptr, env(), -1);
    demoModeEnabled = false;
    EXPECT_EQ(rows(demo), std::vector<irr::s32>({PauseScreen::kResumeText, PauseScreen::kRestartText,
                                                 PauseScreen::kMainMenuText, PauseScreen::kQuitText}));
    EXPECT_EQ(demo->getEntry(PauseScreen::kOptionsText), nullptr);
    EXPECT_FALSE(demo->isVisible()) << "made hidden";
    EXPECT_EQ(demo->getLayoutMode(), 1);
    // remove() gives up the reference held by the element tree and drop() the one from new, so the
    // screen lives until the second call.
    demo->remove();
    demo->drop();
}

// What the options menu does as far as the pause menu sees it: a screen that leaves when asked.
class OptionsProbe : public GUIScreen
{
public:
    OptionsProbe(GUIScreen* parent, irr::gui::IGUIEnvironment* environment)
        : GUIScreen(environment, environment->getRootGUIElement(), parent, -1, irr::core::recti(0, 0, 100, 100))
    {}
    // Leaving through an outro keeps the probe around for some frames, so the menu gets the front
    // back only after the test has stepped them.
    void back(irr::gui::IGUIElement*) override { startOutro(m_outroDuration); }
};

TEST_F(PauseScreenTest, TheOptionsOpenOverTheDimmedMenuAndBackReturnsToIt)
{
    std::vector<bool> modes;
    // The creator must be in place before the entry is pressed. It hands the new probe over with
    // its reference, so the test itself never drops it.
    m_screens->getCreators().createOptionsScreen = [this, &modes](GUIScreen* parent, bool isFrontEnd) -> GUIScreen* {
        EXPECT_EQ(parent, m_pause);
        modes.push_back(isFrontEnd);
        return new OptionsProbe(parent, env());
    };
    pauseAndOpen();
    press(PauseScreen::kOptionsText);
    frames(30);
    auto* options = dynamic_cast<OptionsProbe*>(m_screens->getActiveScreen());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(modes, std::vector<bool>({false})) << "opened once, in game";
    EXPECT_EQ(m_screens->getStack(0).size(), 2u) << "the menu waits under the options";
    EXPECT_TRUE(m_pause->isVisible());
    EXPECT_EQ(m_pause->getBackdropAlpha(), PauseScreen::kBackdropAlpha);
    // A resume and a second pause on the way into the options would have added false and true
    // here.
    EXPECT_EQ(m_sounds, std::vector<bool>({true})) << "the sounds stay paused";

    options->back(nullptr);
    frames(40);
    EXPECT_EQ(m_screens->getActiveScreen(), m_pause);
    EXPECT_TRUE(m_pause->isShown());
    EXPECT_TRUE(m_pause->getEntry(PauseScreen::kResumeText)->isEnabled());
    EXPECT_EQ(m_sounds, std::vector<bool>({true}));
    EXPECT_EQ(m_pause->getBackdropAlpha(), PauseScreen::kBackdropAlpha);
}

TEST_F(PauseScreenTest, APauseKeyThatIsNotBackResumesOnlyOnceTheMenuIsUp)
{
    InputActionMap* map = m_input->getActionMap(0, 0);
    ASSERT_NE(map, nullptr);
    // P is bound to the pause action alone, so the menu cannot close through its back handling and
    // must notice the pause action itself.
    map->addBinding(map->findAction("Pause Game"), InputBinding(&keyboard(), 0, irr::KEY_KEY_P));
    // The key stays down for one whole frame so that a tick sees it pressed, and another frame
    // follows the release so that the next tap counts as a new press.
    auto tap = [this] {
        key(irr::KEY_KEY_P, true);
        frames(1);
        key(irr::KEY_KEY_P, false);
        frames(1);
    };
    tap();
    // The press that opens the menu is still fresh while the menu comes up. Were it read a second
    // time, the menu would already be closing here.
    EXPECT_TRUE(m_pause->isVisible()) << "the pausing press does not resume";
    EXPECT_FALSE(m_pause->isClosing());
    frames(40);
    ASSERT_TRUE(m_pause->isShown());
    tap();
    EXPECT_TRUE(m_pause->isClosing());
    frames(40);
    EXPECT_FALSE(m_pause->isVisible());
    EXPECT_EQ(m_sounds, std::vector<bool>({true, false}));
    EXPECT_EQ(m_played, std::vector<int>({PauseScreen::kOpenSound, PauseScreen::kResumeSound}));
}

TEST_F(PauseScreenTest, TheResumeEntryResumesAtOnce)
{
    pauseAndOpen();
    press(PauseScreen::kResumeText);
    // No frame is stepped between the click and these two checks, so the game is released while
    // the outro has yet to play.
    EXPECT_TRUE(m_pause->isClosing());
    EXPECT_FALSE(m_screens->isGameBlockedByScreen()) << "the game runs again from this tick";
    frames(40);
    EXPECT_FALSE(m_pause->isVisible());
    EXPECT_EQ(m_sounds, std::vector<bool>({true, false}));
    // A press sound of the entry would show up as a third id between the two expected ones.
    EXPECT_EQ(m_played, std::vector<int>({PauseScreen::kOpenSound, PauseScreen::kResumeSound}))
        << "the resume entry's own press sound is off";
}

} // namespace
