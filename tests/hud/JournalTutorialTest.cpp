// The journal's first-reading tutorial on the null driver: where it runs, the note chains and
// their highlights, the final note, and that notes never outlive their journal.
#include "JournalFixture.h"

#include "characters/CharacterObject.h"
#include "characters/CharacterProfileCache.h"
#include "characters/CharacterStates.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIScreen.h"
#include "hud/journal/JournalTutorialNote.h"
#include "input/InputActionMap.h"
#include "levels/SaveFile.h"
#include "scene/SceneServices.h"

#include <IGUIEnvironment.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using irr::core::recti;

namespace {

constexpr const char* kProfile = "Content/Characters/JournalBook.xml";
constexpr const char* kClips[] = {"Open",           "Opened",      "Close",        "TurnLeft",    "TurnRight",
                                  "WalkingDefault", "JournalOpen", "JournalClose", "InterviewUp", "InterviewDown"};
constexpr const char* kTutorialLevel = "Content/Levels/Forest_Inner.xml";

// A note's record hangs on its screen as the background target. Null comes back for a null screen
// and for one whose target is something else.
JournalTutorialNote* noteOf(const GUIScreen* screen)
{
    return screen ? dynamic_cast<JournalTutorialNote*>(screen->getBackgroundTarget()) : nullptr;
}

// Searches depth first: a child is compared before its own children are searched, and the first
// match wins. The parent itself isn't compared, and null means that nothing below it has the name.
irr::gui::IGUIElement* findNamed(irr::gui::IGUIElement* parent, const char* name)
{
    for (irr::gui::IGUIElement* child : parent->getChildren()) {
        if (std::strcmp(child->getName(), name) == 0)
            return child;
        if (irr::gui::IGUIElement* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Fits only text whose characters survive as single bytes, such as the $ keys of the notes. The
// final note holds the character 0x03FC and is therefore compared as wide text.
std::string narrow(const irr::core::stringw& text) { return std::string(irr::core::stringc(text).c_str()); }

class JournalTutorialTest : public test::JournalTest
{
protected:
    // The profile is written before the player is made from it, and sounds are captured before a
    // test opens any journal, so the opening sounds of the notes can be counted.
    void SetUp() override
    {
        JournalTest::SetUp();
        writeProfile(kProfile, kClips);
        captureSounds();
        makeBookPlayer(kProfile);
    }
    // Screens go first, and their deferred deletes run while the player and the scene services are
    // still there. The isUserLevel hook is shared state that one test sets, so it is cleared here
    // to keep it from reaching the next test.
    void TearDown() override
    {
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        removePlayer();
        sceneServices().isUserLevel = nullptr;
        JournalTest::TearDown();
    }

    // Reads the save and not the journal's tutorialComplete, because the two differ in a level the
    // player made.
    int savedFlag()
    {
        SaveAttributeName key("JournalTutorialComplete");
        return m_saves->getIntAttribute(SC_Save, key);
    }
    // Notes live on layer 0, and the journal itself is not on that stack. Null therefore means
    // that no note is up, even while a journal is open.
    GUIScreen* frontOfWindow() const
    {
        const std::vector<GUIScreen*>& stack = m_screens->getStack(0);
        return stack.empty() ? nullptr : stack.front();
    }
    // Only marks the action as triggered; the screens act on it in a later screenTick, so a tick
    // has to follow.
    void press(const char* action) { map().markActionTriggered(map().findAction(action)); }
    // Note screens anywhere (pushed, waiting or awaiting deletion).
    size_t noteScreens() const
    {
        const std::vector<GUIScreen*>& all = GUIScreen::getAllScreens();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [](GUIScreen* s) {
            return std::strcmp(s->getName(), "JournalTutorialNote") == 0;
        }));
    }
};

TEST_F(JournalTutorialTest, OutsideItsLevelTheTutorialCountsDoneAtOnce)
{
    ASSERT_TRUE(m_levels->enter("Content/Levels/Meadow.xml"));
    JournalScreen* journal = openShown();
    ASSERT_NE(journal, nullptr);
    // Taken before the key press, so that the page turn shows as a change of target.
    const int target = journal->targetTab;
    press("Journal Right");
    screenTick();
    EXPECT_NE(journal->targetTab, target) << "pages turn freely";
    EXPECT_TRUE(journal->tutorialComplete);
    EXPECT_EQ(savedFlag(), 1);
    EXPECT_TRUE(journal->tutorialNotes.empty());
    EXPECT_EQ(frontOfWindow(), nullptr);
}

TEST_F(JournalTutorialTest, FirstOpeningInItsLevelWalksThePediaNotesOneByOne)
{
    ASSERT_TRUE(m_levels->enter(kTutorialLevel));
    JournalScreen* journal = openShown();
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->currentTab, JournalTab::Pedia) << "the tutorial opens at its own page";
    EXPECT_TRUE(JournalScreen::openDefinitionPath.empty());
    // The chain is checked after this tick. Building it marks the tab as visited and explained but
    // leaves the tutorial unfinished, since other tabs are still to come.
    screenTick();
    EXPECT_FALSE(journal->tutorialComplete);
    EXPECT_EQ(savedFlag(), 0);
    ASSERT_EQ(journal->tutorialNotes.size(), 4u);
    EXPECT_TRUE(journal->tabVisited[JournalTab::Pedia]);
    EXPECT_TRUE(journal->tabTutorialShown[JournalTab::Pedia]);

    const char* texts[] = {"$JournalTutorialMunchkits1", "$JournalTutorialMunchkits2", "$JournalTutorialMunchkits3",
                           "$JournalTutorialMunchkits4"};
    // A copy, because the journal's own list is empty once the last note has closed. The extra
    // reference on each screen keeps the pointers valid for the comparisons below, although
    // deferred deletes run in each round; the references are dropped after the loop.
    const std::vector<GUIScreen*> notes = journal->tutorialNotes;
    for (GUIScreen* note : notes)
        note->grab();
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(noteOf(notes[i]), nullptr);
        EXPECT_EQ(narrow(noteOf(notes[i])->text), texts[i]);
        EXPECT_EQ(frontOfWindow(), notes[i]) << "closing a note pushes the next";
        for (size_t j = i + 1; j < notes.size(); ++j)
            EXPECT_FALSE(notes[j]->isVisible()) << "the notes still to come wait hidden";
        EXPECT_EQ(m_screens->getActiveScreen(), notes[i]);
        // Skip is pressed once the note is fully shown. The limits of 30 ticks here and 5 ticks
        // below keep a stuck note from hanging the test; the next round then fails because the
        // wrong screen is in front.
        for (int t = 0; t < 30 && !notes[i]->isShown(); ++t)
            screenTick();
        press("Menu Skip");
        for (int t = 0; t < 5 && frontOfWindow() == notes[i]; ++t)
            screenTick();
        // Lets the closed note go before the next round looks at the one behind it.
        m_screens->processDeferredDeletes();
    }
    for (GUIScreen* note : notes)
        note->drop();
    EXPECT_EQ(frontOfWindow(), nullptr);
    EXPECT_TRUE(journal->tutorialNotes.empty());
    EXPECT_EQ(std::count(m_sounds.begin(), m_sounds.end(), 5), 4) << "each note sounds once when it opens";
    screenTick();
    EXPECT_EQ(JournalScreen::instance, journal) << "closing waits for the tutorial";
    EXPECT_FALSE(journal->isClosing());
}

// Highlights are the page's element rectangles at build time; a missing element only drops its
// highlight.
TEST_F(JournalTutorialTest, HighlightsOfTheChainsAsBuilt)
{
    ASSERT_TRUE(m_levels->enter(kTutorialLevel));
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    // The Pedia page's "Description" lies somewhere under its holder.
    GUIImage* holder = journal->pageHolders[JournalTab::Pedia];
    ASSERT_NE(holder, nullptr);
    // The rectangle is read from the built page instead of being written down as a number, and is
    // then expected as the last highlight of the third Pedia note.
    irr::gui::IGUIElement* description = findNamed(holder, "Description");
    ASSERT_NE(description, nullptr);
    const recti descriptionRect = description->getAbsolutePosition();

    // The required rectangles are compared with the end of the note's highlights. KeyItems names
    // none and checks only that there is one. Quests leaves the count open and asks only that its
    // last highlight is the given rectangle.
    struct Case
    {
        int tab;
        size_t notes;
        size_t note;                 // the note checked
        std::vector<recti> required; // among its highlights, in order, at the end
        size_t count;                // its highlight count (-1: at least the required ones)
    } cases[] = {
        // The clue grid is padded with empty cards, so it always has a current card.
        {JournalTab::KeyItems, 2, 1, {}, 1},
        {JournalTab::Blorvin, 2, 1, {recti(960, 700, 1920, 1080)}, 1},
        {JournalTab::Pedia, 4, 2, {recti(1780, 204, 1910, 534), descriptionRect}, 2},
        {JournalTab::Pedia, 4, 3, {recti(0, -400, 1920, 0)}, 1},
        {JournalTab::Quests, 3, 1, {recti(960, 200, 1920, 1080)}, size_t(-1)},
        {JournalTab::Inventory, 1, 0, {}, 0},
        {JournalTab::Map, 1, 0, {}, 0},
        {JournalTab::Tools, 1, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " note " << c.note);
        // Builds the tab's chain directly, without turning to the page.
        journal->showTabTutorial(c.tab);
        ASSERT_EQ(journal->tutorialNotes.size(), c.notes) << "no final note while other tabs remain";
        for (size_t i = 1; i < c.notes; ++i)
            EXPECT_FALSE(journal->tutorialNotes[i]->isVisible());
        const JournalTutorialNote* note = noteOf(journal->tutorialNotes[c.note]);
        ASSERT_NE(note, nullptr);
        if (c.count != size_t(-1))
            EXPECT_EQ(note->highlights.size(), c.count);
        ASSERT_GE(note->highlights.size(), c.required.size());
        // The assertion above keeps this unsigned subtraction from wrapping. For the third Pedia
        // note it is 2 - 2 = 0, so both highlights are compared; for KeyItems it is 1 - 0 = 1 and
        // the loop below compares nothing.
        const size_t offset = note->highlights.size() - c.required.size();
        for (size_t i = 0; i < c.required.size(); ++i)
            EXPECT_EQ(note->highlights[offset + i], c.required[i]);
        // Empties the chain, hidden notes included, so that the next case counts only its own.
        journal->dropTutorialNotes();
        EXPECT_EQ(frontOfWindow(), nullptr);
    }
    EXPECT_TRUE(journal->tutorialNotes.empty());
    journal->showTabTutorial(JournalTab::Interview);
    EXPECT_TRUE(journal->tutorialNotes.empty()) << "the interview page has no notes";
}

// The last tab to be explained gets the final note and ends the tutorial; a level the player made
// keeps the save untouched.
TEST_F(JournalTutorialTest, LastTabAddsTheFinalNoteAndCompletes)
{
    for (bool userLevel : {false, true}) {
        SCOPED_TRACE(userLevel ? "user level" : "game level");
        SaveAttributeName key("JournalTutorialComplete");
        // The first round leaves the flag at 1, so it is put back to 0; otherwise the second round
        // could not show that a user level leaves it alone.
        m_saves->setIntAttribute(SC_Save, key, 0);
        // The lambda holds its own copy of the value, as it is called later, while the journal
        // runs.
        sceneServices().isUserLevel = [userLevel] { return userLevel; };
        ASSERT_TRUE(m_levels->enter(kTutorialLevel));
        JournalScreen* journal = openShown();
        ASSERT_NE(journal, nullptr);
        // Removes any notes the opening has put up, so that the count below is that of the Map tab
        // alone.
        journal->dropTutorialNotes();
        // With each other tab marked as visited, Map is the last one left. Current and target tab
        // are set alike, so no page turn is pending when the tick explains it.
        for (int tab = 0; tab < JournalTab::kTabCount; ++tab)
            journal->tabVisited[tab] = tab != JournalTab::Map;
        journal->currentTab = journal->targetTab = JournalTab::Map;
        screenTick();
        // Map has one note of its own, and the final note follows it at index 1.
        ASSERT_EQ(journal->tutorialNotes.size(), 2u);
        const JournalTutorialNote* final = noteOf(journal->tutorialNotes[1]);
        ASSERT_NE(final, nullptr);
        EXPECT_TRUE(final->text == irr::core::stringw(L"$JournalTutorialFinal \x03FC"));
        EXPECT_EQ(final->x, 560);
        EXPECT_EQ(final->y, 440);
        EXPECT_TRUE(final->highlights.empty());
        EXPECT_TRUE(journal->tutorialComplete);
        // The journal counts the tutorial as complete in both rounds. Only the game level writes 1
        // to the save and asks for saving on close; the user level keeps 0 and doesn't.
        EXPECT_EQ(savedFlag(), userLevel ? 0 : 1);
        EXPECT_EQ(journal->saveOnClose, !userLevel);
        // The second round needs a new journal, so this one is closed and deleted first.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

TEST_F(JournalTutorialTest, InterviewJournalShowsNoNotes)
{
    ASSERT_TRUE(m_levels->enter(kTutorialLevel));
    JournalScreen* journal = openShown(JournalInterview, 1);
    ASSERT_NE(journal, nullptr);
    // Several ticks give the notes time to appear if they were going to; the level is the
    // tutorial's own, so only the kind of journal keeps them away.
    for (int i = 0; i < 5; ++i)
        screenTick();
    EXPECT_TRUE(journal->tutorialNotes.empty());
    EXPECT_EQ(frontOfWindow(), nullptr);
    EXPECT_TRUE(JournalScreen::openDefinitionPath.empty()) << "the tutorial's page is not left for the next journal";
}

// One note on a 1920 x 1080 window: its backdrop without a mask is a flat tint; its panel is at
// the record's position; the record lives as long as the screen.
TEST_F(JournalTutorialTest, NoteScreenLayout)
{
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    // A highlight would call for a mask, but this driver has no target for one, so both cases must
    // come out with the same flat tint.
    struct Case
    {
        bool highlighted;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highlighted);
        // The test owns the first reference. The screen adds a second and gives it back when it is
        // removed, which leaves one for the drop at the end of the round.
        auto* note = new JournalTutorialNote();
        note->text = L"$JournalTutorialQuest1";
        note->x = 560;
        note->y = 780;
        if (c.highlighted)
            note->highlights.emplace_back(960, 200, 1920, 1080);
        GUIScreen* screen = journal->createTutorialNote(note);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(noteOf(screen), note);
        EXPECT_EQ(note->getReferenceCount(), 2) << "the screen holds the record";
        EXPECT_EQ(screen->getUILayer(), 0);
        EXPECT_EQ(static_cast<int>(screen->getType()), 1007);
        EXPECT_TRUE(screen->getLetsGameRun());
        EXPECT_TRUE(screen->getMenuInputFlag());
        // The null driver has no mask target: the flat tint either way.
        ASSERT_EQ(m_screens->getOffscreenRenderTarget(3), nullptr);
        EXPECT_EQ(screen->getColor().color, 0x28200020u);
        EXPECT_TRUE(note->maskRects.empty()) << "no mask is drawn";

        irr::gui::IGUIElement* panel = nullptr;
        for (irr::gui::IGUIElement* child : screen->getChildren())
            if (std::strcmp(child->getName(), "Panel") == 0)
                panel = child;
        ASSERT_NE(panel, nullptr);
        // The record's x and y are the panel's top left corner, and the panel is 800 x 200: 560 +
        // 800 = 1360 and 780 + 200 = 980.
        EXPECT_EQ(panel->getAbsolutePosition(), recti(560, 780, 1360, 980));
        // Both texts carry the same name, so they are counted among the panel's direct children
        // instead of being looked up.
        int descriptions = 0;
        for (irr::gui::IGUIElement* child : panel->getChildren())
            if (auto* text = dynamic_cast<GUIFreeTypeText*>(child);
                text && std::strcmp(text->getName(), "Description") == 0)
                ++descriptions;
        EXPECT_EQ(descriptions, 2) << "the text and the skip prompt";
        screen->remove();
        EXPECT_EQ(note->getReferenceCount(), 1) << "and lets go of it when it goes";
        note->drop();
    }
}

// Notes still up or waiting when the journal goes would hold the input over nothing: they go with
// it, however it goes.
TEST_F(JournalTutorialTest, NotesGoWithTheJournal)
{
    // The Pedia chain alone doesn't complete the tutorial, so each round gets its four notes again
    // without resetting the save.
    for (JournalEnding way : {EndByBack, EndByUnload, EndByDestruction}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(m_levels->enter(kTutorialLevel));
        JournalScreen* journal = openShown();
        ASSERT_NE(journal, nullptr);
        screenTick();
        // One note is in front and three wait hidden, so each ending has to deal with both kinds.
        ASSERT_EQ(journal->tutorialNotes.size(), 4u);
        ASSERT_NE(frontOfWindow(), nullptr);
        ASSERT_TRUE(endJournal(way));
        ASSERT_EQ(JournalScreen::instance, nullptr);
        // Screens awaiting deletion still count in noteScreens(), so a tick and the deferred
        // deletes come before the checks.
        screenTick();
        m_screens->processDeferredDeletes();
        EXPECT_EQ(frontOfWindow(), nullptr);
        EXPECT_EQ(m_screens->getActiveScreen(), nullptr);
        EXPECT_FALSE(m_screens->isAnyScreenOpen());
        EXPECT_EQ(noteScreens(), 0u);
        // A note left behind could still block input, so the journal's own action must be free
        // again.
        EXPECT_TRUE(map().isActionUnblocked(map().findAction("Journal UI")));
    }
}

} // namespace
