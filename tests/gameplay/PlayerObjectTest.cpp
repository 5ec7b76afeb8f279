// The player as a level builds it: what construction reads and sets up, its attributes, its
// event handlers, its least tick, and player 0 across destruction and cloning.
#include "PlayerTestSupport.h"

#include "CountingNew.h"

#include "animators/ParentToObjectAnimator.h"
#include "animators/RotateTowardsAnimator.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "objects/NodePickObject.h"
#include "scene/ClassObject.h"
#include "gameplay/GameplayTypes.h"
#include "scene/SceneObjectTypes.h"

#include <IAttributes.h>
#include <IFileSystem.h>

#include <cmath>
#include <limits>
#include <string>

using namespace irr;
using core::vector3df;

namespace {

using test::PlayerFixture;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class PlayerObjectTest : public PlayerFixture
{
};

TEST_F(PlayerObjectTest, APackLimitOfSixOrLessBecomesSix)
{
    const struct
    {
        // Limits up to 6 come out as 6, and the value above it is kept: 3 becomes 6, 10 stays 10.
        int saved, expected;
    } cases[] = {{0, 6}, {3, 6}, {6, 6}, {10, 10}};
    for (const auto& c : cases) {
        // Written before the player is made, because the limit is read during construction.
        setSaveInt("InventoryLimit", c.saved);
        PlayerObject* player = makePlayer();
        EXPECT_EQ(player->getInventoryLimit(), c.expected) << c.saved;
        // The raised limit also goes back into the save, so later readers of the save see 6 and
        // not the old 3.
        EXPECT_EQ(saveInt("InventoryLimit"), c.expected) << c.saved;
        // Each case needs a new construction, so the player goes before the next one is built.
        player->remove();
    }
}

TEST_F(PlayerObjectTest, OldLurePathsBecomeDefinitionPaths)
{
    // Both paths are in the save before construction, which is when the old form is replaced.
    m_saves->setStringAttribute(kSaveCategory, "SelectedLurePath", "", "Content/Levels/Tools/Sauce_Honey.irr");
    m_saves->setStringAttribute(kSaveCategory, "SelectedToolPath", "", "Content/Levels/Tools/SnapTrap.irr");
    PlayerObject* player = makePlayer();
    // The file name stays while the folder changes from Levels to Definitions and the ending from
    // .irr to .xml.
    EXPECT_STREQ(player->getSelectedLurePath().c_str(), "Content/Definitions/Tools/Sauce_Honey.xml");
    // Just the lure goes through the upgrade; a tool path from the same folder is left alone.
    EXPECT_STREQ(player->getSelectedToolPath().c_str(), "Content/Levels/Tools/SnapTrap.irr");

    // The seven known sauces. Outside this table a path comes back unchanged, including one
    // already upgraded, so running the upgrade twice does no harm. The comparison respects case.
    for (const char* sauce : {"Chocolate", "Cheese", "Honey", "HotSauce", "Ketchup", "PeanutButter", "Ranch"}) {
        const std::string old = std::string("Content/Levels/Tools/Sauce_") + sauce + ".irr";
        const std::string current = std::string("Content/Definitions/Tools/Sauce_") + sauce + ".xml";
        EXPECT_STREQ(PlayerObject::upgradeLurePath(old.c_str()).c_str(), current.c_str());
    }
    // Sauces outside the table, and near misses, stay as they are.
    for (const char* kept : {"Content/Levels/Tools/Sauce_Super.irr", "content/levels/tools/sauce_honey.irr",
                             "Content/Definitions/Tools/Sauce_Honey.xml", ""})
        EXPECT_STREQ(PlayerObject::upgradeLurePath(kept).c_str(), kept);
}

TEST_F(PlayerObjectTest, TheLevelPathChoosesTheToolPreviewsAndTheTestWaivers)
{
    const struct
    {
        const char* level;
        const char* previewAttribute;
        bool finalBattle, testLevel;
    } cases[] = {
        {"Content/Levels/Meadow.irr", "ToolPreviewPath", false, false},
        {"Content/Levels/FinalBattle_Arena.irr", "BattleToolPreviewPath", true, false},
        {"Content/Levels/prototypes/Sling.irr", "ToolPreviewPath", false, true},
    };
    for (const auto& c : cases) {
        // The level path must be in place before the player is made, since these answers are
        // settled by then.
        ASSERT_TRUE(m_levels->setInitialLevelPath(c.level));
        PlayerObject* player = makePlayer();
        // The final battle level reads its previews from another attribute; a level in the
        // prototypes folder keeps the usual one and is marked as a test level instead.
        EXPECT_STREQ(player->getToolPreviewAttributeName().c_str(), c.previewAttribute) << c.level;
        EXPECT_EQ(player->isFinalBattle(), c.finalBattle) << c.level;
        EXPECT_EQ(player->isTestLevel(), c.testLevel) << c.level;
        player->remove();
    }
}

TEST_F(PlayerObjectTest, ConstructionLooksUpTheActionsAndBuildsItsDefaults)
{
    PlayerObject* player = makePlayer();
    InputActionMap* map = m_input->getActionMap(0, 0);
    ASSERT_EQ(player->getActionMap(), map);
    // The slots follow the order of kActionNames, so a name and its slot have to be moved
    // together.
    for (s32 slot = 0; slot < PlayerObject::AS_COUNT; ++slot)
        EXPECT_EQ(player->getActionIndex(slot), map->findAction(PlayerObject::kActionNames[slot]))
            << PlayerObject::kActionNames[slot];
    // The loop would also be satisfied if both sides were -1, so these two checks make sure that
    // actions were really found.
    EXPECT_GE(player->getActionIndex(PlayerObject::AS_TOOL_SELECT), 0);
    EXPECT_GE(player->getActionIndex(PlayerObject::AS_TRAP_6), 0);
    EXPECT_EQ(player->getLureFireAction(), InputActionMap::FIRE_PRIMARY);

    EXPECT_EQ(player->getType(), SOT_PLAYER);
    EXPECT_EQ(player->getArmsState(), 0);
    EXPECT_STREQ(player->getResidentReference().getText(), "7201");
    EXPECT_STREQ(player->getNoAttachTagText().c_str(),
                 "(NoAttach || MaterialSnow || MaterialSand || MaterialDirt || MaterialGrass) && !AlwaysAttach");
    EXPECT_STREQ(player->getPlacementTagText().c_str(), "NotTarget || IgnoreAttach");
    EXPECT_STREQ(player->getFootstepDecalPath().c_str(), "Content/Particles/Steps.dds");
    EXPECT_FLOAT_EQ(player->getFootstepDecalScale(), 3.0f);
    EXPECT_TRUE(player->isRumbleBlocked());
    // Construction alone puts one pack into the inventory and marks the player's definition as
    // scanned.
    EXPECT_EQ(m_saves->getInventoryCount(PlayerObject::kPackPath), 1);
    EXPECT_TRUE(m_saves->isScanned(PlayerObject::kDefinitionPath));

    // Without an action map nothing is looked up.
    player->remove();
    // Taken away before the second player is made, because the actions are looked up during
    // construction.
    InputManager::setInstance(nullptr);
    player = makePlayer();
    EXPECT_EQ(player->getActionMap(), nullptr);
    // An index of -1 stands for an action that was not found, so code that uses an index has to
    // test for it.
    EXPECT_EQ(player->getActionIndex(PlayerObject::AS_TOOL_SELECT), -1);
    EXPECT_EQ(player->getLureFireAction(), -1);
}

TEST_F(PlayerObjectTest, RunModeBuildsTheAuxiliaryNodesAndAimAnimators)
{
    PlayerObject* player = makePlayer();
    // Parent of the helper nodes checked below, which keeps them together under one debug child of
    // the player.
    scene::ISceneNode* ignore = player->getIgnoreNode();
    ASSERT_NE(ignore, nullptr);
    EXPECT_STREQ(ignore->getName(), "IgnoreNode");
    EXPECT_EQ(ignore->getParent(), player);
    EXPECT_TRUE(ignore->isDebugObject());

    SceneObject* raycast = player->getRaycastNode();
    ASSERT_NE(raycast, nullptr);
    EXPECT_EQ(raycast->getParent(), ignore);
    EXPECT_STREQ(raycast->getName(), "RaycastNode");
    ASSERT_NE(player->getRaycastOffset(), nullptr);
    // The offset is a child of the raycast node, so it moves with it and stays 0.25 above it.
    EXPECT_EQ(player->getRaycastOffset()->getParent(), raycast);
    EXPECT_EQ(player->getRaycastOffset()->getPosition(), vector3df(0.0f, 0.25f, 0.0f));

    ParentToObjectAnimator* follower = player->getAimFollower();
    ASSERT_NE(follower, nullptr);
    // The follower moves the raycast node to where a cast of radius 2.5 lands, at most 20 away. It
    // starts from the parent's position and not from the player camera, and drops the result to
    // the floor.
    EXPECT_EQ(follower->parentAction, ParentToObjectAnimator::FOLLOW_RAYCAST);
    EXPECT_FLOAT_EQ(follower->raycastMaxDistance, 20.0f);
    EXPECT_FLOAT_EQ(follower->raycastRadius, 2.5f);
    EXPECT_TRUE(follower->raycastMoveToFloor);
    EXPECT_FALSE(follower->usePlayerCameraToCast);
    EXPECT_TRUE(follower->useParentPosition);
    EXPECT_FALSE(follower->useParentRotation);
    ASSERT_NE(player->getAimRotator(), nullptr);
    EXPECT_TRUE(player->getAimRotator()->lockY);
    EXPECT_TRUE(player->getAimRotator()->rotateAway);
    // Exactly the follower and the rotator; a third animator would also move or turn the aim
    // point.
    EXPECT_EQ(raycast->getAnimators().size(), 2u);

    // The tool models wait hidden; the shadow bodies are shown, but only to the shadow pass.
    const struct
    {
        SceneObject* model;
        const char* name;
        // Serves as the expected value for two checks: the model is visible and hidden from the
        // main pass, or neither.
        bool shadowOnly;
    } models[] = {{player->getPlacementPreview(), "PreviewTool", false},
                  {player->getThrownToolVisual(), "ThrowTool", false},
                  {player->getHeldObjectModel(), "PickupTool", false},
                  {player->getShadowLegs(), "BlorvinShadowLegs", true},
                  {player->getShadowArms(), "BlorvinShadowArms", true}};
    for (const auto& m : models) {
        ASSERT_NE(m.model, nullptr) << m.name;
        EXPECT_STREQ(m.model->getName(), m.name);
        EXPECT_TRUE(m.model->isDebugObject()) << m.name;
        EXPECT_EQ(m.model->isVisible(), m.shadowOnly) << m.name;
        // The cast is unchecked, so each model in the table has to be a PhysicsObject.
        EXPECT_EQ(static_cast<PhysicsObject*>(m.model)->isMainPassHidden(), m.shadowOnly) << m.name;
    }
    auto* preview = static_cast<PhysicsObject*>(player->getPlacementPreview());
    EXPECT_FLOAT_EQ(preview->getAlphaOverride(), 0.3f);
    EXPECT_STREQ(preview->getMeshFileName(), PlayerObject::kToolPreviewMesh);
    // The shadow arms hang under the second holder, turned about Y.
    scene::ISceneNode* holder = player->getShadowArms()->getParent();
    // Two nested holders carry the same name, so a search by name could return either; the test
    // climbs from the arms instead.
    EXPECT_STREQ(holder->getName(), "BlorvinShadowArmsHolder");
    EXPECT_STREQ(holder->getParent()->getName(), "BlorvinShadowArmsHolder");
    EXPECT_EQ(holder->getParent()->getParent(), ignore);
    EXPECT_EQ(player->getShadowArms()->getRotation(), vector3df(0.0f, 180.0f, 0.0f));
    EXPECT_TRUE(player->areHandlersRegistered());
}

TEST_F(PlayerObjectTest, TheBakerBuildsNoAuxiliaryNodesAndNoHandlersButStillOwnsThePack)
{
    // Has to be switched off before construction, which reads it to decide what to build.
    runState().runtimeActive = false;
    // Other objects may already listen to these events, so the counts are compared with a starting
    // value and not with 0.
    const auto ticks = runState().runningTick.getHandlerCount();
    const auto views = runState().viewRendered.getHandlerCount();
    const auto unloads = m_levels->beforeUnload.getHandlerCount();
    PlayerObject* player = makePlayer();
    EXPECT_FALSE(player->areHandlersRegistered());
    EXPECT_EQ(runState().runningTick.getHandlerCount(), ticks);
    EXPECT_EQ(runState().viewRendered.getHandlerCount(), views);
    EXPECT_EQ(m_levels->beforeUnload.getHandlerCount(), unloads);
    EXPECT_EQ(player->getRaycastNode(), nullptr);
    EXPECT_EQ(player->getPlacementPreview(), nullptr);
    EXPECT_EQ(player->getShadowLegs(), nullptr);
    // The ignore node itself is made in both modes; outside run mode it just stays without
    // children.
    ASSERT_NE(player->getIgnoreNode(), nullptr);
    EXPECT_TRUE(player->getIgnoreNode()->getChildren().empty());
    EXPECT_EQ(m_saves->getInventoryCount(PlayerObject::kPackPath), 1);
    // Unlike the pack, the scan mark is set in run mode only, so a bake does not record it.
    EXPECT_FALSE(m_saves->isScanned(PlayerObject::kDefinitionPath));
}

TEST_F(PlayerObjectTest, HandlersGoWithThePlayerWhateverTheRuntimeFlagSaysThen)
{
    // Counted before the player exists, so that its removal can be checked against the same
    // numbers.
    const auto ticks = runState().runningTick.getHandlerCount();
    const auto unloads = m_levels->beforeUnload.getHandlerCount();
    const auto inventory = m_saves->inventoryChanged.getHandlerCount();
    PlayerObject* player = makePlayer();
    EXPECT_EQ(runState().runningTick.getHandlerCount(), ticks + 1);
    EXPECT_EQ(m_levels->beforeUnload.getHandlerCount(), unloads + 1);
    EXPECT_EQ(m_saves->inventoryChanged.getHandlerCount(), inventory + 1);

    // The level is baked or the editor takes over before the player goes.
    runState().runtimeActive = false;
    player->remove();
    EXPECT_EQ(runState().runningTick.getHandlerCount(), ticks);
    EXPECT_EQ(m_levels->beforeUnload.getHandlerCount(), unloads);
    EXPECT_EQ(m_saves->inventoryChanged.getHandlerCount(), inventory);
    // A handler left behind would now run on a destroyed player, so firing both events checks more
    // than the counts do.
    runState().runningTick.fire();
    m_levels->beforeUnload.fire();

    // A player built by the baker and destroyed in run mode leaves other handlers alone.
    player = makePlayer();
    runState().runtimeActive = true;
    // Made while the baked player still exists, so exactly one of the two has handlers. Removing
    // the baked one must leave that handler in place, which is why the count stays one above the
    // start.
    PlayerObject* running = makePlayer();
    player->remove();
    EXPECT_EQ(runState().runningTick.getHandlerCount(), ticks + 1);
    running->remove();
    EXPECT_EQ(runState().runningTick.getHandlerCount(), ticks);
}

TEST_F(PlayerObjectTest, ADestroyedPlayerIsNoLongerPlayerZero)
{
    PlayerObject* first = makePlayer();
    EXPECT_EQ(runState().getPlayer(0), first);
    // Construction claims slot 0 without asking who holds it, so the newest player wins.
    PlayerObject* second = makePlayer();
    EXPECT_EQ(runState().getPlayer(0), second);
    // An older player going leaves the newer one in place.
    first->remove();
    EXPECT_EQ(runState().getPlayer(0), second);
    second->remove();
    EXPECT_EQ(runState().getPlayer(0), nullptr);
    // The free function agrees with the slot, so callers must be ready for null once the last
    // player has gone.
    EXPECT_EQ(getPlayerObject(), nullptr);
}

TEST_F(PlayerObjectTest, ACloneBecomesPlayerZeroAndOutlivesItsOriginal)
{
    PlayerObject* original = makePlayer();
    original->setID(42);
    // Changed from their defaults, so that the copy cannot pass the checks below with freshly
    // constructed values.
    original->setSprintMultiplier(3.0f);
    original->getAttribute("MuteFoley").set(true);
    // The copy is built as a player of its own and so takes over slot 0, as any newer player does.
    auto* copy = static_cast<PlayerObject*>(original->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getType(), SOT_PLAYER);
    EXPECT_EQ(copy->getID(), 42);
    EXPECT_EQ(copy->getParent(), original->getParent());
    EXPECT_FLOAT_EQ(copy->getSprintMultiplier(), 3.0f);
    bool mute = false;
    copy->getAttribute("MuteFoley").get(mute);
    EXPECT_TRUE(mute);
    EXPECT_EQ(runState().getPlayer(0), copy);
    // The copy carries its own auxiliary nodes, not the original's beside them.
    int ignoreNodes = 0;
    for (scene::ISceneNode* child : copy->getChildren())
        ignoreNodes += core::stringc(child->getName()) == "IgnoreNode" ? 1 : 0;
    EXPECT_EQ(ignoreNodes, 1);
    ASSERT_NE(copy->getRaycastNode(), nullptr);
    // The copy's helpers must hang under its own node; if they were the original's, they would
    // vanish with it below.
    EXPECT_EQ(copy->getRaycastNode()->getParent(), copy->getIgnoreNode());
    original->remove();
    EXPECT_EQ(runState().getPlayer(0), copy);
    // The original no longer holds the slot, so its end must not empty it.
    EXPECT_EQ(getPlayerObject(), copy);
    copy->remove();
    EXPECT_EQ(runState().getPlayer(0), nullptr);
}

TEST_F(PlayerObjectTest, TheAttributesFollowTheTableAndGetterOnlyOnesIgnoreWrites)
{
    PlayerObject* player = makePlayer();
    irr::core::array<const c8*> names;
    player->getAttributeNames(names);
    // Both the names and their order are checked, as indices into this list depend on the order.
    const char* const expected[] = {"SprintMultiplier", "CrouchMultiplier", "CrouchHeight", "ToolSystemEnabled",
                                    "ForceQuestVisible", "AutomateArmsAnimation", "IsJournalOpen", "IsScopeOpen",
                                    "IsFeedingOpen", "IsOccupied", "IsPickupItemInRange", "IsUnderwater",
                                    "IsUnderShelter", "StartedFromCamera", "MuteFoley", "CameraShakeTimer",
                                    "TempObjectHeld", "TempObjectThrowDist", "TempObjectThrowMode"};
    // The inherited attributes come first, so the table is checked from the index of its first
    // name.
    const s32 first = player->getAttributeIndex("SprintMultiplier");
    ASSERT_GE(first, 0);
    for (s32 i = 0; i < static_cast<s32>(std::size(expected)); ++i)
        EXPECT_STREQ(names[static_cast<u32>(first + i)], expected[i]);
    // One more attribute follows the 19 listed here, which accounts for the extra 1. Adding an
    // attribute to the class means updating the table or this sum.
    EXPECT_EQ(first + static_cast<s32>(std::size(expected)) + 1, static_cast<s32>(names.size()));

    // Starts as true, so the false expected below must really have been written by the getter.
    bool open = true;
    PropertyRef scope = player->getAttribute("IsScopeOpen");
    ASSERT_TRUE(scope.get(open));
    EXPECT_FALSE(open);
    // The scope counts as open while its factor differs from 1, so 0.3 opens it without any flag
    // being set.
    player->setScopeFactor(0.3f);
    scope.get(open);
    EXPECT_TRUE(open);
    // The write is accepted silently and has no effect on either the answer or the factor behind
    // it.
    scope.set(false);
    scope.get(open);
    EXPECT_TRUE(open);
    EXPECT_FLOAT_EQ(player->getScopeFactor(), 0.3f);
    player->setScopeFactor(1.0f);
    scope.set(true);
    scope.get(open);
    EXPECT_FALSE(open);

    // The getter-only answers come from the services above.
    bool occupied = true, pickup = true, feeding = true;
    player->getAttribute("IsOccupied").get(occupied);
    player->getAttribute("IsPickupItemInRange").get(pickup);
    player->getAttribute("IsFeedingOpen").get(feeding);
    EXPECT_FALSE(occupied || pickup || feeding);
    // Cursor kind 6 is reported as an item to pick up.
    playerServices().getHudCursorKind = [] { return 6; };
    playerServices().hasFeedingScreen = [] { return true; };
    player->getAttribute("IsPickupItemInRange").get(pickup);
    player->getAttribute("IsFeedingOpen").get(feeding);
    player->getAttribute("IsOccupied").get(occupied);
    // An open feeding screen is enough to make the player occupied.
    EXPECT_TRUE(pickup && feeding && occupied);
    // Each source is taken away before the next is tried, so the conversation and then the journal
    // must answer for themselves.
    playerServices().hasFeedingScreen = nullptr;
    playerServices().isConversationRunning = [] { return true; };
    player->getAttribute("IsOccupied").get(occupied);
    EXPECT_TRUE(occupied);
    playerServices().isConversationRunning = nullptr;
    // The journal flag does accept writes, unlike the scope's.
    player->getAttribute("IsJournalOpen").set(true);
    player->getAttribute("IsOccupied").get(occupied);
    EXPECT_TRUE(occupied);
}

TEST_F(PlayerObjectTest, BadMovementFactorsKeepTheOldValueAndNameTheObject)
{
    PlayerObject* player = makePlayer();
    player->setName("Hero");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* attribute;
        float initial;
        // A pointer to the matching getter, so one loop can check three different members.
        float (PlayerObject::*read)() const;
    } attributes[] = {{"SprintMultiplier", 2.0f, &PlayerObject::getSprintMultiplier},
                      {"CrouchMultiplier", 0.5f, &PlayerObject::getCrouchMultiplier},
                      {"CrouchHeight", 2.5f, &PlayerObject::getCrouchHeight}};
    for (const auto& a : attributes) {
        // Not-a-number, both infinities and a negative value are refused. They come before the
        // valid writes, so the value that must survive is still the initial one.
        for (float bad : {nan, inf, -inf, -0.5f}) {
            // Captured around the one write, so the message read back belongs to this value and
            // this attribute.
            testing::internal::CaptureStdout();
            player->getAttribute(a.attribute).set(bad);
            const std::string echoed = testing::internal::GetCapturedStdout();
            EXPECT_FLOAT_EQ((player->*a.read)(), a.initial) << a.attribute << " " << bad;
            EXPECT_NE(echoed.find(a.attribute), std::string::npos) << echoed;
            EXPECT_NE(echoed.find("Hero"), std::string::npos) << echoed;
        }
        // Zero is the lowest value accepted, so the limit lies between it and the negative case
        // above.
        player->getAttribute(a.attribute).set(0.0f);
        EXPECT_FLOAT_EQ((player->*a.read)(), 0.0f) << a.attribute;
        player->getAttribute(a.attribute).set(4.0f);
        EXPECT_FLOAT_EQ((player->*a.read)(), 4.0f) << a.attribute;
    }

    // The same through a level file's attributes.
    io::IAttributes* in = fileSystem()->createEmptyAttributes(driver());
    // The old value is now the 4 written by the loop, so a refusal here must leave 4 and not the
    // default of 2. The valid height next to it is still taken.
    in->addFloat("SprintMultiplier", nan);
    in->addFloat("CrouchHeight", 3.5f);
    runState().runtimeActive = false;
    player->deserializeAttributes(in);
    in->drop();
    EXPECT_FLOAT_EQ(player->getSprintMultiplier(), 4.0f);
    EXPECT_FLOAT_EQ(player->getCrouchHeight(), 3.5f);
}

TEST_F(PlayerObjectTest, TheSecondTickLinksThePrefabAndLetsTheRumbleThrough)
{
    PlayerObject* player = makePlayer();
    // Prefab children, looked up by id from the player.
    auto* shake = new SceneObject(player, smgr(), 3);
    shake->drop();
    auto* camera = new CameraObject(player, smgr(), 1000);
    camera->drop();
    // Registered once both children exist, because the player finds them by the ids 3 and 1000.
    m_levels->registerObjectIdsRecursive(player);

    // The first tick does no more than note that it has passed. The children are not looked up
    // yet, and rumble stays blocked.
    player->updateCharacter();
    EXPECT_TRUE(player->hasPassedFirstTick());
    EXPECT_FALSE(player->hasLinkedPrefab());
    EXPECT_TRUE(player->isRumbleBlocked());
    EXPECT_EQ(player->getShakeNode(), nullptr);

    player->updateCharacter();
    EXPECT_TRUE(player->hasLinkedPrefab());
    EXPECT_FALSE(player->isRumbleBlocked());
    EXPECT_EQ(player->getShakeNode(), shake);
    EXPECT_EQ(player->getCameraObject(), camera);

    // A child removed later reads as missing, never as freed memory.
    shake->remove();
    // Holds without another tick, so the getter itself notices that the node is gone.
    EXPECT_EQ(player->getShakeNode(), nullptr);

    // A reloaded player links again on its next tick.
    io::IAttributes* in = fileSystem()->createEmptyAttributes(driver());
    runState().runtimeActive = false;
    player->deserializeAttributes(in);
    runState().runtimeActive = true;
    in->drop();
    // Reading attributes forgets the earlier link, since the children may have been replaced.
    EXPECT_FALSE(player->hasLinkedPrefab());
    player->updateCharacter();
    EXPECT_TRUE(player->hasLinkedPrefab());
}

TEST_F(PlayerObjectTest, TheLeastTickRefreshesTagsPushesAndTheCameraBlock)
{
    PlayerObject* player = makePlayer();
    auto* camera = new CameraObject(player, smgr(), 1000);
    camera->drop();
    m_levels->registerObjectIdsRecursive(player);
    // Two ticks are needed before the camera is linked; without it the block tested below could
    // not appear.
    player->updateCharacter();
    player->updateCharacter();
    ASSERT_EQ(player->getCameraObject(), camera);
    EXPECT_FALSE(player->isCameraActionBlocked());

    player->addTags("OnFire");
    // The burning and frozen flags are copied from the tags during the tick, so a new tag shows
    // after the next update and not at once.
    player->updateCharacter();
    EXPECT_TRUE(player->isBurning());
    EXPECT_FALSE(player->isFrozen());
    player->removeTags("OnFire");
    player->addTags("Frozen");
    player->updateCharacter();
    EXPECT_FALSE(player->isBurning());
    EXPECT_TRUE(player->isFrozen());

    player->applyForce(vector3df(0.0f, 0.0f, 5.0f), vector3df());
    EXPECT_TRUE(player->isPushedThisTick());
    // The next tick clears the mark, so code that reacts to a push has to look before then.
    player->updateCharacter();
    EXPECT_FALSE(player->isPushedThisTick());

    auto* target = new SceneObject(smgr()->getRootSceneNode(), smgr(), 1011);
    target->drop();
    // The override is given as the target's id in text form. While it finds an object the player's
    // camera actions are blocked; an empty text lifts the block on the next tick.
    camera->setOverrideTargetText("1011");
    player->updateCharacter();
    EXPECT_TRUE(player->isCameraActionBlocked());
    camera->setOverrideTargetText("");
    player->updateCharacter();
    EXPECT_FALSE(player->isCameraActionBlocked());

    // Outside run mode the tick stops after the character's own.
    player->addTags("OnFire");
    runState().runtimeActive = false;
    player->updateCharacter();
    // The tag is there but the flag stays as it was, because the refresh from the tags is not
    // reached outside run mode.
    EXPECT_FALSE(player->isBurning());
}

TEST_F(PlayerObjectTest, BeforeUnloadKeepsTheSelectionsOnlyWithASelectedTool)
{
    m_saves->setStringAttribute(kSaveCategory, "SelectedLurePath", "", "Content/Levels/Tools/Sauce_Ranch.irr");
    // The new player takes the Ranch path from the save, while no tool is selected.
    makePlayer();
    // Replaces the saved path behind the player's back. If the unload wrote the player's own lure,
    // this text would be gone.
    m_saves->setStringAttribute(kSaveCategory, "SelectedLurePath", "", "untouched");
    m_levels->beforeUnload.fire();
    core::stringc lure;
    m_saves->getStringAttribute(kSaveCategory, "SelectedLurePath", "", lure);
    EXPECT_STREQ(lure.c_str(), "untouched");
}

} // namespace

namespace {

TEST_F(PlayerObjectTest, AStartCameraPlacesThePlayersClassWhenTheLevelIsRead)
{
    auto* prefab = new ClassObject(smgr()->getRootSceneNode(), smgr(), 50);
    prefab->drop();
    // The player is a child of the class, because it is the class that gets moved.
    PlayerObject* player = makePlayer(prefab);
    // Read while the attributes are loaded, so it has to be set after construction at the latest.
    // The true result says that a start camera exists.
    playerServices().getStartCamera = [](vector3df& position, vector3df& rotation) {
        position.set(10.0f, 4.0f, -2.0f);
        rotation.set(25.0f, 90.0f, 5.0f);
        return true;
    };
    io::IAttributes* in = fileSystem()->createEmptyAttributes(driver());
    player->deserializeAttributes(in);
    bool started = false;
    player->getAttribute("StartedFromCamera").get(started);
    EXPECT_TRUE(started);
    EXPECT_EQ(prefab->getAbsolutePosition(), vector3df(10.0f, 4.0f, -2.0f));
    // Of the rotation (25, 90, 5) only the turn about Y is taken over.
    EXPECT_NEAR(prefab->getRotation().Y, 90.0f, 0.001f);
    EXPECT_NEAR(prefab->getRotation().X, 0.0f, 0.001f) << "the camera's pitch does not tilt the player";
    EXPECT_NEAR(prefab->getRotation().Z, 0.0f, 0.001f);

    // Outside run mode the stored camera is ignored.
    runState().runtimeActive = false;
    // The hook is still set and the same attributes are read, so run mode is the one thing that
    // differs.
    PlayerObject* baked = makePlayer(prefab);
    baked->deserializeAttributes(in);
    baked->getAttribute("StartedFromCamera").get(started);
    // The variable still holds true from the first player, so the getter must have written false.
    EXPECT_FALSE(started);
    in->drop();
}

// The player's part of a frame: its animation (the least tick) and the running tick's picker.
TEST_F(PlayerObjectTest, ASteadyTickAllocatesNothing)
{
    PlayerObject* player = makePlayer();
    auto* camera = new CameraObject(player, smgr(), 1000);
    camera->drop();
    auto* picker = new NodePickObject(smgr()->getRootSceneNode(), smgr(), -1);
    picker->drop();
    m_levels->registerObjectIdsRecursive(player);
    player->addTags("OnFire");
    // Covers the places where the player works in a frame: the tick event, its animation pass and
    // the running tick.
    auto frame = [&] {
        runState().tick.fire();
        player->OnAnimate(0);
        runState().runningTick.fire();
    };
    // The first frames do one-time work such as linking the prefab children, which is not part of
    // the steady state to be measured.
    for (int i = 0; i < 10; ++i)
        frame();
    ASSERT_TRUE(player->hasLinkedPrefab());
    // Without a linked prefab and a known picker the frames would skip work and the measurement
    // would prove little.
    ASSERT_EQ(m_levels->getNodePickObject(), picker);
    std::size_t allocations = 0;
    // Comes after the two assertions, so they still run in a build that cannot count allocations.
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int i = 0; i < 60; ++i) {
        const std::size_t before = countedAllocations();
        frame();
        // Adds up the frames alone, so allocations made between them by the test itself are left
        // out.
        allocations += countedAllocations() - before;
    }
    EXPECT_EQ(allocations, 0u);
    // Shows that the tag refresh was active, and that the zero was not reached by a tick that did
    // nothing.
    EXPECT_TRUE(player->isBurning());
}

} // namespace

namespace {

TEST_F(PlayerObjectTest, TheFactoryMakesThePlayerByNameAndById)
{
    // The types must be registered before the scene manager can make the node from its name.
    registerGameplayTypes();
    scene::ISceneNode* byName = smgr()->addSceneNode("PlayerObject", smgr()->getRootSceneNode());
    ASSERT_NE(byName, nullptr);
    // The player's type id is not one of the engine's own enumerators, so it needs a cast for the
    // comparison.
    EXPECT_EQ(byName->getType(), static_cast<scene::ESCENE_NODE_TYPE>(SOT_PLAYER));
    EXPECT_NE(dynamic_cast<PlayerObject*>(byName), nullptr);
    // A player made by the factory claims slot 0 like one made directly.
    EXPECT_EQ(getPlayerObject(), byName);
    // The type table's row for 2027 makes it too.
    bool found = false;
    for (u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i) {
        const SceneObjectTypeInfo& type = creatableSceneObjectType(i);
        // The row must carry both the same create function and the same name, so that creation by
        // id and by name cannot drift apart.
        if (type.id == SOT_PLAYER)
            found = type.create == &createPlayerObject && std::string(type.name) == "PlayerObject";
    }
    EXPECT_TRUE(found);
}

} // namespace
