// Tools and traps in a level loaded from real class files, with player 0 in it: breaking and
// the return to the hands, the conditions that break a tool, picking a tool up, the cycle
// list's order and the HUD marks (slot, indicator, escape countdown).
#include "ClassLevelSupport.h"
#include "CountingNew.h"

#include "common/FrameClock.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ToolSystem.h"
#include "gui/TimerSticker.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/SaveManager.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsObject.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"
#include "scene/SceneSearch.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "triggers/ClassVariables.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace irr;

namespace {

// Checks tools inside levels that are really loaded: the fixture writes class and definition
// files, loads a level made of their instances, adds player 0 and steps whole frames. The tests
// act from outside, through class variables, key and mouse events, body positions and the saved
// inventory, or call a ToolSystem method directly, and then read the state back. Triggers that add
// 1 to a variable serve as counters, which shows that something ran once and not merely that it
// ran. toolClass must come before loadToolLevel and own, because both depend on the files and
// paths it records.
constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

// The value is pasted into the XML as text, so a caller passes "12" and not a number.
std::string variable(const char* name, int id, const char* value = "0")
{
    return "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
           + "\" /><enum name=\"VariableType\" value=\"Float\" /><float name=\"VariableValue\" value=\"" + value
           + "\" /></attributes></node>\n";
}

// A trigger run by code only, adding 1 to the variable of that id.
std::string countingTrigger(int id, int variableId)
{
    // Manual activation keeps the scene from firing it by itself, so the variable's value equals
    // the number of times code ran the trigger.
    return "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Trigger" + std::to_string(id)
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
           + "\" /><enum name=\"TriggerCondition\" value=\"Manual Activation Only\" />"
             "<enum name=\"OnTriggerEvent\" value=\"Change Variable\" /><ids name=\"ObjectIDs\" value=\""
           + std::to_string(variableId)
           + "\" /><enum name=\"VariableAction\" value=\"Add\" /><string name=\"VariableValue\" value=\"1\" />"
             "</attributes></node>\n";
}

// Has no mesh; tests that need the tool's bounds give the body a crate mesh later.
std::string part(const char* name, int id, const char* tags)
{
    return "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><string name=\"Tags\" value=\"" + tags
           + "\" /></attributes></node>\n";
}

class ToolSystemTest : public test::ClassLevelTest
{
protected:
    // Trigger 4 counts into 40 and trigger 66 into 41, so a test reads these ids to learn how
    // often each one ran.
    static constexpr int kCollectedId = 40;
    static constexpr int kBrokeId = 41;

    void SetUp() override
    {
        // The base fixture goes first, since the input manager below needs its device.
        ClassLevelTest::SetUp();
        registerPhysicsTypes(nullptr);
        registerJointTypes();
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->init(device(), std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        // Keeps a plain pointer; TearDown clears it before m_input is destroyed.
        InputManager::setInstance(m_input.get());
        makeLevels(true);
        // The default frame is a quarter second, which binary floating point holds exactly, so
        // sums of frames meet limits such as 3 s without rounding error.
        m_clock.setFrameDelta(0.25f);
    }
    void TearDown() override
    {
        // The levels go before the player slot, the services and the input, and the base fixture
        // comes last because it built what the others use.
        m_levels.reset();
        runState().setPlayer(nullptr, 0);
        playerServices() = PlayerServices();
        InputManager::setInstance(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        ClassLevelTest::TearDown();
    }

    // A tool class: a definition of Category "Tool" with the given extra attributes, a part
    // tagged "Tool", the state variables and the triggers 4 and 66 counting their runs.
    std::string toolClass(const std::string& file, bool placeable = true, const std::string& extra = "",
                          const std::string& nodes = "")
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Definition>\n"
                           "<Attribute type=\"string\" name=\"Category\" value=\"Tool\" />\n"
                           "<Attribute type=\"bool\" name=\"Placeable\" value=\""
                           + std::string(placeable ? "true" : "false") + "\" />\n" + extra + "</Definition>\n";
        // The definition is written first because the class file has to contain its path.
        const std::string definitionPath = writeContentFile(file + ".xml", text);
        // The inventory counts tools by definition path, so the path is kept under the short name
        // that tests use.
        m_definitions[file] = definitionPath;
        // Body always has id 10, which body() relies on; extra nodes go at the end and need ids of
        // their own.
        return writeContentFile(file + ".irr",
                                scene(dataObject(definitionPath) + part("Body", 10, "Tool") + variable("TrapHeld", 30)
                                      + variable("TrapActive", 31) + variable("IsTrapOpen", 32)
                                      + variable("IsTrapBroken", 33) + variable("NoPickup", 34)
                                      + variable("Collected", kCollectedId) + variable("Broke", kBrokeId)
                                      + countingTrigger(4, kCollectedId) + countingTrigger(66, kBrokeId) + nodes));
    }
    // The level under Content/ (never a test level by its path), then player 0, then the first
    // tick that starts the tools.
    void loadToolLevel(const std::string& name, const std::string& nodes)
    {
        const std::string level = writeContentFile(name + ".irr", scene(nodes));
        // Queued and then processed, so that the instances exist before the player is created.
        m_levels->queueLoadLevel(level.c_str(), false, false);
        m_levels->processLevelEvents();
        ASSERT_FALSE(m_levels->isTestLevel());
        // Drops the creator's reference and leaves the scene as owner; m_player is a plain pointer
        // that is valid while this level is loaded.
        irr::scene::ISceneNode* node = createPlayerObject(smgr()->getRootSceneNode(), smgr());
        node->drop();
        m_player = static_cast<PlayerObject*>(node);
        step();
    }
    // One game frame of the given length: input, the scene, then the running tick.
    void step(float seconds = 0.25f)
    {
        m_clock.setFrameDelta(seconds);
        // Input is read first so that the scene and the tools see this frame's presses, and
        // endFrame comes last so that the next frame can tell a new press from a held one.
        m_input->update(seconds);
        tick();
        runState().runningTick.fire();
        m_input->endFrame();
    }
    void key(EKEY_CODE code, bool down)
    {
        // The braces zero the whole event, so the modifier keys read as not pressed.
        SEvent event{};
        event.EventType = EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = down;
        m_input->OnEvent(event);
    }
    ToolSystem* tool(const char* name) { return findToolSystem(named<ClassObject>(name)); }
    float var(const char* instance, const char* name) { return getVariableFloat(named<ClassObject>(instance), name); }
    float varById(const char* instance, int id) { return getObjectFloatById(named<ClassObject>(instance), id); }
    void set(const char* instance, const char* name, float value)
    {
        setVariableFloat(named<ClassObject>(instance), name, value);
    }
    PhysicsObject* body(const char* instance)
    {
        // Null stays null through both casts, so a class without a physics part of id 10 gives
        // null and not a wrong type.
        return static_cast<PhysicsObject*>(
            sceneObjectCast(named<ClassObject>(instance)->findChildById(10, SOT_PHYSICS), SOT_PHYSICS));
    }
    static void place(SceneObject* object, float y)
    {
        // Puts the object at x = 0 and z = 0 and refreshes absolute positions at once, because
        // callers may read them before the next frame does so.
        object->setPosition({0.f, y, 0.f});
        updateAbsolutePositionTree(object);
    }
    // The name must be one that toolClass has written: operator[] adds an empty path for an
    // unknown name instead of failing.
    void own(const std::string& file) { m_saves->setInventoryCount(m_definitions[file].c_str(), 1); }

    test::FrameClock m_clock;
    std::unique_ptr<InputManager> m_input;
    PlayerObject* m_player = nullptr;
    std::map<std::string, std::string> m_definitions;
};

// Breaks the tool through its variable and follows the fade to the end, once for each of two break
// times, which the level's name selects.
TEST_F(ToolSystemTest, ABrokenToolFadesThenReturnsToTheHandsHiddenAndWhole)
{
    struct Case
    {
        const char* level;
        float duration;
    };
    for (const Case& c : {Case{"ToolsMeadow", 3.f}, Case{"FinalBattleArena", 2.f}}) {
        SCOPED_TRACE(c.level);
        loadToolLevel(c.level, classInstance("Trap", 100, toolClass("TsBreak_SnapTrap")));
        ToolSystem* trap = tool("Trap");
        ASSERT_NE(trap, nullptr);
        PhysicsObject* part = body("Trap");
        ASSERT_NE(part, nullptr);
        set("Trap", "IsTrapBroken", 1.f);
        // One frame is enough for the tool to notice the variable, run trigger 66 and tag its
        // part.
        step();
        EXPECT_TRUE(trap->isBreakingStarted());
        EXPECT_EQ(varById("Trap", kBrokeId), 1.f) << "trigger 66 runs once";
        EXPECT_NE(std::string(part->getTags()).find("TrapBroken"), std::string::npos);
        // The fade runs for the level's break time; the tool is not back before its end.
        float elapsed = 0.f;
        // Stops one frame short of the end: 11 steps for 3 s, leaving elapsed at 2.75, and 7 steps
        // for 2 s, leaving 1.75.
        while (elapsed + 0.25f < c.duration) {
            step();
            elapsed += 0.25f;
        }
        EXPECT_GT(trap->getFadeProgress(), 0.5f);
        // The part's opacity is the rest of the fade: a progress of 0.75 leaves 0.25.
        EXPECT_NEAR(part->getAlphaOverride(), 1.f - trap->getFadeProgress(), 1e-5f);
        EXPECT_EQ(var("Trap", "TrapHeld"), 0.f);
        // These two frames carry the fade over its end and let the return to the hands take
        // effect.
        step();
        step();
        EXPECT_EQ(var("Trap", "TrapHeld"), 1.f);
        EXPECT_FALSE(trap->isBroken());
        EXPECT_TRUE(trap->isHeld());
        EXPECT_FALSE(named<ClassObject>("Trap")->getVisibleFlag());
        EXPECT_FALSE(named<ClassObject>("Trap")->getClassCollision());
        EXPECT_EQ(trap->getFadeProgress(), 0.f);
        EXPECT_EQ(std::string(part->getTags()).find("TrapBroken"), std::string::npos);
        // Still 1 after the fade, so no frame in between ran the trigger again.
        EXPECT_EQ(varById("Trap", kBrokeId), 1.f) << "broken once";
        // The started flag outlasts the return by a frame, hence one more step before it is
        // checked.
        step();
        EXPECT_FALSE(trap->isBreakingStarted());
        // Each case reuses the same instance names and ids, so the level has to go before the next
        // one loads.
        m_levels->queueUnloadLevel(false);
        m_levels->processLevelEvents();
    }
}

TEST_F(ToolSystemTest, FallingOutOfTheWorldBreaksOnlyAnActiveOriginal)
{
    struct Case
    {
        const char* what;
        bool originalActive, originalFalls, copyActive, copyFalls;
        bool breaks;
    };
    // Each row after the first takes away one condition: the tool is active, it is the original,
    // it has fallen.
    const Case cases[] = {
        {"active original falls", true, true, false, false, true},
        {"inactive original falls", false, true, false, false, false},
        {"active duplicate falls", false, false, true, true, false},
        {"active original stays", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string trap = toolClass("TsFall_SnapTrap");
        // Two instances of one class file: the second counts as the duplicate, which the assertion
        // below confirms.
        loadToolLevel("ToolsCliff", classInstance("Trap", 100, trap) + classInstance("Copy", 101, trap));
        ASSERT_TRUE(tool("Copy")->isDuplicate());
        set("Trap", "TrapActive", c.originalActive ? 1.f : 0.f);
        set("Copy", "TrapActive", c.copyActive ? 1.f : 0.f);
        // Just above the edge of the world first: nothing breaks there.
        place(body("Trap"), c.originalFalls ? -199.f : 0.f);
        // Standing at -199 and then at -201 puts the limit between the two, and the first check
        // shows that being near it does nothing.
        place(body("Copy"), c.copyFalls ? -199.f : 0.f);
        step();
        EXPECT_FALSE(tool("Trap")->isBroken());
        place(body("Trap"), c.originalFalls ? -201.f : 0.f);
        place(body("Copy"), c.copyFalls ? -201.f : 0.f);
        step();
        // Both lines expect the same value: when the original breaks, the copy breaks too,
        // although it never fell.
        EXPECT_EQ(tool("Trap")->isBreakingStarted(), c.breaks);
        // Breaking takes every placed tool of the same class with it.
        EXPECT_EQ(tool("Copy")->isBreakingStarted(), c.breaks);
        m_levels->queueUnloadLevel(false);
        m_levels->processLevelEvents();
    }
}

TEST_F(ToolSystemTest, TheSlotKeyRecallsAPlacedActiveToolItOwns)
{
    loadToolLevel("ToolsYard", classInstance("Trap", 100, toolClass("TsSlot_SnapTrap")));
    ToolSystem* trap = tool("Trap");
    // Index 0 is what ties this tool to the first slot and so to key 1.
    ASSERT_EQ(trap->getCycleIndex(), 0);
    ASSERT_GE(trap->getCycleAction(0), 0) << "Cycle Trap 1";
    set("Trap", "TrapActive", 1.f);
    // Held for more than three quarters of a second.
    key(KEY_KEY_1, true);
    // Five frames are 1.25 s, well over the 0.75 s a recall needs, so missing ownership is what
    // prevents it.
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_FALSE(trap->isBroken()) << "a tool the pack does not hold is not recalled";
    // The key is released for a frame so that the second attempt is a new press and not the rest
    // of the first hold.
    key(KEY_KEY_1, false);
    step();
    own("TsSlot_SnapTrap");
    key(KEY_KEY_1, true);
    for (int i = 0; i < 5; ++i)
        step();
    EXPECT_TRUE(trap->isBreakingStarted());
    key(KEY_KEY_1, false);
    // Fourteen frames are 3.5 s, enough for the 3 s fade and the frames around it.
    for (int i = 0; i < 14; ++i)
        step();
    EXPECT_TRUE(trap->isHeld()) << "back in the hands";
    EXPECT_FALSE(trap->isBroken());
}

// Two classes are used so that the frozen tool and the ordinary one have separate inventory counts
// and counter variables.
TEST_F(ToolSystemTest, PickingUpCollectsOnceAndAFrozenToolBreaksInstead)
{
    loadToolLevel("ToolsShed", classInstance("Trap", 100, toolClass("TsPick_SnapTrap"))
                                   + classInstance("Ice", 101, toolClass("TsPickIce_Launchpad")));
    // A frozen tool goes into the pack (the only collect: the player never takes it) and breaks.
    body("Ice")->addTags("Frozen");
    // Collected exactly once although it also breaks: the counter and the pack both have to read
    // 1.
    tool("Ice")->pickUp();
    EXPECT_EQ(varById("Ice", kCollectedId), 1.f);
    EXPECT_EQ(m_saves->getInventoryCount(m_definitions["TsPickIce_Launchpad"].c_str()), 1);
    EXPECT_TRUE(tool("Ice")->isBroken());
    EXPECT_FALSE(named<ClassObject>("Ice")->getClassCollision());

    // Handed to the player, the tool is collected by the player's pick-up alone: never twice.
    tool("Trap")->pickUp();
    // Accepts 0 or 1, because what matters is that picking up and collecting do not both count.
    EXPECT_LE(varById("Trap", kCollectedId), 1.f);
    EXPECT_FALSE(tool("Trap")->isBroken());

    // Collecting on its own: trigger 4 once, the pack's count 1, and an empty hand takes it.
    tool("Trap")->collect();
    // The pack still holds 1 even though pickUp ran on the same tool just before.
    EXPECT_EQ(m_saves->getInventoryCount(m_definitions["TsPick_SnapTrap"].c_str()), 1);
    EXPECT_TRUE(m_saves->isSavingEnabled()) << "saving is switched back on";
}

// The instances are placed in an order that differs from the expected one, so the test cannot pass
// without a real sort.
TEST_F(ToolSystemTest, TheCycleListSortsByKindAndATripwireFollowsTheLaunchPad)
{
    loadToolLevel("ToolsWorkshop", classInstance("Wire", 100, toolClass("TsSort_Tripwire"))
                                       + classInstance("Other", 101, toolClass("TsSort_Whistle"))
                                       + classInstance("Pad", 102, toolClass("TsSort_Launchpad"))
                                       + classInstance("Trap", 103, toolClass("TsSort_SnapTrap")));
    // The kind comes from the class file's name: snap trap, launch pad, tripwire, then anything
    // else, here the whistle.
    sortToolCycleList();
    const char* order[] = {"Trap", "Pad", "Wire", "Other"};
    ASSERT_EQ(getToolCycleList().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(getToolSystem(i), tool(order[i])) << i;
        // A tool's own index has to agree with its place in the list after sorting, or a slot key
        // would reach the wrong tool.
        EXPECT_EQ(tool(order[i])->getCycleIndex(), i);
    }
    // A higher child index under the same parent means the scene visits the tripwire after the
    // pad.
    EXPECT_GT(getChildIndex(named<ClassObject>("Wire")), getChildIndex(named<ClassObject>("Pad")));
    EXPECT_EQ(named<ClassObject>("Wire")->getParent(), named<ClassObject>("Pad")->getParent());
}

TEST_F(ToolSystemTest, TheSlotShowsOnceOwnedAndTheIndicatorFollowsDistanceAndSelection)
{
    // The path climbs out of the content folder, which is why it is refused and the icon stays
    // null.
    const std::string extra = "<Attribute type=\"string\" name=\"HudIcon1\" value=\"../Outside/Icon.dds\" />\n";
    // The spare snap trap exists to take index 0, which pushes Trap to slot 1 and gives its
    // rectangle a sideways offset to check.
    loadToolLevel("ToolsGarden", classInstance("First", 100, toolClass("TsMark_SnapTrapSpare"))
                                     + classInstance("Trap", 101, toolClass("TsMark_SnapTrap", true, extra)));
    ToolSystem* trap = tool("Trap");
    EXPECT_TRUE(logHas("HudIcon1")) << "a refused icon path is logged with its attribute";
    EXPECT_EQ(trap->getHudIcon(1), nullptr);
    // The player links its prefab (the level's sort keeps the two snap traps in their order)
    // before the trap is owned: an owned trap lying in the level at that moment goes to the
    // hands.
    step();
    // Two frames in total let the player link its prefab while Trap is still not owned.
    step();
    ASSERT_TRUE(m_player->hasLinkedPrefab());
    ASSERT_EQ(trap->getCycleIndex(), 1);
    EXPECT_EQ(trap->getSlotRect(), core::recti(0, 0, 0, 0)) << "no slot before the tool is owned";

    own("TsMark_SnapTrap");
    step();
    ASSERT_FALSE(trap->isHeld());
    // One slot along is 75, less a margin of 6, with a size of 72. At a scale of 1 that gives left
    // 69, top -6, right 141 and bottom 66. Each term is scaled by itself, so rounding happens term
    // by term.
    const core::recti expected(scaleToScreen(75) - scaleToScreen(6), -scaleToScreen(6),
                               scaleToScreen(75) - scaleToScreen(6) + scaleToScreen(72),
                               -scaleToScreen(6) + scaleToScreen(72));
    EXPECT_EQ(trap->getSlotRect().UpperLeftCorner.X, expected.UpperLeftCorner.X);
    EXPECT_EQ(trap->getSlotRect().getHeight(), expected.getHeight());

    // Exactly 40 units from the eye counts as near: the indicator fades out; farther it fades in.
    struct Case
    {
        float distance;
        bool far;
    };
    PhysicsObject* crate = body("Trap");
    // The body has no mesh by default; the crate gives it the bounds that the centre and the
    // indicator point are worked out from.
    crate->setMeshFileName("Content/Models/Demo/Crate.obj");
    ASSERT_NE(crate->getMeshNode(), nullptr);
    for (const Case& c : {Case{40.f, false}, Case{41.f, true}}) {
        SCOPED_TRACE(c.distance);
        // The point 1.5 above the tool's top, c.distance from the player's eye along x.
        const core::vector3df eye = m_player->getEyePosition();
        // A reference placement: it measures how far the tool's centre lies above the part's
        // origin, and that offset is then taken off the real position.
        place(crate, 0.f);
        trap->updateBounds();
        const float topAbovePart = trap->getCenter().Y - crate->getAbsolutePosition().Y;
        crate->setPosition({eye.X + c.distance, eye.Y - 1.5f - topAbovePart, eye.Z});
        updateAbsolutePositionTree(crate);
        trap->updateBounds();
        // Confirms the set-up: the centre ends 1.5 below the eye, so the point above it is level
        // with the eye and the distance lies along x alone.
        ASSERT_FLOAT_EQ(eye.getDistanceFrom(trap->getCenter() + core::vector3df(0.f, 1.5f, 0.f)), c.distance);
        // Three updates of 0.25 s are enough for the alpha to reach its end value, 0 or 1,
        // whichever way it is fading.
        for (int i = 0; i < 3; ++i)
            trap->updateIndicator();
        EXPECT_EQ(trap->isFar(), c.far);
        EXPECT_EQ(trap->getIndicatorAlpha(), c.far ? 1.f : 0.f);
    }
    EXPECT_EQ(trap->getIndicatorColor().getRed(), 150u) << "grey while another tool is selected";
    m_player->equipTool(named<ClassObject>("Trap"));
    trap->updateIndicator();
    // Equipping may leave another tool selected, so the colour is checked only if the selection
    // really changed.
    if (m_player->getSelectedTool() == named<ClassObject>("Trap"))
        EXPECT_EQ(trap->getIndicatorColor().getRed(), 255u) << "white when selected";
    set("Trap", "TrapHeld", 1.f);
    // A single update takes the alpha from 1 to 0 here, where fading by distance was given three.
    trap->updateIndicator();
    EXPECT_FALSE(trap->isIndicatorShown()) << "never while held";
    EXPECT_EQ(trap->getIndicatorAlpha(), 0.f);
}

// Calls the timer update directly with different maximums, so the shortest creature time can be
// checked without running a countdown.
TEST_F(ToolSystemTest, ASnapTrapsCountdownStartsAtTheShortestEscapeTime)
{
    // Builds a class that holds nothing but its definition, since the escape time is all the trap
    // needs from it.
    auto creature = [&](const char* file, const char* seconds) {
        const std::string definitionPath =
            writeContentFile(std::string(file) + ".xml",
                             "<?xml version=\"1.0\"?>\n<Definition>\n<Attribute type=\"float\" name=\"SnapTrapTimer\" "
                             "value=\""
                                 + std::string(seconds) + "\" />\n</Definition>\n");
        return writeContentFile(std::string(file) + ".irr", scene(dataObject(definitionPath)));
    };
    // Caught has to be of type Object ID to hold a list of creatures; a Float variable, as in the
    // sticker test, lists none.
    const std::string nodes = "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"Caught\" />"
                              "<int name=\"Id\" value=\"43\" /><enum name=\"VariableType\" value=\"Object ID\" />"
                              "</attributes></node>\n"
                              + variable("Countdown", 402);
    loadToolLevel("ToolsPond", classInstance("Trap", 100, toolClass("TsTimer_SnapTrap", true, "", nodes))
                                   + classInstance("Slow", 200, creature("TsTimer_Slow", "8"))
                                   + classInstance("Quick", 201, creature("TsTimer_Quick", "5"))
                                   + classInstance("Plain", 202, creature("TsTimer_Plain", "0")));
    auto* caught = static_cast<VariableObject*>(
        sceneObjectCast(named<ClassObject>("Trap")->findChildById(43, SOT_VARIABLE), SOT_VARIABLE));
    ASSERT_NE(caught, nullptr);
    // The times are 8, 5 and 0. The 0 must count as having no timer; otherwise it would win as the
    // smallest.
    caught->setObjectListValue({named<ClassObject>("Slow"), named<ClassObject>("Quick"), named<ClassObject>("Plain")});
    float maximum = 10.f;
    // The argument goes in as an upper limit and comes back lowered: 10 against 8 and 5 gives 5,
    // which is also written to variable 402.
    tool("Trap")->updateSnapTrapTimer(maximum);
    EXPECT_EQ(maximum, 5.f);
    EXPECT_EQ(varById("Trap", 402), 5.f);
    // With 3 going in, neither 8 nor 5 is shorter, so the value comes back unchanged.
    maximum = 3.f; // a shorter maximum stays
    tool("Trap")->updateSnapTrapTimer(maximum);
    EXPECT_EQ(maximum, 3.f);
}

TEST_F(ToolSystemTest, ASnapTrapHoldingACreatureCountsDownOnItsSticker)
{
    // Caught is a plain number here, so the trap counts as holding something while no creature is
    // listed to supply a time.
    const std::string nodes = variable("Caught", ToolSystem::kCaughtVariableId, "1")
                              + variable("Countdown", ToolSystem::kCountdownVariableId, "12");
    loadToolLevel("ToolsMarsh", classInstance("Trap", 100, toolClass("TsCount_SnapTrap", true, "", nodes)));
    // The player links its prefab in these frames, before the tool is owned; a tool already owned
    // at that moment would go to the hands, and a held tool shows no indicator.
    step();
    step();
    own("TsCount_SnapTrap");
    step();
    ToolSystem* trap = tool("Trap");
    ASSERT_FALSE(trap->isHeld());
    TimerSticker* sticker = trap->getSticker();
    ASSERT_NE(sticker, nullptr);
    EXPECT_EQ(sticker->firstSoundPath, ToolSystem::kTickSound) << "the tick; the creature's rumble comes second";
    EXPECT_TRUE(sticker->rumble);

    // A camera looking at the trap (a crate) from 20 away.
    PhysicsObject* crate = body("Trap");
    crate->setMeshFileName("Content/Models/Demo/Crate.obj");
    ASSERT_NE(crate->getMeshNode(), nullptr);
    place(crate, 0.f);
    trap->updateBounds();
    const core::vector3df center = trap->getCenter();
    // Stands 20 away and 2 up, aimed at the centre, so the point above the trap falls inside the
    // view.
    scene::ICameraSceneNode* camera =
        smgr()->addCameraSceneNode(nullptr, center + core::vector3df(0.f, 2.f, -20.f), center);
    // The camera is animated and rendered first so that its matrices are current; the tick then
    // updates the sticker and drawing comes last, since it shows what the tick wrote.
    const auto frame = [&] {
        smgr()->setActiveCamera(camera);
        camera->OnAnimate(0);
        camera->render();
        trap->onRunningTick();
        trap->drawIndicator();
    };
    frame();
    ASSERT_TRUE(trap->isIndicatorShown());
    EXPECT_EQ(sticker->remainingTime, 12.f);
    EXPECT_EQ(sticker->totalTime, 12.f) << "no creature listed: the countdown's own start";
    EXPECT_TRUE(sticker->wasDrawn());
    EXPECT_STREQ(sticker->getLabel(), L"12");
    EXPECT_EQ(sticker->getStage(), TimerSticker::STAGE_GREEN);

    set("Trap", "Countdown", 2.5f);
    frame();
    EXPECT_EQ(sticker->previousRemaining, 12.f) << "the previous write, for the whole-second rumble";
    // The total stays at the start value and does not follow the remaining time down.
    EXPECT_EQ(sticker->totalTime, 12.f);
    EXPECT_STREQ(sticker->getLabel(), L"3");
    EXPECT_EQ(trap->getStickerColor(), TimerSticker::stageColor(TimerSticker::STAGE_RED)) << "the pad's light";

    // The creature got away: the countdown is forgotten and the next one starts afresh.
    set("Trap", "Caught", 0.f);
    // One frame with Caught at 0 is enough to clear the total and let go of the tick sound.
    frame();
    EXPECT_EQ(sticker->totalTime, 0.f);
    EXPECT_FALSE(sticker->firstSound.isValid());
}

TEST_F(ToolSystemTest, TheUseActionRunsTriggerFiveOnAPlacedActiveOriginalOnly)
{
    // Differs from 40 and 41, which toolClass already uses for its two counters.
    constexpr int kUsedId = 42;
    const std::string trap =
        toolClass("TsUse_SnapTrap", true, "", variable("Used", kUsedId) + countingTrigger(5, kUsedId));
    loadToolLevel("ToolsLawn", classInstance("Trap", 100, trap) + classInstance("Copy", 101, trap));
    // Press and release each get a frame of their own, so the input sees one full click and the
    // next call begins with the button up.
    auto click = [&] {
        SEvent event{};
        event.EventType = EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = EMIE_LMOUSE_PRESSED_DOWN;
        event.MouseInput.ButtonStates = EMBSM_LEFT;
        m_input->OnEvent(event);
        step();
        event.MouseInput.Event = EMIE_LMOUSE_LEFT_UP;
        // The button mask has to be cleared along with the up event, or the event would still
        // report the left button as down.
        event.MouseInput.ButtonStates = 0;
        m_input->OnEvent(event);
        step();
    };
    struct Case
    {
        const char* what;
        float active, held;
        float used;
    };
    const Case cases[] = {
        {"inactive", 0.f, 0.f, 0.f},
        {"held", 1.f, 1.f, 0.f},
        {"placed and active", 1.f, 0.f, 1.f},
    };
    // The counter is not reset between cases, so each case is judged by how much it grew.
    float before = 0.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy gets the same state as the original, so being a duplicate is the one reason
        // left for it not to react.
        for (const char* instance : {"Trap", "Copy"}) {
            set(instance, "TrapActive", c.active);
            set(instance, "TrapHeld", c.held);
        }
        click();
        // Growth is 0, 0 and then 1: a held tool ignores the click even while it is active.
        EXPECT_EQ(varById("Trap", kUsedId) - before, c.used);
        EXPECT_EQ(varById("Copy", kUsedId), 0.f) << "a duplicate is never used";
        before = varById("Trap", kUsedId);
    }
    // While the player's tool system is switched off the press is ignored.
    m_player->getAttribute("ToolSystemEnabled").set(false);
    // The last case left the trap placed and active, so the switched-off tool system is the only
    // difference from the click that worked.
    click();
    EXPECT_EQ(varById("Trap", kUsedId), before);
}

// Calls that must change nothing come first, because the one that works removes the mesh they are
// checked against.
TEST_F(ToolSystemTest, ATakenItemWithAnInventoryMeshEmptiesTheTakingPart)
{
    // Writes a definition whose mesh path may be empty, which stands for an item without an
    // inventory mesh.
    auto item = [&](const char* file, const char* mesh) {
        return writeContentFile(file, "<?xml version=\"1.0\"?>\n<Definition>\n<Attribute type=\"string\" "
                                      "name=\"InventoryMeshPath\" value=\""
                                          + std::string(mesh) + "\" />\n</Definition>\n");
    };
    const std::string shown = item("TsTake_Shown.xml", "Content/Models/Demo/Crate.obj");
    const std::string plain = item("TsTake_Plain.xml", "");
    // Found again by its id, 3104; it starts with a mesh so that emptying it can be seen.
    const std::string holder = "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Holder\" />"
                               "<int name=\"Id\" value=\"3104\" /><path name=\"MeshFileName\" "
                               "value=\"Content/Models/Demo/Crate.obj\" /></attributes></node>\n";
    loadToolLevel("ToolsBarn", classInstance("Trap", 100, toolClass("TsTake_SnapTrap", true, "", holder)));
    auto* part = static_cast<PhysicsObject*>(
        sceneObjectCast(named<ClassObject>("Trap")->findChildById(3104, SOT_PHYSICS), SOT_PHYSICS));
    ASSERT_NE(part, nullptr);
    ToolSystem* trap = tool("Trap");
    // Three refusals in a row: counts other than 1, an item without a mesh, and a definition file
    // that does not exist.
    trap->onInventoryChanged(shown.c_str(), 2, 3);
    trap->onInventoryChanged(plain.c_str(), 1, 1);
    trap->onInventoryChanged("Content/Levels/Missing.xml", 1, 1);
    EXPECT_STREQ(part->getMeshFileName(), "Content/Models/Demo/Crate.obj") << "only one new item with a mesh";
    // The same item as in the first call, now with counts of 1 and 1, so the counts alone made
    // that call fail.
    trap->onInventoryChanged(shown.c_str(), 1, 1);
    EXPECT_STREQ(part->getMeshFileName(), "");
}

// Covers an original and a duplicate, since the two may take different paths through the tick.
TEST_F(ToolSystemTest, ASteadyToolTickAllocatesNothing)
{
    const std::string trap = toolClass("TsSteady_SnapTrap");
    loadToolLevel("ToolsField", classInstance("Trap", 100, trap) + classInstance("Copy", 101, trap));
    own("TsSteady_SnapTrap");
    set("Trap", "TrapActive", 1.f);
    // Six frames first, so that work done once, such as starting the tools and linking the prefab,
    // is over before counting starts.
    for (int i = 0; i < 6; ++i)
        step();
    ToolSystem* first = tool("Trap");
    ToolSystem* copy = tool("Copy");
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    // Taken after the lookups and just before the loop, so that only the tool calls themselves are
    // counted.
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i) {
        // Called directly instead of through step(), which would add the scene's and the input's
        // own allocations to the count.
        first->update(0);
        copy->update(0);
        first->onRunningTick();
        copy->onRunningTick();
    }
    EXPECT_EQ(countedAllocations(), before);
}

} // namespace
