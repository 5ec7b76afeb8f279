// The journal's key item and tool pages on the null driver: which entries get cards, the empty
// cards after them, the quest marker of a clue, and the right page's name, text and picture by
// what the save knows. Definitions, pictures and the save are real.
#include "JournalFixture.h"

#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using irr::core::recti;

constexpr const char* kKeyItems = "Content/Definitions/KeyItems.xml";
constexpr const char* kTools = "Content/Definitions/Tools.xml";
constexpr const char* kQuestIcon = "Content/Screens/HUD/QuestIcon_128x128.dds";

// The same string serves as the definition's file, as the save's key for it and as the name that
// card() looks for on the list's items.
std::string keyItem(const std::string& name) { return "Content/Definitions/KeyItems/" + name + ".xml"; }
std::string tool(const std::string& name) { return "Content/Definitions/Tools/" + name + ".xml"; }

using test::child;
using test::source;

// Each test writes its definitions and lists and fills the save before it opens the journal,
// because the lists and the first card's page are filled while the journal is built.
class JournalStuffTest : public test::JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        writePictures({"Content/Screens/Objects/ContainerFill.dds", "Content/Screens/Journal/Important.dds", kQuestIcon,
                       "Content/Screens/Stickers/Thing.dds"});
    }

    // An entry's definition; extra holds further attribute lines.
    void writeEntry(const std::string& path, const std::string& name, const std::string& extra = "")
    {
        // Info1 is "Found" for each entry, so a page with an empty description is withholding
        // text, not lacking it.
        writeFile(path, test::journalDefinition(
                            test::journalAttribute("string", "StickerPath", "Content/Screens/Stickers/Thing.dds")
                            + test::journalAttribute("string", "FirstName", name)
                            + test::journalAttribute("string", "Info1", "Found") + extra));
    }
    void writeList(const char* listPath, const std::vector<std::string>& paths)
    {
        std::string body = test::journalAttribute("string", "Path", listPath);
        // Entry names count from one: paths[0] is written as Entry1.
        for (size_t i = 0; i < paths.size(); ++i)
            body += test::journalAttribute("string", ("Entry" + std::to_string(i + 1)).c_str(), paths[i]);
        writeFile(listPath, test::journalDefinition(body));
    }
    // Finds the item whose name is the definition's path. Null means that the list is null, that
    // no item bears the path, or that the item is no button, so a null result also serves to show
    // that an entry is not listed.
    static GUIButton* card(GUIScrollList* list, const std::string& path)
    {
        for (irr::s32 i = 0; list && i < list->getItemCount(); ++i)
            if (path == list->getItem(i)->getName())
                return dynamic_cast<GUIButton*>(list->getItem(i));
        return nullptr;
    }
    // Padding cards are the disabled items of a list, so counting those gives the number of empty
    // places. The list must not be null here, unlike in card().
    static int emptyCards(GUIScrollList* list)
    {
        int empty = 0;
        for (irr::s32 i = 0; i < list->getItemCount(); ++i)
            empty += list->getItem(i)->isEnabled() ? 0 : 1;
        return empty;
    }
};

TEST_F(JournalStuffTest, ToolGridFillsUpToTenCards)
{
    struct Case
    {
        int known;
        int cards, empty;
    } cases[] = {{3, 10, 7}, {12, 12, 0}}; // captured cannot be taken back: fewer first
    // All twelve definitions are on the list in both rounds; only the save decides how many of
    // them are known.
    std::vector<std::string> tools;
    for (int i = 0; i < 12; ++i) {
        tools.push_back(tool("T" + std::to_string(i)));
        writeEntry(tools.back(), "Tool");
    }
    writeList(kTools, tools);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.known);
        // Scanned, captured and held each make a tool known.
        for (int i = 0; i < 12; ++i) {
            const char* path = tools[static_cast<size_t>(i)].c_str();
            // Scanned and held are written for each tool in each round, so they are reset where
            // they don't apply; captured is only ever set. With three known, T0 is scanned, T1
            // captured and T2 held, which gives three cards and seven empty ones. With twelve
            // known, each way accounts for four tools and no padding is left.
            m_saves->setScanned(path, i < c.known && i % 3 == 0);
            if (i < c.known && i % 3 == 1)
                m_saves->setCaptured(path);
            m_saves->setInventoryCount(path, i < c.known && i % 3 == 2 ? 1 : 0);
        }
        JournalScreen* journal = openJournal();
        ASSERT_NE(journal, nullptr);
        EXPECT_EQ(journal->toolList->getItemCount(), c.cards);
        EXPECT_EQ(emptyCards(journal->toolList), c.empty);
        // This round's journal has to be gone before the save changes, so that the next one builds
        // its lists from the new state.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

TEST_F(JournalStuffTest, AClueCapturedOnlyShowsUnknownAndKeepsThePicture)
{
    writePictures({"Content/Screens/Clues/Map.dds"});
    writeEntry(keyItem("Map"), "Map",
               test::journalAttribute("string", "JournalImagePath", "Content/Screens/Clues/Map.dds")
                   + test::journalAttribute("string", "Info2", "Old"));
    writeEntry(keyItem("Seal"), "Seal");
    writeEntry(keyItem("Scanned"), "Scanned");
    writeList(kKeyItems, {keyItem("Map"), keyItem("Seal"), keyItem("Scanned")});
    // One clue for each state: Map is held, Seal is only captured and Scanned is only scanned. The
    // first two get cards, the third doesn't.
    m_saves->setInventoryCount(keyItem("Map").c_str(), 1);
    m_saves->setCaptured(keyItem("Seal").c_str());
    m_saves->setScanned(keyItem("Scanned").c_str(), true);
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    GUIScrollList* list = journal->keyItemList;
    EXPECT_EQ(list->getItemCount(), 20) << "two clues, padded to the whole grid";
    EXPECT_EQ(card(list, keyItem("Scanned")), nullptr) << "a clue is listed when captured or held";

    // A reference, so the checks after showKeyItem read the page as it has become.
    JournalScreen::StuffRightPage& page = journal->keyItemRightPage;
    EXPECT_EQ(source(page.headerName), L"Map") << "the first card fills the page as the list is built";
    // Info1 and Info2 are joined with an empty line between them.
    EXPECT_EQ(source(page.description), L"Found\n\nOld");
    EXPECT_EQ(page.image->getTexturePath(), "Content/Screens/Clues/Map.dds");
    // Seal has no JournalImagePath. Its name and text are replaced, but the picture of the card
    // shown before it stays.
    journal->showKeyItem(card(list, keyItem("Seal")));
    EXPECT_EQ(source(page.headerName), L"? ? ?");
    EXPECT_EQ(source(page.description), L"");
    EXPECT_EQ(page.image->getTexturePath(), "Content/Screens/Clues/Map.dds");
}

TEST_F(JournalStuffTest, TheQuestMarkerOfAClueStaysWhenFocused)
{
    // Door is never put in the save while Held is, so Key's link is still open and Note's is
    // already met. That difference alone picks the quest icon for one and the ordinary unread
    // picture for the other.
    const std::string door = keyItem("Door");
    writeEntry(keyItem("Key"), "Key", test::journalAttribute("string", "JournalLinkedDef", door));
    writeEntry(keyItem("Note"), "Note", test::journalAttribute("string", "JournalLinkedDef", keyItem("Held")));
    writeList(kKeyItems, {keyItem("Key"), keyItem("Note")});
    for (const std::string& path : {keyItem("Key"), keyItem("Note")}) {
        m_saves->setInventoryCount(path.c_str(), 1);
        m_saves->setNewInfo(path.c_str(), true);
    }
    m_saves->setInventoryCount(keyItem("Held").c_str(), 1);
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    GUIButton* key = card(journal->keyItemList, keyItem("Key"));
    GUIButton* note = card(journal->keyItemList, keyItem("Note"));
    ASSERT_TRUE(key && note);
    // Both kinds of marker are the same child, "Unread"; its texture tells them apart.
    auto* marker = dynamic_cast<GUIImage*>(child(key, "Unread"));
    EXPECT_EQ(marker->getTexturePath(), kQuestIcon);
    EXPECT_FALSE(m_saves->hasNewInfo(keyItem("Key").c_str())) << "the build focused the first card";
    EXPECT_TRUE(marker->isVisible()) << "the marker stays";

    auto* unread = dynamic_cast<GUIImage*>(child(note, "Unread"));
    EXPECT_EQ(unread->getTexturePath(), "Content/Screens/Journal/Important.dds") << "its linked thing is held";
    EXPECT_TRUE(unread->isVisible());
    // Focusing Note clears its new-info flag and hides its picture. Key lost its flag in the same
    // way, yet its quest marker has to stay visible.
    journal->showKeyItem(note);
    EXPECT_FALSE(unread->isVisible());
    EXPECT_FALSE(m_saves->hasNewInfo(keyItem("Note").c_str()));
    EXPECT_TRUE(marker->isVisible());
}

// The full picture is 500 x 500 with its centre at (400, 265). A scale of 0.5 gives 250 x 250
// about the same centre, hence 275 to 525 across and 140 to 390 down. A missing, NaN, zero or
// negative scale gives the full size.
TEST_F(JournalStuffTest, ClueImageScaleCountsOneUnlessPositive)
{
    struct Case
    {
        const char* name;
        const char* scale; // null: no attribute
        recti rect;
    } cases[] = {
        {"Half", "0.5", recti(275, 140, 525, 390)},   {"Missing", nullptr, recti(150, 15, 650, 515)},
        {"NaN", "nan", recti(150, 15, 650, 515)},     {"Zero", "0", recti(150, 15, 650, 515)},
        {"Negative", "-1", recti(150, 15, 650, 515)}, {"Again", "0.5", recti(275, 140, 525, 390)},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(keyItem(c.name));
        writeEntry(paths.back(), c.name, c.scale ? test::journalAttribute("float", "JournalImageScale", c.scale) : "");
        m_saves->setInventoryCount(paths.back().c_str(), 1);
    }
    writeList(kKeyItems, paths);
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cards share one image, so the order matters: Missing after Half shows that a scale
        // doesn't carry over to the next card, and Again shows that 0.5 is taken from the full
        // size whatever came before.
        journal->showKeyItem(card(journal->keyItemList, keyItem(c.name)));
        EXPECT_EQ(journal->keyItemRightPage.image->getRelativePosition(), c.rect);
    }
}

} // namespace
