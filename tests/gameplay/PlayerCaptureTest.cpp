// Catching creatures into the pack: what one catch counts and tells, the creatures that burn or
// freeze the player instead, catching while grappling, and the hand net's targeting. The
// creatures are stand-ins (characters of the creature type inside class instances) whose
// caught and in-range flags the test keeps.
#include "PlayerTestSupport.h"

#include "common/FrameClock.h"
#include "core/RunState.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/LureSystem.h"
#include "gameplay/ToolSystem.h"
#include "input/InputActionMap.h"
#include "levels/LevelObjectRegistry.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Action.h"
#include "triggers/TriggerObject.h"

#include <IAttributes.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

using namespace irr;

namespace {

constexpr const char* kCreaturePath = "Content/Definitions/Munchkits/Stand_In.xml";

class CapturePlayer : public PlayerObject
{
public:
    CapturePlayer(scene::ISceneNode* parent, scene::ISceneManager* manager) : PlayerObject(parent, manager) {}
    using PlayerObject::m_grappling;
    using PlayerObject::m_testLevel;
};

// A creature for the catch: a character of the creature type (the real creature comes later).
class StandInCreature : public CharacterObject
{
public:
    StandInCreature(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
        : CharacterObject(parent, manager, id, SOT_MUNCHKITS)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_MUNCHKITS); }
};

// Which triggers ran, by id, in order.
std::vector<s32> triggersRun;

class RecordingAction : public Action
{
public:
    explicit RecordingAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_SEND_EVENT; }
    void execute(TriggerEventInfo&) override { triggersRun.push_back(getTrigger()->getID()); }
};

struct StandIn
{
    ClassObject* holder = nullptr;
    CharacterObject* creature = nullptr;
};

class PlayerCaptureTest : public test::PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        triggersRun.clear();
        registerActionType(AT_SEND_EVENT, [](SceneObject* o) -> Action* { return new RecordingAction(o); });
        CreatureServices& services = creatureServices();
        services.isCaptured = [this](SceneObject* c) { return m_caught.count(c) > 0; };
        services.isInNetRange = [this](SceneObject* c) { return m_inRange.count(c) > 0; };
        services.setCaptured = [this](SceneObject* c, bool caught) {
            if (caught)
                m_caught.insert(c);
            else
                m_caught.erase(c);
        };
        PlayerServices& hud = playerServices();
        hud.hasHud = [] { return true; };
        hud.showCaptureCard = [this](const char* path, int change, int count) {
            m_cards.emplace_back(path, change, count);
        };
        hud.requestCursor = [this](int kind) { m_cursors.push_back(kind); };
        m_saves->inventoryChanged.addHandler(Callback<const char*, int, int, int>(this, &PlayerCaptureTest::onChanged));

        // The player stands in its own class, which answers the catch with trigger 5050.
        auto* playerClass = new ClassObject(smgr()->getRootSceneNode(), smgr(), 800);
        playerClass->drop();
        addTrigger(playerClass, 5050);
        m_player = new CapturePlayer(playerClass, smgr());
        m_player->drop();
        playerClass->rebuildRegistry();
    }
    void TearDown() override
    {
        creatureServices() = CreatureServices();
        registerActionType(AT_SEND_EVENT, nullptr);
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        PlayerFixture::TearDown();
    }

    void onChanged(const char* path, int change, int oldCount, int newCount)
    {
        m_events.emplace_back(path, change, oldCount, newCount);
    }

    static void addTrigger(ClassObject* owner, s32 id)
    {
        auto* trigger = static_cast<TriggerObject*>(createTriggerObject(owner, owner->getSceneManager()));
        trigger->drop();
        trigger->setID(id);
        trigger->setOnTriggerEvent(AT_SEND_EVENT);
    }

    // A class instance holding a creature (under a plain child, so that the look-up goes deep),
    // its data object naming the definition path; trigger 10 answers its catch.
    StandIn makeCreature(const char* definitionPath, const char* tags = "")
    {
        StandIn made;
        made.holder = new ClassObject(smgr()->getRootSceneNode(), smgr(), 900 + static_cast<s32>(m_files.size()));
        made.holder->drop();
        auto* data = new DataObject(made.holder, smgr(), 9100);
        data->drop();
        data->setDefinitionPath(definitionPath);
        made.holder->setDataObject(data);
        auto* body = new SceneObject(made.holder, smgr(), 2);
        body->drop();
        made.creature = new StandInCreature(body, smgr(), 1);
        made.creature->drop();
        made.creature->addTags(tags);
        addTrigger(made.holder, 10);
        made.holder->rebuildRegistry();
        m_files.push_back(""); // keeps the instance ids apart
        return made;
    }

    // Runs the node's animators (the player's timers by default) over the given time in
    // steps of a game tick.
    void run(float seconds, scene::ISceneNode* node = nullptr)
    {
        node = node ? node : m_player;
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) {
            m_clock.setFrameDelta(0.05f);
            m_timeMs += 50;
            std::vector<scene::ISceneNodeAnimator*> animators;
            for (scene::ISceneNodeAnimator* a : node->getAnimators())
                animators.push_back(a);
            for (scene::ISceneNodeAnimator* a : animators)
                a->animateNode(node, m_timeMs);
        }
    }
    int packCount(const char* path) { return m_saves->getInventoryCount(path); }

    test::FrameClock m_clock;
    u32 m_timeMs = 1000;
    CapturePlayer* m_player = nullptr;
    std::set<SceneObject*> m_caught, m_inRange;
    std::vector<std::tuple<std::string, int, int>> m_cards;
    std::vector<std::tuple<std::string, int, int, int>> m_events;
    std::vector<int> m_cursors;
    std::vector<std::string> m_files;
};

TEST_F(PlayerCaptureTest, ACatchCountsOneAndTellsTheSaveTheHudAndBothClasses)
{
    StandIn standIn = makeCreature(kCreaturePath);
    m_player->captureObject(standIn.holder);

    EXPECT_EQ(packCount(kCreaturePath), 1);
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0], std::make_tuple(std::string(kCreaturePath), 1, 0, 1));
    ASSERT_EQ(m_cards.size(), 1u);
    EXPECT_EQ(m_cards[0], std::make_tuple(std::string(kCreaturePath), 1, 1));
    EXPECT_EQ(triggersRun, (std::vector<s32>{10, 5050}));
    EXPECT_EQ(m_caught.count(standIn.creature), 1u);
    // The first of a kind queues a save.
    EXPECT_TRUE(m_levels->isSaveQueued());
    EXPECT_TRUE(m_player->wasPickedUpThisTick());
    EXPECT_TRUE(m_player->isPickupInProgress());

    // The creature fades out over a second rather than vanishing.
    EXPECT_TRUE(standIn.creature->isVisible());
    run(1.1f, standIn.creature);
    EXPECT_FALSE(standIn.creature->isVisible());

    // The grab ends after a quarter second.
    run(0.2f);
    EXPECT_TRUE(m_player->isPickupInProgress());
    run(0.1f);
    EXPECT_FALSE(m_player->isPickupInProgress());
}

TEST_F(PlayerCaptureTest, TheSameCreatureTwiceInATickCountsOnce)
{
    StandIn standIn = makeCreature(kCreaturePath);
    m_player->captureObject(standIn.holder);
    m_player->captureObject(standIn.holder);
    EXPECT_EQ(packCount(kCreaturePath), 1);
    EXPECT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_cards.size(), 1u);
    EXPECT_EQ(triggersRun.size(), 2u);
}

TEST_F(PlayerCaptureTest, BurningAndFrostyCreaturesHurtThePlayerLaterInsteadOfBeingCaught)
{
    struct Case
    {
        const char* tags;
        bool caught;
        const char* playerTag; // the tag the player gains 0.15 s later, "" for none
    };
    const Case cases[] = {
        {"OnFire", false, "OnFire"},
        {"Frozen", true, ""},
        {"Frozen, Frosty", false, "Frozen"},
        {"Frosty", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        m_player->removeTags("OnFire, Frozen");
        const int before = packCount(kCreaturePath);
        StandIn standIn = makeCreature(kCreaturePath, c.tags);
        m_player->captureObject(standIn.holder);
        EXPECT_EQ(packCount(kCreaturePath) - before, c.caught ? 1 : 0);
        EXPECT_EQ(m_caught.count(standIn.creature), c.caught ? 1u : 0u);
        const s32 onFire = getTagId("OnFire"), frozen = getTagId("Frozen");
        run(0.1f);
        EXPECT_FALSE(m_player->hasTag(onFire) || m_player->hasTag(frozen));
        run(0.1f);
        EXPECT_EQ(m_player->hasTag(onFire), std::string(c.playerTag) == "OnFire");
        EXPECT_EQ(m_player->hasTag(frozen), std::string(c.playerTag) == "Frozen");
        run(0.3f);
    }
}

TEST_F(PlayerCaptureTest, WhileGrapplingTheCreatureGoesAtOnce)
{
    StandIn standIn = makeCreature(kCreaturePath);
    m_player->m_grappling = true;
    m_player->captureObject(standIn.holder);
    EXPECT_EQ(packCount(kCreaturePath), 1);
    EXPECT_FALSE(standIn.creature->isVisible());
}

TEST_F(PlayerCaptureTest, NothingIsCaughtFromHiddenOrNamelessHoldersOrWhenAlreadyCaught)
{
    StandIn hidden = makeCreature(kCreaturePath);
    hidden.holder->setVisible(false);
    m_player->captureObject(hidden.holder);
    StandIn caught = makeCreature(kCreaturePath);
    m_caught.insert(caught.creature);
    m_player->captureObject(caught.holder);
    m_player->captureObject(nullptr);
    EXPECT_EQ(packCount(kCreaturePath), 0);
    EXPECT_FALSE(m_player->isPickupInProgress());

    // A data object without a definition path would count a nameless item: nothing is
    // counted, and the log names the object.
    StandIn nameless = makeCreature("");
    testing::internal::CaptureStdout();
    m_player->captureObject(nameless.holder);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(m_saves->getInventoryCount(""), 0);
    EXPECT_EQ(m_caught.count(nameless.creature), 0u);
    EXPECT_NE(log.find("names no definition"), std::string::npos) << log;
    EXPECT_NE(log.find("_@9"), std::string::npos) << log;
}

TEST_F(PlayerCaptureTest, APickUpGoesByTheDefinitionsCategoryExactly)
{
    struct Case
    {
        const char* category;
        bool withToolSystem;
        int counted;        // the pack count of the definition (a collected tool goes in too)
        bool lureCollected; // the lure grab started
        bool toolCollected; // the tool flies into the hand
    };
    const Case cases[] = {
        {"Munchkits", false, 1, false, false}, {"munchkits", false, 0, false, false}, {"Sauce", false, 0, true, false},
        {"Tool", false, 0, false, false},      {"Tool", true, 1, false, true},        {"Food", false, 0, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + (c.withToolSystem ? " with its system" : ""));
        const std::string path =
            "Content/Levels/PickUp" + std::to_string(n++) + "_p" + std::to_string(static_cast<long>(getpid())) + ".xml";
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<Definition>\n<Attribute type=\"string\" "
                               "name=\"Category\" value=\""
                            << c.category << "\" />\n</Definition>\n";
        m_files.push_back(path);
        StandIn standIn = makeCreature(path.c_str());
        if (c.withToolSystem)
            standIn.holder->setClassSystem(new ToolSystem(standIn.holder, true));
        ASSERT_NE(standIn.holder->getDefinitionAttributes(), nullptr);

        m_player->pickUp(standIn.holder);
        EXPECT_EQ(packCount(path.c_str()), c.counted);
        EXPECT_EQ(m_player->getLureBeingCollected() == standIn.holder, c.lureCollected);
        EXPECT_EQ(m_player->getToolBeingCollected() == standIn.holder, c.toolCollected);
        run(0.5f);
    }
}

TEST_F(PlayerCaptureTest, ASauceDestroyedDuringTheGrabIsNotCollected)
{
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "whole");
        triggersRun.clear();
        // A sauce: a class with one part, its lure system, and trigger 45 for its collection.
        auto* sauce = new ClassObject(smgr()->getRootSceneNode(), smgr(), 700);
        sauce->drop();
        auto* part = new PhysicsObject(sauce, smgr(), 5);
        part->drop();
        addTrigger(sauce, 45);
        sauce->rebuildRegistry();
        sauce->setClassSystem(new LureSystem(sauce));

        m_player->pickUpLure(sauce);
        EXPECT_EQ(m_player->getLureBeingCollected(), sauce);
        EXPECT_TRUE(m_player->isPickupInProgress());
        run(0.1f);
        if (destroyed)
            part->addTags("Destroyed");
        run(0.3f);
        EXPECT_EQ(triggersRun, destroyed ? std::vector<s32>{} : std::vector<s32>{45});
        EXPECT_FALSE(m_player->isPickupInProgress());
        EXPECT_FALSE(sauce->getClassCollision());
        // Nothing of the stopped grab is left to end later.
        run(0.5f);
        EXPECT_EQ(triggersRun.size(), destroyed ? 0u : 1u);
        sauce->remove();
    }
}

class PlayerNetTest : public PlayerCaptureTest
{
protected:
    // One frame of input (the "Interact" key pressed in it when asked), then the net's step.
    void tickNet(bool pressInteract = false)
    {
        m_input->endFrame();
        SEvent event{};
        event.EventType = EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = KEY_KEY_E;
        event.KeyInput.PressedDown = pressInteract;
        m_input->OnEvent(event);
        m_input->update(0.016f);
        m_player->updateNet();
    }
};

TEST_F(PlayerNetTest, OneInteractNearANettedCreatureCatchesItOnce)
{
    m_saves->setInventoryCount("Content/Definitions/Tools/HandNet.xml", 1);
    StandIn standIn = makeCreature(kCreaturePath);
    m_levels->getObjectRegistry()->addToTypeLists(standIn.creature, SOT_MUNCHKITS);
    m_inRange.insert(standIn.creature);

    tickNet();
    EXPECT_TRUE(m_player->isNetTargetInRange());
    EXPECT_EQ(m_cursors, std::vector<int>{6});
    EXPECT_EQ(packCount(kCreaturePath), 0);

    tickNet(true);
    EXPECT_EQ(packCount(kCreaturePath), 1);
    // The creature may report itself in range until its own update sees it caught: the key
    // still held catches nothing more, nor does a second step in the same frame.
    m_player->updateNet();
    tickNet(true);
    EXPECT_EQ(packCount(kCreaturePath), 1);
    EXPECT_EQ(m_events.size(), 1u);

    m_inRange.clear();
    tickNet();
    EXPECT_FALSE(m_player->isNetTargetInRange());
}

TEST_F(PlayerNetTest, WithoutTheHandNetOnlyATestLevelNets)
{
    StandIn standIn = makeCreature(kCreaturePath);
    m_levels->getObjectRegistry()->addToTypeLists(standIn.creature, SOT_MUNCHKITS);
    m_inRange.insert(standIn.creature);
    tickNet(true);
    EXPECT_FALSE(m_player->isNetTargetInRange());
    EXPECT_EQ(packCount(kCreaturePath), 0);

    m_player->m_testLevel = true;
    m_player->updateNet();
    EXPECT_TRUE(m_player->isNetTargetInRange());
    EXPECT_EQ(packCount(kCreaturePath), 1);
}

} // namespace
