// The HUD's corner panels on the null driver: the pack's slots from the save's counts, the
// clock and pack visibility rules, the tool panel's gauge, icon, lure fade and buttons, and
// the slide shared by both corners. Definitions and pictures are written to a scratch content
// folder; the save and level managers are the real ones.
#include "hud/GUIHud.h"

#include "CountingNew.h"
#include "common/BmpImage.h"
#include "common/LogLines.h"
#include "common/ProcessScope.h"
#include "common/TempDir.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIFixture.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/HudServices.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using irr::core::recti;

constexpr const char* kAnt = "Content/Definitions/Bugs/Ant.xml";
// No sticker path is written into this definition, which is how a creature without a picture is
// tested.
constexpr const char* kBee = "Content/Definitions/Bugs/Bee.xml";
constexpr const char* kOdd = "Content/Definitions/Bugs/Odd.xml";
constexpr const char* kNet = "Content/Definitions/Tools/Net.xml";
// The ant's definition names Ant.dds, but this _128x128 file is the one the pack slot is expected
// to show, so it is the one written to disk.
constexpr const char* kAntSticker = "Content/Screens/Stickers/Ant_128x128.dds";

// The HUD with its corner steps in reach.
class CornerHud : public GUIHud
{
public:
    using GUIHud::chooseToolIcon;
    using GUIHud::drawCornerSlides;
    using GUIHud::GUIHud;
    using GUIHud::m_cornerPanelTween;
    using GUIHud::m_defaultToolIcon;
    using GUIHud::m_handNetIcon;
    using GUIHud::m_inventoryFullTextBg;
    using GUIHud::m_inventoryHolder;
    using GUIHud::m_inventoryIcon;
    using GUIHud::m_inventorySlotImages;
    using GUIHud::m_inventorySlots;
    using GUIHud::m_inventoryText;
    using GUIHud::m_lureBg;
    using GUIHud::m_lureFadeTween;
    using GUIHud::m_lureIcon;
    using GUIHud::m_lureText;
    using GUIHud::m_timeHolder;
    using GUIHud::m_timeText;
    using GUIHud::m_toolBg;
    using GUIHud::m_toolBgFill;
    using GUIHud::m_toolBgFill2;
    using GUIHud::m_toolChangeIconBg;
    using GUIHud::m_toolHolder;
    using GUIHud::m_toolIcon;
    using GUIHud::placeFillGauge;
    using GUIHud::refillInventoryPanel;
    using GUIHud::ToolHands;
    using GUIHud::updateCornerVisibility;
    using GUIHud::updateToolPanel;
};

// The level manager with the level's path flags set by hand.
class PathLevels : public LevelManager
{
public:
    // Sets the path and then derives the level's flags from it, so a test can change level rules
    // by path alone. A failed ASSERT_TRUE returns from this helper, not from the calling test, so
    // a test goes on after it with the old flags.
    void enter(const char* path)
    {
        ASSERT_TRUE(setInitialLevelPath(path));
        applyLevelDefinitions();
    }
};

// Wraps attribute lines in the root element the definition reader gets. The body goes in
// unescaped, so it must already be well-formed XML.
std::string definition(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<Definition>\n" + body + "</Definition>\n";
}

// Builds one attribute line by plain joining. Values with quotes, ampersands or angle brackets
// would break the XML, so the tests pass simple paths and words.
std::string attribute(const char* type, const char* name, const std::string& value)
{
    return std::string("<Attribute type=\"") + type + "\" name=\"" + name + "\" value=\"" + value + "\" />\n";
}

// Builds a real HUD over real save and level managers, in a scratch folder that is also the
// working directory. The HUD reaches the managers through the hudServices() hooks; getPlayer is
// set only by tests that call makePlayer, so the others run without a player.
class HudCornersTest : public test::GUITest
{
protected:
    // The order matters. The screen size is set before the HUD is built, because the corner
    // positions are checked against 1920x1080. Content is written before the directory changes and
    // before the managers initialise, so relative "Content/..." paths resolve from the start. The
    // HUD comes last, once its services can answer.
    void SetUp() override
    {
        GUITest::SetUp();
        runState().screenWidth = 1920;
        runState().screenHeight = 1080;
        writeContent();
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_tmp.path());
        m_levels = std::make_unique<PathLevels>();
        m_levels->init();
        m_saves = std::make_unique<SaveManager>(m_tmp.file("saves"));
        m_saves->init();
        // Each manager holds a plain pointer to the other, so TearDown has to cut both links
        // before either one is destroyed.
        m_levels->setSaveManager(m_saves.get());
        m_saves->setLevelManager(m_levels.get());
        m_levels->enter("Content/Levels/Meadow.irr");
        hudServices().getLevelManager = [this] { return m_levels.get(); };
        hudServices().getSaveManager = [this] { return m_saves.get(); };
        m_hud = new CornerHud(env(), root(), 0);
        // Gives up the creation reference. The GUI root keeps the HUD alive from here, so m_hud
        // stays valid until remove() in TearDown.
        m_hud->drop();
    }
    void TearDown() override
    {
        // The HUD goes first, while the managers behind its hooks still exist. The hooks are
        // cleared next because they capture this fixture and, in some tests, a player or local
        // variables.
        m_hud->remove();
        hudServices() = HudServices();
        if (m_info)
            m_info->remove();
        m_saves->setLevelManager(nullptr);
        m_levels->setSaveManager(nullptr);
        m_saves.reset();
        m_levels.reset();
        // Restores the old working directory while the scratch folder still exists; m_tmp itself
        // goes only when the fixture is destroyed.
        m_cwd.reset();
        GUITest::TearDown();
    }

    void writeFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(m_tmp.file(path)).parent_path());
        m_tmp.write(path, bytes);
    }
    // Writes the creature list, the definitions and the pictures. The list has an entry,
    // "Missing", whose file is not written, placed between the ant and the bee, so the counts also
    // show that a dead entry does not stop the ones after it.
    void writeContent()
    {
        writeFile("Content/Definitions/Munchkits.xml",
                  definition(attribute("path", "Ant", kAnt) + attribute("path", "Missing", "Content/Nope.xml")
                             + attribute("path", "Bee", kBee) + attribute("path", "Odd", kOdd)));
        // Creatures differ only in their sticker path: a normal one, an empty one and one that
        // climbs out of the content folder.
        const auto creature = [](const char* sticker) {
            return definition(attribute("string", "Category", "Munchkits")
                              + attribute("string", "StickerPath", sticker));
        };
        writeFile(kAnt, creature("Content/Screens/Stickers/Ant.dds"));
        writeFile(kBee, creature(""));
        writeFile(kOdd, creature("../Outside/Odd.dds"));
        // The net is not on the creature list. Its Category of "Tool" is what makes it count as a
        // tool in the save.
        writeFile(kNet, definition(attribute("string", "Category", "Tool")));
        for (const char* picture :
             {kAntSticker, "Content/Screens/HUD/Bag.dds", "Content/Screens/HUD/BagFull.dds",
              "Content/Screens/HUD/BlankCircle.dds", "Content/Screens/HUD/InventoryFreeSpace.dds",
              "Content/Screens/HUD/ActiveTool.dds", "Content/Screens/HUD/ActiveToolDisabled.dds",
              "Content/Screens/HUD/Pawprint_128x128.dds", "Content/Screens/Stickers/Tools/HandNetSticker_128x128.dds",
              "Content/Screens/HUD/Sauce.dds"})
            writeFile(picture, test::bmpImage());
    }

    // A left click released at the element's centre, handed to the element.
    static void click(GUIImage* element)
    {
        // The event is handed straight to the element, so the GUI's own search for the element
        // under the pointer plays no part. The position comes from the clipping rectangle, so
        // absolute positions must be up to date before a click.
        irr::SEvent event{};
        event.EventType = irr::EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = irr::EMIE_LMOUSE_LEFT_UP;
        const irr::core::position2di centre = element->getAbsoluteClippingRect().getCenter();
        event.MouseInput.X = centre.X;
        event.MouseInput.Y = centre.Y;
        element->OnEvent(event);
    }
    // The driver caches textures by name, so asking twice for one path gives the same pointer and
    // images can be compared by address. A path with no picture gives null, which would match an
    // element without an image, so expected pictures must be in writeContent.
    irr::video::ITexture* texture(const char* path) { return env()->getVideoDriver()->getTexture(path); }

    // Creates the player and answers the HUD's player hook with it for index 0, and with null for
    // other indexes. The scene root keeps the player alive after drop(); the hook holds only a
    // plain pointer, which is why TearDown clears the hooks before the base fixture shuts down.
    PlayerObject* makePlayer(irr::s32 packLimit)
    {
        auto* player = dynamic_cast<PlayerObject*>(createPlayerObject(smgr()->getRootSceneNode(), smgr()));
        player->drop();
        player->setInventoryLimit(packLimit);
        hudServices().getPlayer = [player](int index) -> SceneObject* { return index == 0 ? player : nullptr; };
        return player;
    }
    // Remembers the node in m_info so that TearDown removes it. Call it at most once per test,
    // since a second call would overwrite the pointer to the first node.
    LevelInfo* makeLevelInfo()
    {
        m_info = new LevelInfo(smgr()->getRootSceneNode(), smgr());
        m_info->drop();
        return m_info;
    }

    struct SlotCounts
    {
        int filled = 0, free = 0, hidden = 0;
    };
    // Sorts slots by visibility first and then by background picture. A visible slot with neither
    // picture is counted nowhere, so the three numbers then add up to less than the 18 slots and
    // the test fails.
    SlotCounts slotCounts()
    {
        SlotCounts counts;
        for (GUIImage* slot : m_hud->m_inventorySlots) {
            if (!slot->isVisible())
                ++counts.hidden;
            else if (slot->getImage() == texture("Content/Screens/HUD/BlankCircle.dds"))
                ++counts.filled;
            else if (slot->getImage() == texture("Content/Screens/HUD/InventoryFreeSpace.dds"))
                ++counts.free;
        }
        return counts;
    }

    // Declared first so that it is destroyed last, after the members that use files in the folder.
    test::TempDir m_tmp;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<PathLevels> m_levels;
    std::unique_ptr<SaveManager> m_saves;
    // Stays null in tests that need no level clock; TearDown checks for that.
    LevelInfo* m_info = nullptr;
    CornerHud* m_hud = nullptr;
};

TEST_F(HudCornersTest, SlotsShowTheCarriedCreaturesFreeRoomAndTheFullLabel)
{
    // Inputs first, then the expected slots and flags. Filled, free and hidden add up to 18 in
    // each row.
    struct Case
    {
        int ants, bees, capacity;
        int filled, free, hidden;
        bool label, numberShown, full;
    };
    // With 2 ants and 1 bee in a pack of 5, 3 slots are filled, 2 are free and 13 hidden. With 25
    // creatures of 99 the slots run out at 18, so no free one shows although there is room. With
    // 101 the slots give way to the number, and the full label stays hidden even though the pack
    // is over its limit of 10.
    const Case cases[] = {
        {10, 0, 10, 10, 0, 8, true, false, true},   {2, 1, 5, 3, 2, 13, false, false, false},
        {20, 5, 99, 18, 0, 0, false, false, false}, {101, 0, 10, 0, 0, 18, false, true, true},
        {0, 0, 3, 0, 3, 15, false, false, false},
    };
    PlayerObject* player = makePlayer(10);
    // One HUD serves all rows in turn, so a row also fails if something shown for the row before
    // is left behind. The counts are set, not added, so rows do not build on each other.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ants << "+" << c.bees << " of " << c.capacity);
        player->setInventoryLimit(c.capacity);
        m_saves->setInventoryCount(kAnt, c.ants);
        m_saves->setInventoryCount(kBee, c.bees);
        ASSERT_EQ(m_saves->getCreatureCount(), c.ants + c.bees);
        m_hud->updateInventory();

        const SlotCounts counts = slotCounts();
        EXPECT_EQ(counts.filled, c.filled);
        EXPECT_EQ(counts.free, c.free);
        EXPECT_EQ(counts.hidden, c.hidden);
        EXPECT_EQ(m_hud->m_inventoryFullTextBg->isVisible(), c.label);
        EXPECT_EQ(m_hud->m_inventoryText->isVisible(), c.numberShown);
        // The text is kept current even while it is hidden; only its visibility depends on the
        // case.
        EXPECT_EQ(m_hud->m_inventoryText->getSourceText(), std::to_wstring(c.ants + c.bees));
        EXPECT_EQ(m_hud->m_inventoryText->getColor().color, c.full ? 0xFF767676u : HudColor::LightBlue);
        EXPECT_EQ(m_hud->m_inventoryIcon->getImage(),
                  texture(c.full ? "Content/Screens/HUD/BagFull.dds" : "Content/Screens/HUD/Bag.dds"));
        // The label starts 6 pixels right of the last filled slot. With 10 filled that is slot 9,
        // whose right edge is 70 + 4 * 45 + 61 = 311, so the label starts at 317. The test for
        // filled > 0 keeps the index from becoming -1.
        if (c.label && c.filled > 0)
            EXPECT_EQ(m_hud->m_inventoryFullTextBg->getRelativePosition().UpperLeftCorner.X,
                      m_hud->m_inventorySlots[c.filled - 1]->getRelativePosition().LowerRightCorner.X + 6);
    }
}

TEST_F(HudCornersTest, SlotsSitInTwoStaggeredRowsAndCarryTheSmallSticker)
{
    makePlayer(10);
    m_saves->setInventoryCount(kAnt, 1);
    m_saves->setInventoryCount(kBee, 1);
    m_hud->updateInventory();
    // Slots fill column by column: even indexes on the upper row, odd ones 21 right and 38 down,
    // with 45 pixels between columns. Slot 17 is the lower one of column 8, so its left edge is 70
    // + 360 + 21 = 451.
    EXPECT_EQ(m_hud->m_inventorySlots[0]->getRelativePosition(), recti(70, -12, 110, 28));
    EXPECT_EQ(m_hud->m_inventorySlots[1]->getRelativePosition(), recti(91, 26, 131, 66));
    EXPECT_EQ(m_hud->m_inventorySlots[17]->getRelativePosition(), recti(70 + 8 * 45 + 21, 26, 70 + 8 * 45 + 61, 66));
    EXPECT_EQ(m_hud->m_inventorySlotImages[0]->getTexturePath(), kAntSticker);
    EXPECT_EQ(m_hud->m_inventorySlotImages[1]->getImage(), nullptr) << "an empty sticker path shows no sticker";
    EXPECT_EQ(m_hud->m_inventorySlotImages[2]->getImage(), nullptr) << "a free slot has no sticker";
}

TEST_F(HudCornersTest, AStickerOutsideTheContentFolderIsRefused)
{
    makePlayer(10);
    // Catches log lines from here on, so it has to exist before the first refill that reads the
    // odd sticker path.
    test::CaughtLog log(device());
    m_saves->setInventoryCount(kOdd, 2);
    m_hud->updateInventory();
    EXPECT_EQ(slotCounts().filled, 2) << "the creature still takes its slots";
    EXPECT_EQ(m_hud->m_inventorySlotImages[0]->getImage(), nullptr);
    EXPECT_TRUE(log.contains("Odd.xml")) << "the warning names the definition";
    EXPECT_FALSE(log.contains("could not be loaded")) << "the refused path is never opened";
    // Counts the lines naming the definition, so that a repeated warning shows up as a higher
    // number.
    const auto mentions = [&log] {
        return std::count_if(log.lines().begin(), log.lines().end(),
                             [](const std::string& line) { return line.find("Odd.xml") != std::string::npos; });
    };
    const auto reported = mentions();
    // The count must change, or the refill would be skipped and the missing second warning would
    // prove nothing.
    m_saves->setInventoryCount(kOdd, 3);
    m_hud->updateInventory();
    EXPECT_EQ(slotCounts().filled, 3);
    EXPECT_EQ(mentions(), reported) << "reported once";
}

TEST_F(HudCornersTest, ThePackRefillsOnlyWhenCountOrCapacityChanges)
{
    PlayerObject* player = makePlayer(10);
    m_saves->setInventoryCount(kAnt, 2);
    m_hud->refillInventoryPanel();
    ASSERT_EQ(slotCounts().filled, 2);
    // The marker is written straight into the label, behind the HUD's back. If it survives a
    // refill call, the panel was left alone; if a number replaces it, the panel was rebuilt.
    m_hud->m_inventoryText->setText(L"marker");

    m_hud->refillInventoryPanel();
    EXPECT_EQ(m_hud->m_inventoryText->getSourceText(), L"marker") << "same counts: no refill";
    // Only the capacity changes here: 12 places less 2 ants leaves the 10 free slots checked
    // below.
    player->setInventoryLimit(12);
    m_hud->refillInventoryPanel();
    EXPECT_EQ(m_hud->m_inventoryText->getSourceText(), L"2") << "a new capacity refills";
    EXPECT_EQ(slotCounts().free, 10);

    // The last refill replaced the marker, so it is set again before the count is tested on its
    // own.
    m_hud->m_inventoryText->setText(L"marker");
    m_saves->setInventoryCount(kAnt, 3);
    m_hud->refillInventoryPanel();
    EXPECT_EQ(m_hud->m_inventoryText->getSourceText(), L"3") << "a new count refills";
}

TEST_F(HudCornersTest, ClockAndPackVisibilityFollowTheLevelAndItsClock)
{
    makePlayer(10);
    // The hooks read these two locals by reference, so changing one takes effect at the next
    // shown() call without setting the hook again.
    bool locked = false;
    bool debugTime = false;
    hudServices().arePlayerControlsLocked = [&locked] { return locked; };
    hudServices().isDebugTimeScaleActive = [&debugTime] { return debugTime; };
    // Applies the rules afresh and reads both holders, so each expectation reflects the state set
    // just before it.
    const auto shown = [this] {
        m_hud->updateCornerVisibility();
        return std::make_pair(m_hud->m_timeHolder->isVisible(), m_hud->m_inventoryHolder->isVisible());
    };
    using Shown = std::pair<bool, bool>; // clock, pack

    EXPECT_EQ(shown(), Shown(false, false)) << "no LevelInfo";
    LevelInfo* info = makeLevelInfo();
    ASSERT_EQ(LevelInfo::getCurrent(), info);
    EXPECT_EQ(shown(), Shown(true, true));
    EXPECT_EQ(m_hud->m_timeText->getSourceText(), info->getClockText().c_str());

    locked = true;
    EXPECT_EQ(shown(), Shown(false, false));
    // From here the developer time scale stays on to the end of the test, so the later cases where
    // the clock is hidden hold in spite of it.
    debugTime = true;
    EXPECT_EQ(shown(), Shown(true, false)) << "the developer time scale shows the clock";
    info->setGameTimeSpeed(0.0f);
    EXPECT_EQ(shown(), Shown(false, false)) << "a stopped clock hides it even then";
    // Unlocking brings back the pack alone, because the game clock is still stopped.
    locked = false;
    EXPECT_EQ(shown(), Shown(false, true));
    // The clock runs again, so what differs in the next cases comes from the level path and not
    // from the speed.
    info->setGameTimeSpeed(1.0f);

    m_levels->enter("Content/Levels/Beach_Inner_End.irr");
    EXPECT_EQ(shown(), Shown(true, false));
    m_levels->enter("Content/Levels/Tutorial_Garden.irr");
    EXPECT_EQ(shown(), Shown(false, false)) << "a tutorial never shows the clock";
    // The scan counts because Net.xml carries the category "Tool". It unlocks the pack only; the
    // tutorial clock stays hidden.
    m_saves->setScanned(kNet, true);
    ASSERT_TRUE(m_saves->hasScannedOfCategory("Tool"));
    EXPECT_EQ(shown(), Shown(false, true)) << "the pack shows once a tool was scanned";
}

TEST_F(HudCornersTest, TheClockTextIsSetOnlyWhenItChanges)
{
    LevelInfo* info = makeLevelInfo();
    m_hud->updateCornerVisibility();
    const std::wstring first = m_hud->m_timeText->getSourceText();
    ASSERT_EQ(first, info->getClockText().c_str());
    // Spoils the alpha but not the text, so the next update has to restore one without laying out
    // the other. The build count is read after this change so that the change itself is not
    // counted.
    m_hud->m_timeText->setTextAlpha(0);
    const irr::u32 builds = m_hud->m_timeText->getLineCacheBuilds();
    m_hud->updateCornerVisibility();
    EXPECT_EQ(m_hud->m_timeText->getColor().getAlpha(), 255u) << "made opaque each draw";
    EXPECT_EQ(m_hud->m_timeText->getLineCacheBuilds(), builds) << "the same clock is not laid out again";
    // The game clock has not moved, yet the text must be set again. This fails if the reset clears
    // the label while the HUD still takes that clock as already shown.
    m_hud->resetForLevel();
    m_hud->updateCornerVisibility();
    EXPECT_EQ(m_hud->m_timeText->getSourceText(), first) << "the text the reset cleared comes back";
}

// The window's top edge is the fill times 140, cut to whole pixels, and its bottom stays at 182.
// Half full gives 70, and 0.001 gives 0.14, so 0. A fill of 3 is held to 1 and gives 140. At zero
// the window is hidden and its rectangle is not checked.
TEST_F(HudCornersTest, TheFillWindowShrinksFromTheTopWhileThePictureStays)
{
    struct Case
    {
        float fill;
        bool shown;
        int top; // the window's top edge in the anchor
    };
    const Case cases[] = {{0.5f, true, 70}, {1.0f, true, 140}, {0.001f, true, 0}, {3.0f, true, 140}, {0.0f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fill);
        m_hud->placeFillGauge(c.fill);
        EXPECT_EQ(m_hud->m_toolBgFill->isVisible(), c.shown);
        if (!c.shown)
            continue;
        const recti window = m_hud->m_toolBgFill->getRelativePosition();
        EXPECT_EQ(window.UpperLeftCorner.Y, c.top);
        EXPECT_EQ(window.LowerRightCorner.Y, 182);
        // Compared in absolute coordinates, because the window's own top edge moves with the fill.
        // The picture starts 18 above the anchor and is 200 high, so it ends at 182, level with
        // the window's bottom.
        const recti picture = m_hud->m_toolBgFill2->getAbsolutePosition();
        EXPECT_EQ(picture.UpperLeftCorner.Y,
                  m_hud->m_toolBgFill->getParent()->getAbsolutePosition().UpperLeftCorner.Y - 18)
            << "the picture keeps its place";
        EXPECT_EQ(picture.getHeight(), 200);
    }
}

TEST_F(HudCornersTest, TheToolIconYieldsToWhatTheHandsHold)
{
    irr::video::ITexture* toolIcon = texture("Content/Screens/HUD/Sauce.dds");
    irr::video::ITexture* paw = m_hud->m_defaultToolIcon;
    irr::video::ITexture* net = m_hud->m_handNetIcon;
    // If either picture were missing, its rows would compare null with null and pass without
    // proving anything.
    ASSERT_NE(paw, nullptr);
    ASSERT_NE(net, nullptr);
    struct Case
    {
        bool hasIcon, player, equipped, tempHeld, netInReach;
        irr::video::ITexture* icon;
        bool destruct;
    };
    // Without a player the tool's own icon shows, or the paw if there is none. With a player, an
    // unequipped tool gives the paw even though an icon exists. Something held temporarily beats a
    // net in reach, as the last row shows with both set.
    const Case cases[] = {
        {true, false, false, false, false, toolIcon, true}, {false, false, false, false, false, paw, true},
        {true, true, true, false, false, toolIcon, true},   {true, true, false, false, false, paw, true},
        {true, true, true, true, false, paw, false},        {true, true, true, false, true, net, false},
        {true, true, true, true, true, paw, false},
    };
    for (const Case& c : cases) {
        // Starts as true, so the rows expecting false prove that the call cleared it.
        bool destruct = true;
        const CornerHud::ToolHands hands{c.player, c.equipped, c.tempHeld, c.netInReach};
        EXPECT_EQ(m_hud->chooseToolIcon(c.hasIcon ? toolIcon : nullptr, hands, destruct), c.icon)
            << c.hasIcon << c.player << c.equipped << c.tempHeld << c.netInReach;
        EXPECT_EQ(destruct, c.destruct);
    }
}

TEST_F(HudCornersTest, ToolPanelShowsWithToolsAndDimsWithoutToolInput)
{
    m_hud->updateToolPanel();
    EXPECT_FALSE(m_hud->m_toolHolder->isVisible()) << "no tool held";
    EXPECT_FALSE(m_hud->m_toolChangeIconBg->isVisible()) << "no player";
    EXPECT_EQ(m_hud->m_toolBg->getImage(), texture("Content/Screens/HUD/ActiveToolDisabled.dds"));
    EXPECT_FALSE(m_hud->m_toolBgFill->isVisible());

    // Owning one tool is enough to show the panel; there is still no player in this test.
    m_saves->setInventoryCount(kNet, 1);
    ASSERT_EQ(m_saves->getToolCount(), 1);
    m_hud->updateToolPanel();
    EXPECT_TRUE(m_hud->m_toolHolder->isVisible());
}

TEST_F(HudCornersTest, TheLurePartFadesInOnceALureIconArrives)
{
    makePlayer(10);
    // The reset sets the fade's target to 0, giving the test a known transparent start.
    m_hud->resetForLevel();
    ASSERT_EQ(m_hud->m_lureFadeTween.to, 0.0f);
    m_hud->drawCornerSlides(m_hud->decideFlags().corner);
    EXPECT_EQ(m_hud->m_lureIcon->getColor().getAlpha(), 0u) << "transparent after the reset";

    m_hud->updateToolPanel();
    EXPECT_EQ(m_hud->m_lureFadeTween.to, 0.0f) << "no icon, no fade";
    m_hud->setLureSlotIcon(texture("Content/Screens/HUD/Sauce.dds"), 3);
    // A reference to the HUD's own tween, so the test can move time forward by hand and the
    // drawing reads the result.
    FloatTween& fade = m_hud->m_lureFadeTween;
    // One frame in order: the panel update may start the fade, the tween advances, and the draw
    // turns its value into alpha.
    const auto step = [&](float dt) {
        // The player shows no lure of its own here: the icon is set again as its hook would.
        m_hud->setLureSlotIcon(texture("Content/Screens/HUD/Sauce.dds"), 3);
        m_hud->updateToolPanel();
        fade.update(dt, true);
        m_hud->drawCornerSlides(m_hud->decideFlags().corner);
    };
    // A step of no time starts the fade without advancing it, so the target, duration and easing
    // can be checked first.
    step(0.0f);
    EXPECT_EQ(fade.to, 1.0f);
    EXPECT_FLOAT_EQ(fade.duration, 0.2f);
    EXPECT_EQ(fade.ease, FloatTween::EaseSmooth);
    // This is 0.1 of the 0.2 second fade, so the alpha must lie strictly between the ends; the
    // next step completes it.
    step(0.1f);
    const irr::u32 halfway = m_hud->m_lureIcon->getColor().getAlpha();
    EXPECT_GT(halfway, 0u);
    EXPECT_LT(halfway, 255u);
    step(0.1f);
    EXPECT_EQ(m_hud->m_lureIcon->getColor().getAlpha(), 255u);
    EXPECT_EQ(m_hud->m_lureText->getColor().getAlpha(), 255u);
    // The icon is still set, so the condition that began the fade holds again. A fade restarted
    // from zero would be only partly opaque after this step.
    step(0.1f);
    EXPECT_EQ(m_hud->m_lureIcon->getColor().getAlpha(), 255u) << "a finished fade is not restarted";
}

TEST_F(HudCornersTest, TheLureCountShowsEveryChangeIncludingMinusOne)
{
    m_hud->setLureCount(3);
    EXPECT_EQ(m_hud->m_lureText->getSourceText(), L"3");
    // A negative count is shown as it stands, neither hidden nor raised to zero, and it reads back
    // the same.
    m_hud->setLureCount(-1);
    EXPECT_EQ(m_hud->m_lureText->getSourceText(), L"-1");
    EXPECT_EQ(m_hud->getLureCountShown(), -1);
}

TEST_F(HudCornersTest, TheLureButtonShowsOnlyWithTheLauncherAndClicksAskForTheNextLure)
{
    PlayerObject* player = makePlayer(10);
    m_hud->drawCornerSlides(m_hud->decideFlags().corner);
    EXPECT_FALSE(m_hud->m_lureBg->isVisible()) << "no launcher in hand";

    // No tool is owned here, so the panel is shown by hand. Setting the tween to its end puts the
    // panel at home, and the absolute positions are refreshed because click() aims by them.
    m_hud->m_toolHolder->setVisible(true);
    m_hud->m_cornerPanelTween.elapsed = m_hud->m_cornerPanelTween.duration;
    m_hud->drawCornerSlides(m_hud->decideFlags().corner);
    m_hud->updateAbsolutePosition();
    EXPECT_FALSE(player->isLureToggleRequested());
    // The button can be clicked without a launcher in hand, because click() passes the event
    // straight to the element. The same click must not also open the tool wheel.
    click(m_hud->m_lureBg);
    EXPECT_TRUE(player->isLureToggleRequested());
    EXPECT_FALSE(m_hud->isWheelOpenedByClick());
    click(m_hud->m_toolIcon);
    EXPECT_TRUE(m_hud->isWheelOpenedByClick()) << "the icon over the button takes its click";
    // Cleared so that the last check depends on the click on the background and not on the one
    // before.
    m_hud->setWheelOpenedByClick(false);
    click(m_hud->m_toolBg);
    EXPECT_TRUE(m_hud->isWheelOpenedByClick());
}

TEST_F(HudCornersTest, BothCornersSlideBetweenHiddenAndHome)
{
    // With an offset of 540 the hidden rectangle is home moved right, from 100 to 640. A negative
    // offset hides to the left. Progress 0 is hidden and 1 is home, whichever way the panel is
    // going.
    const recti home(100, 500, 370, 700);
    const recti hidden(640, 500, 910, 700);
    EXPECT_EQ(GUIHud::cornerSlideRect(home, 540, 0.0f, true), hidden);
    EXPECT_EQ(GUIHud::cornerSlideRect(home, 540, 0.0f, false), hidden);
    EXPECT_EQ(GUIHud::cornerSlideRect(home, 540, 1.0f, true), home);
    EXPECT_EQ(GUIHud::cornerSlideRect(home, 540, 1.0f, false), home);
    EXPECT_LT(GUIHud::cornerSlideRect(home, 540, 0.8f, true).UpperLeftCorner.X, home.UpperLeftCorner.X)
        << "coming in it overshoots home";
    EXPECT_GT(GUIHud::cornerSlideRect(home, -540, 0.5f, false).UpperLeftCorner.X, home.UpperLeftCorner.X)
        << "going out it swings past home first";
    EXPECT_EQ(GUIHud::cornerSlideRect(home, -540, 0.5f, false).getWidth(), home.getWidth());

    m_hud->m_cornerPanelTween.elapsed = 0.0f;
    m_hud->drawCornerSlides(m_hud->decideFlags().corner);
    // Read with the tween at its start, so this is the pack's place off the screen.
    const recti packHome = m_hud->m_inventoryHolder->getRelativePosition();
    EXPECT_LT(packHome.LowerRightCorner.X, 0) << "the pack waits off the left edge";
    EXPECT_GT(m_hud->m_toolHolder->getRelativePosition().UpperLeftCorner.X, 1920) << "the tools off the right";
    m_hud->m_cornerPanelTween.elapsed = m_hud->m_cornerPanelTween.duration;
    m_hud->drawCornerSlides(m_hud->decideFlags().corner);
    // On a 1080 high screen the pack covers 955 to 1005 and the clock above it 885 to 935. The
    // tool panel runs from x 1715 to 1985, so its home reaches 65 pixels past the right edge.
    EXPECT_EQ(m_hud->m_inventoryHolder->getRelativePosition(), recti(75, 1080 - 75 - 50, 525, 1080 - 75));
    EXPECT_EQ(m_hud->m_timeHolder->getRelativePosition(), recti(75, 1080 - 145 - 50, 525, 1080 - 145));
    EXPECT_EQ(m_hud->m_toolHolder->getRelativePosition(),
              recti(1920 - 85 - 270 + 150, 1080 - 80 - 200 + 75, 1920 - 85 + 150, 1080 - 80 + 75));
}

TEST_F(HudCornersTest, ASteadyFrameOfTheCornersAllocatesNothing)
{
    makePlayer(10);
    makeLevelInfo();
    // Gives both panels something to show, so that a frame goes through the pack and the tool
    // paths.
    m_saves->setInventoryCount(kAnt, 2);
    m_saves->setInventoryCount(kNet, 1);
    m_hud->setLureSlotIcon(texture("Content/Screens/HUD/Sauce.dds"), 0);
    const auto frame = [this] {
        m_hud->updateToolPanel();
        m_hud->drawCornerSlides(m_hud->decideFlags().corner);
        m_hud->refillInventoryPanel();
        m_hud->updateCornerVisibility();
    };
    // The first frames may allocate while texts and slots are filled for the first time. The
    // counter is read only after them, just before the measured loop.
    frame();
    frame();
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(countedAllocations() - before, 0u);
    // Confirms that the panels were really showing; hidden ones could reach zero allocations by
    // doing no work.
    EXPECT_TRUE(m_hud->m_timeHolder->isVisible());
    EXPECT_TRUE(m_hud->m_toolHolder->isVisible());
}

TEST_F(HudCornersTest, PointsOverTheToolButtonsBelongToTheHud)
{
    m_hud->m_toolHolder->setVisible(true);
    // Moves the panel to its home place; while hidden it lies off the right edge, away from any
    // point on the screen.
    m_hud->m_cornerPanelTween.elapsed = m_hud->m_cornerPanelTween.duration;
    m_hud->drawCornerSlides(m_hud->decideFlags().corner);
    const irr::core::position2di onTool = m_hud->m_toolBg->getAbsolutePosition().getCenter();
    EXPECT_TRUE(m_hud->isPointOverWidget(onTool));
    EXPECT_FALSE(m_hud->isPointOverWidget({960, 540}));
    // Only the visibility changes; the point is the same one that was claimed above.
    m_hud->m_toolHolder->setVisible(false);
    EXPECT_FALSE(m_hud->isPointOverWidget(onTool)) << "a hidden panel takes no touches";
}

} // namespace
