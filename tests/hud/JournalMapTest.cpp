// The journal's Map page on the null driver: the forecast strip from the level's clock, the
// areas by what the save has scanned, the player's marker on the current level only, areas
// whose pictures fail, and a layout rebuild that leaves only live area buttons.
#include "JournalFixture.h"

#include "core/attributes/AttributeSet.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuList.h"
#include "gui/GUITween.h"
#include "levels/LevelInfo.h"

#include <IFileSystem.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using irr::core::recti;

// Ends in a slash because the path helpers below append file names to it directly.
constexpr const char* kMapDir = "Content/Screens/Journal/Map/";

// The nine areas: file stem, placement of picture and overlay, level name.
struct AreaFiles
{
    // Start of the file name, shared by an area's picture, its overlay and its hotspot.
    const char* stem;
    // The suffix spells out x, y, width and height, and the page places the button by it: Camp's
    // 759, 477, 256, 256 becomes the rectangle (759, 477, 1015, 733).
    const char* picture;
    const char* overlay;
    // Both the level path and the definition path are made from this name, and it is also the text
    // expected on the area's label.
    const char* level;
};
// The order matters: the tests compare the journal's area buttons with this table index by index,
// and use fixed positions such as 2 for Forest_Outer, 3 for Beach_Inner and 4 for Beach_Outer. A
// new or moved row means checking those numbers and the counts of 9, 8 and 7.
constexpr AreaFiles kAreaFiles[] = {
    {"MapCamp", "_x759_y477_w256_h256", "_x759_y477_w256_h256", "Camp"},
    {"MapForestInner", "_x911_y360_w256_h512", "_x911_y519_w256_h256", "Forest_Inner"},
    {"MapForestOuter", "_x1043_y351_w512_h512", "_x1043_y537_w512_h256", "Forest_Outer"},
    {"MapBeachInner", "_x641_y512_w512_h512", "_x689_y626_w256_h256", "Beach_Inner"},
    {"MapBeachOuter", "_x82_y512_w1024_h512", "_x466_y606_w256_h256", "Beach_Outer"},
    {"MapDesertInner", "_x395_y280_w512_h512", "_x506_y384_w256_h256", "Desert_Inner"},
    {"MapDesertOuter", "_x61_y0_w512_h1024", "_x61_y207_w512_h512", "Desert_Outer"},
    {"MapMountainInner", "_x291_y24_w1024_h512", "_x588_y24_w512_h512", "Mountain_Inner"},
    {"MapMountainOuter", "_x932_y84_w512_h512", "_x932_y84_w512_h512", "Mountain_Outer"},
};

std::string picturePath(const AreaFiles& area) { return std::string(kMapDir) + area.stem + area.picture + ".dds"; }
// The word Stickers goes between the stem and the placement, so Camp's overlay is
// MapCampStickers_x759_y477_w256_h256.dds. The overlay has its own placement, which may differ
// from the picture's.
std::string overlayPath(const AreaFiles& area)
{
    return std::string(kMapDir) + area.stem + "Stickers" + area.overlay + ".dds";
}
// A hotspot carries no placement in its name and is a png; it is shown as the icon of the area's
// button.
std::string hotspotPath(const AreaFiles& area) { return std::string(kMapDir) + area.stem + "Hotspot.png"; }
// Area buttons are named by exactly this path, which is how areaButton finds them and how the
// current level is matched.
std::string levelPath(const char* level) { return std::string("Content/Levels/") + level + ".irr"; }
// The save's scanned state is set under this path, not under the level path.
std::string definitionPath(const char* level) { return std::string("Content/Definitions/Levels/") + level + ".xml"; }

class JournalMapTest : public test::JournalTest
{
protected:
    // Only the pictures shared by the whole page are written here. Each test that needs areas
    // calls writeAreas itself, so it can leave some of them out.
    void SetUp() override
    {
        JournalTest::SetUp();
        writePictures({"Content/Screens/Journal/Map/MapBase.dds", "Content/Screens/Journal/Map/MapCompass.dds",
                       "Content/Screens/Journal/Map/MapLines.dds", "Content/Screens/Journal/Map/PlayerMarker.dds",
                       "Content/Screens/Interview/StrokeSliceable.dds", "Content/Screens/HUD/Sun.dds",
                       "Content/Screens/HUD/SunRiseSet.dds", "Content/Screens/HUD/Moon.dds",
                       "Content/Screens/HUD/Rain.dds", "Content/Screens/HUD/Snow.dds", "Content/Screens/HUD/Sand.dds"});
    }
    // The screens go first, then the level info is detached from the level manager before its node
    // leaves the scene, and the base fixture is torn down last.
    void TearDown() override
    {
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        // A journal that is still registered after the stacks were cleared is removed directly, so
        // the next test starts without one.
        if (JournalScreen::instance)
            JournalScreen::instance->remove();
        if (m_info) {
            m_levels->setLevelInfo(nullptr);
            m_info->remove();
        }
        JournalTest::TearDown();
    }

    // Every area's three pictures but those of the areas named in skipPicture / skipOverlay.
    void writeAreas(std::initializer_list<const char*> skipPicture = {},
                    std::initializer_list<const char*> skipOverlay = {})
    {
        // Compares the characters, not the pointers, since equal literals need not share an
        // address. The names are level names such as "Camp", not file stems such as "MapCamp".
        auto listed = [](std::initializer_list<const char*> names, const char* level) {
            for (const char* name : names)
                if (std::strcmp(name, level) == 0)
                    return true;
            return false;
        };
        for (const AreaFiles& area : kAreaFiles) {
            if (!listed(skipPicture, area.level))
                writeFile(picturePath(area), test::bmpImage());
            if (!listed(skipOverlay, area.level))
                writeFile(overlayPath(area), test::bmpImage());
            // Written for every area, whatever the two skip lists say, so a missing button in a
            // test comes from its picture and not from its hotspot.
            writeFile(hotspotPath(area), test::bmpImage());
        }
    }

    // The current LevelInfo with its clock at that running time (rain windows made).
    LevelInfo* makeClock(irr::s32 minutes)
    {
        // The new node becomes a child of the scene root, which holds its own reference. The drop
        // below gives up the creator's one, so m_info stays valid only as long as the node is in
        // the scene.
        m_info = new LevelInfo(smgr()->getRootSceneNode(), smgr(), LevelInfo::kLevelInfoId);
        m_levels->setLevelInfo(m_info);
        m_info->drop();
        // An empty attribute set is enough to run the level info's loading step; the values not
        // given keep whatever the class starts with.
        AttributeSet* empty = createAttributeSet();
        m_info->deserializeAttributes(empty);
        empty->drop();
        m_info->setRunningTimeInMinutes(minutes);
        m_info->advanceClock(0.f); // the first step after a set is skipped
        // This is the step that counts. Both steps have length zero, so the clock is brought up to
        // date without moving on from the minute that was set.
        m_info->advanceClock(0.f);
        return m_info;
    }

    // Gives null for a missing journal, a journal without its map list, or a list without the
    // base, so callers can assert on one pointer.
    irr::gui::IGUIElement* mapBase(JournalScreen* journal) const
    {
        return journal && journal->mapList ? findChild(journal->mapList, "MapBase") : nullptr;
    }
    // Looks at direct children only and returns the first match in child order. The parent must
    // not be null here, unlike in children() below.
    static irr::gui::IGUIElement* findChild(irr::gui::IGUIElement* parent, const char* name)
    {
        for (irr::gui::IGUIElement* child : parent->getChildren())
            if (std::strcmp(child->getName(), name) == 0)
                return child;
        return nullptr;
    }
    // Collects every direct child of that name in child order. A null parent gives an empty
    // vector, so a map base that was not built shows up as a wrong count.
    static std::vector<irr::gui::IGUIElement*> children(irr::gui::IGUIElement* parent, const char* name)
    {
        std::vector<irr::gui::IGUIElement*> found;
        if (parent)
            for (irr::gui::IGUIElement* child : parent->getChildren())
                if (std::strcmp(child->getName(), name) == 0)
                    found.push_back(child);
        return found;
    }
    // Returns an empty string for a null element, for one that is no GUIImage and for an image
    // without a texture. Area buttons can be passed too, since a button's picture is read through
    // the same GUIImage interface.
    static std::string textureName(irr::gui::IGUIElement* element)
    {
        auto* image = dynamic_cast<GUIImage*>(element);
        irr::video::ITexture* texture = image ? image->getImage() : nullptr;
        return texture ? texture->getName().getPath().c_str() : "";
    }
    // Texture names may carry a longer directory in front, so only the end is compared. The length
    // test comes first because the sizes are unsigned: a tail longer than the text would make the
    // subtraction wrap round.
    static bool endsWith(const std::string& text, const std::string& tail)
    {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
    // Matches the button's name against the full level path, so Forest_Outer cannot be confused
    // with a longer name. Null means the area has no button at all; a hidden area still has one.
    GUIButton* areaButton(JournalScreen* journal, const char* level) const
    {
        for (GUIButton* button : journal->mapAreaButtons)
            if (button && levelPath(level) == button->getName())
                return button;
        return nullptr;
    }
    // The visible labels' texts in creation order.
    std::vector<std::wstring> labels(JournalScreen* journal) const
    {
        // The cast is unchecked and relies on each child named ObjectiveTitle being a
        // GUIFreeTypeText. An element of another type under that name would break it.
        std::vector<std::wstring> texts;
        for (irr::gui::IGUIElement* label : children(mapBase(journal), "ObjectiveTitle"))
            texts.push_back(static_cast<GUIFreeTypeText*>(label)->getSourceText());
        return texts;
    }

    // Set by makeClock only, and null in the tests that run without a clock. The scene tree holds
    // the reference, not the fixture.
    LevelInfo* m_info = nullptr;
};

TEST_F(JournalMapTest, WeatherIconByRainKindAndDayPhase)
{
    struct Case
    {
        bool raining;
        const wchar_t* kind;
        irr::s32 minute;
        const char* icon;
    };
    // While it rains the kind decides, even at night (minute 100), and an unknown or empty kind
    // falls back to rain. When it is dry the kind is ignored and the minute of the day decides,
    // counted past midnight: 1560 is 2:00, 1740 is 5:00, 1920 is 8:00, 2100 is 11:00, and 1440 * 3
    // + 1000 is 16:40 on the fourth day.
    const Case cases[] = {
        {true, L"Rain", 600, "Rain.dds"},
        {true, L"Snow", 600, "Snow.dds"},
        {true, L"Sandstorm", 100, "Sand.dds"},
        {true, L"Clear", 600, "Rain.dds"},
        {true, L"", 600, "Rain.dds"},
        {false, L"Snow", 1380, "Moon.dds"},
        {false, L"Rain", 1560, "Moon.dds"},
        {false, L"Rain", 1740, "SunRiseSet.dds"},
        {false, L"Rain", 1920, "Sun.dds"},
        {false, L"Rain", 2100, "Sun.dds"},
        {false, L"", 1440 * 3 + 1000, "SunRiseSet.dds"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(endsWith(JournalScreen::mapWeatherIcon(c.raining, c.kind, c.minute), c.icon))
            << c.minute << " " << c.raining;
}

// At 23:10 of the first day the strip forecasts 11pm, 2am, 5am, 8am and 11am, judging the
// minutes 1380 to 2100 by the level's rain windows and the day phases.
TEST_F(JournalMapTest, ForecastStripFromTheWholeHour)
{
    // 1390 is 23 * 60 + 10. The strip must start from 1380, the hour already begun, and not from
    // the running minute.
    LevelInfo* info = makeClock(1390);
    ASSERT_EQ(LevelInfo::getCurrent(), info);
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    irr::gui::IGUIElement* base = mapBase(journal);
    ASSERT_NE(base, nullptr);

    const std::vector<irr::gui::IGUIElement*> icons = children(base, "WeatherIcon");
    const std::vector<irr::gui::IGUIElement*> times = children(base, "TimeText");
    // Asserted rather than expected, because the loop below indexes both vectors up to 4.
    ASSERT_EQ(icons.size(), 5u);
    ASSERT_EQ(times.size(), 5u);
    const wchar_t* hours[] = {L"11pm", L"2am", L"5am", L"8am", L"11am"};
    // The icon each slot shows when no rain falls at its minute, following the phases from night
    // through sunrise to day.
    const char* dryIcons[] = {"Moon.dds", "Moon.dds", "SunRiseSet.dds", "Sun.dds", "Sun.dds"};
    int rainy = 0;
    for (int i = 0; i < 5; ++i) {
        const irr::s32 minute = 1380 + 180 * i;
        // The level info itself is asked, so the test does not fix which slots are rainy; it only
        // requires that the strip agrees with the clock.
        const bool raining = info->isRaining(minute);
        rainy += raining ? 1 : 0;
        EXPECT_TRUE(endsWith(textureName(icons[i]), raining ? "Rain.dds" : dryIcons[i]))
            << minute << " " << textureName(icons[i]);
        // Icons are 70 square and 100 apart: the first spans -110 to -40, the last 290 to 360. The
        // time texts below them are 90 wide and start 10 further left.
        EXPECT_EQ(icons[i]->getRelativePosition(), recti(100 * i - 110, 35, 100 * i - 40, 105));
        EXPECT_EQ(static_cast<GUIFreeTypeText*>(times[i])->getSourceText(), std::wstring(hours[i]));
        EXPECT_EQ(times[i]->getRelativePosition(), recti(100 * i - 120, 95, 100 * i - 30, 165)) << "widened to 90";
    }
    EXPECT_GT(rainy, 0) << "the first rain window of the game falls in these twelve hours";
    // Together with the check above, this makes sure that the loop met at least one rainy and one
    // dry slot, so both kinds of icon were compared.
    EXPECT_LT(rainy, 5);

    // The background wraps the icons and the clock texts' left edges (not their right ones).
    irr::gui::IGUIElement* background = findChild(base, "WeatherBackground");
    ASSERT_NE(background, nullptr);
    // Left is the first text's -120 less 25, top is the icons' 35 less 10, and right is the last
    // icon's 360 plus 30. The last text reaches 370, which would have given 400 had it counted.
    // The bottom is only bounded from below.
    const recti fitted = background->getRelativePosition();
    EXPECT_EQ(fitted.UpperLeftCorner, irr::core::position2di(-120 - 25, 35 - 10));
    EXPECT_EQ(fitted.LowerRightCorner.X, 360 + 30);
    EXPECT_GE(fitted.LowerRightCorner.Y, 105 + 20);
}

// makeClock is not called, so the level manager has no level info: the forecast must be left out
// whole, while compass, areas, lines, labels and header are still there.
TEST_F(JournalMapTest, WithoutALevelInfoTheRestIsBuilt)
{
    writeAreas();
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    irr::gui::IGUIElement* base = mapBase(journal);
    ASSERT_NE(base, nullptr);
    // The base is 2048 by 1024 with its corner at (180, 100); the area, overlay and compass
    // rectangles are relative to it.
    EXPECT_EQ(base->getRelativePosition(), recti(180, 100, 2228, 1124));
    EXPECT_EQ(findChild(base, "WeatherBackground"), nullptr);
    EXPECT_TRUE(children(base, "WeatherIcon").empty());
    EXPECT_TRUE(children(base, "TimeText").empty());
    ASSERT_NE(findChild(base, "MapCompass"), nullptr);
    EXPECT_EQ(findChild(base, "MapCompass")->getRelativePosition(), recti(-150, 700, 106, 956));
    EXPECT_EQ(journal->mapAreaButtons.size(), 9u);

    // The lines lie above every area; the labels above the lines.
    const auto& order = base->getChildren();
    // Children are drawn in list order, so a later index lies on top. The -1 marks a kind not met
    // yet: without the lines or without a label, one of the two comparisons below fails instead of
    // passing by accident.
    int index = 0, lines = -1, lastArea = -1, firstLabel = -1;
    for (irr::gui::IGUIElement* child : order) {
        if (std::strcmp(child->getName(), "MapLines") == 0)
            lines = index;
        else if (dynamic_cast<GUIButton*>(child) || std::strcmp(child->getName(), "MapStickers") == 0)
            lastArea = index;
        else if (firstLabel < 0 && std::strcmp(child->getName(), "ObjectiveTitle") == 0)
            firstLabel = index;
        ++index;
    }
    EXPECT_GT(lines, lastArea);
    EXPECT_GT(firstLabel, lines);

    // The header belongs to the page in the tab's holder, not to the map list, so it is looked up
    // from there.
    irr::gui::IGUIElement* page = findChild(journal->pageHolders[JournalTab::Map], "MapPage");
    ASSERT_NE(page, nullptr);
    auto* header = dynamic_cast<GUIFreeTypeText*>(findChild(page, "HeaderName"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getSourceText(), std::wstring(L"$LevelRevodederIsland"));
    EXPECT_EQ(header->getRelativePosition(), recti(1060, 43, 1860, 153));
    ASSERT_NE(findChild(page, "HeaderBackground"), nullptr);
    EXPECT_EQ(findChild(page, "HeaderBackground")->getRelativePosition(), recti(1060, 50, 1860, 160));
}

// A fresh save shows Forest_Outer only; the others have their hidden button and overlay. A
// scanned level definition shows its area with its label where its overlay sits.
TEST_F(JournalMapTest, DiscoveredAreasFollowTheSave)
{
    writeAreas();
    {
        JournalScreen* journal = openJournal();
        ASSERT_NE(journal, nullptr);
        ASSERT_EQ(journal->mapAreaButtons.size(), 9u);
        for (size_t i = 0; i < 9; ++i) {
            GUIButton* button = journal->mapAreaButtons[i];
            EXPECT_EQ(levelPath(kAreaFiles[i].level), button->getName()) << "table order";
            EXPECT_EQ(button->isVisible(), std::strcmp(kAreaFiles[i].level, "Forest_Outer") == 0) << i;
        }
        const std::vector<irr::gui::IGUIElement*> overlays = children(mapBase(journal), "MapStickers");
        ASSERT_EQ(overlays.size(), 9u);
        // Forest_Outer's overlay stands where its own file name puts it, 1043 + 512 = 1555 and 537
        // + 256 = 793, not where the area's picture is.
        EXPECT_EQ(overlays[2]->getRelativePosition(), recti(1043, 537, 1555, 793));
        for (size_t i = 0; i < 9; ++i)
            EXPECT_EQ(overlays[i]->isVisible(), i == 2) << i;
        EXPECT_EQ(labels(journal), std::vector<std::wstring>{L"Forest_Outer"});
        // The first journal is taken down completely before the save changes, so the second one is
        // built from the new state.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance)
            JournalScreen::instance->remove();
    }

    // Forest_Outer is left unscanned and must still appear among the labels below. These come in
    // table order: rows 0, 2 and 8.
    m_saves->setScanned(definitionPath("Camp").c_str(), true);
    m_saves->setScanned(definitionPath("Mountain_Outer").c_str(), true);
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    GUIButton* camp = areaButton(journal, "Camp");
    ASSERT_NE(camp, nullptr);
    EXPECT_TRUE(camp->isVisible());
    EXPECT_EQ(camp->getRelativePosition(), recti(759, 477, 1015, 733)) << "placed by its file name";
    EXPECT_TRUE(endsWith(textureName(camp), "MapCamp_x759_y477_w256_h256.dds"));
    ASSERT_NE(camp->getIconImage(), nullptr);
    EXPECT_TRUE(endsWith(camp->getIconImage()->getName().getPath().c_str(), "MapCampHotspot.png"));
    EXPECT_TRUE(areaButton(journal, "Mountain_Outer")->isVisible());
    EXPECT_FALSE(areaButton(journal, "Beach_Inner")->isVisible());

    EXPECT_EQ(labels(journal), (std::vector<std::wstring>{L"Camp", L"Forest_Outer", L"Mountain_Outer"}));
    // Label rectangles: the overlay moved by the area's offset, then up by 7.
    const std::vector<irr::gui::IGUIElement*> titles = children(mapBase(journal), "ObjectiveTitle");
    ASSERT_EQ(titles.size(), 3u);
    // Each area has its own label offset. Camp's is (0, -60), so with the 7 its label runs from
    // 410 to 666; Forest_Outer's is (-40, 20), giving (1003, 550, 1515, 806); Mountain_Outer's is
    // (20, 0).
    EXPECT_EQ(titles[0]->getRelativePosition(), recti(759, 477 - 60 - 7, 1015, 733 - 60 - 7));
    EXPECT_EQ(titles[1]->getRelativePosition(), recti(1043 - 40, 537 + 20 - 7, 1555 - 40, 793 + 20 - 7));
    EXPECT_EQ(titles[2]->getRelativePosition(), recti(932 + 20, 84 - 7, 1444 + 20, 596 - 7));
    EXPECT_FLOAT_EQ(static_cast<GUIFreeTypeText*>(titles[0])->getTextScale(), 0.4f);
}

// An area whose picture does not load gets nothing at all, though it is discovered and
// current; one without its overlay keeps its button but gets no marker.
TEST_F(JournalMapTest, FailedPicturesSkipTheirArea)
{
    // Camp keeps its overlay and hotspot files and Forest_Outer its picture, so each area lacks
    // exactly one file.
    writeAreas({"Camp"}, {"Forest_Outer"});
    m_saves->setScanned(definitionPath("Camp").c_str(), true);
    // Camp is made current as well as scanned, so the missing picture is the only thing left that
    // can keep its button, label and marker away.
    ASSERT_TRUE(m_levels->enter(levelPath("Camp").c_str()));
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    irr::gui::IGUIElement* base = mapBase(journal);
    EXPECT_EQ(journal->mapAreaButtons.size(), 8u);
    EXPECT_EQ(areaButton(journal, "Camp"), nullptr);
    // Nine less two: Forest_Outer's file is absent, while Camp's exists but goes unused because
    // the area is skipped as a whole.
    EXPECT_EQ(children(base, "MapStickers").size(), 7u) << "Camp's and Forest_Outer's overlays are missing";
    for (irr::gui::IGUIElement* overlay : children(base, "MapStickers"))
        EXPECT_EQ(findChild(overlay, "PlayerMarker"), nullptr);
    EXPECT_NE(areaButton(journal, "Forest_Outer"), nullptr);
    EXPECT_EQ(labels(journal), std::vector<std::wstring>{L"Forest_Outer"}) << "a label without its overlay still shows";
}

// The marker sits on the overlay of the area whose level path is exactly the current one.
TEST_F(JournalMapTest, MarkerOnlyOnTheExactCurrentLevel)
{
    writeAreas();
    struct Case
    {
        const char* current;
        int markedOverlay; // index among the overlays, -1 for none
    };
    // The last three paths each come close to Forest_Outer's: one differs in case, one has a
    // longer extension, one a longer name. A match that ignored case or compared only the
    // beginning would wrongly mark overlay 2.
    const Case cases[] = {
        {"Content/Levels/Forest_Outer.irr", 2},      {"Content/Levels/Beach_Inner.irr", 3},
        {"Content/Levels/forest_outer.irr", -1},     {"Content/Levels/Forest_Outer.irrlvl", -1},
        {"Content/Levels/Forest_OuterCave.irr", -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_levels->enter(c.current));
        JournalScreen* journal = openJournal();
        ASSERT_NE(journal, nullptr);
        const std::vector<irr::gui::IGUIElement*> overlays = children(mapBase(journal), "MapStickers");
        ASSERT_EQ(overlays.size(), 9u);
        for (int i = 0; i < 9; ++i) {
            auto* marker = dynamic_cast<GUIImage*>(findChild(overlays[i], "PlayerMarker"));
            EXPECT_EQ(marker != nullptr, i == c.markedOverlay) << c.current << " " << i;
            if (!marker)
                continue;
            const recti overlay = overlays[i]->getRelativePosition();
            // The marker is 64 square, centred 10 right of and 30 above the overlay's middle. On
            // Forest_Outer's 512 by 256 overlay the centre is (266, 98) and the rectangle (234,
            // 66, 298, 130).
            const irr::core::position2di centre(overlay.getWidth() / 2 + 10, overlay.getHeight() / 2 - 30);
            EXPECT_EQ(marker->getRelativePosition(), recti(centre.X - 32, centre.Y - 32, centre.X + 32, centre.Y + 32));
            EXPECT_TRUE(endsWith(textureName(marker), "PlayerMarker.dds"));
            EXPECT_EQ(marker->getAnimatorCount(), 1u) << "the title bounce";
        }
        // Each case needs a journal built after its level was entered, so the old one goes before
        // the next round.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        if (JournalScreen::instance)
            JournalScreen::instance->remove();
    }
}

// A rebuilt layout builds the page again: the area buttons are those of the new page only, the
// old page is gone, and the per-frame steps walk live buttons.
TEST_F(JournalMapTest, RebuildKeepsOnlyTheLiveAreaButtons)
{
    writeAreas();
    JournalScreen* journal = openJournal();
    ASSERT_NE(journal, nullptr);
    ASSERT_EQ(journal->mapAreaButtons.size(), 9u);
    // The handle reads null once its element is destroyed, so the old button can be asked about
    // after the rebuild without touching a dead pointer.
    GUIElementHandle<GUIButton> oldButton(journal->mapAreaButtons[0]);
    irr::video::ITexture* hotspot = journal->mapAreaButtons[0]->getIconImage();
    ASSERT_NE(hotspot, nullptr);
    // The new button takes a reference to the same hotspot and the old one returns its own, so the
    // count must end where it began. A higher count would mean that the old button, or its
    // reference, was still around.
    const irr::s32 hotspotRefs = hotspot->getReferenceCount();

    journal->rebuildLayout();
    ASSERT_EQ(journal->mapAreaButtons.size(), 9u);
    EXPECT_EQ(oldButton.get(), nullptr) << "the old page went with the rebuild";
    EXPECT_EQ(hotspot->getReferenceCount(), hotspotRefs) << "the old button gave its icon back";
    irr::gui::IGUIElement* base = mapBase(journal);
    ASSERT_NE(base, nullptr);
    // Wrapping each pointer in a handle shows that it refers to a living element before it is
    // used.
    for (GUIButton* button : journal->mapAreaButtons) {
        GUIElementHandle<GUIButton> live(button);
        ASSERT_NE(live.get(), nullptr);
        EXPECT_EQ(button->getParent(), base);
    }
    EXPECT_EQ(children(journal->pageHolders[JournalTab::Map], "MapPage").size(), 1u);
    // Both steps go over mapAreaButtons, so here they must get through the list left by the
    // rebuild.
    journal->placeTabMarker();
    journal->updateMapButtonColours();
}

// The start-up preload caches the map's own pictures without a journal.
TEST_F(JournalMapTest, PreloadCachesTheMapPictures)
{
    writeAreas();
    ASSERT_EQ(JournalScreen::instance, nullptr);
    JournalScreen::loadStaticTextures();
    // findTexture only looks in the driver's cache and loads nothing, so a hit proves that the
    // preload did the work. Beach_Outer, row 4, stands for the nine areas.
    irr::video::IVideoDriver* driver = env()->getVideoDriver();
    for (const std::string& path : {picturePath(kAreaFiles[4]), overlayPath(kAreaFiles[4]), hotspotPath(kAreaFiles[4]),
                                    std::string("Content/Screens/Journal/Map/PlayerMarker.dds"),
                                    std::string("Content/Screens/HUD/SunRiseSet.dds")})
        EXPECT_NE(driver->findTexture(env()->getFileSystem()->getAbsolutePath(path.c_str())), nullptr) << path;
}

// A button's icon image is held while it is the button's, and given back when replaced or
// when the button goes.
TEST_F(JournalMapTest, ButtonHoldsItsIconImage)
{
    writePictures({"A.png", "B.png"});
    irr::video::IVideoDriver* driver = env()->getVideoDriver();
    irr::video::ITexture* a = driver->getTexture("A.png");
    irr::video::ITexture* b = driver->getTexture("B.png");
    ASSERT_TRUE(a && b);
    // The driver's cache already holds each texture, so the counts are compared with these
    // starting values and not with fixed numbers.
    const irr::s32 refsA = a->getReferenceCount();
    const irr::s32 refsB = b->getReferenceCount();
    auto* button = new GUIButton(nullptr, env(), env()->getRootGUIElement(), -1, recti(0, 0, 10, 10));
    button->setIconImage(a);
    button->setIconImage(a);
    EXPECT_EQ(a->getReferenceCount(), refsA + 1) << "set twice, held once";
    button->setIconImage(b);
    EXPECT_EQ(a->getReferenceCount(), refsA);
    EXPECT_EQ(button->getIconImage(), b);
    // Removing gives up the parent's reference and dropping gives up the creator's. Only after
    // both is the button destroyed and its last icon returned.
    button->remove();
    button->drop();
    EXPECT_EQ(b->getReferenceCount(), refsB);
}

} // namespace
