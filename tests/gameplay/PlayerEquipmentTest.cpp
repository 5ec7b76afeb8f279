// The player's equipment: tool classes made from the prefab's list, the lure slots, and the
// selection of tools and lure slots.
#include "PlayerEquipmentSupport.h"

#include "levels/SaveManager.h"
#include "scene/VariableObject.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace irr;

namespace {

// Exercises the equipment a loaded player keeps: lure slots from the numbered LurePath attributes,
// tool classes from the ToolPath entries, and the selection of both. The tests write definitions
// and scenes as real files, load a level through the fixture and then drive the player object.
// Lure counts and the selected tool live as variables in the tool manager class, while captured
// marks live in the save manager. Tests that need a tool system tick once after loading, because
// the instances make it then.
constexpr const char* kKetchup = "Content/Definitions/Tools/Sauce_Ketchup.xml";
constexpr const char* kHoney = "Content/Definitions/Tools/Sauce_Honey.xml";
// No test writes this file, so a slot with this path exists but has no definition behind it.
constexpr const char* kMissing = "Content/Definitions/Tools/Sauce_Missing.xml";

class PlayerEquipmentTest : public test::EquipmentFixture
{
protected:
    void writeSauces()
    {
        writeDefinition(kKetchup, {str("Category", "Sauce"),
                                   str("PlayerCountVariable", "KetchupCount"),
                                   str("FirstName", "Ketchup"),
                                   {"colorf", "Color", "0.5, 0.25, 1, 1"},
                                   str("ToolPreviewPath", "Content/Models/Ketchup.obj"),
                                   str("BattleToolPreviewPath", "Content/Models/KetchupBattle.obj")});
        writeDefinition(
            kHoney, {str("Category", "Sauce"), str("PlayerCountVariable", "HoneyCount"), str("FirstName", "Honey")});
    }
    // Three sauces: ketchup (2 held), honey (none) and one without a definition.
    void loadThreeSlots()
    {
        // The files must be on disk before the level loads, because the slots are filled during
        // the load.
        writeSauces();
        loadPlayerLevel({str("LurePath1", kKetchup), str("LurePath2", kHoney), str("LurePath3", kMissing)},
                        variable("KetchupCount", 41, "2") + variable("HoneyCount", 42, "0"));
        ASSERT_NE(player(), nullptr);
        ASSERT_EQ(player()->getLureSlotCount(), 3);
    }
    // This changes the manager's variable. The player holds its own copy of the count, so the
    // tests follow it with readLureCounts.
    void setCount(const char* name, float value) { setVariableFloat(toolManager(), name, value); }
};

// An empty path ends the list, while a path whose definition is missing does not. Here number 3
// still gets a slot, number 4 ends the list and number 5 is not reached.
TEST_F(PlayerEquipmentTest, LureSlotsFollowTheNumberedPathsUpToTheFirstGap)
{
    writeSauces();
    loadPlayerLevel({str("LurePath1", kKetchup), str("LurePath2", kHoney), str("LurePath3", kMissing),
                     str("LurePath4", ""), str("LurePath5", kHoney)},
                    variable("KetchupCount", 41, "2"));
    PlayerObject* hero = player();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->getLureSlotCount(), 3) << "number 5 lies behind the empty number 4";
    // Slots count from 0 and attributes from 1, so slot 1 holds LurePath2.
    EXPECT_EQ(hero->getLurePath(1), kHoney);

    // The ketchup slot is filled from its definition and the count variable.
    EXPECT_EQ(hero->getLureCount(0), 2);
    EXPECT_STREQ(hero->getLureName(0), L"Ketchup");
    // The wheel's colour cuts each channel off: 0.5 x 255 = 127.5 gives 127.
    EXPECT_EQ(hero->getLureColor(0), 0xFF7F3FFFu);
    // Holding a count does not unlock a slot: two ketchups are there and it is still locked.
    EXPECT_FALSE(hero->isLureSlotUnlocked(0));
    // Honey has no count variable in the manager: 0. The missing definition keeps its slot empty.
    EXPECT_EQ(hero->getLureCount(1), 0);
    EXPECT_EQ(hero->getLureCount(2), 0);
    EXPECT_STREQ(hero->getLureName(2), L"");
    // This is the fallback colour, given both for a slot without a definition and for an index
    // outside the slots.
    EXPECT_EQ(hero->getLureColor(2), 0xFF62A7CFu);
    EXPECT_EQ(hero->getLureSlotIcon(2), nullptr);
    // Outside the slots.
    EXPECT_EQ(hero->getLureCount(3), 0);
    EXPECT_EQ(hero->getLureCount(-1), 0);
    EXPECT_EQ(hero->getLureColor(7), 0xFF62A7CFu);
    EXPECT_STREQ(hero->getLureName(-1), L"");
    EXPECT_EQ(hero->getLurePath(3), "");
}

TEST_F(PlayerEquipmentTest, AFinalBattleHoldsOnlyTheSuperSauce)
{
    writeSauces();
    // The level's file name makes this a final battle. Both listed paths are then set aside for
    // one fixed path, and the slot is there even though no file was written for it.
    loadPlayerLevel({str("LurePath1", kKetchup), str("LurePath2", kHoney)}, "", "",
                    "Content/Levels/FinalBattle_Island.irr");
    ASSERT_NE(player(), nullptr);
    ASSERT_EQ(player()->getLureSlotCount(), 1);
    EXPECT_EQ(player()->getLurePath(0), "Content/Definitions/Tools/Sauce_SuperSauce.xml");
}

TEST_F(PlayerEquipmentTest, WithoutAToolManagerNothingIsListed)
{
    writeSauces();
    writeTool("Hammer", false);
    // The last argument leaves the manager instance out of the level. Its scene file is still
    // written, and the definition still lists a lure and a tool, so the empty lists below come
    // from the missing instance.
    loadPlayerLevel({str("LurePath1", kKetchup), str("ToolPath1", "Content/Levels/Tools/Hammer.irr")}, "", "",
                    "Content/Levels/Island.irr", false);
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(player()->getLureSlotCount(), 0);
    EXPECT_TRUE(player()->getToolClasses().empty());
}

TEST_F(PlayerEquipmentTest, RefusedPathsAreLoggedAndLeaveTheirSlotsEmpty)
{
    writeSauces();
    // Replaces the honey definition from writeSauces with one whose icon path is absolute and
    // whose preview path climbs out of the folder.
    writeDefinition(kHoney, {str("Category", "Sauce"), str("PlayerCountVariable", "HoneyCount"),
                             str("HudIcon1", "/etc/passwd"), str("ToolPreviewPath", "../outside.obj")});
    loadPlayerLevel(
        {str("LurePath1", "../Secret/Sauce.xml"), str("LurePath2", kHoney), str("ToolPath1", "/tmp/Evil.irr")},
        variable("HoneyCount", 42, "4"));
    PlayerObject* hero = player();
    ASSERT_NE(hero, nullptr);
    // The refused lure keeps its place, so the honey is still the second slot.
    ASSERT_EQ(hero->getLureSlotCount(), 2);
    // A refused path reads back as empty, but it does not end the numbering as a path left empty
    // in the definition does.
    EXPECT_EQ(hero->getLurePath(0), "");
    EXPECT_EQ(hero->getLureCount(1), 4);
    EXPECT_EQ(hero->getLureSlotIcon(1), nullptr);
    EXPECT_TRUE(hero->getToolClasses().empty());
    // The log line names the file that holds the attribute along with the attribute: the player's
    // definition for these two, the honey's own definition for the icon below.
    for (const char* attribute : {"LurePath1", "ToolPath1"})
        EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [attribute](const std::string& line) {
            return line.find(kPlayerDefinition) != std::string::npos && line.find(attribute) != std::string::npos;
        })) << attribute;
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [](const std::string& line) {
        return line.find(kHoney) != std::string::npos && line.find("HudIcon1") != std::string::npos;
    }));
}

// The fraction is cut off towards zero, so -2.5 gives -2 where rounding down would give -3. NaN
// becomes 0, and values beyond the integer range, infinity included, stop at its nearest end. A
// plain cast would be undefined for NaN and for the large values.
TEST_F(PlayerEquipmentTest, CountVariablesBecomeIntegersSaturating)
{
    loadThreeSlots();
    const struct
    {
        float value;
        s32 count;
    } cases[] = {{3.9f, 3}, {-2.5f, -2}, {NAN, 0}, {1e12f, INT_MAX}, {-1e12f, INT_MIN}, {INFINITY, INT_MAX}};
    for (const auto& c : cases) {
        setCount("KetchupCount", c.value);
        // Without this the slot would still show the count read earlier, because getLureCount does
        // not look at the variable.
        player()->readLureCounts();
        EXPECT_EQ(player()->getLureCount(0), c.count) << c.value;
    }
    // A slot whose variable is missing keeps its count.
    EXPECT_EQ(player()->getLureCount(2), 0);
}

// isLureSlotOwned is more than a query: when the slot has a count and no mark yet, it sets the
// captured mark in the save manager. The first call therefore has to come while the count is still
// 2, or there would be no mark to keep the slot owned later.
TEST_F(PlayerEquipmentTest, ASlotWithACountBecomesCapturedWhenFirstAskedFor)
{
    loadThreeSlots();
    PlayerObject* hero = player();
    EXPECT_FALSE(m_saves->isCaptured(kKetchup));
    EXPECT_TRUE(hero->isLureSlotOwned(0));
    EXPECT_TRUE(m_saves->isCaptured(kKetchup)) << "the count of 2 marked it captured";
    // The mark alone owns it, whatever the count says later.
    setCount("KetchupCount", 0);
    // The zero reaches the slot here, so from now on only the mark can make it owned.
    hero->readLureCounts();
    EXPECT_TRUE(hero->isLureSlotOwned(0));
    EXPECT_FALSE(hero->isLureSlotOwned(1)) << "no count, never captured";
    EXPECT_FALSE(m_saves->isCaptured(kHoney));
    EXPECT_FALSE(hero->isLureSlotOwned(2)) << "no definition";
    EXPECT_FALSE(hero->isLureSlotOwned(3));
    EXPECT_FALSE(hero->isLureSlotOwned(-1));
}

// The walk begins one step away from the selected slot and skips those not owned. From 1 by +1
// with wrap it passes slot 2, which is not owned, and reaches 0. From 0 by -1 with wrap it goes to
// 2, passes it too and ends at 1. When no owned slot is found, as from 1 by +1 without wrap, the
// selection stays where it was.
TEST_F(PlayerEquipmentTest, CyclingFindsTheNextOwnedSlotWithinOnePass)
{
    loadThreeSlots();
    PlayerObject* hero = player();
    m_saves->setCaptured(kHoney); // owned: ketchup (count) and honey (captured); not the third
    const struct
    {
        s32 from;
        s32 direction;
        bool wrap;
        s32 expected;
    } cases[] = {
        {0, 1, true, 1},   {1, 1, true, 0},   // past the last (unowned) slot to the first
        {1, 1, false, 1},                     // without wrap the walk stops at the end
        {0, -1, true, 1},  {0, -1, false, 0}, // backwards below 0 to the last owned
        {2, 1, true, 0},   {7, 1, true, 0},   // a start outside the slots still finds one
        {-3, -1, true, 1},
    };
    for (const auto& c : cases) {
        // Selecting accepts a number outside the slots and keeps it, which is how starts such as 7
        // and -3 come about.
        hero->selectLureSlot(c.from);
        hero->cycleLureSlot(c.direction, c.wrap);
        EXPECT_EQ(hero->getSelectedLureSlot(), c.expected)
            << c.from << " by " << c.direction << (c.wrap ? " wrapping" : "");
    }
}

TEST_F(PlayerEquipmentTest, CyclingEndsWithoutSlotsOrWithoutAnotherOwnedOne)
{
    // With nothing owned, or no slots at all, one pass ends the walk: nothing changes.
    loadThreeSlots();
    PlayerObject* hero = player();
    // The count drops to 0 before anything has asked whether the slot is owned. Ketchup is thus
    // never marked captured, and none of the three slots is owned.
    setCount("KetchupCount", 0);
    hero->readLureCounts();
    // One start lies inside the slots, one above and one below. An outside start is not pulled
    // back into range when the walk finds nothing.
    for (s32 start : {0, 5, -4}) {
        hero->selectLureSlot(start);
        hero->cycleLureSlot(1, true);
        hero->cycleLureSlot(-1, true);
        EXPECT_EQ(hero->getSelectedLureSlot(), start);
    }
}

TEST_F(PlayerEquipmentTest, CyclingWithoutSlotsEnds)
{
    // The manager is in the level but the definition lists no lures, so there is no slot count to
    // wrap around. The call must still return, with the selection left at 3.
    loadPlayerLevel({}, "");
    ASSERT_NE(player(), nullptr);
    ASSERT_EQ(player()->getLureSlotCount(), 0);
    player()->selectLureSlot(3);
    player()->cycleLureSlot(1, true);
    EXPECT_EQ(player()->getSelectedLureSlot(), 3);
}

TEST_F(PlayerEquipmentTest, SelectingASlotUpdatesTheHudCounterAndIcon)
{
    loadThreeSlots();
    // The HUD calls are recorded in order, so the comparison below checks their sequence as well
    // as their values.
    std::vector<std::string> calls;
    PlayerServices& services = playerServices();
    services.hasHud = [] { return true; };
    services.setLureCount = [&calls](int count) { calls.push_back("count " + std::to_string(count)); };
    services.setLureSlotIcon = [&calls](video::ITexture* icon, int index) {
        calls.push_back(std::string(icon ? "icon " : "no icon ") + std::to_string(index));
    };
    PlayerObject* hero = player();
    hero->selectLureSlot(1); // honey: not unlocked, count 0 -> no icon
    hero->selectLureSlot(1); // already selected: nothing
    hero->selectLureSlot(9); // outside the slots: selected, nothing shown
    EXPECT_EQ(hero->getSelectedLureSlot(), 9);
    EXPECT_EQ(hero->getSelectedLureIcon(), nullptr);
    // Three selections leave a single pair of calls. Slot 1 reports its count and then its missing
    // icon, while the repeat and slot 9 add nothing. The index passed with the icon is 0 although
    // slot 1 was selected, so it is not the slot number.
    EXPECT_EQ(calls, (std::vector<std::string>{"count 0", "no icon 0"}));

    // By name, ignoring case, and without the HUD.
    calls.clear();
    // The name is compared with the slot's definition path, not with its displayed name. The
    // selection moves from 9 to 0 here, and a path that no slot has leaves it there.
    hero->selectLureByName("content/definitions/tools/SAUCE_KETCHUP.xml");
    EXPECT_EQ(hero->getSelectedLureSlot(), 0);
    hero->selectLureByName("Content/Definitions/Tools/Sauce_Nothing.xml");
    EXPECT_EQ(hero->getSelectedLureSlot(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PlayerEquipmentTest, ToolClassesAreMadeForTheEntriesTheLevelLacks)
{
    const std::string trap = writeTool("SnapTrap", true);
    const std::string sling = writeTool("Slingshot", false);
    // Two entries of the trap and one trap already in the level: one new trap, and the sling.
    loadPlayerLevel({str("ToolPath1", trap), str("ToolPath2", trap), str("ToolPath3", sling)}, "",
                    classInstance("LevelTrap", 400, trap));
    PlayerObject* hero = player();
    ASSERT_NE(hero, nullptr);
    const std::vector<SceneObjectHandle>& made = hero->getToolClasses();
    // Three entries give two classes: the trap already in the level stands in for one of the two
    // trap entries, and the sling has none to stand in for it.
    ASSERT_EQ(made.size(), 2u);
    auto* newTrap = static_cast<ClassObject*>(made[0].get());
    auto* newSling = static_cast<ClassObject*>(made[1].get());
    ASSERT_TRUE(newTrap && newSling);
    EXPECT_EQ(newTrap->getFileName(), trap.c_str());
    EXPECT_EQ(newSling->getFileName(), sling.c_str());
    EXPECT_TRUE(newTrap->isDebugObject());
    EXPECT_FALSE(newTrap->getAllowOutliers());
    // The new class hangs under the scene root and not under the player, so it does not move along
    // with the player.
    EXPECT_EQ(newTrap->getParent(), smgr()->getRootSceneNode());
    // Stacked above the player by entry number (the second entry made the trap).
    const core::vector3df at = hero->getAbsolutePosition();
    // Each earlier entry adds 10 to the height, whether or not it made a class: entry 2 stands at
    // 10 and entry 3 at 20.
    EXPECT_EQ(newTrap->getAbsolutePosition(), at + core::vector3df(0, 10, 0));
    EXPECT_EQ(newSling->getAbsolutePosition(), at + core::vector3df(0, 20, 0));
    // The file was loaded into the class and its objects are found by id.
    EXPECT_NE(newTrap->findVariable("TrapHeld"), nullptr);
}

TEST_F(PlayerEquipmentTest, ManagerKindsTakeTheLastMatchingClass)
{
    const std::string empty;
    writeScene("Content/Levels/SpareToolManager.irr", empty);
    writeScene("Content/Levels/OtherToolManager.irr", empty);
    writeScene("Content/Levels/ZorbsScope.irr", empty);
    loadPlayerLevel({}, "",
                    classInstance("SpareA", 301, "Content/Levels/SpareToolManager.irr")
                        + classInstance("SpareB", 302, "Content/Levels/OtherToolManager.irr")
                        + classInstance("Scope", 303, "Content/Levels/ZorbsScope.irr"));
    PlayerObject* hero = player();
    ASSERT_NE(hero, nullptr);
    // The two spare classes come later in the level and their file names also end in ToolManager,
    // yet neither displaces this one.
    EXPECT_EQ(hero->getToolManagerClass(), toolManager());
    EXPECT_EQ(hero->getScopeClass(), named<ClassObject>("Scope"));
    // A level load without the scope keeps the one found before.
    named<ClassObject>("SpareA")->remove();
    hero->findToolClasses();
    EXPECT_EQ(hero->getScopeClass(), named<ClassObject>("Scope"));
}

TEST_F(PlayerEquipmentTest, EquippingMovesTheActiveFlagAndTheSelectedReference)
{
    const std::string trap = writeTool("SnapTrap", true);
    const std::string pad = writeTool("Launchpad", true);
    loadPlayerLevel({}, "", classInstance("Trap", 400, trap) + classInstance("Pad", 401, pad));
    tick(); // the instances make their tool systems
    PlayerObject* hero = player();
    auto* trapClass = named<ClassObject>("Trap");
    auto* padClass = named<ClassObject>("Pad");
    ASSERT_TRUE(hero && findToolSystem(trapClass) && findToolSystem(padClass));
    VariableObject* selected = toolManager()->findVariable("SelectedTool");
    ASSERT_NE(selected, nullptr);

    // Placing is switched on first so that equipping a tool that is not held can be seen to switch
    // it off.
    hero->setPlacing(true);
    hero->equipToolByIndex(0);
    EXPECT_EQ(hero->getSelectedTool(), trapClass);
    EXPECT_EQ(getVariableFloat(trapClass, "TrapActive"), 1.0f);
    EXPECT_FALSE(hero->isPlacing()) << "the trap is not held";
    // The variable stores a reference to the tool as text, an @ followed by the object's id: the
    // trap has id 400, so @400.
    EXPECT_STREQ(selected->getValueText(), L"@400");

    // The name is the scene file of the tool class, not the name of the instance in the level.
    hero->equipToolByName(pad.c_str());
    EXPECT_EQ(hero->getSelectedTool(), padClass);
    // At most one of the two tools is active at a time: equipping the pad clears the trap's flag
    // before the test looks at either.
    EXPECT_EQ(getVariableFloat(trapClass, "TrapActive"), 0.0f);
    EXPECT_EQ(getVariableFloat(padClass, "TrapActive"), 1.0f);
    EXPECT_STREQ(selected->getValueText(), L"@401");

    // A held tool keeps the placement going.
    setVariableFloat(trapClass, "TrapHeld", 1.0f);
    // Equipping the trap earlier ended the placement, so it has to be switched on again before the
    // held case is tried.
    hero->setPlacing(true);
    hero->equipTool(trapClass);
    EXPECT_TRUE(hero->isPlacing());

    // Nothing: every tool inactive.
    hero->equipTool(nullptr);
    EXPECT_EQ(hero->getSelectedTool(), nullptr);
    EXPECT_EQ(getVariableFloat(trapClass, "TrapActive"), 0.0f);
    EXPECT_EQ(getVariableFloat(padClass, "TrapActive"), 0.0f);
}

TEST_F(PlayerEquipmentTest, WithoutTheSelectedToolVariableNothingIsEquipped)
{
    // This must come before loadPlayerLevel, which decides from it whether the variable goes into
    // the manager's scene.
    m_withSelectedTool = false;
    const std::string trap = writeTool("SnapTrap", true);
    loadPlayerLevel({}, "", classInstance("Trap", 400, trap));
    tick();
    auto* trapClass = named<ClassObject>("Trap");
    ASSERT_TRUE(player() && findToolSystem(trapClass));
    player()->equipTool(trapClass);
    // Without the variable, equipping has no partial effect: neither the selection nor the tool's
    // active flag changes.
    EXPECT_EQ(player()->getSelectedTool(), nullptr);
    EXPECT_EQ(getVariableFloat(trapClass, "TrapActive"), 0.0f);
}

TEST_F(PlayerEquipmentTest, OnlyPlaceableToolsAreHeldAway)
{
    const std::string trap = writeTool("SnapTrap", true);
    const std::string sling = writeTool("Slingshot", false);
    loadPlayerLevel({}, "", classInstance("Trap", 400, trap) + classInstance("Sling", 401, sling));
    PlayerObject* hero = player();
    ASSERT_NE(hero, nullptr);
    for (const char* name : {"Trap", "Sling"}) {
        auto* tool = named<ClassObject>(name);
        // Both tools start out active, so that the flag cleared on the trap and the flag kept on
        // the sling can be told apart.
        setVariableFloat(tool, "TrapActive", 1.0f);
        hero->holdPlaceable(tool);
    }
    auto* trapClass = named<ClassObject>("Trap");
    EXPECT_EQ(getVariableFloat(trapClass, "TrapHeld"), 1.0f);
    EXPECT_EQ(getVariableFloat(trapClass, "TrapActive"), 0.0f);
    // Holding a tool away takes more than its variables: its collision goes off and it is hidden
    // as well.
    EXPECT_FALSE(trapClass->getClassCollision());
    EXPECT_FALSE(trapClass->isVisible());
    EXPECT_FALSE(trapClass->isClassShown());
    auto* slingClass = named<ClassObject>("Sling");
    EXPECT_EQ(getVariableFloat(slingClass, "TrapHeld"), 0.0f);
    EXPECT_EQ(getVariableFloat(slingClass, "TrapActive"), 1.0f);
    EXPECT_TRUE(slingClass->isVisible());
    // No expectation follows: with no tool given, the call just has to return.
    hero->holdPlaceable(nullptr);
}

TEST_F(PlayerEquipmentTest, ResettingHoldsThePlayersToolsAndTheOwnedOnes)
{
    const std::string trap = writeTool("SnapTrap", true);
    const std::string wire = writeTool("Tripwire", true);
    // The trap comes from the player's list; the wire lies in the level, not owned.
    loadPlayerLevel({str("ToolPath1", trap)}, "", classInstance("Wire", 402, wire));
    // Runs after the load so that the class made from the player's list gets its tool system too,
    // which is checked before the reset.
    tick();
    PlayerObject* hero = player();
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->getToolClasses().size(), 1u);
    auto* own = static_cast<ClassObject*>(hero->getToolClasses()[0].get());
    ASSERT_NE(findToolSystem(own), nullptr);
    // The reset holds the tool from the player's own list and passes over the wire, although both
    // are placeable.
    hero->resetPlaceableTools();
    EXPECT_EQ(getVariableFloat(own, "TrapHeld"), 1.0f);
    EXPECT_FALSE(own->isVisible());
    EXPECT_EQ(getVariableFloat(named<ClassObject>("Wire"), "TrapHeld"), 0.0f);
    // The player's class and the manager are no longer kept in saved scenes.
    for (scene::ISceneNode* child : toolManager()->getChildren())
        EXPECT_TRUE(child->isDebugObject());
    // HeroPrefab is the class instance that the player was loaded in. The mark is looked for on
    // its children, as with the manager above.
    for (scene::ISceneNode* child : named<ClassObject>("HeroPrefab")->getChildren())
        EXPECT_TRUE(child->isDebugObject());
}

} // namespace
