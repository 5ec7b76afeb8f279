// Choosing, placing and throwing tools: a level with the player, its tool manager and tool
// classes read from real files, player 0's action map from the game's bindings, real Bullet
// around the placement preview and the real mixer on a bank of the events the tools play.
#include "PlayerEquipmentSupport.h"

#include "animators/AnimatorUtils.h"
#include "animators/ParentToObjectAnimator.h"
#include "animators/TimedAnimator.h"
#include "common/FrameClock.h"
#include "common/SoundEventCount.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "triggers/TriggerObject.h"

#include <IFileSystem.h>
#include <IVideoDriver.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CountingNew.h"

using namespace irr;

namespace {

constexpr const char* kDenied = "event:/UI/Denied";
constexpr const char* kEmptyLaunch = "event:/GameAudio/Sfx/Tools/Slingshot/LaunchEmpty";
constexpr const char* kToss = "event:/Test/Toss";

// The player as the level makes it, with the state the steps read open to the test.
class ToolUsePlayer : public PlayerObject
{
public:
    ToolUsePlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_actions;
    using PlayerObject::m_deployArc;
    using PlayerObject::m_nearResident;
    using PlayerObject::m_slingPullLatch;
    using PlayerObject::m_speedMultiplier;
    using PlayerObject::m_testLevel;
    using PlayerObject::m_toolSystemEnabled;
};

scene::ISceneNode* makeToolUsePlayer(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new ToolUsePlayer(parent, manager);
}

class PlayerToolUseTest : public test::EquipmentFixture
{
protected:
    static constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

    void SetUp() override
    {
        // The game's bindings, read from the content folder of the test's own.
        const std::filesystem::path bindings = std::filesystem::current_path() / InputActionMap::kDefaultFile;
        const std::string demo = readText("Content/Sound/Demo.bank");
        const std::size_t from = demo.find("<Sample id=\"click\"");
        const std::size_t to = demo.find("</Sample>", from);
        ASSERT_NE(to, std::string::npos);
        m_sample = demo.substr(from, to + 9 - from);
        EquipmentFixture::SetUp();
        std::filesystem::create_directories("Content/Input");
        std::filesystem::copy_file(bindings, InputActionMap::kDefaultFile);
        registerSceneObjectClass(SOT_PLAYER, &makeToolUsePlayer);
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->init(device(), std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        InputManager::setInstance(m_input.get());
        m_physics = std::make_unique<PhysicsManager>();
        ASSERT_TRUE(m_physics->init());
        setObjectPhysicsManager(m_physics.get());
        registerPhysicsTypes(m_physics.get());
        m_clock.setFrameDelta(0.1f);
    }
    void TearDown() override
    {
        m_levels.reset();
        smgr()->getRootSceneNode()->removeAll();
        runState().setPlayer(nullptr, 0);
        registerSceneObjectClass(SOT_PLAYER, &createPlayerObject);
        setObjectPhysicsManager(nullptr);
        m_physics.reset();
        InputManager::setInstance(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        m_sound.reset();
        EquipmentFixture::TearDown();
    }

    // The HUD as far as the tool steps talk to it: present, its title shown, and the
    // tool-select sounds it was asked for.
    void withHud()
    {
        PlayerServices& services = playerServices();
        services.hasHud = [] { return true; };
        services.hasShownLevelTitle = [] { return true; };
        services.playToolSelectSound = [this](int kind) { m_selectSounds.push_back(kind); };
        services.setCrosshairToolIcon = [this](video::ITexture*) { ++m_crosshairIcons; };
    }

    // The mixer without a device on a bank of the events the tools play, with UI sound 54.
    void startSound()
    {
        std::string bank = "<SoundBank version=\"1\" name=\"Tools\">\n" + m_sample + "\n";
        for (const char* path : {kDenied, kEmptyLaunch, kToss})
            bank += std::string("<Event path=\"") + path + "\"><Sound sample=\"click\"/></Event>\n";
        tmp().write("Banks/Tools.bank", bank + "</SoundBank>\n");
        m_sound = std::make_unique<SoundManager>(0);
        m_sound->setOutputType(snd::OutputType::NoSoundManual);
        m_sound->setLoadBanksAtOnce(true);
        m_sound->setBankFolder("Banks/");
        m_sound->loadSoundConfigText("<Sounds><Sound id=\"54\" eventName=\"UI/Denied\"/></Sounds>", "inline");
        m_sound->initAudio();
        ASSERT_TRUE(m_sound->areBanksLoaded());
    }
    static std::string readText(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int played(const char* path) { return m_sound ? test::liveInstancesOf(*m_sound, path) : 0; }

    // A snap trap, a launch pad and a tripwire in the level, in that cycle order; the pack
    // holds those named.
    void loadThreeTools(std::initializer_list<const char*> owned = {"SnapTrap", "Launchpad", "Tripwire"},
                        const std::vector<Attr>& trapDefinition = {})
    {
        writeTool("SnapTrap", true);
        writeTool("Launchpad", true);
        writeTool("Tripwire", true);
        if (!trapDefinition.empty())
            writeDefinition("Content/Definitions/Tools/SnapTrap.xml", trapDefinition);
        loadPlayerLevel({}, "",
                        classInstance("Trap", 400, "Content/Levels/Tools/SnapTrap.irr")
                            + classInstance("Pad", 401, "Content/Levels/Tools/Launchpad.irr")
                            + classInstance("Wire", 402, "Content/Levels/Tools/Tripwire.irr"));
        tick(); // the instances make their tool systems
        ASSERT_NE(hero(), nullptr);
        ASSERT_EQ(getToolCycleList().size(), 3u);
        for (const char* name : owned)
            m_saves->setInventoryCount(("Content/Definitions/Tools/" + std::string(name) + ".xml").c_str(), 1);
        m_saves->updateInventoryCounts();
    }

    ToolUsePlayer* hero() const { return dynamic_cast<ToolUsePlayer*>(player()); }
    ClassObject* tool(const char* name) const { return named<ClassObject>(name); }
    InputActionMap* map() { return m_input->getActionMap(0, 0); }
    s32 action(const char* name) { return map()->findAction(name); }
    // The action goes down for one frame of input; the next frame lets it go.
    void press(s32 which)
    {
        map()->markActionTriggered(which);
        m_input->update(0.016f);
    }
    void release() { m_input->update(0.016f); }
    void switchWith(s32 which)
    {
        press(which);
        hero()->updateToolSwitching();
        release();
    }

    std::unique_ptr<InputManager> m_input;
    std::unique_ptr<PhysicsManager> m_physics;
    std::unique_ptr<SoundManager> m_sound;
    std::string m_sample;
    test::FrameClock m_clock;
    std::vector<int> m_selectSounds;
    int m_crosshairIcons = 0;
};

// ---- switching ----------------------------------------------------------------------------------

TEST_F(PlayerToolUseTest, CyclingWrapsAtBothEndsAndKeysPickByPosition)
{
    withHud();
    loadThreeTools();
    ToolUsePlayer* p = hero();
    ClassObject* trap = tool("Trap");
    ClassObject* pad = tool("Pad");
    ClassObject* wire = tool("Wire");

    struct Case
    {
        const char* what;
        ClassObject* from;
        const char* key;
        ClassObject* to;
    };
    const Case cases[] = {
        {"down from the last wraps to the first", wire, "Cycle Trap Down", trap},
        {"up from the first wraps to the last", trap, "Cycle Trap Up", wire},
        {"down steps on", trap, "Cycle Trap Down", pad},
        {"up steps back", wire, "Cycle Trap Up", pad},
        {"nothing selected: the previous tool", nullptr, "Cycle Trap Down", pad},
        {"key 3 names the third", trap, "Cycle Trap 3", wire},
        {"key 6 names none of three", pad, "Cycle Trap 6", pad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p->equipTool(pad); // the previous tool, for the case without a selection
        p->equipTool(c.from);
        m_selectSounds.clear();
        switchWith(action(c.key));
        EXPECT_EQ(p->getSelectedTool(), c.to);
        if (c.to == c.from)
            EXPECT_TRUE(m_selectSounds.empty());
        else
            EXPECT_EQ(m_selectSounds, std::vector<int>{findToolSystem(c.to)->getKind()});
    }
}

TEST_F(PlayerToolUseTest, OnlyOwnedToolsAreOfferedAndAKeyForAnotherIsRefused)
{
    withHud();
    loadThreeTools({"Launchpad"});
    ToolUsePlayer* p = hero();
    // One owned tool: cycling either way selects it.
    switchWith(action("Cycle Trap Up"));
    EXPECT_EQ(p->getSelectedTool(), tool("Pad"));

    // A key for a tool the pack lacks logs and changes nothing.
    m_log.clear();
    switchWith(action("Cycle Trap 1"));
    EXPECT_EQ(p->getSelectedTool(), tool("Pad"));
    EXPECT_TRUE(logHas("Warning: Player trying to switch to tool that is not in inventory."));

    // Put away with "Cycle Trap Off": the sound of -1 and no tool.
    m_selectSounds.clear();
    switchWith(action("Cycle Trap Off"));
    EXPECT_EQ(p->getSelectedTool(), nullptr);
    EXPECT_EQ(m_selectSounds, std::vector<int>{-1});

    // Until the HUD has shown the level's title nothing switches.
    playerServices().hasShownLevelTitle = [] { return false; };
    switchWith(action("Cycle Trap Up"));
    EXPECT_EQ(p->getSelectedTool(), nullptr);
}

// ---- the script's choice ------------------------------------------------------------------------

TEST_F(PlayerToolUseTest, TheSelectedToolVariableEquipsOnlyClassObjects)
{
    withHud();
    loadThreeTools();
    ToolUsePlayer* p = hero();
    VariableObject* selected = toolManager()->findVariable("SelectedTool");
    ASSERT_NE(selected, nullptr);
    p->updateToolUse();
    EXPECT_EQ(p->getSelectedTool(), nullptr) << "a number variable of 0 names no tool";
    ObjectReference toPlayer("@200.5");
    ASSERT_EQ(resolveObjectReferenceQuiet(selected, toPlayer, 0), p);

    struct Case
    {
        const char* text;
        ClassObject* expected;
    };
    const Case cases[] = {
        {"@401", tool("Pad")},
        {"0", nullptr},
        {"@400", tool("Trap")},
        {"@200.5", nullptr}, // the player: not a class
        {"@402", tool("Wire")},
        {"@999", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        selected->setValueText(core::stringw(c.text).c_str()); // as a script's Change Variable writes it
        p->updateToolUse();
        EXPECT_EQ(p->getSelectedTool(), c.expected);
    }
    // Equipping writes the variable back: the next read keeps the tool.
    p->equipTool(tool("Pad"));
    p->updateToolUse();
    EXPECT_EQ(p->getSelectedTool(), tool("Pad"));
    EXPECT_STREQ(selected->getNarrowText(), "@401");
}

// A tool made for the player's own list carries no id; selecting it gives it one, so the
// variable names it and the next tick does not take it away again.
TEST_F(PlayerToolUseTest, AToolMadeAtLoadStaysSelected)
{
    withHud();
    const std::string trap = writeTool("SnapTrap", true);
    loadPlayerLevel({str("ToolPath1", trap)}, "");
    tick();
    ASSERT_EQ(hero()->getToolClasses().size(), 1u);
    auto* made = static_cast<ClassObject*>(hero()->getToolClasses()[0].get());
    ASSERT_NE(findToolSystem(made), nullptr);
    hero()->equipTool(made);
    for (int i = 0; i < 3; ++i)
        hero()->updateToolUse();
    EXPECT_EQ(hero()->getSelectedTool(), made);
    EXPECT_GT(made->getID(), 0);
}

// ---- placing and deploying ----------------------------------------------------------------------

class PlacementTest : public PlayerToolUseTest
{
protected:
    void SetUp() override
    {
        PlayerToolUseTest::SetUp();
        withHud();
        startSound();
        loadThreeTools({"SnapTrap"}, {str("Category", "Tool"), {"bool", "Placeable", "true"},
                                      str("SoundToolToss", kToss), str("ToolPreviewPath", "Content/Models/SnapPreview.obj")});
        m_trap = tool("Trap");
        hero()->equipTool(m_trap);
        setVariableFloat(m_trap, "TrapHeld", 1.0f);
        hero()->setArmsState(11);
        aimAt(core::vector3df(40.0f, 0.0f, 40.0f));
    }
    void aimAt(const core::vector3df& point)
    {
        SceneObject* aim = hero()->getRaycastNode();
        ASSERT_NE(aim, nullptr);
        aim->setPosition(point);
        aim->updateAbsolutePosition();
    }
    // One tick of tool use, Fire Primary pressed on it or not.
    void use(bool fire)
    {
        if (fire)
            map()->markActionTriggered(InputActionMap::FIRE_PRIMARY);
        m_input->update(0.016f);
        hero()->updateToolUse();
    }
    // A static box standing where the preview is.
    PhysicsObject* wallAtPreview()
    {
        hero()->getPlacementPreview()->updateAbsolutePosition();
        const core::vector3df at = hero()->getPlacementPreview()->getAbsolutePosition();
        auto* wall = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        wall->drop();
        io::IAttributes* in = fileSystem()->createEmptyAttributes(driver());
        in->addEnum("PhysicsState", "Static", physicsStateLiterals);
        in->addVector3d("BoxExtents", core::vector3df(2, 2, 2));
        in->addVector3d("Position", at + core::vector3df(0, 1, 0));
        wall->deserializeAttributes(in);
        in->drop();
        return wall;
    }
    TimedAnimator* deployTimer() const
    {
        return dynamic_cast<TimedAnimator*>(findNodeAnimatorById(hero(), PlayerObject::kDeployTimerId));
    }
    ClassObject* m_trap = nullptr;
};

TEST_F(PlacementTest, APressOnTheFirstPlacingTickDeploysNothing)
{
    // The press ends the placing it started, without a deploy.
    use(true);
    EXPECT_TRUE(hero()->isPlacementValid());
    EXPECT_FALSE(hero()->isPlacing());
    EXPECT_EQ(hero()->getToolInFlight(), nullptr);
    EXPECT_EQ(deployTimer(), nullptr);
    EXPECT_EQ(hero()->getPlacementPreview()->getParent(), hero()->getRaycastOffset());
    EXPECT_EQ(played(kToss), 0);
    // Placing starts again from 0; once it has an age a press deploys.
    use(false);
    EXPECT_TRUE(hero()->isPlacing());
    EXPECT_NEAR(hero()->getPlacementTime(), 0.1f, 1e-4f);
    use(true);
    EXPECT_EQ(hero()->getToolInFlight(), m_trap);
    EXPECT_FALSE(hero()->isPlacing());
    EXPECT_EQ(played(kToss), 1);
}

TEST_F(PlacementTest, TheDeployFlightStartsLateOnThePlayerAndLandsAtTheAim)
{
    use(false);
    use(false);
    use(true);
    TimedAnimator* timer = deployTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getOwnerNode(), hero());
    EXPECT_FLOAT_EQ(timer->getDuration(), 0.15f);
    hero()->getRaycastOffset()->updateAbsolutePosition();
    const core::vector3df target = hero()->getRaycastOffset()->getAbsolutePosition();
    EXPECT_TRUE(hero()->m_deployArc[4].equals(target, 1e-3f));
    EXPECT_TRUE(hero()->m_deployArc[0].equals(hero()->getAbsolutePosition() - core::vector3df(0, 2, 0), 1e-3f));
    EXPECT_FALSE(hero()->getAimFollower()->isEnabled());

    // 0.23 s of delay, then 0.15 s of flight, in steps of 0.05 s.
    m_clock.setFrameDelta(0.05f);
    u32 ms = 1000;
    int steps = 0;
    while (hero()->getToolInFlight() && steps < 20) {
        ASSERT_EQ(deployTimer(), timer);
        timer->animateNode(hero(), ms += 50);
        ++steps;
    }
    EXPECT_EQ(hero()->getToolInFlight(), nullptr);
    EXPECT_GE(steps, 8) << "the flight waited for its delay";
    EXPECT_LE(steps, 9);
    EXPECT_TRUE(m_trap->getAbsolutePosition().equals(target, 1e-3f));
    EXPECT_EQ(getVariableFloat(m_trap, "TrapHeld"), 0.0f);
    // While the timer ran placing did not start again; now it may.
    use(false);
    EXPECT_FALSE(hero()->isPlacing()) << "the trap is no longer held";
}

TEST_F(PlacementTest, APressInsideAWallIsDeniedAndShakesThePreview)
{
    use(false);
    use(false);
    ASSERT_TRUE(hero()->isPlacementValid());
    PhysicsObject* wall = wallAtPreview();
    use(true);
    EXPECT_FALSE(hero()->isPlacementValid());
    EXPECT_EQ(played(kDenied), 1);
    EXPECT_FLOAT_EQ(hero()->getPlacementWobbleLeft(), 0.3f);
    EXPECT_EQ(hero()->getToolInFlight(), nullptr);
    EXPECT_TRUE(hero()->isPlacing());
    // The shake moves the preview off its holder's origin and ends after 0.3 s.
    use(false);
    EXPECT_GT(hero()->getPlacementPreview()->getPosition().getLength(), 0.0f);
    for (int i = 0; i < 4; ++i)
        use(false);
    EXPECT_LE(hero()->getPlacementWobbleLeft(), 0.0f);

    // A surface the aim refuses is no place either.
    wall->remove();
    use(false);
    ASSERT_TRUE(hero()->isPlacementValid());
    hero()->getAimFollower()->hitAccepted = true;
    use(true);
    EXPECT_EQ(played(kDenied), 2);
}

TEST_F(PlacementTest, PlacingEndsWhenSprintingOrWhenTheCursorIsBusy)
{
    use(false);
    ASSERT_TRUE(hero()->isPlacing());
    hero()->m_speedMultiplier = 2.0f;
    use(false);
    EXPECT_FALSE(hero()->isPlacing());
    EXPECT_EQ(hero()->getPlacementTime(), 0.0f);
    hero()->m_speedMultiplier = 1.0f;
    use(false);
    EXPECT_TRUE(hero()->isPlacing()) << "placing restarts";
    EXPECT_EQ(hero()->getPlacementTime(), 0.1f);
    playerServices().getHudCursorKind = [] { return 6; };
    use(false);
    EXPECT_FALSE(hero()->isPlacing());
}

// The gamepad's trigger effects follow what the hands do.
TEST_F(PlacementTest, TriggerEffectsFollowPlacingAndTheSling)
{
    const s32 fire = map()->getJoystickButtonCode(InputActionMap::FIRE_PRIMARY);
    struct Case
    {
        const char* what;
        void (*set)(ToolUsePlayer&);
        PlayerObject::TriggerEffect first, second;
    };
    const Case cases[] = {
        {"nothing special: both triggers plain", [](ToolUsePlayer&) {}, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"placing: a firm pull", [](ToolUsePlayer& p) { p.setPlacing(true); }, {fire, 2, 2, 4, 3}, {-1, 0, 0, 0, 0}},
        {"near a resident: plain though placing",
         [](ToolUsePlayer& p) {
             p.setPlacing(true);
             p.m_nearResident = true;
         },
         {1, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}},
        {"tools off: plain",
         [](ToolUsePlayer& p) { p.m_toolSystemEnabled = false; },
         {1, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hero()->setPlacing(false);
        hero()->m_nearResident = false;
        hero()->m_toolSystemEnabled = true;
        c.set(*hero());
        hero()->updateTrapControl();
        for (int i = 0; i < 2; ++i) {
            const PlayerObject::TriggerEffect& got = hero()->getTriggerEffect(i);
            const PlayerObject::TriggerEffect& want = i == 0 ? c.first : c.second;
            EXPECT_EQ(got.trigger, want.trigger) << i;
            EXPECT_EQ(got.mode, want.mode) << i;
            EXPECT_EQ(got.first, want.first) << i;
            EXPECT_EQ(got.second, want.second) << i;
            EXPECT_EQ(got.third, want.third) << i;
        }
    }
}

// ---- the lure sling -----------------------------------------------------------------------------

struct Runs
{
    int count = 0;
    void hit() { ++count; }
};

class SlingTest : public PlayerToolUseTest
{
protected:
    static constexpr const char* kSauce = "Content/Definitions/Tools/Sauce_Fizz.xml";
    static constexpr const char* kRock = "Content/Levels/Tools/Rock.irr";
    static constexpr const char* kZing = "Content/Definitions/Tools/Sauce_Zing.xml";
    static constexpr int kTriggers[] = {1102, 1103, 1104, 1107, 400};

    void loadSling()
    {
        withHud();
        startSound();
        writeDefinition(kSauce, {str("Category", "Sauce"), str("PlayerCountVariable", "FizzCount"),
                                 str("ToolPreviewPath", "Content/Models/Fizz.obj")});
        writeTool("Slingshot", false);
        writeDefinition(kZing, {str("Category", "Sauce"), str("PlayerCountVariable", "ZingCount")});
        loadPlayerLevel({str("LurePath1", kSauce), str("LurePath2", kRock), str("LurePath3", kZing)},
                        variable("FizzCount", 41, "0") + variable("ZingCount", 42, "1")
                            + "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Loaded\" />"
                              "<int name=\"Id\" value=\"610\" /></attributes></node>\n",
                        classInstance("Sling", 400, "Content/Levels/Tools/Slingshot.irr"));
        tick();
        ASSERT_NE(findToolSystem(tool("Sling")), nullptr);
        // The rig's sling triggers, their runs counted.
        ClassObject* manager = toolManager();
        for (std::size_t i = 0; i < std::size(kTriggers); ++i) {
            auto* trigger = static_cast<TriggerObject*>(createTriggerObject(manager, smgr()));
            trigger->drop();
            trigger->setID(kTriggers[i]);
            trigger->fired.addHandler(&m_runs[i], &Runs::hit);
            m_triggers[i] = trigger;
        }
        manager->rebuildRegistry();
        manager->getRegistry().collectObjects(manager);
        hero()->equipTool(tool("Sling"));
        ASSERT_TRUE(findToolSystem(tool("Sling"))->isActive());
    }
    int runs(int trigger) const
    {
        for (std::size_t i = 0; i < std::size(kTriggers); ++i)
            if (kTriggers[i] == trigger)
                return m_runs[i].count;
        return -1;
    }
    void setMet(int trigger, bool met)
    {
        for (std::size_t i = 0; i < std::size(kTriggers); ++i)
            if (kTriggers[i] == trigger)
                m_triggers[i]->setConditionMet(met);
    }
    // One tick of the sling, Fire Primary down on it or up.
    void sling(bool down)
    {
        if (down)
            map()->markActionTriggered(InputActionMap::FIRE_PRIMARY);
        m_input->update(0.016f);
        hero()->updateLureSling();
    }

    Runs m_runs[std::size(kTriggers)];
    TriggerObject* m_triggers[std::size(kTriggers)] = {};
};

TEST_F(SlingTest, SelectingTheRockShowsItAtHalfSize)
{
    loadSling();
    auto* loaded = dynamic_cast<PhysicsObject*>(toolManager()->findChildById(610, 0));
    ASSERT_NE(loaded, nullptr);
    setVariableFloat(toolManager(), "FizzCount", 3.0f);
    hero()->readLureCounts();
    hero()->selectLureSlot(1);
    EXPECT_EQ(hero()->getSelectedLurePath(), kRock);
    EXPECT_EQ(loaded->getScale(), core::vector3df(0.5f, 0.5f, 0.5f));
    hero()->selectLureSlot(0);
    EXPECT_EQ(hero()->getSelectedLurePath(), kSauce);
    EXPECT_EQ(loaded->getScale(), core::vector3df(1.0f, 1.0f, 1.0f));
    EXPECT_STREQ(loaded->getMeshFileName(), "Content/Models/Fizz.obj") << "a stocked slot shows its lure";
    setVariableFloat(toolManager(), "FizzCount", 0.0f);
    hero()->readLureCounts();
    hero()->refreshLureModel();
    EXPECT_STREQ(loaded->getMeshFileName(), "") << "an empty slot shows none";
}

TEST_F(SlingTest, LettingGoFiresTheLoadedLureOrPlaysTheEmptyLaunch)
{
    loadSling();
    sling(true);
    EXPECT_EQ(hero()->getLureFireAction(), InputActionMap::FIRE_PRIMARY);
    EXPECT_EQ(runs(1102), 1) << "pulled";
    setMet(1102, true);
    setMet(1107, true);
    sling(true);
    EXPECT_EQ(runs(1103), 0) << "held: not fired yet";
    EXPECT_EQ(runs(1102), 1) << "pulled once";

    // Let go with nothing in the slot: fired, no launch, the empty sound.
    sling(false);
    EXPECT_EQ(runs(1103), 1);
    EXPECT_EQ(runs(400), 0);
    EXPECT_EQ(played(kEmptyLaunch), 1);
    EXPECT_EQ(hero()->getCurrentLureCount(), 0);

    // With a lure: fired and launched from slot 0.
    setVariableFloat(toolManager(), "FizzCount", 2.0f);
    sling(false);
    EXPECT_EQ(runs(1103), 2);
    EXPECT_EQ(runs(400), 1);
    EXPECT_EQ(played(kEmptyLaunch), 1);
    EXPECT_EQ(hero()->getCurrentLureCount(), 2);

    // Let go while "Cancel" is pressed: cancelled instead.
    map()->markActionTriggered(hero()->m_actions[PlayerObject::AS_CANCEL]);
    sling(false);
    EXPECT_EQ(runs(1104), 1);
    EXPECT_EQ(runs(1103), 2);
}

// "Toggle Lure Up" and the sauce keys move over the owned slots only, wrapping around.
TEST_F(SlingTest, LureKeysStepOverTheOwnedSlots)
{
    loadSling();
    setVariableFloat(toolManager(), "FizzCount", 1.0f);
    hero()->readLureCounts();
    ASSERT_EQ(hero()->getSelectedLureSlot(), 0);
    press(action("Toggle Lure Up"));
    hero()->updateLureSling();
    release();
    EXPECT_EQ(hero()->getSelectedLureSlot(), 2) << "the rock is not owned";
    switchWith(action("Cycle Sauce Right"));
    EXPECT_EQ(hero()->getSelectedLureSlot(), 0);
    switchWith(action("Cycle Sauce Left"));
    EXPECT_EQ(hero()->getSelectedLureSlot(), 2);
    // A request from a script does the same on the next tick, once.
    hero()->requestLureToggle();
    hero()->updateLureSling();
    EXPECT_EQ(hero()->getSelectedLureSlot(), 0);
    hero()->updateLureSling();
    EXPECT_EQ(hero()->getSelectedLureSlot(), 0);
}

// Every tick of play runs the four steps: with a tool selected, a sling rig and a lure slot
// they allocate nothing.
TEST_F(SlingTest, SteadyTicksAllocateNothing)
{
    loadSling();
    setVariableFloat(toolManager(), "FizzCount", 2.0f);
    ToolUsePlayer* p = hero();
    for (int i = 0; i < 3; ++i) {
        p->updateToolUse();
        p->updateToolSwitching();
        p->updateLureSling();
        p->updateTrapControl();
    }
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    for (int i = 0; i < 10; ++i) {
        p->updateToolUse();
        p->updateToolSwitching();
        p->updateLureSling();
        p->updateTrapControl();
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
}

} // namespace
