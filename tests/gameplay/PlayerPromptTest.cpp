// The player's interaction prompt over a resident aimed at through the level's real picker on
// real Bullet, the celebration flag read from real quests, and the exit name shown for exit
// volumes the player looks at.
#include "../objects/NodePickFixture.h"

#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gameplay/QuestServices.h"
#include "gameplay/ToolSystem.h"
#include "scene/ClassObject.h"
#include "triggers/Action.h"
#include "triggers/ExitHint.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "CountingNew.h"

using namespace irr;
using core::vector3df;

namespace {

// The using-declarations republish inherited members of PlayerObject as public, so a case can put
// the player straight into a state instead of playing through to it.
class PromptPlayer : public PlayerObject
{
public:
    PromptPlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_armsState;
    using PlayerObject::m_cameraObject;
    using PlayerObject::m_finalBattle;
    using PlayerObject::m_frozen;
    using PlayerObject::m_lureFireAction;
    using PlayerObject::m_netTargetInRange;
    using PlayerObject::m_pickupInProgress;
    using PlayerObject::m_placing;
    using PlayerObject::m_selectedTool;
    using PlayerObject::m_slingPullLatch;
    using PlayerObject::m_toolSystemEnabled;
};

// A resident the player can aim at: a pickable kinematic box that answers the prompt's questions.
class StubResident : public PhysicsObject, public InteractiveResident
{
public:
    StubResident(scene::ISceneNode* parent, scene::ISceneManager* manager) : PhysicsObject(parent, manager, -1) {}
    const wchar_t* getFirstName() override { return L"Pim"; }
    bool isTalkable() override { return talkable; }
    bool isFeedable() override { return feedable; }
    // Both flags have to hold. With feedable set and packHasCreatures cleared the prompt keeps
    // kind 2 but comes out as not allowed, which a case below relies on.
    bool canBeFedNow() override { return feedable && packHasCreatures; }
    bool canOfferFeeding() override { return offersFeeding; }
    bool isUnresponsive() override { return unresponsive; }
    bool isInSceneBehaviorActive() override { return inScene; }
    // Restores the values the fields start with, so a case states just what differs from a
    // talkable, feedable resident with creatures in the pack.
    void reset()
    {
        talkable = feedable = packHasCreatures = true;
        offersFeeding = unresponsive = inScene = false;
    }

    bool talkable = true;
    bool feedable = true;
    bool packHasCreatures = true;
    bool offersFeeding = false;
    bool unresponsive = false;
    bool inScene = false;
};

// An exit action: it leads to a level and is titled by a trigger.
class StubExit : public Action, public ExitHint
{
public:
    // The path is copied into a string of this object, so the pointer handed out by
    // getTargetLevelPath() lives as long as the action does.
    StubExit(SceneObject* owner, const char* level) : Action(owner), m_level(level) {}
    const char* getTargetLevelPath() const override { return m_level.c_str(); }
    SceneObject* getTitleTrigger() const override { return title; }

    // Null until a test assigns it. It may be the exit's own trigger or a separate one, and the
    // exit tests below expect different behaviour for the two.
    SceneObject* title = nullptr;

private:
    std::string m_level;
};

// Holds what the player last sent through the setInstruction and setPromptFlags services. The kind
// starts at -1, a value no case expects, so a prompt that was not sent cannot pass for kind 0.
struct Instruction
{
    std::wstring name;
    int kind = -1;
    bool normal = false;
    bool shown = false;
    bool allowed = false;
};

class PlayerPromptTest : public objtest::NodePickFixture
{
protected:
    // The box is centred half a unit further, at z = 30, with extents of 0.5, so distances in
    // promptAt() count to the surface that the aim hits and not to the centre.
    static constexpr float kResidentFace = 29.5f; // the near face of the resident's box

    void SetUp() override
    {
        NodePickFixture::SetUp();
        m_pick = picker(false);
        m_stage = smgr()->addEmptySceneNode();
        // In Irrlicht a hidden node does not pass OnAnimate on to its children. The player under
        // this stage is therefore driven by the direct calls in the tests and not by the scene's
        // own animation pass.
        m_stage->setVisible(false);
        m_player = new PromptPlayer(m_stage, smgr());
        // The parent node grabbed its own reference on construction, so dropping the creator's one
        // leaves the scene as owner. The same pattern follows each scene object made with new
        // here.
        m_player->drop();
        m_eye = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
        m_eye->drop();
        // The prompt aims from this object, so the tests move the eye and leave the player node
        // where it is.
        m_player->m_cameraObject.set(m_eye);
        // The services are shared global state and the lambdas below capture this fixture. They
        // must be taken out again in TearDown(), before the members they read are gone.
        PlayerServices& services = playerServices();
        services.hasHud = [] { return true; };
        services.getHudCursorKind = [this] { return m_cursor; };
        services.getHudCursorProgress = [this] { return m_progress; };
        services.setInstruction = [this](const wchar_t* name, int kind, bool normal) {
            m_shown.name = name;
            m_shown.kind = kind;
            m_shown.normal = normal;
        };
        services.setPromptFlags = [this](bool shown, bool allowed) {
            m_shown.shown = shown;
            m_shown.allowed = allowed;
        };
        services.setPromptText = [this](const wchar_t* text) { m_exitText = text; };
        // The pointer is read on each call, so a test can swap or clear m_quests between updates
        // without installing the service again. An empty m_quests gives null, meaning no quest
        // manager.
        services.getQuestManager = [this] { return m_quests.get(); };
    }
    void TearDown() override
    {
        // The feeding target is also kept outside the fixture, so it is cleared first. The
        // services go next, before the exits and quests, so that no callback can reach destroyed
        // members, and the base fixture comes last.
        setFeedingTarget(nullptr);
        playerServices() = PlayerServices();
        m_exits.clear();
        m_quests.reset();
        NodePickFixture::TearDown();
    }

    // A null parent means the scene root. Passing false for pickable leaves the resident unable to
    // be hit by the aim itself, so that another part of the same class has to lead to it.
    StubResident* makeResident(scene::ISceneNode* parent = nullptr, bool pickable = true)
    {
        auto* resident = new StubResident(parent ? parent : smgr()->getRootSceneNode(), smgr());
        resident->drop();
        io::IAttributes* a = attributes();
        a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
        a->addVector3d("BoxExtents", vector3df(0.5f));
        a->addVector3d("Position", vector3df(0, 0, kResidentFace + 0.5f));
        a->addBool("IsPickable", pickable);
        resident->deserializeAttributes(a);
        addMeshNode(resident, vector3df(0.5f));
        return resident;
    }

    // The eye stands on the aim line that far in front of the resident; one frame of aiming,
    // then the prompt, with "Interact Secondary" pressed this frame when asked.
    const Instruction& promptAt(float distance, bool press = false)
    {
        // The aim runs along +Z. A distance of 19 puts the eye at z = 29.5 - 19 = 10.5, and 21
        // puts it at 8.5.
        m_eye->setPosition(vector3df(0, 0, kResidentFace - distance));
        // setPosition() changes just the relative transform. The absolute one has to be refreshed
        // before the frame below, or the aim could start from the previous place.
        m_eye->updateAbsolutePosition();
        frame(false);
        // The press is marked before the input update, so that the update has taken it in by the
        // time the prompt asks for it.
        if (press)
            m_input->getActionMap(0, 0)->markActionTriggered(
                m_input->getActionMap(0, 0)->findAction("Interact Secondary"));
        m_input->update(0.016f);
        // Cleared right before the call, so whatever is returned was sent by this one update and
        // not left over from an earlier one.
        m_shown = Instruction();
        m_player->updateInteractionPrompt();
        // This is a reference to the shared m_shown, not a copy. The next promptAt() overwrites
        // it, so a caller has to finish its checks on one result before asking for another.
        return m_shown;
    }

public: // the cases' set-up functions reach these
    using NodePickFixture::m_input;
    NodePickObject* m_pick = nullptr;
    scene::ISceneNode* m_stage = nullptr;
    PromptPlayer* m_player = nullptr;
    SceneObject* m_eye = nullptr;
    // Here 5 is the crosshair of a resident. With another value, such as 1, a press does not open
    // the feeding screen.
    int m_cursor = 5;
    // How far the hold has filled, from 0 to 1. Full by default, so tests that do not care about
    // the hold get the prompt at once.
    float m_progress = 1.0f;
    Instruction m_shown;
    // Differs from the empty text that the player sends when no exit qualifies, so a missing call
    // and an empty name can be told apart.
    std::wstring m_exitText = L"unset";
    std::unique_ptr<QuestManager> m_quests;
    // Held by pointer because the raw address of each exit is handed to the player. Growing the
    // vector moves the pointers but leaves the exits where they are.
    std::vector<std::unique_ptr<StubExit>> m_exits;
};

TEST_F(PlayerPromptTest, AResidentWithinTwentyUnitsShowsWhatTheButtonWouldDo)
{
    StubResident* pim = makeResident();
    struct Case
    {
        const char* what;
        // A plain function pointer, which is enough because the lambdas in the table capture
        // nothing.
        void (*set)(StubResident&);
        int kind;
        bool allowed;
    };
    const Case cases[] = {
        {"feedable with creatures in the pack", [](StubResident&) {}, 2, true},
        {"feedable with an empty pack", [](StubResident& r) { r.packHasCreatures = false; }, 2, false},
        {"offers the feeding screen",
         [](StubResident& r) {
             r.feedable = false;
             r.offersFeeding = true;
         },
         3, true},
        {"only talks", [](StubResident& r) { r.feedable = false; }, 1, true},
        {"silent and busy",
         [](StubResident& r) {
             r.talkable = false;
             r.unresponsive = true;
         },
         4, true},
        {"silent in a scene",
         [](StubResident& r) {
             r.talkable = false;
             r.inScene = true;
         },
         1, true},
        {"silent and idle", [](StubResident& r) { r.talkable = false; }, 0, true},
    };
    // The table also fixes precedence. Feeding wins over talking, since the first case is both and
    // gives 2, and the feeding screen wins over talking too, giving 3. Clearing talkable drops the
    // prompt to 0 even though the resident is still feedable, unless it is unresponsive (4) or in
    // a scene (1).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pim->reset();
        c.set(*pim);
        const Instruction& near = promptAt(19.0f);
        EXPECT_EQ(near.kind, c.kind);
        // Kinds 1 to 3 carry the resident's name. Kinds 0 and 4 are expected with an empty one.
        EXPECT_EQ(near.name, c.kind >= 1 && c.kind <= 3 ? L"Pim" : L"");
        EXPECT_TRUE(near.normal);
        EXPECT_TRUE(near.shown);
        EXPECT_EQ(near.allowed, c.allowed);
        EXPECT_TRUE(m_player->isNearResident());
        EXPECT_EQ(m_player->getNearestResident(), pim);

        // One unit either side of the limit of twenty. From here on near shows these values as
        // well, because both references name the same object.
        const Instruction& far = promptAt(21.0f);
        EXPECT_EQ(far.kind, 0);
        EXPECT_EQ(far.name, L"");
        EXPECT_FALSE(m_player->isNearResident());
    }
    // The last prompt was out of range and sent an empty name, yet the player still remembers the
    // name of the last resident it was near.
    EXPECT_EQ(m_player->getNearestResidentName(), core::stringw(L"Pim"));
}

TEST_F(PlayerPromptTest, TheFeedingScreenOpensOnlyWhenTheResidentOffersIt)
{
    StubResident* pim = makeResident();
    // An empty pack: the prompt shows, the press does nothing.
    pim->packHasCreatures = false;
    // The default resident does not offer feeding and here its pack is empty as well, so the press
    // must leave the target null.
    promptAt(10.0f, true);
    EXPECT_EQ(getFeedingTarget(), nullptr);
    // Not while the crosshair is not the resident's, nor before the hold has filled halfway.
    pim->reset();
    pim->offersFeeding = true;
    m_cursor = 1;
    promptAt(10.0f, true);
    EXPECT_EQ(getFeedingTarget(), nullptr);
    m_cursor = 5;
    // Exactly half is not enough: the prompt stays at kind 0 and the press is ignored. The hold
    // has to get past 0.5.
    m_progress = 0.5f;
    EXPECT_EQ(promptAt(10.0f, true).kind, 0);
    EXPECT_EQ(getFeedingTarget(), nullptr);
    m_progress = 1.0f;
    promptAt(10.0f, true);
    // The resident is still feedable here as well. The offer alone decides whether the press opens
    // the screen, not the kind of prompt on show.
    EXPECT_EQ(getFeedingTarget(), pim);
    // The target is a handle: a removed resident reads as none.
    pim->remove();
    // The scene held the reference that kept the resident alive, so pim must not be dereferenced
    // after the removal. Comparing against null is all that is left to do.
    EXPECT_EQ(getFeedingTarget(), nullptr);
    EXPECT_EQ(promptAt(10.0f).kind, 0);
    EXPECT_EQ(m_player->getNearestResident(), nullptr);
}

TEST_F(PlayerPromptTest, APartOfTheResidentsClassAnswersForItAndFrozenWinsOverAll)
{
    // The class object holds two parts: a door that can be picked, standing on the aim line, and
    // the resident, which cannot be picked. The prompt has to get from the first to the second
    // through their common class.
    auto* home = new ClassObject(smgr()->getRootSceneNode(), smgr(), 600);
    home->drop();
    PhysicsObject* door = load(
        [](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Kinematic", physicsStateLiterals);
            a->addVector3d("BoxExtents", vector3df(0.5f));
            a->addVector3d("Position", vector3df(0, 0, kResidentFace + 0.5f));
            a->addBool("IsPickable", true);
        },
        {}, home);
    addMeshNode(door, vector3df(0.5f));
    StubResident* pim = makeResident(home, false);
    // Far off the aim line and more than fifty units from the eye. The prompt still appears at 10,
    // so the range is measured to the part that was hit and not to the resident.
    pim->setPosition(vector3df(50, 0, 0));
    pim->setID(PlayerObject::kResidentId);
    // The registry is rebuilt after the ID is set, because the resident is to be found under that
    // ID. Rebuilt earlier, it would have seen the old one.
    home->rebuildRegistry();
    home->getRegistry().collectObjects(home);

    EXPECT_EQ(promptAt(10.0f).kind, 2);
    EXPECT_EQ(m_player->getNearestResident(), pim);

    m_player->m_finalBattle = true;
    // The final battle clears the normal flag. It stays on for the rest of the test, so kind 16
    // below is checked with both states set.
    EXPECT_FALSE(promptAt(10.0f).normal);
    m_player->m_frozen = true;
    EXPECT_EQ(promptAt(10.0f).kind, 16);
    // At 25 units the resident is out of range, and kind 16 still shows, so being frozen does not
    // depend on having a target. The name stays empty.
    EXPECT_EQ(promptAt(25.0f).kind, 16);
    EXPECT_EQ(m_shown.name, L"");
}

TEST_F(PlayerPromptTest, StickersWaitForTheMajorCelebrationUnlessTheGameHasNone)
{
    struct Case
    {
        const char* what;
        const char* quests; // null: no quest manager at all
        bool completed;
        // True for just one of the four rows: the quest has to exist and be unfinished. A game
        // without the quest must not keep the stickers waiting for something that cannot happen.
        bool waiting;
    };
    const Case cases[] = {
        {"no quests at all", nullptr, false, false},
        {"no such quest", "<Quest name=\"Other\"><QuestRequirement /></Quest>", false, false},
        {"not yet done", "<Quest name=\"MajorCelebration1\"><QuestRequirement /></Quest>", false, true},
        {"done", "<Quest name=\"MajorCelebration1\"><QuestRequirement /></Quest>", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a manager. The service reads m_quests afresh, so the next
        // update sees either null or the manager built below.
        m_quests.reset();
        if (c.quests) {
            m_quests = std::make_unique<QuestManager>(nullptr, nullptr);
            const std::string file = std::string("<?xml version=\"1.0\"?>\n<Quests>\n") + c.quests + "</Quests>\n";
            m_quests->loadFromBytes(file, "Quests.xml");
            if (c.completed) {
                QuestChangeRequest done;
                done.state = QS_Completed;
                done.questName = "MajorCelebration1";
                // Completion goes through a state request by quest name, as the loaded file itself
                // carries no finished state.
                m_quests->setQuestState(done);
            }
        }
        // The flag is worked out during the prompt update, so it has to run before
        // hasNoMajorCelebration() is asked.
        m_player->updateInteractionPrompt();
        EXPECT_EQ(m_player->hasNoMajorCelebration(), c.waiting);
    }
}

// A tool class of that file with its tool system, and a trigger of the id inside it.
ClassObject* makeTool(scene::ISceneManager* smgr, const char* file)
{
    auto* tool = new ClassObject(smgr->getRootSceneNode(), smgr, -1);
    tool->drop();
    tool->setFileName(file);
    tool->setClassSystem(new ToolSystem(tool, true));
    return tool;
}
TriggerObject* addTrigger(ClassObject* tool, s32 id)
{
    auto* trigger = static_cast<TriggerObject*>(createTriggerObject(tool, tool->getSceneManager()));
    trigger->drop();
    // The ID is set before the registry rebuild, so that the tool's lookup by ID can find the new
    // trigger.
    trigger->setID(id);
    tool->rebuildRegistry();
    return trigger;
}

TEST_F(PlayerPromptTest, TheHeldToolsArmsStateChoosesItsPrompt)
{
    ClassObject* trap = makeTool(smgr(), "Content/Levels/Tools/SnapTrap.irr");
    ClassObject* tripwire = makeTool(smgr(), "Content/Levels/Tools/Tripwire.irr");
    // Both triggers sit in the same tripwire. The end of the test sets them one at a time to show
    // that one alone does not arm it.
    TriggerObject* armed[] = {addTrigger(tripwire, 308), addTrigger(tripwire, 7)};
    struct Case
    {
        const char* what;
        s32 armsState;
        void (*set)(PlayerPromptTest&);
        int kind;
        // Separate from the kind: a trap held but not placed still reports kind 5, just with the
        // prompt hidden. It is the one row that expects false.
        bool shown;
    };
    const auto none = [](PlayerPromptTest&) {};
    const Case cases[] = {
        {"a trap held, placed", 11, [](PlayerPromptTest& t) { t.m_player->m_placing = true; }, 5, true},
        {"a trap held, not placed", 22, none, 5, false},
        {"the snap trap ready", 13, none, 6, true},
        {"the bomb aimed", 17, none, 7, true},
        {"the launch pad ready", 20, none, 8, true},
        {"the tripwire ready and idle", 24, none, 10, true},
        {"the slingshot loaded", 26, none, 13, true},
        {"the hookshot ready", 28, none, 14, true},
        {"nothing in hand", 0, none, 0, true},
        {"the pick-up crosshair", 13, [](PlayerPromptTest& t) { t.m_cursor = 6; }, 0, true},
        {"the blocked crosshair", 13, [](PlayerPromptTest& t) { t.m_cursor = 4; }, 0, true},
        {"tools switched off", 13, [](PlayerPromptTest& t) { t.m_player->m_toolSystemEnabled = false; }, 0, true},
        {"a pick-up under way", 13, [](PlayerPromptTest& t) { t.m_player->m_pickupInProgress = true; }, 0, true},
        {"no tool selected", 13, [](PlayerPromptTest& t) { t.m_player->m_selectedTool.set(nullptr); }, 0, true},
        {"a net target", 13, [](PlayerPromptTest& t) { t.m_player->m_netTargetInRange = true; }, 15, true},
        {"frozen", 13, [](PlayerPromptTest& t) { t.m_player->m_frozen = true; }, 16, true},
        {"the sling pulled and fire held", 26,
         [](PlayerPromptTest& t) {
             // The same arms state 26 gives 13 when the slingshot is merely loaded. The pull latch
             // together with the held fire action turns it into 12.
             t.m_player->m_slingPullLatch = true;
             t.m_input->getActionMap(0, 0)->markActionTriggered(t.m_player->m_lureFireAction);
             t.m_input->update(0.016f);
         },
         12, true},
    };
    // State 13 with the trap selected gives 6, and the rows that reuse 13 change one thing each. A
    // different crosshair, tools switched off, a pick-up under way or no tool give 0, while a net
    // target or being frozen puts its own kind in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_cursor = 0;
        m_player->m_selectedTool.set(trap);
        m_player->m_placing = m_player->m_pickupInProgress = m_player->m_netTargetInRange = false;
        m_player->m_frozen = m_player->m_slingPullLatch = false;
        m_player->m_toolSystemEnabled = true;
        // The state and all the flags are set before the case's own function runs, so that its
        // change is not overwritten and nothing carries over from the row before.
        m_player->m_armsState = c.armsState;
        c.set(*this);
        m_player->updateInteractionPrompt();
        EXPECT_EQ(m_shown.kind, c.kind);
        EXPECT_EQ(m_shown.shown, c.shown);
    }

    // A tripwire whose two arming triggers have met shows its own prompt in any other state.
    m_cursor = 0;
    // State 0 gave kind 0 in the table, so the 11 below can come from the two triggers alone. The
    // latch is cleared because the last row left it set.
    m_player->m_armsState = 0;
    m_player->m_slingPullLatch = false;
    m_player->m_selectedTool.set(tripwire);
    armed[0]->setConditionMet(true);
    m_player->updateInteractionPrompt();
    EXPECT_EQ(m_shown.kind, 0);
    armed[1]->setConditionMet(true);
    m_player->updateInteractionPrompt();
    EXPECT_EQ(m_shown.kind, 11);
}

TEST_F(PlayerPromptTest, TheGamepadLightFollowsTheSnapTrapAndTheNet)
{
    m_player->updateControllerLight();
    EXPECT_EQ(m_player->getControllerLightColor(), 0u);
    // The trap is just added to the scene and is not made the selected tool, yet the light takes
    // its sticker colour.
    ClassObject* trap = makeTool(smgr(), "Content/Levels/Tools/SnapTrap.irr");
    m_player->updateControllerLight();
    EXPECT_EQ(m_player->getControllerLightColor(), findToolSystem(trap)->getStickerColor().color);
    // The trap is still in the scene, so this shows that a net target takes precedence over its
    // colour.
    m_player->m_netTargetInRange = true;
    m_player->updateControllerLight();
    EXPECT_EQ(m_player->getControllerLightColor(), 0xFFC8C8FFu);
}

TEST_F(PlayerPromptTest, ASteadyPromptAndExitCheckAllocateNothing)
{
    StubResident* pim = makeResident();
    pim->offersFeeding = true;
    auto* trigger = static_cast<TriggerObject*>(createTriggerObject(smgr()->getRootSceneNode(), smgr()));
    trigger->drop();
    trigger->setTriggerCondition(2);
    trigger->setPosition(vector3df(0, 0, 20));
    trigger->updateAbsolutePosition();
    m_exits.push_back(std::make_unique<StubExit>(trigger, "Content/Levels/Far_Shore.irr"));
    m_exits.back()->title = trigger;
    m_player->addEndLevelAction(m_exits.back().get());
    m_quests = std::make_unique<QuestManager>(nullptr, nullptr);
    m_quests->loadFromBytes("<?xml version=\"1.0\"?>\n<Quests><Quest name=\"MajorCelebration1\"><QuestRequirement />"
                            "</Quest></Quests>\n",
                            "Quests.xml");
    // The first pass runs outside the count, as it may fill caches and grow strings. It also
    // leaves the texts in m_shown and m_exitText, so the callbacks in the loop assign equal text
    // into strings that already have the room.
    promptAt(10.0f);
    m_player->updateQuestMarkerText();
    // Stops the test if the resident or the exit is not really showing. Counting over updates that
    // had nothing to do would prove little.
    ASSERT_EQ(m_shown.kind, 2);
    ASSERT_EQ(m_exitText, L"Far Shore");

    SKIP_WITHOUT_ALLOCATION_COUNTING();
    const std::size_t before = countedAllocations();
    // Nothing but the four updates belongs in this loop. A test macro or a string built here could
    // allocate and be counted against the player.
    for (int i = 0; i < 30; ++i) {
        m_player->updateInteractionPrompt();
        m_player->updateQuestMarkerText();
        m_player->updatePinnedQuestCheck();
        m_player->updateControllerLight();
    }
    EXPECT_EQ(countedAllocations() - before, 0u);
}

class ExitNameTest : public PlayerPromptTest
{
protected:
    // An exit volume: a trigger box of the half size at the position, "On Object Inside",
    // with an action leading to "Content/Levels/Far_Shore.irr" that it titles itself.
    TriggerObject* makeExit(const vector3df& at, float halfSize)
    {
        auto* trigger = static_cast<TriggerObject*>(createTriggerObject(smgr()->getRootSceneNode(), smgr()));
        trigger->drop();
        trigger->setTriggerCondition(2);
        trigger->setPosition(at);
        // The scale serves as the half size: an exit at z = 41 with 1.0 has its near face at z =
        // 40.
        trigger->setScale(vector3df(halfSize));
        // No frame runs in these tests, so the absolute transform has to be refreshed by hand for
        // the new position and scale to count.
        trigger->updateAbsolutePosition();
        m_exits.push_back(std::make_unique<StubExit>(trigger, "Content/Levels/Far_Shore.irr"));
        m_exits.back()->title = trigger;
        m_player->addEndLevelAction(m_exits.back().get());
        return trigger;
    }
    // The eye at the origin looking down +Z; the text shown after one update.
    std::wstring exitText()
    {
        m_eye->setPosition(vector3df(0, 0, 0));
        m_eye->updateAbsolutePosition();
        m_exitText = L"unset";
        m_player->updateQuestMarkerText();
        return m_exitText;
    }
    // Turns from +Z towards +X on the ground plane. For 39 degrees and a distance of 40 it gives
    // about x = 25.2 and z = 31.1.
    static vector3df along(float degrees, float distance)
    {
        const float radians = degrees * core::DEGTORAD;
        return vector3df(std::sin(radians) * distance, 0, std::cos(radians) * distance);
    }
};

TEST_F(ExitNameTest, AnExitNamesItsLevelWhenLookedAtFromNearby)
{
    struct Case
    {
        const char* what;
        vector3df at;
        float halfSize;
        bool named;
    };
    // The limits are bracketed: 40 units ahead is named and 60 is not, 39 degrees is named and 41
    // is not. The angle rows use a tiny box so that its width does not blur the angle. The last
    // row has its near face at 135 - 95 = 40, like the first, but its centre is 135 units off, and
    // that refuses it.
    const Case cases[] = {
        {"40 units ahead", vector3df(0, 0, 41), 1.0f, true},
        {"60 units ahead", vector3df(0, 0, 61), 1.0f, false},
        {"39 degrees aside", along(39, 40), 0.01f, true},
        {"41 degrees aside", along(41, 40), 0.01f, false},
        {"behind", vector3df(0, 0, -20), 1.0f, false},
        {"the eye inside it", vector3df(0, 0, 0), 5.0f, true},
        {"near, but its centre 95 units away across the ground", vector3df(0, 0, 135), 95.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TriggerObject* exit = makeExit(c.at, c.halfSize);
        EXPECT_EQ(exitText(), c.named ? L"Far Shore" : L"");
        // Earlier exits stay registered with the player until TearDown(). Switching each one off
        // keeps it from naming itself in the next case.
        exit->setActive(false);
    }
}

TEST_F(ExitNameTest, AnExitTitledElsewhereNeedsItsTitleMetAndAMetExitIsPassed)
{
    // At 500 units the exit is far outside the range of the previous test. The name that appears
    // below therefore depends on the separate title trigger and not on where the player looks.
    TriggerObject* exit = makeExit(vector3df(0, 0, 500), 1.0f);
    auto* title = static_cast<TriggerObject*>(createTriggerObject(smgr()->getRootSceneNode(), smgr()));
    title->drop();
    m_exits.back()->title = title;
    EXPECT_EQ(exitText(), L"");
    title->setConditionMet(true);
    EXPECT_EQ(exitText(), L"Far Shore");
    exit->setConditionMet(true);
    EXPECT_EQ(exitText(), L"");
    // An exit whose trigger is gone counts no more.
    exit->setConditionMet(false);
    exit->remove();
    EXPECT_EQ(exitText(), L"");
}

} // namespace

// ---- the player colour ----------------------------------------------------------------------

#include "PlayerTestSupport.h"
#include "gameplay/PlayerColors.h"

#include <IImage.h>
#include <IMeshSceneNode.h>
#include <ITexture.h>

namespace {

class ColourPlayer : public PlayerObject
{
public:
    ColourPlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_armsRig;
};

class PlayerColourTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        // The definition and texture paths are relative, so the process has to stand in the
        // temporary folder while they are written and loaded.
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
        // The colour table outlives a single test, so it is emptied here and again in TearDown().
        clearPlayerColors();
        // The names count from 1 while the saved index counts from 0, so index 0 picks Color1. The
        // first path gets a real image below, the second has no file, and the third climbs out
        // with ".." and is refused.
        tmp().write(PlayerObject::kDefinitionPath,
                    "<?xml version=\"1.0\"?>\n<Definition>\n"
                    "<Attribute type=\"color\" name=\"Color1\" value=\"ff2040ff\" />\n"
                    "<Attribute type=\"string\" name=\"ColorPath1\" value=\"Content/Textures/Hands/Blue.png\" />\n"
                    "<Attribute type=\"color\" name=\"Color2\" value=\"ffff4020\" />\n"
                    "<Attribute type=\"string\" name=\"ColorPath2\" value=\"Content/Textures/Hands/Missing.png\" />\n"
                    "<Attribute type=\"color\" name=\"Color3\" value=\"ff20ff40\" />\n"
                    "<Attribute type=\"string\" name=\"ColorPath3\" value=\"../Hands/Outside.png\" />\n"
                    "</Definition>\n");
        tmp().write("Content/Textures/Hands/Readme.txt", "hand colours\n"); // makes the folder
        video::IVideoDriver* driver = device()->getVideoDriver();
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(2, 2));
        // The same colour as Color1: 255, 32, 64 and 255 are ff, 20, 40 and ff.
        image->fill(video::SColor(255, 32, 64, 255));
        ASSERT_TRUE(driver->writeImageToFile(image, "Content/Textures/Hands/Blue.png"));
        image->drop();

        m_player = new ColourPlayer(smgr()->getRootSceneNode(), smgr());
        m_player->drop();
        m_body = smgr()->addCubeSceneNode(1.0f, m_player);
        // The arms' mesh below bears the same name, but the arms hang under the scene root and not
        // under the player, which reaches them through the rig set at the end.
        m_body->setName("MeshNode");
        m_arms = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        m_arms->drop();
        m_armsMesh = smgr()->addCubeSceneNode(1.0f, m_arms);
        m_armsMesh->setName("MeshNode");
        m_player->m_armsRig.set(m_arms);
    }
    void TearDown() override
    {
        clearPlayerColors();
        PlayerFixture::TearDown();
        m_cwd.reset();
    }

    // Gives an empty string for a node without a texture, so tests can compare paths without
    // handling null.
    static std::string textureOf(scene::ISceneNode* node)
    {
        video::ITexture* texture = node->getMaterial(0).getTexture(0);
        return texture ? texture->getName().getPath().c_str() : "";
    }
    // Applies the colour of the saved index; the warnings it wrote.
    std::string applyColour(int index)
    {
        setSaveInt("PlayerColorIndex", index);
        // The capture covers the applying alone. Warnings written while the table loads do not
        // show up in the returned text.
        testing::internal::CaptureStdout();
        m_player->applyPlayerColor();
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    ColourPlayer* m_player = nullptr;
    scene::ISceneNode* m_body = nullptr;
    PhysicsObject* m_arms = nullptr;
    scene::ISceneNode* m_armsMesh = nullptr;
};

int countWarnings(const std::string& log)
{
    int count = 0;
    // Counts occurrences of the word, not lines, so a message holding it twice would count as two.
    // Stepping on by one character is enough to get past the match just found.
    for (std::size_t at = log.find("Warning"); at != std::string::npos; at = log.find("Warning", at + 1))
        ++count;
    return count;
}

TEST_F(PlayerColourTest, TheChosenColourTexturesArmsAndBodyAndABadChoiceKeepsThem)
{
    loadPlayerColors(); // the refused third path is reported once, as the table loads
    EXPECT_EQ(countWarnings(applyColour(0)), 0);
    const std::string blue = textureOf(m_armsMesh);
    // Searched for as a part of the name, because the driver may report a fuller path than the one
    // in the definition.
    EXPECT_NE(blue.find("Content/Textures/Hands/Blue.png"), std::string::npos);
    EXPECT_EQ(textureOf(m_body), blue);

    // With three colours, 3 lies just past the end and -1 before the start, while 1 is the missing
    // file and 2 the refused path. Each gives one warning and leaves the blue texture on both
    // meshes.
    for (int index : {3, -1, 1, 2}) {
        SCOPED_TRACE(index);
        const std::string log = applyColour(index);
        EXPECT_EQ(countWarnings(log), 1) << log;
        EXPECT_EQ(textureOf(m_armsMesh), blue);
        EXPECT_EQ(textureOf(m_body), blue);
    }

    // Without the arms rig nothing changes and nothing is said.
    m_player->m_armsRig.set(nullptr);
    // The body's texture is taken off first. Had blue stayed on, a body coloured again without the
    // arms would look the same as one left alone.
    m_body->getMaterial(0).setTexture(0, nullptr);
    EXPECT_EQ(applyColour(0), "");
    EXPECT_EQ(textureOf(m_body), "");
}

} // namespace
