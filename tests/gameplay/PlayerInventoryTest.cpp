// The player's side of the inventory: reactions to count changes, the pack-full alert and the
// discard of one creature through its confirmation.
#include "PlayerEquipmentSupport.h"

#include "gameplay/PackDiscard.h"
#include "gui/DialogBox.h"
#include "gui/DiscardConfirmation.h"
#include "gui/GUIButton.h"
#include "gui/GUIElementFactory.h"
#include "gui/InventoryDialogBox.h"
#include "gui/ScreenManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"

#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

using namespace irr;

namespace {

// Reports inventory changes to a loaded player and watches the results in the save, the HUD hook,
// the tools and the screens. One loader builds a level with two tools and two sauce slots, the
// other a pack of creatures with a screen manager for the alert. The pack tests follow one path:
// set the limit and the counts, call checkPackCapacity, look up the alert, choose a tile, then
// apply an option of the confirmation. The save outlives a level load, so tests that loop over
// cases reset its slots each time round.
constexpr const char* kKetchup = "Content/Definitions/Tools/Sauce_Ketchup.xml";
constexpr const char* kHoney = "Content/Definitions/Tools/Sauce_Honey.xml";
constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";
constexpr const char* kSlingDefinition = "Content/Definitions/Tools/Slingshot.xml";
constexpr const char* kGlimmer = "Content/Definitions/Munchkits/Glimmer.xml";
constexpr const char* kPuddle = "Content/Definitions/Munchkits/Puddle.xml";

// One recorded call of the HUD hook, in the order of its arguments but without the texture. The
// colour is kept as its packed ARGB value so that it compares as one number.
struct PickupCounter
{
    std::wstring text;
    u32 color = 0;
    int oldCount = 0;
    int newCount = 0;
    int maxCount = 0;
};

class PlayerInventoryTest : public test::EquipmentFixture
{
protected:
    // The screen manager was built on the device's GUI environment, so it is released before the
    // base fixture takes its own parts down.
    void TearDown() override
    {
        m_screens.reset();
        EquipmentFixture::TearDown();
    }
    // The sling and the trap in the level, the honey and ketchup slots, and the HUD's
    // pick-up counter recorded.
    void loadToolLevel(const std::string& levelName = "Content/Levels/Island.irr")
    {
        // The definitions are written before the level loads because its slots and instances refer
        // to them by path. Ketchup alone gets a colour and a maximum, which the pop-up test reads
        // back.
        writeDefinition(kKetchup, {str("Category", "Sauce"),
                                   str("PlayerCountVariable", "KetchupCount"),
                                   str("FirstName", "Ketchup"),
                                   {"colorf", "Color", "0.5, 0.25, 1, 1"},
                                   {"int", "MaxCount", "10"}});
        writeDefinition(
            kHoney, {str("Category", "Sauce"), str("PlayerCountVariable", "HoneyCount"), str("FirstName", "Honey")});
        const std::string trap = writeTool("SnapTrap", true);
        const std::string sling = writeTool("Slingshot", false);
        // LurePath1 becomes slot 0 and LurePath2 slot 1, so honey is 0 and ketchup 1 in the tests.
        // Both count variables start at zero.
        loadPlayerLevel({str("LurePath1", kHoney), str("LurePath2", kKetchup)},
                        variable("KetchupCount", 41, "0") + variable("HoneyCount", 42, "0"),
                        classInstance("Trap", 400, trap) + classInstance("Sling", 401, sling), levelName);
        tick();
        ASSERT_NE(player(), nullptr);
        ASSERT_NE(findToolSystem(named<ClassObject>("Sling")), nullptr);
        PlayerServices& services = playerServices();
        services.hasHud = [] { return true; };
        // The hook captures the fixture and appends to m_counters, so a test can check both what
        // was shown and how often.
        services.showPickupCounter = [this](video::ITexture*, const wchar_t* text, video::SColor color, int oldCount,
                                            int newCount, int maxCount) {
            // The text arrives as a pointer and is copied into a wstring here, so the record does
            // not depend on the caller's buffer.
            m_counters.push_back({text, color.color, oldCount, newCount, maxCount});
        };
    }
    // Creature definitions, the game's creature list, and the screens for the alert.
    void loadPackLevel()
    {
        for (const char* creature : {kGlimmer, kPuddle})
            writeDefinition(creature, {str("Category", "Munchkits")});
        // The list names both creature files, which must exist by the time the level and the alert
        // read them.
        writeDefinition("Content/Definitions/Munchkits.xml", {str("Creature1", kGlimmer), str("Creature2", kPuddle)});
        loadPlayerLevel({}, "");
        ASSERT_NE(player(), nullptr);
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
        gui::IGUIEnvironment* environment = device()->getGUIEnvironment();
        (new GUIElementFactory(environment, true))->drop();
        m_screens = std::make_unique<ScreenManager>(environment);
        m_screens->init();
        m_screens->getServices().definitions = m_levels->getDefinitionCache();
        // The category is looked up on each call instead of being stored, so the screens read the
        // save as it is at that moment.
        m_screens->getServices().inventory = [this] { return m_saves->getCategory(SC_Inventory); };
    }
    void hold(const char* creature, int count)
    {
        // The count is set and not added to, so a second call for the same creature replaces the
        // first. The refresh after it brings the totals up to date before a capacity check.
        m_saves->setInventoryCount(creature, count);
        m_saves->updateInventoryCounts();
    }
    // Null means that no element has the alert's name or that it is another type, so tests also
    // use it to show that the alert is closed.
    InventoryDialogBox* alert() const { return dynamic_cast<InventoryDialogBox*>(findGuiElementNamed(kPackAlertName)); }
    // The tile's "New" label shows.
    static bool isNew(GUIButton* tile)
    {
        // Only direct children are searched and the first one named "New" decides; a tile without
        // such a label counts as not new.
        for (gui::IGUIElement* child : tile->getChildren())
            if (std::string(child->getName()) == "New")
                return child->isVisible();
        return false;
    }

    std::vector<PickupCounter> m_counters;
    std::unique_ptr<ScreenManager> m_screens;
};

TEST_F(PlayerInventoryTest, TheFirstSauceIsAnnouncedAndSelectedWhileTheSlingIsOut)
{
    loadToolLevel();
    PlayerObject* hero = player();
    hero->equipTool(named<ClassObject>("Sling"));
    ASSERT_EQ(hero->getSelectedToolSystem()->getKind(), TK_SLINGSHOT);
    ASSERT_EQ(hero->getSelectedLureSlot(), 0); // honey, none held
    // The variable has to hold the new count before the change is reported, since the player reads
    // its lure counts again from there. The call itself passes the change, the old count and the
    // new count.
    setVariableFloat(toolManager(), "KetchupCount", 1.0f);
    hero->onInventoryChanged(kKetchup, 1, 0, 1);

    EXPECT_EQ(hero->getSelectedLureSlot(), 1);
    EXPECT_EQ(hero->getLureCount(1), 1) << "the counts were read again";
    EXPECT_TRUE(hero->isLureSlotUnlocked(1));
    EXPECT_TRUE(m_saves->isCaptured(kKetchup));
    ASSERT_EQ(m_counters.size(), 1u);
    EXPECT_EQ(m_counters[0].text, L"$Emoji"
                                  L"SauceKetchup"
                                  L" "
                                  L"Ketchup");
    // The definition's 0.5, 0.25, 1, 1 is red, green, blue, alpha. 0.5 * 255 = 127.5 rounds to
    // 0x80 and 0.25 * 255 = 63.75 to 0x40; cutting off the fraction would give 7F and 3F.
    EXPECT_EQ(m_counters[0].color, 0xFF8040FFu) << "each channel rounded";
    EXPECT_EQ(m_counters[0].oldCount, 0);
    EXPECT_EQ(m_counters[0].newCount, 1);
    EXPECT_EQ(m_counters[0].maxCount, 10);

    // A usable slot stays selected; a count going down shows no pop-up.
    hero->selectLureSlot(1);
    // Honey is now a first sauce as well, but the selected ketchup still has one left, so the
    // choice must not jump to slot 0.
    setVariableFloat(toolManager(), "HoneyCount", 2.0f);
    hero->onInventoryChanged(kHoney, 2, 0, 2);
    EXPECT_EQ(hero->getSelectedLureSlot(), 1);
    hero->onInventoryChanged(kKetchup, -1, 1, 0);
    // One entry for the ketchup and one for the honey; the drop from 1 to 0 adds none.
    EXPECT_EQ(m_counters.size(), 2u);
}

TEST_F(PlayerInventoryTest, SauceIsNotSelectedWithoutTheSling)
{
    loadToolLevel();
    PlayerObject* hero = player();
    // The same ketchup change as in the test before, with only the tool in the hands different, so
    // the unchanged slot is due to the trap.
    hero->equipTool(named<ClassObject>("Trap"));
    setVariableFloat(toolManager(), "KetchupCount", 1.0f);
    hero->onInventoryChanged(kKetchup, 1, 0, 1);
    EXPECT_EQ(hero->getSelectedLureSlot(), 0);
    EXPECT_EQ(hero->getLureCount(1), 0) << "counts are re-read for the sling only";
    EXPECT_EQ(m_counters.size(), 1u) << "the pop-up shows whatever is held";
}

TEST_F(PlayerInventoryTest, ANewToolGoesIntoTheHandsOnlyWhenFirstTaken)
{
    const struct
    {
        const char* level;
        int oldCount;
        int newCount;
        bool held;
    } cases[] = {
        {"Content/Levels/Island.irr", 0, 1, true},
        {"Content/Levels/Island.irr", 1, 2, false},
        {"Content/Levels/Island.irr", 1, 0, false},
        {"Content/Levels/TestIsland.irr", 1, 2, true}, // a test level whatever the counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + std::to_string(c.oldCount) + "->" + std::to_string(c.newCount));
        // Loading again gives each case a trap that nobody holds yet.
        loadToolLevel(c.level);
        auto* trap = named<ClassObject>("Trap");
        // The change is worked out from the two counts: 0 to 1 passes 1, and 1 to 0 passes -1.
        player()->onInventoryChanged(kTrapDefinition, c.newCount - c.oldCount, c.oldCount, c.newCount);
        EXPECT_EQ(getVariableFloat(trap, "TrapHeld"), c.held ? 1.0f : 0.0f);
        EXPECT_EQ(trap->isVisible(), !c.held);
        // Losing the last one, as in 1 to 0, must not mark the tool as captured.
        EXPECT_EQ(m_saves->isCaptured(kTrapDefinition), c.newCount != 0);
        // Captured marks stay in the save across level loads. Without the reset, the 1 to 0 case
        // would find the trap already captured by an earlier case.
        m_saves->resetAllSlots();
    }
}

TEST_F(PlayerInventoryTest, CreatureChangesRerunTheChallenges)
{
    loadToolLevel();
    std::vector<s32> runs;
    sceneServices().rerunChallengeChecks = [&runs](s32 category) { runs.push_back(category); };
    player()->onInventoryChanged("Content/Definitions/Bugs/Beetle.xml", 1, 0, 1);
    player()->onInventoryChanged(kHoney, 1, 0, 1);
    // The hook holds a reference to the local list, so it is cleared as soon as both changes are
    // reported.
    sceneServices().rerunChallengeChecks = nullptr;
    // A single entry: the bug asked for a rerun and the honey did not.
    EXPECT_EQ(runs, std::vector<s32>{0});
    // An item without a definition is still marked captured.
    player()->onInventoryChanged("Content/Definitions/Tools/Gone.xml", 1, 0, 1);
    EXPECT_TRUE(m_saves->isCaptured("Content/Definitions/Tools/Gone.xml"));
}

TEST_F(PlayerInventoryTest, SelectableToolsAndInventoryItemsFollowTheSave)
{
    loadToolLevel();
    PlayerObject* hero = player();
    // The null entry shows that the list is emptied before it is filled; a call that only appended
    // would leave it in place.
    std::vector<ClassObject*> list{nullptr};
    hero->getSelectableTools(list);
    EXPECT_TRUE(list.empty());
    m_saves->setInventoryCount(kSlingDefinition, 1);
    hero->getSelectableTools(list);
    // The trap is in the level too, but the save counts none of it, so only the sling is offered.
    EXPECT_EQ(list, std::vector<ClassObject*>{named<ClassObject>("Sling")});
    EXPECT_TRUE(hero->hasInventoryItem(kSlingDefinition));
    EXPECT_FALSE(hero->hasInventoryItem(kTrapDefinition));
    EXPECT_FALSE(hero->hasInventoryItem(nullptr));

    // A test level offers every tool.
    loadToolLevel("Content/Levels/TestIsland.irr");
    player()->getSelectableTools(list);
    // The list still held the first level's sling when passed in, so two entries and not three
    // show again that old content is dropped.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_TRUE(player()->hasInventoryItem(kTrapDefinition));
}

TEST_F(PlayerInventoryTest, ThePackLimitLivesInTheSave)
{
    loadPackLevel();
    PlayerObject* hero = player();
    EXPECT_EQ(hero->getPackLimit(), 6) << "a new player raises it to six";
    hero->setInventoryLimit(12);
    EXPECT_EQ(hero->getPackLimit(), 12);
    // Read straight from the save category, past the player, to show that the limit is stored
    // there and not only in the object.
    SaveAttributeName key("InventoryLimit");
    EXPECT_EQ(m_saves->getIntAttribute(SC_Save, key), 12);
}

TEST_F(PlayerInventoryTest, TheAlertOpensAboveTheLimitAndBelowAHundred)
{
    const struct
    {
        int held;
        int limit;
        bool opens;
    } cases[] = {{99, 98, true}, {100, 98, false}, {7, 7, false}, {8, 7, true}, {150, 6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " held, limit " + std::to_string(c.limit));
        loadPackLevel();
        player()->setInventoryLimit(c.limit);
        hold(kGlimmer, c.held);
        player()->checkPackCapacity();
        InventoryDialogBox* box = alert();
        ASSERT_EQ(box != nullptr, c.opens);
        if (box) {
            EXPECT_EQ(m_screens->getActiveScreen(), box);
            EXPECT_EQ(core::stringw(box->getText()), core::stringw(c.held) + L"/" + core::stringw(c.limit));
            // 99 held exceeds 50 and gives a single element for the one kind, while 8 held gives
            // eight.
            EXPECT_EQ(box->getOptionElementCount(), c.held > 50 ? 1 : c.held) << "a tile per creature up to 50";
            // No second alert while one is up.
            player()->checkPackCapacity();
            EXPECT_EQ(m_screens->getStack(0).size(), 1u);
        }
        // The snapshot follows the pack below a hundred only.
        io::IAttributes* snapshot = player()->getPackSnapshot();
        // At 100 or 150 held the snapshot is not filled, and an attribute that is missing reads as
        // 0.
        EXPECT_EQ(snapshot->getAttributeAsInt(kGlimmer), c.held < 100 ? c.held : 0);
        // The screens go before the next case loads its level and builds new ones, and the save is
        // cleared so that neither count nor limit carries over.
        m_screens.reset();
        m_saves->resetAllSlots();
    }
}

TEST_F(PlayerInventoryTest, WithoutScreensThePackIsStillCountedQuietly)
{
    loadPackLevel();
    m_screens.reset();
    hold(kGlimmer, 8);
    player()->checkPackCapacity();
    // The second call finds the same pack with still no screen to open; neither may write to the
    // log.
    player()->checkPackCapacity();
    EXPECT_FALSE(logHas("inventory picker"));
    EXPECT_EQ(player()->getPackSnapshot()->getAttributeAsInt(kGlimmer), 8);
}

TEST_F(PlayerInventoryTest, TheAlertMarksWhatTheSnapshotHasNotSeen)
{
    loadPackLevel();
    PlayerObject* hero = player();
    hero->setInventoryLimit(1);
    hold(kGlimmer, 1);
    hero->checkPackCapacity(); // within the limit: the snapshot takes the glimmer in
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(hero->getLastCreatureCount(), 1);
    // One of each makes two held against a limit of 1, so this check opens the alert.
    hold(kPuddle, 1);
    hero->checkPackCapacity();
    InventoryDialogBox* box = alert();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getTiles().size(), 2u);
    for (GUIButton* tile : box->getTiles())
        EXPECT_EQ(isNew(tile), std::string(tile->getName()) == "Puddle") << tile->getName();
    // The labels come from comparing with the old snapshot, so it may only be rebuilt once the
    // alert has its tiles; done earlier, the puddle would not show as new.
    EXPECT_EQ(hero->getPackSnapshot()->getAttributeAsInt(kPuddle), 1) << "rebuilt after the alert";

    // Closed without a discard, the alert opens again with the same pack as seen.
    m_screens->popScreen(box, true);
    // Closed screens are deleted here and not at once, so box is stale from this point and has to
    // be fetched again.
    m_screens->processDeferredDeletes();
    hero->checkPackCapacity();
    box = alert();
    ASSERT_NE(box, nullptr);
    for (GUIButton* tile : box->getTiles())
        EXPECT_FALSE(isNew(tile)) << tile->getName();
}

TEST_F(PlayerInventoryTest, ConfirmingTheFirstOptionDiscardsOneAndClosesTheAlert)
{
    loadPackLevel();
    PlayerObject* hero = player();
    hero->setInventoryLimit(2);
    hold(kGlimmer, 2);
    hold(kPuddle, 1);
    hero->checkPackCapacity();
    InventoryDialogBox* box = alert();
    ASSERT_NE(box, nullptr);
    // The tile is found by name because the test does not rely on the order of tiles. The -1 stays
    // if no tile matches and stops the test before anything is chosen.
    s32 puddle = -1;
    for (GUIButton* tile : box->getTiles())
        if (std::string(tile->getName()) == "Puddle")
            puddle = tile->getID();
    ASSERT_GE(puddle, 0);
    box->chooseIndex(puddle);
    auto* confirmation = dynamic_cast<DialogBox*>(m_screens->getActiveScreen());
    ASSERT_NE(confirmation, nullptr);
    // The alert can itself pass the cast to DialogBox, so a second check makes sure that a new
    // screen opened on top of it.
    ASSERT_NE(confirmation, box) << "the alert stays while the pick is confirmed";
    EXPECT_STREQ(getDiscardDefinitionPath(confirmation), kPuddle);

    // The alert's entries go with the alert; the confirmation kept its own path.
    m_screens->popScreen(box, true);
    m_screens->processDeferredDeletes();
    // Measured after the alert is gone, so an equal size after the discard means that no further
    // screen was closed in its place.
    const size_t before = m_screens->getStack(0).size();
    applyDiscard(&confirmation->getOptions()[0], confirmation);
    EXPECT_EQ(m_saves->getInventoryCount(kPuddle), 0);
    EXPECT_EQ(m_saves->getInventoryCount(kGlimmer), 2);
    EXPECT_EQ(m_screens->getStack(0).size(), before) << "no alert left: nothing else is closed";
}

TEST_F(PlayerInventoryTest, TheSecondOptionKeepsTheCountAndClosesTheAlert)
{
    loadPackLevel();
    PlayerObject* hero = player();
    hero->setInventoryLimit(1);
    hold(kGlimmer, 2);
    hero->checkPackCapacity();
    InventoryDialogBox* box = alert();
    ASSERT_NE(box, nullptr);
    // Glimmer is the only creature held, so index 0 must be one of its tiles.
    box->chooseIndex(0);
    auto* confirmation = dynamic_cast<DialogBox*>(m_screens->getActiveScreen());
    ASSERT_TRUE(confirmation && confirmation != box);
    // The second option declines: both glimmers stay, yet the alert closes although the pack is
    // still over its limit.
    applyDiscard(&confirmation->getOptions()[1], confirmation);
    EXPECT_EQ(m_saves->getInventoryCount(kGlimmer), 2);
    EXPECT_EQ(alert(), nullptr);
    // No result, or a Back from the alert, does nothing either.
    applyDiscard(nullptr, confirmation);
    confirmDiscard(nullptr, nullptr);
    DialogBoxOption back;
    // A default option with no dialog behind it has no creature to discard, so the count has to
    // stay at 2.
    confirmDiscard(&back, nullptr);
    EXPECT_EQ(m_saves->getInventoryCount(kGlimmer), 2);
}

TEST_F(PlayerInventoryTest, DiscardingTheLastItemStopsAtZero)
{
    loadPackLevel();
    hold(kGlimmer, 1);
    // The check puts the glimmer into the snapshot first, so that the discard has an entry to
    // lower there as well as in the save.
    player()->checkPackCapacity();
    ASSERT_EQ(player()->getPackSnapshot()->getAttributeAsInt(kGlimmer), 1);
    discardInventoryItem(kGlimmer);
    EXPECT_EQ(m_saves->getInventoryCount(kGlimmer), 0);
    EXPECT_EQ(player()->getPackSnapshot()->getAttributeAsInt(kGlimmer), 0);
    // A second discard at zero must leave 0 and not go to -1.
    discardInventoryItem(kGlimmer);
    EXPECT_EQ(m_saves->getInventoryCount(kGlimmer), 0);
    // Without a player the count still goes down.
    hold(kPuddle, 3);
    // With player 0 cleared there is no snapshot to lower, so only the save changes, from 3 to 2.
    runState().setPlayer(nullptr, 0);
    discardInventoryItem(kPuddle);
    EXPECT_EQ(m_saves->getInventoryCount(kPuddle), 2);
}

} // namespace
