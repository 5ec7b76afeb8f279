// The journal's frame on the null driver: the tab strip's geometry, the page holders' bands and
// headers, the marker and arrow rules, list focusing and colouring, the Map buttons' pointer
// rule and the start-up preload without a journal.
#include "JournalFixture.h"

#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "gui/GUIScrollList.h"
#include "gui/GUITween.h"

#include <IFileSystem.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using irr::core::recti;
using irr::video::SColor;

// Builds a journal without waiting for its intro and checks the frame as plain data: rectangles,
// colours, visibility, focus and pointer flags. Most tests go through openFramed, then set the
// journal's fields by hand and call one update method directly, so no result depends on how many
// ticks have passed. The helpers look parts up by element name under a page holder, which makes
// those names part of what is tested. Geometry comes from the window size in the run state, so a
// test that wants another size sets it before opening. The colour table, the title bounce and the
// preload are tested without a journal.
class JournalFrameTest : public test::JournalTest
{
protected:
    // A journal of that mode with its frame (built here when the screen has not built it).
    JournalScreen* openFramed(int mode)
    {
        // Null when the screen manager made no journal; it is passed on, so each caller asserts on
        // the result before using it.
        JournalScreen* journal = openJournal(mode);
        // An empty first holder is the sign that the frame is not built yet. Without this check, a
        // journal that had already built its pages would build them a second time.
        if (journal && !journal->pageHolders[0])
            journal->buildPages();
        return journal;
    }

    // Looks at direct children only and, unlike the fixture's function of the same name, needs a
    // parent that is not null.
    static irr::gui::IGUIElement* child(irr::gui::IGUIElement* parent, const char* name)
    {
        for (irr::gui::IGUIElement* element : parent->getChildren())
            if (std::strcmp(element->getName(), name) == 0)
                return element;
        return nullptr;
    }

    // Null when the page has no child of that name or the child is not a text element, so a wrong
    // element type fails like a missing one.
    static GUIFreeTypeText* header(JournalScreen* journal, int page)
    {
        return dynamic_cast<GUIFreeTypeText*>(child(journal->pageHolders[page], "PageHeader"));
    }

    // A missing band gives colour 0, which is fully transparent. The colours expected in these
    // tests have alpha ff, so a missing band can't pass for a right one.
    static SColor bandColour(JournalScreen* journal, int page, const char* name)
    {
        auto* band = dynamic_cast<GUIImage*>(child(journal->pageHolders[page], name));
        return band ? band->getColor() : SColor(0);
    }

    // The journal is the parent and holds the button after the drop, so the pointer is good only
    // while the journal lives. The rectangle is relative to the journal, not to the window.
    GUIButton* makeButton(JournalScreen* journal, const recti& rect, const char* name = "")
    {
        auto* button = new GUIButton(journal, env(), journal, -1, rect);
        button->drop();
        button->setName(name);
        return button;
    }
};

TEST_F(JournalFrameTest, TabStripRowAtFullHd)
{
    JournalScreen* journal = openFramed(JournalBrowse);
    ASSERT_NE(journal, nullptr);
    ASSERT_NE(journal->tabContainer, nullptr);
    // As large as the window and moved up by its full height, so its bottom edge just touches the
    // window's top.
    EXPECT_EQ(journal->tabContainer->getRelativePosition(), recti(0, -1080, 1920, 0)) << "waits above the window";
    EXPECT_FALSE(journal->tabContainer->isVisible());

    // Row left = 1920 / 2 - 526 = 434; labels 125 x 140 from y 25.
    struct Case
    {
        int tab;
        const char* name;
        int left;
    };
    // Three tabs take exactly 400 pixels, so the steps between lefts are not equal: 134, 133, 133,
    // then the same again (500, 634, 767, 900, 1034, 1167, 1300). A fixed step of 133 would put
    // the last tab at 1298.
    const Case cases[] = {{0, "KeyItems", 500},   {1, "Blorvin", 634}, {2, "Pedia", 767}, {3, "Quests", 900},
                          {4, "Inventory", 1034}, {5, "Map", 1167},    {6, "Tools", 1300}};
    for (const Case& c : cases) {
        GUIFreeTypeText* label = journal->tabLabels[c.tab];
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_STREQ(label->getName(), c.name);
        EXPECT_EQ(label->getParent(), journal->tabContainer);
        EXPECT_EQ(label->getRelativePosition(), recti(c.left, 25, c.left + 125, 165)) << c.name;
    }

    // One tab's icon, arrow and outline in full.
    GUIImage* icon = journal->headerIcons[2];
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getParent(), journal->tabLabels[2]);
    // The icon is 100 square in a 125 x 140 label: (125 - 100) / 2 = 12 after dropping the half,
    // and (140 - 100) / 2 = 20.
    EXPECT_EQ(icon->getRelativePosition(), recti(12, 20, 112, 120)) << "centred in the label";
    // The same colour as the bands of page 2, so a tab's icon and its page have to be changed
    // together.
    EXPECT_EQ(icon->getShadowColor(), SColor(0xff39b6c1));
    EXPECT_FALSE(icon->isPointerInteractive());

    GUIImage* arrow = journal->headerArrows[2];
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getParent(), icon);
    EXPECT_STREQ(arrow->getName(), "HeaderArrow");
    // Relative to the icon: (100 - 50) / 2 = 25 across, and the 50 high arrow ends at 120 where
    // the icon ends at 100.
    EXPECT_EQ(arrow->getRelativePosition(), recti(25, 70, 75, 120)) << "centred, 20 past the icon's bottom";
    EXPECT_EQ(arrow->getColor(), SColor(0xff823282));
    EXPECT_FALSE(arrow->isVisible());
    // The bounce is attached when the arrow is built, while it is still hidden; its name is the
    // one playTitleBounce gives its animator.
    ASSERT_EQ(arrow->getAnimatorCount(), 1u);
    EXPECT_EQ(arrow->getAnimator(0)->getName(), "onAnimTitle");
    ASSERT_EQ(arrow->getChildren().size(), 1u);
    // The outline is the arrow's own child and has the same name, so a search by name that went
    // deeper than direct children could meet either of them.
    auto* outline = dynamic_cast<GUIImage*>(*arrow->getChildren().begin());
    ASSERT_NE(outline, nullptr);
    EXPECT_STREQ(outline->getName(), "HeaderArrow");
    EXPECT_EQ(outline->getRelativePosition(), recti(0, 0, 50, 50));

    ASSERT_NE(journal->leftGlyph, nullptr);
    ASSERT_NE(journal->rightGlyph, nullptr);
    EXPECT_EQ(journal->leftGlyph->getRelativePosition(), recti(400, 60, 475, 135));
    EXPECT_EQ(journal->rightGlyph->getRelativePosition(), recti(1442, 60, 1517, 135));
}

TEST_F(JournalFrameTest, TabStripScalesWithTheWindowButPagesDoNot)
{
    // Replaces the 1920 x 1080 from SetUp. It has to come before openFramed, as the strip's
    // rectangles are worked out when the frame is built.
    runState().screenWidth = 1280;
    runState().screenHeight = 720;
    JournalScreen* journal = openFramed(JournalBrowse);
    ASSERT_NE(journal, nullptr);
    // Row left = 640 - round(526 * 2 / 3) = 289.
    EXPECT_EQ(journal->tabLabels[0]->getRelativePosition(), recti(333, 17, 416, 110));
    // The scale is 2 / 3: the icon's 100 becomes 67 and the label 83 x 93, so the icon starts at
    // (83 - 67) / 2 = 8 and (93 - 67) / 2 = 13. Centring uses the sizes already rounded.
    EXPECT_EQ(journal->headerIcons[0]->getRelativePosition(), recti(8, 13, 75, 80));
    // The size goes from 75 to 50 and the top from 60 to 40. The left keeps its distance from the
    // row: 434 - 34 = 400 at full size, 289 - 23 = 266 here.
    EXPECT_EQ(journal->leftGlyph->getRelativePosition(), recti(266, 40, 316, 90));
    EXPECT_EQ(journal->pageHolders[0]->getRelativePosition(), recti(0, 0, 1920, 1080));
}

TEST_F(JournalFrameTest, PageHoldersCarryTheirTabsBandsAndHeaders)
{
    JournalScreen* journal = openFramed(JournalBrowse);
    ASSERT_NE(journal, nullptr);
    struct Case
    {
        int page;
        const wchar_t* key;
        irr::u32 band;
        irr::u32 text;
    };
    // Page 7 has no tab in the strip: its header text is empty in browse mode, and its bands and
    // text share one colour, where the other pages listed use a darker text than band.
    const Case cases[] = {{0, L"$JournalHeaderClues", 0xffb05858, 0xff5a0f0a},
                          {2, L"$JournalHeaderMunchkits", 0xff39b6c1, 0xff2c8c94},
                          {4, L"$JournalHeaderBackpack", 0xff45cf58, 0xff1a6824},
                          {6, L"$JournalHeaderTools", 0xffff9600, 0xffa36103},
                          {7, L"", 0xff2d55c8, 0xff2d55c8}};
    for (const Case& c : cases) {
        GUIImage* holder = journal->pageHolders[c.page];
        ASSERT_NE(holder, nullptr) << c.page;
        EXPECT_EQ(holder->getRelativePosition(), recti(0, 0, 1920, 1080)) << "page space, never scaled";
        EXPECT_FALSE(holder->isPointerInteractive());
        EXPECT_EQ(bandColour(journal, c.page, "PageBandLeft"), SColor(c.band)) << c.page;
        EXPECT_EQ(bandColour(journal, c.page, "PageBandRight"), SColor(c.band)) << c.page;
        GUIFreeTypeText* text = header(journal, c.page);
        ASSERT_NE(text, nullptr) << c.page;
        EXPECT_EQ(text->getSourceText(), c.key) << c.page;
        EXPECT_EQ(text->getColor(), SColor(c.text)) << c.page;
        EXPECT_EQ(text->getRelativePosition(), recti(30, 15, 400, 80));
    }
    ASSERT_NE(journal->mapList, nullptr);
    EXPECT_STREQ(journal->mapList->getName(), "ListButtonMap");
    EXPECT_EQ(journal->mapList->getVisibleRowCount(), 4);
}

TEST_F(JournalFrameTest, InterviewHasNoStripAndOneHeaderEverywhere)
{
    // The mode is chosen on opening and decides what is built, so the strip's pointers stay null
    // and code shared by both modes has to check them.
    JournalScreen* journal = openFramed(JournalInterview);
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(journal->isLayerMouseOnly());
    EXPECT_EQ(journal->tabMarker, nullptr);
    EXPECT_EQ(journal->leftGlyph, nullptr);
    for (int tab = 0; tab < JournalTab::kTabCount; ++tab)
        EXPECT_EQ(journal->tabLabels[tab], nullptr);
    EXPECT_EQ(journal->mapList, nullptr) << "the interview builds no browse lists";
    // Goes through the pages, not the tabs, so page 7 is checked too. Its colour is the one page 7
    // has in browse mode; here all pages take it.
    for (int page = 0; page < JournalTab::kPageCount; ++page) {
        ASSERT_NE(header(journal, page), nullptr);
        EXPECT_EQ(header(journal, page)->getSourceText(), L"$JournalHeaderInterview") << page;
        EXPECT_EQ(header(journal, page)->getColor(), SColor(0xff2d55c8)) << page;
        EXPECT_EQ(bandColour(journal, page, "PageBandLeft"), SColor(0xff2d55c8)) << page;
        EXPECT_EQ(bandColour(journal, page, "PageBandRight"), SColor(0xff2d55c8)) << page;
    }
    // Must run without a marker, since the Map buttons' pointer rule is applied by this same call
    // and is needed in an interview as well.
    journal->placeTabMarker();
    EXPECT_EQ(journal->getTabMarkerColour(), SColor(0xff000000)) << "no marker to colour";
}

TEST_F(JournalFrameTest, MarkerSitsOnTheCurrentTabUntilShown)
{
    JournalScreen* journal = openFramed(JournalBrowse);
    ASSERT_NE(journal, nullptr);
    // The rest of the test relies on this: once the journal is shown and no page turns, the marker
    // is no longer placed on a tab.
    ASSERT_FALSE(journal->isShown());
    // Two different tabs, so that the marker's place and its colour show which of the two each one
    // follows.
    journal->currentTab = JournalTab::Inventory;
    journal->targetTab = JournalTab::Map;
    journal->placeTabMarker();
    const recti marker = journal->tabMarker->getRelativePosition();
    EXPECT_EQ(marker.getWidth(), 180);
    EXPECT_EQ(marker.getHeight(), 150) << "keeps its height";
    // The Inventory label is 1034 to 1159 by 25 to 165, centre (1096, 95), so the 180 x 150 marker
    // lies at 1006 to 1186 by 20 to 170, wider and higher than the label on each side.
    EXPECT_EQ(marker.getCenter(), journal->tabLabels[JournalTab::Inventory]->getRelativePosition().getCenter());
    EXPECT_EQ(journal->getTabMarkerColour(), SColor(0xfffaa0c8)) << "coloured for the target tab";
    EXPECT_EQ(journal->leftGlyph->getColor(), SColor(0xffffffff));
}

TEST_F(JournalFrameTest, MarkerAnchorFollowsShowingAndTurning)
{
    JournalScreen* journal = openFramed(JournalBrowse);
    ASSERT_NE(journal, nullptr);
    struct Case
    {
        bool shown;
        bool turning;
        int current;
        int target;
        int anchor;
    };
    // The answer is the tab whose label the marker goes to, or -1 to leave it alone. Shown and not
    // turning gives -1. Shown and turning gives the target if it has a label. Otherwise it is the
    // current tab, and -1 again if that has no label, as with 7 in the last row.
    const Case cases[] = {
        {false, false, 1, 5, 1},                         // before the intro ends: the current tab
        {false, true, 1, 5, 1},   {true, true, 1, 5, 5}, // turning: already on the target
        {true, true, 1, 7, 1},                           // a target without label: the current tab
        {true, false, 1, 5, -1},                         // opened: stays where it is
        {false, false, 7, 5, -1},
    };
    for (const Case& c : cases) {
        journal->currentTab = c.current;
        journal->targetTab = c.target;
        // Shown and turning are passed in, so each pair can be tried without bringing the journal
        // to that state; the two tabs are read from its fields.
        EXPECT_EQ(journal->tabMarkerAnchor(c.shown, c.turning), c.anchor)
            << c.shown << c.turning << " " << c.current << "->" << c.target;
    }
}

TEST_F(JournalFrameTest, MarkerColourByTargetTab)
{
    struct Case
    {
        int tab;
        irr::u32 colour;
    };
    // Tabs 0 and 6 match their pages' bands, but 7 has a grey of its own and not its page's blue.
    // Numbers outside the range, such as -1 and 8, fall back to the colour page 2 uses.
    const Case cases[] = {{0, 0xffb05858}, {1, 0xffaa52ba},  {3, 0xff323296}, {6, 0xffff9600},
                          {7, 0xff3c3c3c}, {-1, 0xff39b6c1}, {8, 0xff39b6c1}};
    for (const Case& c : cases)
        EXPECT_EQ(JournalScreen::tabMarkerColourFor(c.tab), SColor(c.colour)) << c.tab;
}

TEST_F(JournalFrameTest, ListButtonStateColours)
{
    JournalScreen* journal = openFramed(JournalBrowse);
    ASSERT_NE(journal, nullptr);
    GUIButton* button = makeButton(journal, recti(0, 0, 100, 40));
    auto* outline = new GUIImage(env(), button, -1, recti(0, 0, 100, 40));
    outline->drop();
    outline->setName("Outline");
    struct Case
    {
        GUIButtonState state;
        irr::u32 colour;
        bool outlined;
    };
    // 0xff1a6824 halfway to 0xffbeb8ae: (26+190)/2, (104+184)/2, (36+174)/2.
    const Case cases[] = {{GUIButtonState::Selected, 0xff1a6824, true},
                          {GUIButtonState::Hovered, 0xff6c9069, false},
                          {GUIButtonState::Normal, 0xffbeb8ae, false},
                          {GUIButtonState::Pressed, 0xffbeb8ae, false}};
    for (const Case& c : cases) {
        // The state must be set first: the colouring call takes no state, it reads the button's,
        // and it does not run by itself when the state changes here.
        button->setState(c.state);
        setListButtonStateColour(button, SColor(0xff1a6824));
        EXPECT_EQ(button->getColor(), SColor(c.colour)) << static_cast<int>(c.state);
        // The cases start with Selected, so the outline is first turned on and the later states
        // have to turn it off again.
        EXPECT_EQ(outline->isVisible(), c.outlined) << static_cast<int>(c.state);
    }
    setListButtonStateColour(nullptr, SColor(0xff1a6824)); // no button: nothing to do
}

TEST_F(JournalFrameTest, TitleBounceGrowsAboutTheCentreAndBackForever)
{
    auto* image = new GUIImage(env(), root(), -1, recti(100, 100, 200, 140));
    image->drop();
    m_clock.setTimeMs(1000);
    // Grows to 1.2 times in 0.3 seconds and shrinks back in the same time, so one round takes 0.6
    // seconds. At 0.15 seconds the 100 wide image is halfway, 110; at 0.3 it is 120.
    playTitleBounce(nullptr, image, 0.3f, 1.2f);
    // Each step reports the time reached before it, so a peak shows one step after it is reached.
    const int expectedWidths[] = {100, 100, 110, 120, 110, 100, 110, 120, 110, 100};
    for (int width : expectedWidths) {
        image->updateAnimators();
        const recti rect = image->getRelativePosition();
        EXPECT_EQ(rect.getWidth(), width);
        EXPECT_EQ(rect.getCenter(), irr::core::position2di(150, 120));
        // Set after the checks, so the first step runs before any 0.15 second frame. The second
        // step still reports time 0, which is why the widths begin with 100 twice; from then on
        // four steps make one round.
        m_clock.setFrameDelta(0.15f);
    }
    ASSERT_EQ(image->getAnimatorCount(), 1u) << "never ends";
    EXPECT_EQ(image->getAnimator(0)->getName(), "onAnimTitle");
    playTitleBounce(nullptr, image, 0.3f, 1.2f);
    EXPECT_EQ(image->getAnimatorCount(), 1u) << "a second bounce replaces the first";
}

TEST_F(JournalFrameTest, HeaderArrowsShowOnUnvisitedTabsWhileNothingCovers)
{
    JournalScreen* journal = openFramed(JournalBrowse);
    ASSERT_NE(journal, nullptr);
    // Clears what opening may have marked, so that Pedia, set below, is the one visited tab.
    for (bool& visited : journal->tabVisited)
        visited = false;
    journal->tabVisited[JournalTab::Pedia] = true;
    journal->updateHeaderArrows();
    for (int tab = 0; tab < JournalTab::kTabCount; ++tab)
        EXPECT_EQ(journal->headerArrows[tab]->isVisible(), tab != JournalTab::Pedia) << tab;

    // A screen over the game hides them all.
    GUIScreen* cover = makeScreen("Cover");
    m_screens->pushScreen(cover, nullptr);
    // Makes sure the pushed screen really counts as active; without it the hidden arrows below
    // would prove nothing about covering.
    ASSERT_NE(m_screens->getActiveScreen(), nullptr);
    journal->updateHeaderArrows();
    for (int tab = 0; tab < JournalTab::kTabCount; ++tab)
        EXPECT_FALSE(journal->headerArrows[tab]->isVisible()) << tab;
    m_screens->popScreen(cover, true);

    // A journal whose tutorial was complete starts with every tab visited.
    for (bool& visited : journal->tabVisited)
        visited = true;
    journal->updateTutorial();
    for (int tab = 0; tab < JournalTab::kTabCount; ++tab)
        EXPECT_FALSE(journal->headerArrows[tab]->isVisible()) << tab;
}

TEST_F(JournalFrameTest, OnlyTheFirstMapButtonUnderTheCursorReacts)
{
    // Both modes are tried because the rule must hold even where there is no tab marker.
    for (int mode : {JournalBrowse, JournalInterview}) {
        JournalScreen* journal = openFramed(mode);
        ASSERT_NE(journal, nullptr);
        GUIButton* first = makeButton(journal, recti(100, 100, 300, 300));
        GUIButton* second = makeButton(journal, recti(200, 200, 400, 400));
        // The order decides who wins where buttons overlap, and a null entry has to be passed over
        // without ending the search.
        journal->mapAreaButtons = {first, nullptr, second};
        // The cursor is placed in window pixels but the buttons are laid out relative to the
        // journal. Taking the first button's own offset of 100 from its absolute corner gives the
        // journal's origin, wherever the journal stands.
        const irr::core::position2di origin =
            first->getAbsolutePosition().UpperLeftCorner - irr::core::position2di(100, 100);
        struct Case
        {
            int x, y;
            bool first, second;
        };
        // The squares overlap from 200 to 300. Point 250 lies in both and goes to the first, 350
        // lies in the second alone, 150 in the first alone, and 500 in neither, which turns both
        // off.
        const Case cases[] = {
            {250, 250, true, false}, {350, 350, false, true}, {150, 150, true, false}, {500, 500, false, false}};
        for (const Case& c : cases) {
            m_screens->setOffscreenCursor(origin + irr::core::position2di(c.x, c.y));
            journal->placeTabMarker();
            EXPECT_EQ(first->isPointerInteractive(), c.first) << mode << " " << c.x;
            EXPECT_EQ(second->isPointerInteractive(), c.second) << mode << " " << c.x;
        }
        // Emptied before the journal goes, as the buttons are its children and the list would
        // otherwise name deleted ones. The journal is then removed in the order TearDown uses, so
        // the next mode opens a new one.
        journal->mapAreaButtons.clear();
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance)
            JournalScreen::instance->remove();
    }
}

TEST_F(JournalFrameTest, FocusTabListSkipsMissingListsAndFindsThePinnedQuest)
{
    JournalScreen* journal = openFramed(JournalBrowse);
    ASSERT_NE(journal, nullptr);
    // The journal's own lists are kept and put back at the end, because the test swaps in a list
    // of its own.
    GUIScrollList* savedQuests = journal->questList;
    GUIScrollList* savedKeys = journal->keyItemList;
    journal->questList = nullptr;
    journal->keyItemList = nullptr;
    // Runs from one below the first tab to one past the last page, so numbers that name no page
    // must be harmless too.
    for (int tab = -1; tab <= JournalTab::kPageCount; ++tab)
        if (tab != JournalTab::Pedia && tab != JournalTab::Inventory && tab != JournalTab::Map)
            journal->focusTabList(tab); // nothing to focus, nothing breaks

    auto* quests = new GUIScrollList(journal, env(), journal, -1, recti(0, 0, 600, 600));
    quests->drop();
    for (const char* name : {"QuestA", "QuestB", "QuestC"}) {
        GUIButton* item = makeButton(journal, recti(0, 0, 100, 40), name);
        // Makes the list the button's parent instead of the journal; addItem then gives it its
        // place in the list's order, which the indexes below count from 0.
        quests->addChild(item);
        quests->addItem(item);
    }
    journal->questList = quests;
    journal->focusTabList(JournalTab::Quests);
    EXPECT_EQ(journal->getFocusedElement(), quests->getItem(0)) << "no pin: the remembered item";

    // The pin is matched against the items' element names. QuestC is the third button, so focus
    // goes to index 2, and the list remembers that index for the next step.
    m_saves->setPinnedQuest("QuestC");
    journal->focusTabList(JournalTab::Quests);
    EXPECT_EQ(journal->getFocusedElement(), quests->getItem(2));
    EXPECT_EQ(quests->getCurrentIndex(), 2);

    m_saves->setPinnedQuest("NoSuchQuest");
    journal->focusTabList(JournalTab::Quests);
    EXPECT_EQ(journal->getFocusedElement(), quests->getItem(2)) << "an unknown pin keeps the remembered item";

    journal->keyItemList = quests;
    quests->setFocusedItem(1);
    // Focus is cleared so that a focused item afterwards can only come from the call below, not
    // from the quest checks before it.
    journal->setFocusedElement(nullptr);
    journal->focusTabList(JournalTab::KeyItems);
    EXPECT_EQ(journal->getFocusedElement(), quests->getItem(1));
    journal->questList = savedQuests;
    journal->keyItemList = savedKeys;
}

TEST_F(JournalFrameTest, StaticPreloadNeedsNoJournal)
{
    writePictures({"Content/Screens/Journal/PageTab.dds", "Content/Screens/Objects/ContainerFill.dds"});
    // One text serves for all these files, so they share the Name "bug". The lookups further down
    // still tell them apart, because the cache goes by the file's name in lower case.
    const std::string bug = test::journalDefinition(test::journalAttribute("string", "Name", "bug"));
    writeFile("Content/Definitions/Bugs/Pelloquin.xml", bug);
    writeFile("Content/Definitions/Bugs/Snorrel.xml", bug);
    writeFile("Content/Definitions/Blorvins/Tolleth.xml", bug);
    // The preload takes the definitions to load from the values in this list and in Blorvin.xml;
    // the attribute names A to D play no part in the checks.
    writeFile("Content/Definitions/Munchkits.xml",
              test::journalDefinition(test::journalAttribute("string", "A", "Content/Definitions/Bugs/Pelloquin.xml")
                                      + test::journalAttribute("string", "B", "Content/Definitions/Bugs/Snorrel.xml")
                                      + test::journalAttribute("string", "C", "../Outside.xml")
                                      + test::journalAttribute("string", "D", "")));
    writeFile("Content/Definitions/Blorvin.xml", test::journalDefinition(test::journalAttribute(
                                                     "string", "A", "Content/Definitions/Blorvins/Tolleth.xml")));
    writeFile("Outside.xml", bug);

    ASSERT_EQ(JournalScreen::instance, nullptr);
    JournalScreen::loadStaticTextures();

    // The driver keeps its textures under their absolute names.
    irr::video::IVideoDriver* driver = env()->getVideoDriver();
    // Asks the driver for a texture it already has and loads nothing, so a picture the preload
    // missed stays missing.
    auto cached = [this, driver](const char* path) {
        return driver->findTexture(env()->getFileSystem()->getAbsolutePath(path)) != nullptr;
    };
    EXPECT_TRUE(cached("Content/Screens/Journal/PageTab.dds"));
    EXPECT_TRUE(cached("Content/Screens/Objects/ContainerFill.dds"));
    EXPECT_FALSE(cached("Content/Screens/Journal/Background.dds")) << "missing: not cached";

    // The level manager owns this cache, so the definitions loaded here are there for whatever
    // asks it later, with no journal involved.
    DefinitionCache* definitions = m_levels->getDefinitionCache();
    EXPECT_NE(definitions->findByName("pelloquin"), nullptr);
    EXPECT_NE(definitions->findByName("snorrel"), nullptr);
    EXPECT_NE(definitions->findByName("tolleth"), nullptr);
    EXPECT_EQ(definitions->findByName("outside"), nullptr) << "a path outside the content folder is refused";

    // Loaded once: a second preload reads no file again.
    const size_t reads = definitions->fileReadCount();
    JournalScreen::loadStaticTextures();
    EXPECT_EQ(definitions->fileReadCount(), reads);
}

} // namespace
