// The journal's resident page on the null driver: cards by what the save knows, the right page's
// name, text and portrait, the interview notes on the index card with one shared scale, and the
// likes panel's place. Definitions, language texts, a real font and the save are real.
#include "JournalFixture.h"

#include "common/LogLines.h"

#include "core/DeviceAccess.h"
#include "core/language/LanguageManager.h"
#include "gameplay/Quest.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "gui/font/CGUITTFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kList = "Content/Definitions/Blorvin.xml";

// The returned path is a resident's identity in these tests: the file written to disk, the key for
// the save's flags and the name its card carries. Build it here so that all three agree.
std::string resident(const char* name) { return std::string("Content/Definitions/Blorvins/") + name + ".xml"; }

using test::child;
using test::source;

class JournalResidentTest : public test::JournalTest
{
protected:
    // The order counts. The language file is on disk before startLanguages(), and the residents,
    // their list and the quests are in place before a test opens the journal, because the cards
    // are built at opening.
    void SetUp() override
    {
        JournalTest::SetUp();
        writeFile("Content/Language/English/SubstituteLiterals.xml",
                  "<?xml version=\"1.0\"?>\n<SubstituteLiterals>\n"
                  "<SubstituteLiteral id=\"$InterviewNotesAva\" text=\"a;b;;c; d;e\"/>\n"
                  "<SubstituteLiteral id=\"$InterviewNotesBex\" text=\"short; a note far too long to fit on one "
                  "line of the index card, however wide that card may be\"/>\n"
                  "</SubstituteLiterals>\n");
        startLanguages();

        // The two residents differ on purpose: Ava has a last name and a like, Bex has neither.
        // The header and likes checks lean on that difference.
        writeResident("Ava", "Ava", "Moss", "bex");
        writeResident("Bex", "Bex", "", "");
        // The list definition names its own file in "Path", beside the two entries. That is how
        // the card test can tell that a list does not get a card for itself.
        writeFile(kList, test::journalDefinition(test::journalAttribute("string", "Path", kList)
                                                 + test::journalAttribute("string", "Entry1", resident("Ava"))
                                                 + test::journalAttribute("string", "Entry2", resident("Bex"))));
        loadQuests("<?xml version=\"1.0\"?>\n<Quests>\n<Quest name=\"AvaInterview\" title=\"Ask Ava\" />\n"
                   "<Quest name=\"BexInterview\" title=\"Ask Bex\" />\n</Quests>\n");
    }

    // Writes the sticker picture and the definition that points to it. It writes no portrait and
    // no mystery sticker, so a test that wants either on disk must call writePictures() itself.
    void writeResident(const char* name, const char* first, const char* last, const char* likes)
    {
        const std::string sticker = std::string("Content/Screens/Stickers/Blorvin/") + name + ".dds";
        writePictures({sticker.c_str()});
        writeFile(resident(name), test::journalDefinition(test::journalAttribute("string", "StickerPath", sticker)
                                                          + test::journalAttribute("string", "StickerMysteryPath",
                                                                                   "Content/Screens/Mystery.dds")
                                                          + test::journalAttribute("string", "FirstName", first)
                                                          + test::journalAttribute("string", "LastName", last)
                                                          + test::journalAttribute("string", "Info1", "One")
                                                          + test::journalAttribute("string", "Info2", "Two")
                                                          + test::journalAttribute("string", "Category", "Blorvin")
                                                          + test::journalAttribute("string", "Likes", likes)));
    }
    // Finds a card by its element name, which is the definition path. Returns null when the list
    // was not built, when no name matches, or when the match is not a button.
    GUIButton* card(JournalScreen* journal, const char* name)
    {
        const std::string path = resident(name);
        for (irr::s32 i = 0; journal->blorvinList && i < journal->blorvinList->getItemCount(); ++i)
            if (path == journal->blorvinList->getItem(i)->getName())
                return dynamic_cast<GUIButton*>(journal->blorvinList->getItem(i));
        return nullptr;
    }
    // The top of the likes panel's first sticker; -1 without one.
    irr::s32 likesTop(JournalScreen* journal)
    {
        // Y is relative to the panel. The first direct child that has a "TypeName" below it counts
        // as the first sticker; other children of the panel are passed over.
        irr::gui::IGUIElement* panel = child(journal->pageHolders[JournalTab::Blorvin], "LikesInfo");
        if (panel)
            for (irr::gui::IGUIElement* c : panel->getChildren())
                if (child(c, "TypeName"))
                    return c->getRelativePosition().UpperLeftCorner.Y;
        return -1;
    }
};

TEST_F(JournalResidentTest, CardsShowWhatTheSaveKnows)
{
    // Rows build on each other, since sensed and captured are only ever set here and not cleared.
    // Row three therefore also shows that scanned wins over an earlier sensed, and row four that
    // captured does so with scanned set back to false.
    struct Case
    {
        bool scanned, sensed, captured;
        const char* sticker;
    } cases[] = {
        {false, false, false, "Content/Screens/Stickers/Bugs/MysterySticker.dds"},
        {false, true, false, "Content/Screens/Mystery.dds"},
        {true, false, false, "Content/Screens/Stickers/Blorvin/Bex.dds"},
        {false, false, true, "Content/Screens/Stickers/Blorvin/Bex.dds"},
    };
    // Both mystery pictures must exist on disk, or a row could not tell a chosen picture from one
    // that failed to load. Bex's own sticker comes from SetUp().
    writePictures({"Content/Screens/Stickers/Bugs/MysterySticker.dds", "Content/Screens/Mystery.dds"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sticker);
        m_saves->setScanned(resident("Bex").c_str(), c.scanned);
        if (c.sensed)
            m_saves->setSensed(resident("Bex").c_str());
        if (c.captured)
            m_saves->setCaptured(resident("Bex").c_str());
        JournalScreen* journal = openJournal();
        ASSERT_NE(journal, nullptr);
        ASSERT_EQ(journal->blorvinList->getItemCount(), 2) << "the list's own entry gets no card";
        GUIButton* bex = card(journal, "Bex");
        ASSERT_NE(bex, nullptr);
        EXPECT_EQ(dynamic_cast<GUIImage*>(child(bex, "Sticker"))->getTexturePath(), c.sticker);
        EXPECT_EQ(child(bex, "Checkmark")->isVisible(), c.captured);
        // The screen is taken down after each row because the cards reflect the save at opening;
        // the next row changes the save and needs new cards.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

TEST_F(JournalResidentTest, NotesSplitAtSemicolonsAndShareOneScale)
{
    m_saves->setScanned(resident("Ava").c_str(), true);
    m_saves->setScanned(resident("Bex").c_str(), true);
    // The quest state decides which card shows: completed brings up the written index card, active
    // leaves the blank one. Both residents are scanned, so only the quest differs.
    m_quests->findQuestByName("AvaInterview")->state = QS_Completed;
    m_quests->findQuestByName("BexInterview")->state = QS_Active;
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    JournalScreen::BlorvinRightPage& page = journal->blorvinRightPage;

    journal->showBlorvinDetails(card(journal, "Ava"));
    // Ava's text is "a;b;;c; d;e". The empty piece between b and c is dropped, the blank before d
    // is trimmed, and e finds no place because the page has four note lines.
    const wchar_t* expected[4] = {L"- a", L"- b", L"- c", L"- d"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(source(page.notes[i]), expected[i]) << "note " << i + 1;
    EXPECT_TRUE(page.indexCard->isVisible()) << "the interview is done";
    EXPECT_FALSE(page.indexCardBlank->isVisible());
    EXPECT_EQ(source(page.headerName), L"Ava Moss");
    EXPECT_EQ(source(page.description), L"One\n\nTwo");
    EXPECT_EQ(page.objectImage->getTexturePath(), "") << "the portrait file is missing";

    // A note too long for its line shrinks every shown note to its scale; a missing note is empty.
    journal->showBlorvinDetails(card(journal, "Bex"));
    EXPECT_FALSE(page.indexCard->isVisible());
    EXPECT_TRUE(page.indexCardBlank->isVisible()) << "the notes sit on the hidden card";
    EXPECT_EQ(source(page.notes[0]), L"- short");
    EXPECT_EQ(source(page.notes[2]), L"");
    // "- short" would fit at full size, so a scale below 1 on the first note can only come from
    // its long neighbour. The loop then holds the empty notes to the same scale.
    const float scale = page.notes[0]->getTextScale();
    EXPECT_LT(scale, 1.0f);
    for (GUIFreeTypeText* note : page.notes)
        EXPECT_FLOAT_EQ(note->getTextScale(), scale);
    EXPECT_EQ(source(page.headerName), L"Bex") << "no last name, no blank";
}

TEST_F(JournalResidentTest, LikesPanelSitsHigherOnTheFirstFillOnly)
{
    // Only Ava is scanned, so Bex can serve below as the resident whose details must stay hidden.
    m_saves->setScanned(resident("Ava").c_str(), true);
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(likesTop(journal), 245) << "the build's fill comes before the Pedia's photograph";
    // Opening the journal has already filled the right page once, at 245. This call is the second
    // fill, and from then on the first sticker sits 65 lower.
    journal->showBlorvinDetails(card(journal, "Ava"));
    EXPECT_EQ(likesTop(journal), 310);
    // An unscanned resident takes the panel away and shows nothing of the one before.
    journal->showBlorvinDetails(card(journal, "Bex"));
    EXPECT_EQ(child(journal->pageHolders[JournalTab::Blorvin], "LikesInfo"), nullptr);
    EXPECT_EQ(source(journal->blorvinRightPage.headerName), L"? ? ?");
}

TEST_F(JournalResidentTest, AScannedResidentWithoutDefinitionShowsNothingOfTheOneBefore)
{
    writePictures({"Content/Screens/Journal/PortraitsCropped/Ava.dds"});
    m_saves->setScanned(resident("Ava").c_str(), true);
    // "Gone" has entries in the save but no definition file. That is the state under test: the
    // save says known, yet there is nothing to read.
    m_saves->setScanned(resident("Gone").c_str(), true);
    m_saves->setNewInfo(resident("Gone").c_str(), true);
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    JournalScreen::BlorvinRightPage& page = journal->blorvinRightPage;
    journal->showBlorvinDetails(card(journal, "Ava"));
    // Ava's portrait must really be up at this point, otherwise the empty texture path checked
    // further down would prove nothing.
    ASSERT_EQ(page.objectImage->getTexturePath(), "Content/Screens/Journal/PortraitsCropped/Ava.dds");

    // A resident without a definition is not in the list, so Bex's card is borrowed and renamed.
    // Keep the pointer: after setName() a lookup for "Bex" no longer finds this card.
    GUIButton* gone = card(journal, "Bex");
    gone->setName(resident("Gone").c_str());
    // The mark is switched on by hand so that the later check sees it being taken away, along with
    // the save's new-info flag, even though the definition is missing.
    child(gone, "Unread")->setVisible(true);
    journal->showBlorvinDetails(gone);
    EXPECT_EQ(source(page.headerName), L"? ? ?");
    EXPECT_EQ(source(page.description), L"");
    EXPECT_EQ(page.objectImage->getTexturePath(), "");
    EXPECT_FALSE(child(gone, "Unread")->isVisible());
    EXPECT_FALSE(m_saves->hasNewInfo(resident("Gone").c_str()));
}

TEST_F(JournalResidentTest, APortraitNameThatIsNoPlainNameGivesNoPictureAndOneLine)
{
    writeResident("..Odd", "Odd", "", "");
    // The portrait exists under exactly this name, so the empty texture path below is due to the
    // name being refused and not to a missing file.
    writePictures({"Content/Screens/Journal/PortraitsCropped/..Odd.dds"});
    // Replaces the list from SetUp() with one that holds only this resident. It must happen before
    // openJournal(), which builds the cards.
    writeFile(kList, test::journalDefinition(test::journalAttribute("string", "Path", kList)
                                             + test::journalAttribute("string", "Entry1", resident("..Odd"))));
    m_saves->setScanned(resident("..Odd").c_str(), true);
    // The log is caught from before the opening, so lines from the first fill of the page count as
    // well as those from showBlorvinDetails().
    test::CaughtLog log(device());
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    GUIButton* odd = card(journal, "..Odd");
    ASSERT_NE(odd, nullptr);
    journal->showBlorvinDetails(odd);
    EXPECT_EQ(source(journal->blorvinRightPage.headerName), L"Odd");
    EXPECT_EQ(journal->blorvinRightPage.objectImage->getTexturePath(), "");
    int lines = 0;
    // A line counts only if it holds both the name and "picture path"; other messages that mention
    // this definition do not disturb the count. One means the refusal is reported, and not again
    // for each fill.
    for (const std::string& line : log.lines())
        lines += line.find("..Odd") != std::string::npos && line.find("picture path") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1) << log.text();
}

} // namespace
