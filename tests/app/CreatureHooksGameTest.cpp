// The creature hooks the started game fills with the level's creatures, and their emptying at
// shutdown.
#include "GameRun.h"
#include "app/Game.h"
#include "gameplay/CreatureServices.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerServices.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>


using namespace irr;

namespace {

// Checks the creature service functions against a real creature, a plain scene object and null,
// then checks that shutdown leaves them unset. Both tests start from the game the fixture brings
// up. The first goes through the function table and compares its answers with the creature's own
// state, so a hook that only remembers its own writes would fail.
class CreatureHooksGameTest : public test::WindowlessGameTest
{};

TEST_F(CreatureHooksGameTest, TheCreatureHooksReachTheLevelsCreaturesAndNothingElse)
{
    const CreatureServices& creatures = creatureServices();
    ASSERT_TRUE(creatures.isCaptured && creatures.setCaptured && creatures.isInNetRange && creatures.forceRespawn
                && creatures.isForceRespawn && creatures.respawns && creatures.getTimeOfCapture);
    scene::ISceneManager* smgr = game.getSceneManager();
    scene::ISceneNode* creature = createMunchkitsObject(smgr->getRootSceneNode(), smgr);
    auto* plain = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
    auto* bug = static_cast<SceneObject*>(creature);

    EXPECT_FALSE(creatures.isCaptured(bug));
    creatures.setCaptured(bug, true);
    EXPECT_TRUE(asMunchkits(creature)->isCaptured());
    EXPECT_TRUE(creatures.isCaptured(bug));
    EXPECT_FALSE(creatures.isInNetRange(bug));
    EXPECT_FALSE(creatures.respawns(bug)) << "no definition, no respawn rule";
    EXPECT_EQ(creatures.getTimeOfCapture(bug), 0.0f);
    // A forced respawn takes effect only on a hidden creature, so the same call is made twice,
    // first visible and then hidden, with opposite results.
    creatures.forceRespawn(bug);
    EXPECT_FALSE(creatures.isForceRespawn(bug)) << "a visible creature is not brought back";
    creature->setVisible(false);
    creatures.forceRespawn(bug);
    EXPECT_TRUE(creatures.isForceRespawn(bug));

    // Writes to a plain object or null must be ignored without a crash, and the reads after them
    // still answer false or empty.
    creatures.setCaptured(plain, true);
    creatures.forceRespawn(plain);
    EXPECT_FALSE(creatures.isCaptured(plain));
    EXPECT_FALSE(creatures.isForceRespawn(plain));
    EXPECT_EQ(creatures.getDefinitionPath(plain), "");
    EXPECT_FALSE(creatures.isCaptured(nullptr));
    creatures.setCaptured(nullptr, true);

    // Removing detaches the node from its parent; the drop then gives up the reference held here
    // since creation.
    creature->remove();
    creature->drop();
    plain->remove();
    plain->drop();
}

TEST_F(CreatureHooksGameTest, ShutdownEmptiesTheHooks)
{
    playerServices().setLureCount(3);
    playerServices().playToolSelectSound(1);
    game.shutdown();
    EXPECT_FALSE(playerServices().requestCursor);
    EXPECT_FALSE(creatureServices().isCaptured);
}

} // namespace
