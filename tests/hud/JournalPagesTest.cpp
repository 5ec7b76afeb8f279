// The journal's creature and pack pages on the null driver: Pedia sections by area, pack cards
// and slots, the detail fill by what the save knows, the likes and types panels and the pack's
// right page. Definitions, pictures and save state are real; the pages are built again on an
// open journal once each test has written what it needs.
#include "JournalFixture.h"

#include "content/scene/DefinitionCache.h"
#include "gameplay/PlayerObject.h"
#include "gui/DialogBox.h"
#include "gui/DiscardConfirmation.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using irr::core::recti;

// The creature list that the Pedia and pack pages read. A test that does not write it gets a page
// without creatures.
constexpr const char* kList = "Content/Definitions/Munchkits.xml";
// The level definitions serve as a kind's Location; consecutive list entries with the same one
// form a Pedia section.
constexpr const char* kForest = "Content/Definitions/Levels/Forest_Outer.xml";
constexpr const char* kCave = "Content/Definitions/Levels/Cave.xml";
// The common sticker of a kind the player has not met. A kind that was sensed shows its own
// mystery picture instead.
constexpr const char* kMystery = "Content/Screens/Stickers/Bugs/MysterySticker_128x128.dds";

// Gives "Content/Definitions/Bugs/Ant.xml" for "Ant". The same string is the file written, the
// entry in the list, the key of the save state and the name of the card.
std::string bug(const char* name) { return std::string("Content/Definitions/Bugs/") + name + ".xml"; }

using test::child;

// Null both when the child is missing and when it is not a GUIImage.
GUIImage* image(irr::gui::IGUIElement* parent, const char* name)
{
    return dynamic_cast<GUIImage*>(child(parent, name));
}

using test::source;

class JournalPagesTest : public test::JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        writePictures({"Content/Screens/Objects/ContainerFill.dds", "Content/Screens/Objects/ContainerOutline.dds",
                       "Content/Screens/Journal/Important.dds", "Content/Screens/Journal/PediaCheckmark.dds",
                       "Content/Screens/Journal/PediaCheckmarkBlank.dds",
                       "Content/Screens/Journal/StarSticker_128x128.dds",
                       "Content/Screens/Journal/StarStickerBlank_128x128.dds", kMystery,
                       "Content/Screens/Journal/QuestLock.dds"});
        // Both areas used as locations need a definition of their own, each naming its level.
        writeFile(kForest,
                  test::journalDefinition(test::journalAttribute("string", "LevelPath", "Levels/Forest_Outer.irrlvl")));
        writeFile(kCave, test::journalDefinition(test::journalAttribute("string", "LevelPath", "Levels/Cave.irrlvl")));
    }
    void TearDown() override
    {
        // The hook is a global service that a test may set, so it is cleared here and does not
        // reach the next test.
        sceneServices().isUserLevel = nullptr;
        JournalTest::TearDown();
    }

    // A creature kind with its sticker pictures; extra holds further attribute lines.
    void writeKind(const char* name, const char* location, const std::string& extra = "",
                   const char* category = "Munchkits")
    {
        const std::string sticker = std::string("Content/Screens/Stickers/") + name + ".dds";
        const std::string mystery = std::string("Content/Screens/Stickers/") + name + "Mystery.dds";
        // The definition names only the first two pictures. The small one is found by its file
        // name, with _128x128 before the extension, as the likes panel does.
        const std::string small = std::string("Content/Screens/Stickers/") + name + "_128x128.dds";
        writePictures({sticker.c_str(), mystery.c_str(), small.c_str()});
        // The name goes into the path unchanged, so "../../../Evil" climbs out of Bugs,
        // Definitions and Content, and its file lands beside the content folder.
        writeFile(bug(name),
                  test::journalDefinition(test::journalAttribute("string", "Category", category)
                                          + test::journalAttribute("string", "Location", location)
                                          + test::journalAttribute("string", "StickerPath", sticker)
                                          + test::journalAttribute("string", "StickerMysteryPath", mystery) + extra));
    }
    void writeList(std::initializer_list<const char*> names)
    {
        std::string body;
        int i = 0;
        // Entries are numbered from 1 in the order given, and that order decides the Pedia's
        // sections and card positions.
        for (const char* name : names)
            body += test::journalAttribute("string", ("Entry" + std::to_string(++i)).c_str(), bug(name));
        writeFile(kList, test::journalDefinition(body));
    }

    // A journal whose page holders stand ready for the page builders.
    JournalScreen* journal()
    {
        // Opened on the first call and reused after that, so a test with several cases builds its
        // pages again on the same journal. If opening fails, null is returned and the holders are
        // skipped.
        if (!m_journal) {
            m_journal = openJournal(JournalBrowse);
            for (int tab = 0; m_journal && tab < JournalTab::kPageCount; ++tab)
                if (!m_journal->pageHolders[tab]) {
                    // A tab without a holder gets a full-size one. The journal keeps it alive as
                    // parent, so the creator's reference is dropped at once.
                    auto* holder = new GUIImage(env(), m_journal, -1, recti(0, 0, 1920, 1080));
                    holder->drop();
                    holder->setName("PageHolder");
                    m_journal->pageHolders[tab] = holder;
                }
        }
        return m_journal;
    }
    // The first card of that name, or null when there is none or the list is missing. Use cards()
    // where a kind can have several, as in the pack.
    GUIButton* card(GUIScrollList* list, const std::string& path)
    {
        for (irr::s32 i = 0; list && i < list->getItemCount(); ++i)
            if (path == list->getItem(i)->getName())
                return dynamic_cast<GUIButton*>(list->getItem(i));
        return nullptr;
    }
    std::vector<GUIButton*> cards(GUIScrollList* list, const std::string& path)
    {
        std::vector<GUIButton*> found;
        for (irr::s32 i = 0; list && i < list->getItemCount(); ++i)
            if (path == list->getItem(i)->getName())
                found.push_back(dynamic_cast<GUIButton*>(list->getItem(i)));
        return found;
    }

    // Stays null until journal() has opened the journal; helpers that read it directly rely on
    // that call having come first.
    JournalScreen* m_journal = nullptr;
};

// ---- Pedia ----

TEST_F(JournalPagesTest, PediaSectionsFollowAreasAndWhatThePlayerMet)
{
    // Cave's first kind was never met, so the whole Cave section stays hidden, even the
    // scanned kind after it. Forest_Outer shows unmet kinds; a return to it starts again.
    writeKind("Mole", kCave);
    writeKind("Bat", kCave);
    writeKind("Ant", kForest);
    writeKind("Bee", kForest, test::journalAttribute("bool", "Uncatchable", "true"));
    writeKind("Worm", kCave);
    writeKind("Fly", kForest);
    // A list entry outside the content folder is refused, though its file exists.
    writeKind("../../../Evil", kForest);
    // Each change of location starts a section: Mole and Bat, then Ant and Bee, then Worm, then
    // Fly.
    writeList({"Mole", "Bat", "Ant", "Bee", "Worm", "Fly", "../../../Evil"});
    // The refused entry is marked as sensed and placed in Forest_Outer, which shows even unmet
    // kinds. Only its path can therefore be the reason that it has no card.
    m_saves->setSensed(bug("../../../Evil").c_str());
    m_saves->setScanned(bug("Bat").c_str(), true);
    m_saves->setSensed(bug("Bee").c_str());
    m_saves->setSensed(bug("Worm").c_str());
    m_saves->setCaptured(bug("Fly").c_str());
    m_saves->setNewInfo(bug("Fly").c_str(), true);

    JournalScreen* j = journal();
    ASSERT_NE(j, nullptr);
    j->buildMunchkitPage();
    j->buildPediaPage();
    GUIScrollList* list = j->munchkitList;
    ASSERT_NE(list, nullptr);

    EXPECT_EQ(card(list, bug("Mole")), nullptr);
    EXPECT_EQ(card(list, bug("Bat")), nullptr) << "a known kind of a hidden section gets no card";
    EXPECT_EQ(card(list, bug("../../../Evil")), nullptr);
    // Sections: Cave hidden (area 1), Forest (area 2), Cave again, shown as Worm was sensed
    // (area 3), Forest again (area 4); each shown one under a row of five header cards.
    const struct
    {
        const char* name;
        int index, areaIndex;
        // What the save knows picks the sticker: Ant is unmet, Bee and Worm are sensed, Fly is
        // captured and shows the full picture.
        const char* sticker;
    } expected[] = {
        {"Ant", 5, 1, kMystery},
        {"Bee", 6, 1, "Content/Screens/Stickers/BeeMystery.dds"},
        {"Worm", 15, 2, "Content/Screens/Stickers/WormMystery.dds"},
        {"Fly", 25, 3, "Content/Screens/Stickers/Fly.dds"},
    };
    // Rows hold five cells. Header 0 to 4, Ant 5, Bee 6 and blanks 7 to 9; header 10 to 14, Worm
    // 15 and blanks 16 to 19; header 20 to 24, Fly 25.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        GUIButton* c = card(list, bug(e.name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(list->indexOfItem(c), e.index);
        // The unread mark's ID carries the section number, counted from 0. The hidden Cave section
        // uses up 0, so Ant's is 1.
        EXPECT_EQ(child(c, "Unread")->getID(), e.areaIndex);
        EXPECT_EQ(image(c, "Sticker")->getTexturePath(), e.sticker);
        EXPECT_TRUE(c->isEnabled());
    }
    // The header texts hang on the first cell of a header row, and that cell is disabled so the
    // focus passes over it.
    for (int header : {0, 10, 20}) {
        auto* host = dynamic_cast<GUIButton*>(list->getItem(header));
        ASSERT_NE(child(host, "AreaHeaderUnderline"), nullptr) << header;
        EXPECT_FALSE(host->isEnabled());
    }
    // Rows end in disabled blanks, and the visible cells are filled.
    EXPECT_FALSE(list->getItem(7)->isEnabled());
    // The last row is not padded after Fly, since 26 items already exceed the 25 cells that are
    // filled at the least.
    EXPECT_EQ(list->getItemCount(), 26);

    GUIButton* fly = card(list, bug("Fly"));
    // The resting colour differs between a captured and an unmet kind, while the colour of state 1
    // is the same for both.
    EXPECT_EQ(fly->getColor(), irr::video::SColor(0xFF9AADB4));
    EXPECT_EQ(card(list, bug("Ant"))->getColor(), irr::video::SColor(0xFFBEB8AE));
    EXPECT_EQ(fly->getStateStyle(1).color, irr::video::SColor(0xFF6AB2BB));
    EXPECT_EQ(card(list, bug("Ant"))->getStateStyle(1).color, irr::video::SColor(0xFF6AB2BB));
    EXPECT_TRUE(child(fly, "Unread")->isVisible());
    EXPECT_EQ(child(fly, "Checkmark")->getID(), 1);
    EXPECT_EQ(image(fly, "Checkmark")->getTexturePath(), "Content/Screens/Journal/PediaCheckmark.dds");
    // An uncatchable kind gets a star in place of the check mark, blank here because Bee was only
    // sensed.
    EXPECT_EQ(image(card(list, bug("Bee")), "Checkmark")->getTexturePath(),
              "Content/Screens/Journal/StarStickerBlank_128x128.dds");

    // The Forest section's counters: "<text>: scanned/total" and "<text>: captured/total".
    std::vector<std::wstring> counters;
    // Cell 20 heads the last section, which counts Fly alone even though Ant and Bee share its
    // location.
    for (irr::gui::IGUIElement* c : list->getItem(20)->getChildren())
        if (std::strcmp(c->getName(), "AreaHeader") == 0)
            counters.push_back(source(c));
    ASSERT_EQ(counters.size(), 3u);
    // Only the last five characters are compared, which leaves the wording in front open. Fly was
    // captured but never scanned, hence 0/1 here and 1/1 for the captures.
    EXPECT_EQ(counters[1].substr(counters[1].size() - 5), L": 0/1");
    EXPECT_EQ(counters[2].substr(counters[2].size() - 5), L": 1/1");

    // The first focusable card (past the header row) has the focus, its outline and its
    // area's background; focusing another card moves them.
    GUIButton* ant = card(list, bug("Ant"));
    EXPECT_EQ(j->getFocusedElement(), ant);
    EXPECT_TRUE(child(ant, "Outline")->isVisible());
    EXPECT_FALSE(child(fly, "Outline")->isVisible());
    EXPECT_EQ(j->selectedAreaIndex, 1);
    // The states are set by hand, as a move of the focus would leave them, before the details are
    // asked for.
    fly->setState(GUIButtonState::Selected);
    ant->setState(GUIButtonState::Normal);
    j->showMunchkitDetails(fly);
    EXPECT_TRUE(child(fly, "Outline")->isVisible());
    EXPECT_FALSE(child(ant, "Outline")->isVisible());
    EXPECT_EQ(j->selectedAreaIndex, 3);
    // Showing a card also clears its unread mark, which was visible before.
    EXPECT_FALSE(child(fly, "Unread")->isVisible());
}

TEST_F(JournalPagesTest, PediaWithoutCreatureListShowsBlankCells)
{
    JournalScreen* j = journal();
    ASSERT_NE(j, nullptr);
    j->buildPediaPage();
    ASSERT_NE(j->munchkitList, nullptr);
    // Five rows of five blanks. The list exists even without creatures, so code that walks it
    // needs no special case.
    EXPECT_EQ(j->munchkitList->getItemCount(), 25);
    for (irr::s32 i = 0; i < 25; ++i)
        EXPECT_FALSE(j->munchkitList->getItem(i)->isEnabled());
}

// ---- pack ----

TEST_F(JournalPagesTest, PackCardsAndSlots)
{
    writeKind("Ant", kForest);
    writeKind("Bee", kForest);
    writeKind("Star", kForest, test::journalAttribute("bool", "Uncatchable", "true"));
    // Not counted among the creatures held (no creature category), far too many of it.
    writeFile(bug("Odd"), test::journalDefinition(test::journalAttribute("string", "StickerPath", "")));
    writeList({"Ant", "Bee", "Star", "Odd"});

    // The single Star counts towards the number held but never gets a card. So 3 + 96 + 1 = 100
    // gives 99 cards, while 3 + 97 + 1 = 101 switches to one card per kind: two cards and 16 empty
    // slots make 18. With a pack of 10, two cards and eight empty slots are open and the other
    // eight are locked.
    const struct Case
    {
        const char* name;
        int ants, bees, odd, packLimit; // packLimit < 0: no player
        size_t antCards;
        int open, locked;
    } cases[] = {
        {"100 held: one card each", 3, 96, 0, -1, 3, 99, 0},
        {"101 held: one card per kind", 3, 97, 0, -1, 1, 18, 0},
        {"pack of 10", 2, 0, 0, 10, 2, 10, 8},
        {"no player: 20, shown as 18", 2, 0, 0, -1, 2, 18, 0},
        {"one kind past the ceiling", 1, 0, 5000, -1, 1, 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts are set, not added, so each case replaces what the one before it left in the
        // save.
        m_saves->setInventoryCount(bug("Ant").c_str(), c.ants);
        m_saves->setInventoryCount(bug("Bee").c_str(), c.bees);
        m_saves->setInventoryCount(bug("Odd").c_str(), c.odd);
        m_saves->setInventoryCount(bug("Star").c_str(), 1);
        // Cleared before anything else, because the player of an earlier case was removed from the
        // scene at the end of that case.
        hudServices().getPlayer = nullptr;
        if (c.packLimit >= 0) {
            auto* player = dynamic_cast<PlayerObject*>(
                createPlayerObject(device()->getSceneManager()->getRootSceneNode(), device()->getSceneManager()));
            // The scene root holds the player from here on, so the raw pointer captured below
            // stays good until the root's children are removed.
            player->drop();
            player->setInventoryLimit(c.packLimit);
            hudServices().getPlayer = [player](int index) -> SceneObject* { return index == 0 ? player : nullptr; };
        }
        JournalScreen* j = journal();
        ASSERT_NE(j, nullptr);
        j->buildInventoryRightPage();
        j->buildInventoryPage();
        GUIScrollList* list = j->inventoryList;
        ASSERT_NE(list, nullptr);

        EXPECT_EQ(cards(list, bug("Ant")).size(), c.antCards);
        EXPECT_TRUE(cards(list, bug("Star")).empty()) << "an uncatchable kind is never carried";
        // Odd is not part of the count that is compared with 100, so 5000 of it must be held back
        // separately: one card at the most.
        EXPECT_LE(cards(list, bug("Odd")).size(), 1u);
        int open = 0, locked = 0;
        for (irr::s32 i = 0; i < list->getItemCount(); ++i) {
            irr::gui::IGUIElement* item = list->getItem(i);
            // A locked slot is told by its LockIcon child; cards and empty slots both count as
            // open.
            if (child(item, "LockIcon"))
                ++locked;
            else
                ++open;
            if (item->isEnabled()) {
                // Enabled items are the cards. Their ID is both their position in the list and
                // their index in inventoryPaths, so cards fill the list from the front without
                // gaps. showInventoryItem depends on this link.
                ASSERT_LT(static_cast<size_t>(item->getID()), j->inventoryPaths.size());
                EXPECT_EQ(j->inventoryPaths[static_cast<size_t>(item->getID())], item->getName());
                EXPECT_EQ(item->getID(), i);
            }
        }
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(locked, c.locked);
        if (c.packLimit >= 0)
            device()->getSceneManager()->getRootSceneNode()->removeAll();
    }
}

// ---- the Pedia's detail fill ----

class JournalDetailTest : public JournalPagesTest
{
protected:
    // All three kinds get the same attributes and only Bee names evidence, so differences on the
    // page come from the save and from that one path.
    void SetUp() override
    {
        JournalPagesTest::SetUp();
        writeFile("Content/Definitions/Evidence/Tracks.xml",
                  test::journalDefinition(test::journalAttribute("string", "Info1", "Little tracks")));
        const std::string info =
            test::journalAttribute("string", "FirstName", "Zib") + test::journalAttribute("string", "Info1", "Hums.")
            + test::journalAttribute("string", "Info2", "Bites.") + test::journalAttribute("string", "Calories", "120")
            + test::journalAttribute("string", "TimeVisible", "Night")
            + test::journalAttribute("string", "Types", "Fire, Water");
        writeKind("Ant", kForest, info);
        writeKind("Bee", kForest,
                  info + test::journalAttribute("string", "EvidencePath", "Content/Definitions/Evidence/Tracks.xml"));
        writeKind("Fly", kForest, info);
        // Water is left without a colour on purpose of the data: Fire is the one type defined
        // here.
        writeFile("Content/Definitions/Colors.xml",
                  test::journalDefinition(test::journalAttribute("colorf", "Fire", "1, 0.2, 0.5, 1")));
        writeList({"Ant", "Bee", "Fly"});
    }
    // Builds both pages afresh and returns the named card, or null if it has none. It only looks
    // the card up and does not move the focus to it.
    GUIButton* build(const char* focusName)
    {
        JournalScreen* j = journal();
        j->buildMunchkitPage();
        j->buildPediaPage();
        return card(j->munchkitList, bug(focusName));
    }
    // Reads m_journal directly, so build() must have run first.
    JournalScreen::PediaRightPage& page() { return m_journal->pediaRightPage; }
};

TEST_F(JournalDetailTest, FillShowsWhatThePlayerKnows)
{
    // Ant is only sensed, Bee is sensed with its evidence scanned, and Fly is scanned itself.
    m_saves->setSensed(bug("Ant").c_str());
    m_saves->setSensed(bug("Bee").c_str());
    m_saves->setScanned("Content/Definitions/Evidence/Tracks.xml", true);
    m_saves->setScanned(bug("Fly").c_str(), true);
    GUIButton* fly = build("Fly");
    ASSERT_NE(fly, nullptr);
    irr::gui::IGUIElement* holder = m_journal->pageHolders[JournalTab::Pedia];
    // The photograph widened about its centre; the preview target keeps 5 % to 95 % of it.
    EXPECT_EQ(page().background->getRelativePosition(), recti(70, 225, 890, 825));
    // The photograph is 820 by 600, so 5 % is 41 and 30, and 95 % is 779 and 570. The 500 square
    // object image below shares its centre at (410, 300).
    EXPECT_EQ(m_journal->pediaBackgroundTarget->getRelativePosition(), recti(41, 30, 779, 570));
    EXPECT_EQ(page().objectImage->getRelativePosition(), recti(160, 50, 660, 550));

    // Ant names no evidence and still carries PreviewEvidenceKnown, yet shows neither text nor
    // time; Bee takes its description from the evidence and its time from its own definition. Fly
    // comes first, so the cards after it must also take away the panels, name and calories it put
    // up.
    const struct
    {
        const char* name;
        const wchar_t* header;
        const wchar_t* description;
        bool time, calories, pin, panels;
        irr::u8 flags;
    } cases[] = {
        {"Fly", L"Zib", L"Hums.\n\nBites.", true, true, true, true, JournalScreen::PreviewScanned},
        {"Ant", L"? ? ?", L"", false, false, false, false, JournalScreen::PreviewEvidenceKnown},
        {"Bee", L"? ? ?", L"Little tracks", true, false, false, false, JournalScreen::PreviewEvidenceKnown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal->showMunchkitDetails(card(m_journal->munchkitList, bug(c.name)));
        EXPECT_EQ(source(page().headerName), c.header);
        EXPECT_EQ(source(page().description), c.description);
        EXPECT_EQ(page().timeBackground->isVisible(), c.time);
        if (c.time)
            EXPECT_EQ(source(page().time), L"Night");
        EXPECT_EQ(page().caloriesBackground->isVisible(), c.calories);
        EXPECT_EQ(page().pinInstruct->isVisible(), c.pin);
        EXPECT_EQ(child(holder, "LikesInfo") != nullptr, c.panels);
        EXPECT_EQ(child(holder, "TypesInfo") != nullptr, c.panels);
        // Other preview flags may be set as well, so only these two bits are compared.
        EXPECT_EQ(m_journal->previewFlags & (JournalScreen::PreviewScanned | JournalScreen::PreviewEvidenceKnown),
                  c.flags);
        EXPECT_EQ(m_journal->currentDefinition->path, bug(c.name).c_str());
        // The band fits a known name and goes back to its built size otherwise.
        const recti band = page().headerBackground->getRelativePosition();
        // (An odd width about the centre loses a pixel.)
        EXPECT_NEAR(band.getCenter().X, 485, 1);
        // A known name gets its text width plus 100, an unknown one the built 800. Calling for an
        // unknown kind after a known one therefore checks that the band is restored.
        EXPECT_NEAR(band.getWidth(), c.panels ? page().headerName->getTextWidth() + 100 : 800, 1);
    }
    // A card of another list leaves the page as it is.
    auto* stray = new GUIButton(m_journal, env(), m_journal, -1, recti(0, 0, 10, 10));
    stray->drop();
    stray->setName(bug("Fly").c_str());
    m_journal->showMunchkitDetails(stray);
    EXPECT_EQ(source(page().headerName), L"? ? ?");
    stray->remove();
}

TEST_F(JournalDetailTest, UnreadMarkClearsWithOneSaveOutsideUserLevels)
{
    // The user-made level first: the mark it leaves set is then cleared in the game's level.
    for (bool userLevel : {true, false}) {
        SCOPED_TRACE(userLevel ? "user-made level" : "game level");
        sceneServices().isUserLevel = [userLevel] { return userLevel; };
        GUIButton* ant = build("Ant");
        ASSERT_NE(ant, nullptr);
        // Set after the pages are built, because building gives the first card the focus, and Ant
        // is the first card. The mark is then sure to be pending when the details are shown.
        m_saves->setNewInfo(bug("Ant").c_str(), true);
        m_journal->showMunchkitDetails(ant);
        // The second call finds the card already shown and must leave the same result.
        m_journal->showMunchkitDetails(ant);
        EXPECT_FALSE(child(ant, "Unread")->isVisible());
        // The card's mark disappears in both cases, but in a user-made level the save keeps its
        // own and nothing is queued.
        EXPECT_EQ(m_saves->hasNewInfo(bug("Ant").c_str()), userLevel) << "the journal writes no user level's save";
        EXPECT_EQ(m_levels->isSaveQueued(), !userLevel);
    }
}

// ---- the likes and types panels ----

TEST_F(JournalPagesTest, TypesRowIsCentredAndCapped)
{
    // Odd has channels outside 0 to 1 to reach the clamping checked further down.
    writeFile("Content/Definitions/Colors.xml",
              test::journalDefinition(test::journalAttribute("colorf", "Fire", "1, 0.2, 0.5, 1")
                                      + test::journalAttribute("colorf", "Odd", "1.5, -0.2, 0.5, 1")));
    const struct
    {
        const char* types;
        // Tags are centred in 960 with gaps of 15. One tag of 180 starts at 390. Four take 4 * 180
        // + 3 * 15 = 765, leaving 97.5 on each side, rounded to 98. Five would fill all 960, so
        // they shrink to 160 and take 860, starting at 50. Empty entries and spaces round the
        // names do not count.
        int n, x, w;
    } cases[] = {{"Fire", 1, 390, 180}, {"Fire,Odd ,, Water,Rock", 4, 98, 180}, {"a,b,c,d,e", 5, 50, 160}};
    auto* parent = new GUIImage(env(), env()->getRootGUIElement(), -1, recti(0, 0, 1920, 1080));
    parent->drop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types);
        writeFile("Content/Definitions/Bugs/Typed.xml",
                  test::journalDefinition(test::journalAttribute("string", "Types", c.types)));
        // The same path is written again for each case, so the cache must forget the old
        // definition or get() could return it.
        m_levels->getDefinitionCache()->clear();
        Definition* typed = m_levels->getDefinitionCache()->get("Content/Definitions/Bugs/Typed.xml");
        ASSERT_NE(typed, nullptr);
        JournalScreen::buildTypesPanel(nullptr, parent, typed->attributes);
        irr::gui::IGUIElement* panel = child(parent, "TypesInfo");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getRelativePosition().UpperLeftCorner.X, 960);
        int i = 0;
        for (irr::gui::IGUIElement* tag : panel->getChildren()) {
            EXPECT_EQ(tag->getRelativePosition(), recti(c.x + i * (c.w + 15), 180, c.x + i * (c.w + 15) + c.w, 215));
            ++i;
        }
        EXPECT_EQ(i, c.n);
        // Removed so that the lookup by name in the next round finds the new panel.
        panel->remove();
    }
    // Outline colours: darkened by the smallest channel up to 60; channels clamp to 0-255.
    writeFile("Content/Definitions/Bugs/Typed.xml",
              test::journalDefinition(test::journalAttribute("string", "Types", "Fire,Odd,Plain")));
    m_levels->getDefinitionCache()->clear();
    JournalScreen::buildTypesPanel(
        nullptr, parent, m_levels->getDefinitionCache()->get("Content/Definitions/Bugs/Typed.xml")->attributes);
    // Fire's smallest channel is 0x33 = 51, which is under 60 and is taken off each: FF to CC, 33
    // to 00, 80 to 4D. Odd clamps to FF, 00, 80, and its smallest channel of 0 leaves it
    // unchanged. Plain has no colour and is white, darkened by the full 60 to C3.
    const struct
    {
        irr::u32 fill, outline;
    } colours[] = {{0xFFFF3380, 0xFFCC004D}, {0xFFFF0080, 0xFFFF0080}, {0xFFFFFFFF, 0xFFC3C3C3}};
    int i = 0;
    for (irr::gui::IGUIElement* tag : child(parent, "TypesInfo")->getChildren()) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dynamic_cast<GUIImage*>(tag)->getColor(), irr::video::SColor(colours[i].fill));
        auto* text = dynamic_cast<GUIFreeTypeText*>(child(tag, "TypeName"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->getOutlineColour(), irr::video::SColor(colours[i].outline));
        ++i;
    }
}

TEST_F(JournalPagesTest, LikesColumnWithoutJournal)
{
    writeKind("Ant", kForest);
    writeKind("Bee", kForest, "", "Blorvin");
    writeFile(bug("Bare"), test::journalDefinition(test::journalAttribute("string", "StickerPath", "")));
    DefinitionCache* cache = m_levels->getDefinitionCache();
    // No creature list is written in this test; the three definitions are loaded by path before
    // the panel looks up their names.
    for (const char* name : {"Ant", "Bee", "Bare"})
        ASSERT_NE(cache->get(bug(name).c_str()), nullptr);
    // Names are matched without regard to case or surrounding spaces, so "ant" and " ANT " both
    // mean Ant. Neither hated name leads to a sticker: ghost has no definition and bare has no
    // picture.
    writeFile(bug("Eater"), test::journalDefinition(test::journalAttribute("string", "Likes", "ant, Bee")
                                                    + test::journalAttribute("string", "Hates", "ghost,bare")
                                                    + test::journalAttribute("string", "Fears", " ANT ")));
    Definition* eater = cache->get(bug("Eater").c_str());
    ASSERT_NE(eater, nullptr);
    ASSERT_EQ(JournalScreen::instance, nullptr);

    auto* parent = new GUIImage(env(), env()->getRootGUIElement(), -1, recti(0, 0, 1920, 1080));
    parent->drop();
    // Works with a null journal. The last argument is the top of the first sticker.
    JournalScreen::buildLikesPage(nullptr, parent, eater->attributes, 315);
    JournalScreen::buildLikesPage(nullptr, parent, eater->attributes, 315);
    ASSERT_EQ(parent->getChildren().size(), 1u) << "a second build replaces the first";
    irr::gui::IGUIElement* panel = child(parent, "LikesInfo");
    ASSERT_NE(panel, nullptr);

    // Tab, sticker pairs: loves Ant, loves Bee (a resident: larger), fears Ant.
    std::vector<GUIImage*> stickers;
    std::vector<GUIImage*> tabs;
    // A sticker is told from its tab by the TypeName text it carries; each list keeps the order in
    // which the panel was built.
    for (irr::gui::IGUIElement* c : panel->getChildren())
        (child(c, "TypeName") ? stickers : tabs).push_back(dynamic_cast<GUIImage*>(c));
    ASSERT_EQ(stickers.size(), 3u);
    // Stickers start 110 apart whatever their size, at 315, 425 and 535, and share the left edge
    // 855. Bee's Blorvin category makes it 100 wide instead of 80.
    EXPECT_EQ(stickers[0]->getRelativePosition(), recti(855, 315, 935, 395));
    EXPECT_EQ(stickers[1]->getRelativePosition(), recti(855, 425, 955, 525));
    EXPECT_EQ(stickers[2]->getRelativePosition(), recti(855, 535, 935, 615));
    EXPECT_EQ(stickers[0]->getTexturePath(), "Content/Screens/Stickers/Ant_128x128.dds");
    EXPECT_EQ(tabs[0]->getRelativePosition(), recti(705, 290, 1005, 440));
    EXPECT_EQ(dynamic_cast<GUIFreeTypeText*>(child(stickers[2], "TypeName"))->getColor(),
              irr::video::SColor(0xFF3E68B3));
}

// ---- the pack's right page ----

TEST_F(JournalPagesTest, PackRightPageShowsOnlyKnownCards)
{
    writeKind("Ant", kForest);
    writeList({"Ant"});
    // Two of a kind give two cards of the same name, with IDs 0 and 1; both are used below.
    m_saves->setInventoryCount(bug("Ant").c_str(), 2);
    JournalScreen* j = journal();
    ASSERT_NE(j, nullptr);
    j->buildInventoryRightPage();
    j->buildInventoryPage();
    JournalScreen::PackRightPage& page = j->packRightPage;
    ASSERT_NE(page.pinInstruct, nullptr);
    GUIButton* first = cards(j->inventoryList, bug("Ant")).at(0);

    // Marked as new after the pages are built, so it is the call below that clears the mark and
    // queues the save.
    m_saves->setNewInfo(bug("Ant").c_str(), true);
    j->showInventoryItem(first);
    EXPECT_TRUE(page.pinInstruct->isVisible());
    EXPECT_FALSE(m_saves->hasNewInfo(bug("Ant").c_str()));
    EXPECT_TRUE(m_levels->isSaveQueued());
    // The discard box asks about the shown creature.
    j->confirmDiscard(nullptr);
    // The cast gives null when the active screen is no dialog box.
    const char* asked = getDiscardDefinitionPath(dynamic_cast<DialogBox*>(m_screens->getActiveScreen()));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(std::string(asked), bug("Ant"));

    j->showInventoryItem(nullptr);
    EXPECT_FALSE(page.pinInstruct->isVisible()) << "no card only resets the page";

    // A path whose definition went away resets the page and shows no prompt.
    j->inventoryPaths[1] = "Content/Definitions/Bugs/Gone.xml";
    j->showInventoryItem(cards(j->inventoryList, bug("Ant")).at(1));
    EXPECT_FALSE(page.pinInstruct->isVisible());
    EXPECT_EQ(j->currentDefinition, nullptr);
}

} // namespace
