// The journal's later pages in the forest clearing, played through the whole game on OpenGL:
// the quest page, the map page, a tutorial note over the dimmed book and Marnetta's interview
// page, and the tutorial's last note. Each view is kept through JOURNAL2_QUEST_FRAME,
// JOURNAL2_MAP_FRAME, JOURNAL2_NOTE_FRAME, JOURNAL2_LAST_NOTE_FRAME and
// JOURNAL2_INTERVIEW_FRAME; the probes check what each page draws.
#include "CoveredView.h"
#include "JournalFirstPersonGame.h"
#include "characters/CharacterObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "hud/journal/JournalScreen.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"

#include <IEventReceiver.h>
#include <IImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test::partIn;

using namespace irr;

class Journal2DemoGlTest : public test::JournalFirstPersonTest
{
protected:
    // A tenth of a second a step, a slow machine's frame rate: the book's turns and notes run on
    // game time.
    Journal2DemoGlTest()
    {
        m_level = "Content/Levels/Forest_Inner.irr";
        m_stepSeconds = 1.0f / 10.0f;
    }

    static core::recti pages()
    {
        return core::recti(journal()->pageTopLeftOnScreen, journal()->pageBottomRightOnScreen);
    }
    static core::recti rightPage()
    {
        const core::recti area = pages();
        return core::recti(area.getCenter().X, area.UpperLeftCorner.Y, area.LowerRightCorner.X,
                           area.LowerRightCorner.Y);
    }
    // How alike two pictures' brightness runs over an area (Pearson's correlation, every second
    // pixel): a dimmed copy of a page still correlates with the page, another page hardly does.
    static double likeness(video::IImage* a, video::IImage* b, const core::recti& area)
    {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        int n = 0;
        for (s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; y += 2)
            for (s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; x += 2) {
                const double p = a->getPixel(static_cast<u32>(x), static_cast<u32>(y)).getLuminance();
                const double q = b->getPixel(static_cast<u32>(x), static_cast<u32>(y)).getLuminance();
                sa += p, sb += q, saa += p * p, sbb += q * q, sab += p * q;
                ++n;
            }
        const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
        return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0.0;
    }
    // The text of the note up that ends in the tutorial's last character, if that note is up.
    static GUIFreeTypeText* lastNoteText(gui::IGUIElement* under = nullptr)
    {
        if (!under)
            under = noteShown() ? activeScreen() : nullptr;
        if (!under)
            return nullptr;
        for (gui::IGUIElement* child : under->getChildren()) {
            auto* text = dynamic_cast<GUIFreeTypeText*>(child);
            if (text && text->getSourceText().find(L'\x03FC') != std::wstring::npos)
                return text;
            if (GUIFreeTypeText* found = lastNoteText(child))
                return found;
        }
        return nullptr;
    }
    // Lets the notes of the shown tab go by and lets the book settle.
    void skipNotes()
    {
        for (int notes = 0; noteShown() && notes < 20; ++notes) {
            tap(irr::KEY_SPACE);
            seconds(0.3);
        }
        seconds(1.0);
    }
};

TEST_F(Journal2DemoGlTest, TheQuestPageShowsTheFocusedQuest)
{
    openJournal();
    ASSERT_NE(journal(), nullptr);
    turnTo(JournalTab::Quests);
    video::IImage* shot = fullShot("JOURNAL2_QUEST_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5) << "not mostly background";
    // The header band's blue (0xFF5A64B4) on the right page, over the focused quest.
    EXPECT_GT(partIn(shot, rightPage(),
                     [](const video::SColor& c) { return c.getBlue() > c.getRed() + 40 && c.getBlue() > 90; }),
              0.01)
        << "the quest's header band";
    shot->drop();
}

TEST_F(Journal2DemoGlTest, TheMapPageShowsTheIslandAndTheForecast)
{
    openJournal();
    ASSERT_NE(journal(), nullptr);
    turnTo(JournalTab::Map);
    video::IImage* shot = fullShot("JOURNAL2_MAP_FRAME");
    ASSERT_NE(shot, nullptr);
    EXPECT_GT(test::coveredPart(shot), 0.5) << "not mostly background";
    // The forest areas' green and the marker's red on the book.
    EXPECT_GT(partIn(shot, pages(),
                     [](const video::SColor& c) { return c.getGreen() > c.getRed() + 30 && c.getGreen() > 100; }),
              0.02)
        << "the discovered forest";
    EXPECT_GT(
        partIn(shot, pages(),
               [](const video::SColor& c) { return c.getRed() > 160 && c.getGreen() < 120 && c.getBlue() < 120; }),
        0.0005)
        << "the player's marker";
    shot->drop();
}

TEST_F(Journal2DemoGlTest, ATutorialNoteDimsTheBookButItsHighlights)
{
    openJournal();
    ASSERT_NE(journal(), nullptr);
    seconds(1.0);
    video::IImage* shot = fullShot("JOURNAL2_NOTE_FRAME");
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(noteShown()) << "the first note is up";
    // The note's panel colour 0xFF823282 somewhere on the view.
    EXPECT_GT(partIn(shot, core::recti(0, 0, m_width, m_height),
                     [](const video::SColor& c) {
                         return c.getRed() > 100 && c.getBlue() > 100 && c.getGreen() < c.getRed() / 2;
                     }),
              0.02)
        << "the note's panel";
    shot->drop();
}

// Each tab's first note lies over that tab's pages, not over the page turned from: under the
// note the book is the page as it shows once the notes are gone (dimmed), and not the last.
TEST_F(Journal2DemoGlTest, EachTabsFirstNoteLiesOverItsOwnPage)
{
    openJournal();
    ASSERT_NE(journal(), nullptr);
    skipNotes();
    video::IImage* previous = fullShot("JOURNAL2_TAB_FRAME");
    ASSERT_NE(previous, nullptr);
    // The first two turns from the opening page: each its own first visit.
    for (int turns = 0; turns < 2; ++turns) {
        const int from = journal()->currentTab;
        tap(irr::KEY_KEY_E);
        ASSERT_TRUE(stepUntil([] { return noteShown(); }, 4.0)) << "a note on the tab after " << from;
        seconds(1.0); // the turn's last bend settles under the note
        const int tab = journal()->currentTab;
        video::IImage* underNote = fullShot("JOURNAL2_TAB_NOTE_FRAME");
        skipNotes();
        video::IImage* page = fullShot("JOURNAL2_TAB_FRAME");
        ASSERT_TRUE(underNote && page);
        const double own = likeness(underNote, page, pages());
        const double last = likeness(underNote, previous, pages());
        EXPECT_GT(own, last + 0.2) << "tab " << tab << ": like its page " << own << ", like the last " << last;
        underNote->drop();
        previous->drop();
        previous = page;
    }
    previous->drop();
}

// The last note's closing character stands for a happy face: the face's pink is drawn at the
// end of its text, where a font would draw a letter.
TEST_F(Journal2DemoGlTest, TheTutorialsLastNoteEndsInAHappyFace)
{
    openJournal();
    ASSERT_NE(journal(), nullptr);
    GUIFreeTypeText* text = nullptr;
    for (int rounds = 0; rounds < 80 && !(text = lastNoteText()); ++rounds) {
        if (noteShown()) {
            tap(irr::KEY_SPACE);
            seconds(0.3);
            continue;
        }
        tap(irr::KEY_KEY_E);
        stepUntil([] { return journal()->pendingTab < 0 && bookClip() == "Opened"; }, 3.0);
    }
    ASSERT_NE(text, nullptr) << "the last note comes up once every tab is explained";
    seconds(1.0);
    text = lastNoteText();
    ASSERT_NE(text, nullptr);
    video::IImage* shot = fullShot("JOURNAL2_LAST_NOTE_FRAME");
    ASSERT_NE(shot, nullptr);
    // The right half of the text, where it ends (the note's own sticker stands left of it).
    core::recti area = text->getAbsolutePosition();
    area.UpperLeftCorner.X = area.getCenter().X;
    area.clipAgainst(core::recti(0, 0, m_width, m_height));
    ASSERT_TRUE(area.isValid() && area.getArea() > 0) << "the text lies on the view";
    // The face's pink (240, 120, 170); the panel, the text and its outline have none of it.
    EXPECT_GT(partIn(shot, area,
                     [](const video::SColor& c) {
                         return c.getRed() > 170 && c.getGreen() > 60 && c.getGreen() < 170 && c.getBlue() > 110
                                && c.getBlue() < 220 && c.getRed() > c.getGreen() + 50;
                     }),
              0.002)
        << "the happy face ends the note";
    shot->drop();
}

TEST_F(Journal2DemoGlTest, MarnettasInterviewPageListsHerQuestions)
{
    player()->teleport(core::vector3df(0.0f, 0.5f, 5.5f));
    ASSERT_TRUE(stepUntil([] { return journal() != nullptr && journal()->mode == JournalInterview; }, 10.0))
        << "the talk reaches the interview";
    stepUntil([] { return journal() == nullptr || journal()->isShown(); }, 3.0);
    seconds(0.5);
    video::IImage* shot = fullShot("JOURNAL2_INTERVIEW_FRAME");
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(journal(), nullptr);
    // The header tinted in Marnetta's colour on the right page.
    EXPECT_GT(partIn(shot, rightPage(),
                     [](const video::SColor& c) { return c.getRed() > 90 && c.getBlue() > 120 && c.getGreen() < 110; }),
              0.01)
        << "the header in the speaker's colour";
    shot->drop();
}

} // namespace
