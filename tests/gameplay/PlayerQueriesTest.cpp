// The small questions other parts put to the player, answered from a real player in a level.
#include "PlayerTestSupport.h"

#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "gameplay/ToolSystem.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Action.h"
#include "triggers/TriggerEventObject.h"
#include "triggers/TriggerObject.h"

#include <ICameraSceneNode.h>

#include <string>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

using test::PlayerFixture;

// Points the player at a scope class, as the level-load look-up does for a class whose file is
// the scope's.
struct ScopedPlayer : PlayerObject
{
    using PlayerObject::PlayerObject;
    // The handle is set directly, so a test decides when the scope class appears; once that object
    // leaves the scene, the delay query has to fall back to its answer for no scope.
    void useScopeClass(SceneObject* scope) { m_scopeClass.set(scope); }
};

// Selects a tool class, as the tool switching does.
struct ToolPlayer : PlayerObject
{
    using PlayerObject::PlayerObject;
    void select(SceneObject* tool) { m_selectedTool.set(tool); }
};

// Gives the player a hand model, shown or hidden, as equipping a tool does.
struct HandPlayer : PlayerObject
{
    using PlayerObject::PlayerObject;
    // getReachPosition depends on both values, so they are set together. Passing nullptr empties
    // the handle and stands for a player without a hand model.
    void useHand(SceneObject* hand, bool hidden)
    {
        m_handModel.set(hand);
        m_handModelsHidden = hidden;
    }
};

// Adds nothing to PlayerFixture; googletest takes the suite name from the fixture class, so these
// cases are reported under a name of their own.
class PlayerQueriesTest : public PlayerFixture
{
};

TEST_F(PlayerQueriesTest, PlayerZeroIsAPlayerOnlyWhenItIsOne)
{
    // The player slot starts empty, and it is makePlayer that fills slot 0.
    EXPECT_EQ(getPlayerObject(), nullptr);
    PlayerObject* player = makePlayer();
    EXPECT_EQ(getPlayerObject(), player);

    // A plain character standing in as player 0 is no player.
    auto* character = new CharacterObject(smgr()->getRootSceneNode(), smgr(), 5);
    // The cast puts a pointer of the wrong type into slot 0, so getPlayerObject can't rely on the
    // declared type and has to check the object itself. The slot is emptied again before the test
    // lets go of the character, so no later reader meets a non-player there.
    runState().setPlayer(reinterpret_cast<PlayerObject*>(character), 0);
    EXPECT_EQ(getPlayerObject(), nullptr);
    runState().setPlayer(nullptr, 0);
    character->drop();
}

// All three channels are scaled by 255 over the largest one and the fraction is cut off. For (10,
// 20, 40) the factor is 6.375, which gives 63.75, 127.5 and 255, stored as 63, 127 and 255. Black
// has no largest channel to scale by and stays black, and alpha passes through unchanged.
TEST_F(PlayerQueriesTest, BrightenedColoursReachFullBrightnessAndKeepAlpha)
{
    const struct
    {
        video::SColor in, out;
    } cases[] = {
        {video::SColor(255, 0, 0, 0), video::SColor(255, 0, 0, 0)},
        {video::SColor(17, 0, 0, 0), video::SColor(17, 0, 0, 0)},
        {video::SColor(128, 10, 20, 40), video::SColor(128, 63, 127, 255)},
        {video::SColor(255, 7, 3, 1), video::SColor(255, 255, 109, 36)},
        {video::SColor(0, 255, 255, 255), video::SColor(0, 255, 255, 255)},
        {video::SColor(200, 0, 1, 0), video::SColor(200, 0, 255, 0)},
    };
    // Comparing the packed 32-bit value checks alpha and the three channels at once; a failure
    // prints the input in hex.
    for (const auto& c : cases)
        EXPECT_EQ(brightenColor(c.in).color, c.out.color) << std::hex << c.in.color;
}

// Walks the fallbacks from the weakest source to the strongest. Each source has a position of its
// own, so a wrong choice shows up in the numbers: the active camera is at (1, 2, 3), the player at
// (5, 0, 5) and the player's camera object at (5, 3, 5).
TEST_F(PlayerQueriesTest, TheEyeIsTheCameraObjectOrTheCameraZeroPosition)
{
    PlayerObject* player = makePlayer();
    player->setPosition(vector3df(5.0f, 0.0f, 5.0f));
    player->updateAbsolutePosition();

    // No camera object and no camera manager: the scene's active camera.
    scene::ICameraSceneNode* active = smgr()->addCameraSceneNode(nullptr, vector3df(1.0f, 2.0f, 3.0f));
    smgr()->setActiveCamera(active);
    // No frame is drawn here, so absolute positions must be brought up to date by hand before they
    // are read.
    active->updateAbsolutePosition();
    EXPECT_EQ(player->getEyePosition(), vector3df(1.0f, 2.0f, 3.0f));

    // Camera 0 locking on an object: its stored position, or while it has stored none (as
    // here, before its first update) the scene's active camera.
    CameraManager cameras(0);
    auto* lock = new CameraObject(smgr()->getRootSceneNode(), smgr(), 77);
    lock->setModes(CM_OBJECT_LOCK, CTM_DEFAULT);
    cameras.pushCamera(lock, nullptr, 0.0f, false);
    // The root scene node still holds the camera after this drop, so the pointer stays valid for
    // the mode change below.
    lock->drop();
    ASSERT_EQ(cameras.getCurrentCameraObject(), lock);
    EXPECT_EQ(player->getEyePosition(), vector3df(1.0f, 2.0f, 3.0f));
    // Any other mode: the player's own place.
    lock->setModes(CM_STATIONARY, CTM_DEFAULT);
    EXPECT_EQ(player->getEyePosition(), player->getAbsolutePosition());

    // The player's camera object wins.
    auto* camera = new CameraObject(player, smgr(), 1000);
    camera->setPosition(vector3df(0.0f, 3.0f, 0.0f));
    camera->drop();
    // The camera was added after the player was made, so its id has to be registered before the
    // updates that leave it as the player's camera object.
    m_levels->registerObjectIdsRecursive(player);
    player->updateCharacter();
    player->updateCharacter();
    ASSERT_EQ(player->getCameraObject(), camera);
    // Parent first, then child: a node's absolute position is built from its parent's stored one.
    // The local (0, 3, 0) on a player at (5, 0, 5) gives (5, 3, 5).
    player->updateAbsolutePosition();
    camera->updateAbsolutePosition();
    EXPECT_EQ(player->getEyePosition(), vector3df(5.0f, 3.0f, 5.0f));
}

// The hand counts when it is set, not flagged hidden and visible as a node. Each condition is
// broken on its own, and the answer must then be the eye, which here is the active camera at (1,
// 2, 3).
TEST_F(PlayerQueriesTest, TheNetReachesFromTheShownHandElseFromTheEye)
{
    auto* player = new HandPlayer(smgr()->getRootSceneNode(), smgr(), -1, SOT_PLAYER);
    player->drop();
    scene::ICameraSceneNode* active = smgr()->addCameraSceneNode(nullptr, vector3df(1.0f, 2.0f, 3.0f));
    smgr()->setActiveCamera(active);
    active->updateAbsolutePosition();
    auto* hand = new SceneObject(player, smgr(), 130);
    hand->drop();
    hand->setPosition(vector3df(0.5f, 1.0f, 2.0f));
    player->setPosition(vector3df(10.0f, 0.0f, 0.0f));
    // The player is updated before the hand, because the hand's position is relative to it: (10,
    // 0, 0) plus (0.5, 1, 2) is (10.5, 1, 2).
    player->updateAbsolutePosition();
    hand->updateAbsolutePosition();

    player->useHand(hand, false);
    EXPECT_EQ(player->getReachPosition(), vector3df(10.5f, 1.0f, 2.0f));
    // A hidden hand is not animated: its absolute position may be long out of date.
    player->useHand(hand, true);
    EXPECT_EQ(player->getReachPosition(), player->getEyePosition());
    player->useHand(hand, false);
    // The hidden flag was cleared just above, so this shows that an invisible node alone is enough
    // to fall back to the eye.
    hand->setVisible(false);
    EXPECT_EQ(player->getReachPosition(), player->getEyePosition());
    player->useHand(nullptr, false);
    EXPECT_EQ(player->getReachPosition(), vector3df(1.0f, 2.0f, 3.0f));
}

TEST_F(PlayerQueriesTest, InFrontMeansAlongTheForwardDirection)
{
    PlayerObject* player = makePlayer();
    player->setPosition(vector3df(2.0f, 0.0f, -4.0f));
    // The player is turned and moved off the origin, so a check against world axes or the world
    // origin would not pass by luck.
    player->setRotation(vector3df(0.0f, 30.0f, 0.0f));
    player->updateAbsolutePosition();
    const vector3df forward = player->getForwardDirection();
    const vector3df at = player->getAbsolutePosition();
    EXPECT_TRUE(player->isInFront(at + forward * 5.0f));
    // One hundredth of a unit ahead still counts, so nearness alone does not rule a point out.
    EXPECT_TRUE(player->isInFront(at + forward * 0.01f));
    EXPECT_FALSE(player->isInFront(at - forward * 5.0f));
    EXPECT_FALSE(player->isInFront(at)); // no direction at all
}

TEST_F(PlayerQueriesTest, TheScopeOpensAfterItsTriggersLongestEventDelay)
{
    auto* player = new ScopedPlayer(smgr()->getRootSceneNode(), smgr(), -1, SOT_PLAYER);
    player->drop();
    // No scope class is set yet, which gives the default of one second.
    EXPECT_FLOAT_EQ(player->getScopeOpenDelay(), 1.0f);

    auto* scope = new ClassObject(smgr()->getRootSceneNode(), smgr(), 900);
    auto* trigger = new TriggerObject(scope, smgr(), 1007);
    // The longest delay sits in the middle, so taking the first, the last or the sum (2.5) would
    // fail.
    for (float delay : {0.25f, 1.75f, 0.5f}) {
        auto* event = new TriggerEventObject(trigger, smgr(), -1);
        event->setEventDelay(delay);
        event->drop();
    }
    // The registry is rebuilt once the trigger is in place, so that the scope can find it by its
    // id.
    scope->rebuildRegistry();
    player->useScopeClass(scope);
    EXPECT_FLOAT_EQ(player->getScopeOpenDelay(), 1.75f);

    // A trigger without events opens at once; without the trigger it takes a second.
    trigger->removeAll();
    EXPECT_FLOAT_EQ(player->getScopeOpenDelay(), 0.0f);
    trigger->drop();
    scope->drop();
    // The test's own references were dropped just above, so taking the scope off the root releases
    // the last one. The player's handle must then read as empty and the delay return to one
    // second.
    scope->remove();
    EXPECT_FLOAT_EQ(player->getScopeOpenDelay(), 1.0f);
}

TEST_F(PlayerQueriesTest, AJournalPageRequestIsAskedOnceAndDroppedWithoutATab)
{
    PlayerObject* player = makePlayer();
    std::vector<std::string> asked;
    // The hook records each path it is asked about and answers with a tab number, or -1 for no
    // tab. It captures a local vector by reference, so it must not outlive this test; it is
    // replaced with nullptr further down.
    playerServices().journalTabForDefinitionPath = [&asked](const char* path) {
        asked.emplace_back(path);
        return std::string(path) == "Content/Definitions/Bugs/Snail.xml" ? 2 : -1;
    };
    player->requestJournalPage("Content/Definitions/Bugs/Snail.xml");
    EXPECT_STREQ(player->getJournalPageRequest().c_str(), "Content/Definitions/Bugs/Snail.xml");
    // The same path is already pending, so the tab is not looked up a second time.
    player->requestJournalPage("Content/Definitions/Bugs/Snail.xml");
    EXPECT_EQ(asked.size(), 1u);

    // A path without a tab also clears the Snail request that was pending; the older request does
    // not survive.
    player->requestJournalPage("Content/Definitions/Bugs/Unknown.xml");
    EXPECT_STREQ(player->getJournalPageRequest().c_str(), "");
    EXPECT_EQ(asked.size(), 2u);

    // Without a journal there is no tab for anything.
    playerServices().journalTabForDefinitionPath = nullptr;
    player->requestJournalPage("Content/Definitions/Bugs/Snail.xml");
    EXPECT_STREQ(player->getJournalPageRequest().c_str(), "");
}

TEST_F(PlayerQueriesTest, WaterSurfacesAreTheRiversAndOceansOnce)
{
    PlayerObject* player = makePlayer();
    // Two rivers, an ocean and one object with neither material, which must be left out: objects
    // 0, 1 and 3 become entries 0, 1 and 2.
    const MaterialOverride materials[] = {MO_RIVER, MO_OCEAN, static_cast<MaterialOverride>(0), MO_RIVER};
    std::vector<PhysicsObject*> objects;
    for (MaterialOverride material : materials) {
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1, SOT_PHYSICS);
        object->setMaterialOverride(material);
        objects.push_back(object);
        object->drop();
    }
    // Collecting twice must still give 3 entries and not 6.
    player->collectWaterSurfaces();
    player->collectWaterSurfaces();
    ASSERT_EQ(player->getWaterSurfaces().size(), 3u);
    EXPECT_EQ(player->getWaterSurfaces()[0].get(), objects[0]);
    EXPECT_EQ(player->getWaterSurfaces()[1].get(), objects[1]);
    EXPECT_EQ(player->getWaterSurfaces()[2].get(), objects[3]);
    // The root held the last reference, so this destroys the ocean. Its entry stays in the list
    // and reads null, so code that walks the list must check every handle.
    objects[1]->remove();
    EXPECT_EQ(player->getWaterSurfaces()[1].get(), nullptr);
}

TEST_F(PlayerQueriesTest, QuestHintsGoWithTheirTrigger)
{
    PlayerObject* player = makePlayer();
    auto* trigger = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 400);
    Action action(trigger);
    player->addEndLevelAction(&action);
    // A null action is ignored, so the count stays at 1 and index 1 is out of range, which answers
    // null.
    player->addEndLevelAction(nullptr);
    ASSERT_EQ(player->getQuestHintCount(), 1u);
    EXPECT_EQ(player->getQuestHintAction(0), &action);
    EXPECT_EQ(player->getQuestHintAction(1), nullptr);
    // The test kept its own reference to the trigger, so it takes both the remove and the drop to
    // destroy it. The action is a local and still exists, so the null that follows comes from the
    // trigger's end.
    trigger->remove();
    trigger->drop();
    EXPECT_EQ(player->getQuestHintAction(0), nullptr);
}

TEST_F(PlayerQueriesTest, HeldToolAnswersFollowTheSelectedToolsSystem)
{
    auto* player = new ToolPlayer(smgr()->getRootSceneNode(), smgr(), -1, SOT_PLAYER);
    player->drop();
    // Builds a tool the way the queries see one: a class object whose file name decides the tool
    // type, with a ToolSystem attached. The root keeps it alive after the early drop.
    auto tool = [this](const char* file) {
        auto* classObject = new ClassObject(smgr()->getRootSceneNode(), smgr(), -1);
        classObject->drop();
        classObject->setFileName(file);
        classObject->setClassSystem(new ToolSystem(classObject, true));
        return classObject;
    };
    ClassObject* trap = tool("Content/Levels/Tools/SnapTrap.irr");
    ClassObject* sling = tool("Content/Levels/Tools/Slingshot.irr");
    // Tools are indexed in the order they were made, trap 0 and sling 1; the index checks below
    // depend on this.
    ASSERT_EQ(getToolObject(1), sling);

    player->select(sling);
    EXPECT_EQ(player->getSelectedToolSystem(), findToolSystem(sling));
    EXPECT_EQ(player->getHeldToolIndex(), 1);
    EXPECT_EQ(player->getHeldToolType(), TK_SLINGSHOT);
    // Being selected is not the same as being in the hand: the selection alone leaves this false.
    EXPECT_FALSE(player->isHeldToolInHand());
    player->select(trap);
    EXPECT_EQ(player->getHeldToolIndex(), 0);
    EXPECT_EQ(player->getHeldToolType(), TK_SNAP_TRAP);
    // Index 0 is the selected trap, yet the answer is false, because selecting it has not put it
    // in the hand. Index 2 lies past the two tools.
    EXPECT_FALSE(player->isToolHeldAt(0));
    EXPECT_FALSE(player->isToolHeldAt(2));
    EXPECT_STREQ(player->getToolName(0), L"");

    // A selected tool that goes takes its system with it.
    trap->remove();
    EXPECT_EQ(player->getSelectedToolSystem(), nullptr);
    EXPECT_EQ(player->getHeldToolIndex(), -1);
    EXPECT_EQ(player->getHeldToolType(), 0);
}

TEST_F(PlayerQueriesTest, ToolQueriesAnswerNoneWithoutASelectedTool)
{
    PlayerObject* player = makePlayer();
    EXPECT_EQ(player->getHeldToolIndex(), -1);
    EXPECT_EQ(player->getHeldToolType(), 0);
    EXPECT_FLOAT_EQ(player->getHeldToolBreakProgress(), 0.0f);
    EXPECT_FALSE(player->isHeldToolInHand());
    EXPECT_FALSE(player->isToolHeldAt(0));
    EXPECT_EQ(player->getToolSlotIcon(0), nullptr);
    EXPECT_STREQ(player->getToolName(0), L"");
    EXPECT_EQ(player->getSelectedToolSystem(), nullptr);
    // Without a tool the charge reads 1, while the break progress above reads 0; callers can't
    // take zero as the sign of a missing tool.
    EXPECT_FLOAT_EQ(player->getHookshotCharge(), 1.0f);
}

} // namespace
