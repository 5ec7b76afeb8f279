// Which gameplay system a class instance makes, from its definition's Category and its class
// file's name, and the tool lists that tool systems join and leave.
#include "ClassLevelSupport.h"

#include "gameplay/ClassSystems.h"
#include "gameplay/FlavorAndElementsSystem.h"
#include "gameplay/LureSystem.h"
#include "gameplay/ToolSystem.h"
#include "gui/ScreenManager.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace irr;

namespace {

// Builds levels out of class files written to disk, loads them through the level manager, ticks
// the scene and checks which gameplay system each class instance ends up with. A class gets its
// Category by way of a data object that points at a definition file, so a test controls both
// inputs of the choice, file name and Category. loadLevel has to come before tick, and tick before
// a system is read. The tool tests then read the global tool lists, which the tool systems of one
// level share. The tool kind test calls plain functions and needs no level.
class ClassSystemsTest : public test::ClassLevelTest
{
protected:
    // A class file holding a data object for a definition of that Category (none: no data).
    std::string classWithCategory(const std::string& file, const std::string& category, bool placeable = false)
    {
        // The part is there for any Category, so a class without one still has a node to load.
        std::string nodes = sceneObject("Part", 10, "");
        // An empty category leaves out the definition file and the data object altogether; it does
        // not stand for a definition whose Category is empty.
        if (!category.empty()) {
            // The data object needs the returned path, because writeContentFile puts the process
            // id before the extension and the name given here is not the name on disk.
            const std::string definitionPath = writeContentFile(file + ".xml", definition(category, placeable));
            nodes = dataObject(definitionPath) + nodes;
        }
        return writeContentFile(file + ".irr", scene(nodes));
    }
};

// Turns the system's dynamic type into text, so that a failed comparison prints both names. A null
// instance and an instance without a system both give "none", while "other" means a system exists
// but is none of the five listed types.
const char* systemName(ClassObject* instance)
{
    ClassSystem* system = instance ? instance->getClassSystem() : nullptr;
    if (!system)
        return "none";
    if (dynamic_cast<PlayerSystem*>(system))
        return "PlayerSystem";
    if (dynamic_cast<TimeManager*>(system))
        return "TimeManager";
    if (dynamic_cast<LureSystem*>(system))
        return "LureSystem";
    if (dynamic_cast<ToolSystem*>(system))
        return "ToolSystem";
    if (dynamic_cast<FlavorAndElementsSystem*>(system))
        return "FlavorAndElementsSystem";
    return "other";
}

// All nine cases load as one level, so the rules are also shown not to leak from one instance to
// the next. Each instance is named after its class file, which lets the checks find it again by
// c.file.
TEST_F(ClassSystemsTest, EachInstanceMakesTheSystemOfTheLastMatchingRule)
{
    struct Case
    {
        const char* file;
        const char* category;
        const char* expected;
    };
    // Names compare by case just as categories do: "CsTest_player" makes nothing although "Player"
    // would. Sauce and Lure both lead to a LureSystem, and a Category without a rule, such as
    // Decoration, leads to no system.
    const Case cases[] = {
        {"CsTest_TimeManagerPlayer", "", "PlayerSystem"}, // both names: the last rule wins
        {"CsTest_TimeManager", "", "TimeManager"},
        {"CsTest_Box", "tool", "none"}, // categories compare exactly
        {"CsTest_Jar", "Sauce", "LureSystem"},
        {"CsTest_Bait", "Lure", "LureSystem"},
        {"CsTest_Crate", "Decoration", "none"},
        {"CsTest_Gadget", "Tool", "ToolSystem"},
        {"CsTest_PlayerToolbox", "Tool", "PlayerSystem"}, // the tool it made first is replaced
        {"CsTest_player", "", "none"},
    };
    std::string nodes;
    // Instances get the ids 100 to 108, clear of the part's id 10 inside every class file.
    int id = 100;
    for (const Case& c : cases)
        nodes += classInstance(c.file, id++, classWithCategory(c.file, c.category));
    loadLevel(nodes);
    tick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto* instance = named<ClassObject>(c.file);
        ASSERT_NE(instance, nullptr);
        // Started is expected of the "none" cases too: it tells that the instance went through the
        // step, not that a system came out of it.
        EXPECT_TRUE(instance->areSystemsStarted());
        EXPECT_STREQ(systemName(instance), c.expected);
        // The link has to run both ways, since the tool lists below are traced back to their
        // instances through getClassObject.
        if (ClassSystem* system = instance->getClassSystem())
            EXPECT_EQ(system->getClassObject(), instance);
    }
    // Only the gadget is listed: the toolbox's tool system left the lists when it was replaced.
    ASSERT_EQ(getAllTools().size(), 1u);
    // The size was asserted above, so index 0 exists here.
    EXPECT_EQ(getAllTools()[0]->getClassObject(), named<ClassObject>("CsTest_Gadget"));
    EXPECT_EQ(getToolCycleList().size(), 1u);
    // The gadget's definition was written with Placeable false, the helper's default, so it cycles
    // but cannot be placed.
    EXPECT_TRUE(getPlaceableTools().empty());
}

// In run mode both the name and the Category used here would make a system, so a null system can
// only come from the run state.
TEST_F(ClassSystemsTest, TheEditorMakesNoSystems)
{
    // Must be set before the first tick, which is when instances make their systems.
    runState().runtimeActive = false;
    loadLevel(classInstance("CsTest_EditorPlayer", 100, classWithCategory("CsTest_EditorPlayer", "Tool")));
    tick();
    auto* instance = named<ClassObject>("CsTest_EditorPlayer");
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->areSystemsStarted());
    EXPECT_EQ(instance->getClassSystem(), nullptr);
    EXPECT_TRUE(getAllTools().empty());
}

// Four instances of three classes enter the lists in level order. TrapA and TrapB share one class
// file, and that is what makes the second a duplicate.
TEST_F(ClassSystemsTest, ToolsJoinTheListsInOrderAndLeaveThemWhenTheyGo)
{
    const std::string trap = classWithCategory("CsTest_SnapTrap", "Tool", true);
    const std::string pad = classWithCategory("CsTest_Launchpad", "Tool", true);
    const std::string sling = classWithCategory("CsTest_Slingshot", "Tool", false);
    loadLevel(classInstance("TrapA", 100, trap) + classInstance("TrapB", 101, trap) + classInstance("Pad", 102, pad)
              + classInstance("Sling", 103, sling));
    tick();
    ToolSystem* trapA = findToolSystem(named<ClassObject>("TrapA"));
    ToolSystem* trapB = findToolSystem(named<ClassObject>("TrapB"));
    ToolSystem* padTool = findToolSystem(named<ClassObject>("Pad"));
    ToolSystem* slingTool = findToolSystem(named<ClassObject>("Sling"));
    // The pointers are used without further checks below, so the test stops here if one is
    // missing.
    ASSERT_TRUE(trapA && trapB && padTool && slingTool);
    // The second instance of a placeable class is a duplicate: no cycle slot, never active.
    EXPECT_FALSE(trapA->isDuplicate());
    EXPECT_TRUE(trapB->isDuplicate());
    EXPECT_EQ(trapB->getCycleIndex(), -1);
    // All four are tools. Placeable are TrapA, TrapB and Pad; the cycle holds TrapA, Pad and
    // Sling, because a duplicate gets no slot but still counts as placeable.
    EXPECT_EQ(getAllTools().size(), 4u);
    EXPECT_EQ(getPlaceableTools().size(), 3u);
    EXPECT_EQ(getToolCycleList().size(), 3u);
    // Each getter indexes its own list: cycle slot 1 is Pad, while placeable index 1 is TrapB.
    EXPECT_EQ(getToolSystem(2), slingTool);
    EXPECT_EQ(getToolObject(1), named<ClassObject>("Pad"));
    EXPECT_EQ(getPlaceableToolObject(1), named<ClassObject>("TrapB"));
    // An index past the end or below zero gives null, so callers may probe without checking the
    // size first.
    EXPECT_EQ(getToolSystem(3), nullptr);
    EXPECT_EQ(getPlaceableTool(-1), nullptr);
    EXPECT_EQ(findToolSystemByKind(TK_LAUNCH_PAD), padTool);
    EXPECT_EQ(findToolSystemByKind(TK_HOOKSHOT), nullptr);
    EXPECT_EQ(slingTool->getKind(), TK_SLINGSHOT);
    EXPECT_FALSE(slingTool->isHoldable());

    // A deleted tool leaves every list; the ones after it move up.
    named<ClassObject>("TrapA")->remove();
    // Removing the original does not promote the copy: the cycle shrinks from three to two, with
    // Pad moving from slot 1 to 0 and Sling from 2 to 1, and TrapB takes no slot.
    EXPECT_EQ(findToolSystem(named<ClassObject>("TrapB")), trapB);
    EXPECT_EQ(getAllTools().size(), 3u);
    EXPECT_EQ(getPlaceableTools().size(), 2u);
    ASSERT_EQ(getToolCycleList().size(), 2u);
    EXPECT_EQ(padTool->getCycleIndex(), 0);
    EXPECT_EQ(slingTool->getCycleIndex(), 1);

    // Unloading is only queued here and happens in processLevelEvents. The tool pointers taken
    // above must not be used after that.
    m_levels->queueUnloadLevel(false);
    m_levels->processLevelEvents();
    EXPECT_TRUE(getAllTools().empty());
    EXPECT_TRUE(getPlaceableTools().empty());
    EXPECT_TRUE(getToolCycleList().empty());
}

// The same four variables go into a trap class and a slingshot class, so differences between the
// tools come from their kind or from being a duplicate, not from the data.
TEST_F(ClassSystemsTest, ToolStateComesFromThePrefabsVariables)
{
    // The value defaults to "1", which the tools read as true; "0" reads as false.
    auto variable = [](const char* name, int id, const char* value = "1") {
        return "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><enum name=\"VariableType\" value=\"Float\" /><float name=\"VariableValue\" value=\""
               + value + "\" /></attributes></node>\n";
    };
    const std::string state = variable("TrapHeld", 30) + variable("TrapActive", 31) + variable("IsTrapOpen", 32)
                              + variable("IsTrapBroken", 33, "0");
    // The class files are put together by hand because classWithCategory has no room for extra
    // nodes such as the variables.
    const std::string trapDefinition = writeContentFile("CsTest_StateSnapTrap.xml", definition("Tool", true));
    const std::string trap = writeContentFile("CsTest_StateSnapTrap.irr", scene(dataObject(trapDefinition) + state));
    const std::string slingDefinition = writeContentFile("CsTest_StateSlingshot.xml", definition("Tool", false));
    const std::string sling = writeContentFile("CsTest_StateSlingshot.irr", scene(dataObject(slingDefinition) + state));
    loadLevel(classInstance("Trap", 100, trap) + classInstance("Copy", 101, trap) + classInstance("Sling", 102, sling));
    tick();
    ToolSystem* trapTool = findToolSystem(named<ClassObject>("Trap"));
    ToolSystem* copyTool = findToolSystem(named<ClassObject>("Copy"));
    ToolSystem* slingTool = findToolSystem(named<ClassObject>("Sling"));
    ASSERT_TRUE(trapTool && copyTool && slingTool);
    EXPECT_TRUE(trapTool->isHeld());
    EXPECT_TRUE(trapTool->isActive());
    EXPECT_TRUE(trapTool->isOpen());
    EXPECT_FALSE(trapTool->isBroken());
    EXPECT_FALSE(trapTool->isBusy()) << "no trigger 14";
    EXPECT_FALSE(copyTool->isActive()) << "a duplicate never counts as active";
    EXPECT_FALSE(slingTool->isHeld()) << "a slingshot is held like a weapon, never as a trap";
    // Nothing is reported before markBroken, which then sets both the broken state and the report.
    EXPECT_FALSE(trapTool->isBrokenReported());
    trapTool->markBroken();
    EXPECT_TRUE(trapTool->isBroken());
    EXPECT_TRUE(trapTool->isBrokenReported());
}

// Kinds are looked up by a case-sensitive search in the file name, so "snaptrap.irr" is TK_OTHER,
// as are an empty name and a null one.
TEST(ToolKinds, TheFirstMatchingNameGivesTheKindAndSlotsMapBothWays)
{
    const std::pair<const char*, s32> cases[] = {
        {"Content/Classes/Tools/SnapTrapTripwire.irr", TK_SNAP_TRAP}, // first row wins
        {"SpinBB.irr", TK_SPINDLET_BALL},
        {"Tripwire.irr", TK_TRIPWIRE},
        {"LaunchpadHookshot.irr", TK_LAUNCH_PAD},
        {"Hookshot.irr", TK_HOOKSHOT},
        {"Slingshot.irr", TK_SLINGSHOT},
        {"snaptrap.irr", TK_OTHER},
        {"", TK_OTHER},
    };
    for (const auto& [file, kind] : cases)
        EXPECT_EQ(toolKindFromFileName(file), kind) << file;
    EXPECT_EQ(toolKindFromFileName(nullptr), TK_OTHER);
    // The mapping is no plain swap: 0 goes to 1, 1 to 5 and 5 back to 0, while 2 and 3 trade
    // places and 4 stays. Unmapping therefore needs its own table or search: mapToolSlot(1) is 5
    // but unmapToolSlot(1) is 0.
    const s32 mapped[] = {1, 5, 3, 2, 4, 0};
    for (s32 slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(mapToolSlot(slot), mapped[slot]);
        EXPECT_EQ(unmapToolSlot(mapToolSlot(slot)), slot);
    }
    // Slots outside 0 to 5 give -1, and -1 passes through unmapping unchanged.
    EXPECT_EQ(mapToolSlot(6), -1);
    EXPECT_EQ(unmapToolSlot(-1), -1);
}

TEST_F(ClassSystemsTest, ThePlayerPrefabIsDrawnWhileNoFeedingScreenShows)
{
    loadLevel(classInstance("Prefab", 100, classWithCategory("CsTest_PlayerPrefab", "")));
    auto* prefab = named<ClassObject>("Prefab");
    ASSERT_NE(prefab, nullptr);
    // Hidden before the tick, so the shown state checked below can only have come from the player
    // system's work during it.
    prefab->setClassShown(false);
    tick();
    EXPECT_STREQ(systemName(prefab), "PlayerSystem");
    EXPECT_TRUE(prefab->isClassShown());
}

} // namespace
