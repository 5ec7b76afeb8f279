// A spawner in the running game: its pool is made when the level has loaded, and the trigger
// puts crates from it into the world as the game's frames run.
#include "ClassLevelGameTest.h"

#include "objects/SpawnObjectAction.h"
#include "scene/SceneObject.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <ISceneNode.h>

#include <string>

namespace {

// The level text holds a crate with ID 7 and a trigger that names this ID as the object to copy.
// The test looks at the pool right after entry, runs frames until one copy is visible, and then
// checks that copy and the template.
class SpawnObjectGameTest : public test::ClassLevelGameTest
{};

TEST_F(SpawnObjectGameTest, AStartedLevelFillsThePoolAndTheTriggerDropsACrateFromIt)
{
    const std::string level = write(
        "SpawnCrates", "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Crate\" />"
                       "<int name=\"Id\" value=\"7\" /><vector3d name=\"Position\" value=\"0, 5, 0\" />"
                       "<enum name=\"BoundType\" value=\"Box\" /><vector3d name=\"BoxExtents\" value=\"1, 1, 1\" />"
                       "<enum name=\"PhysicsState\" value=\"Kinematic\" /></attributes></node>\n"
                       "<node type=\"TriggerObject\"><attributes>"
                       "<string name=\"Name\" value=\"Spawner\" /><int name=\"Id\" value=\"900\" />"
                       "<enum name=\"TriggerCondition\" value=\"Immediately\" />"
                       "<enum name=\"OnTriggerEvent\" value=\"Spawn Object\" />"
                       "<ids name=\"ObjectID\" value=\"7\" /><int name=\"PoolSize\" value=\"3\" />"
                       "<int name=\"BaseID\" value=\"100\" /><enum name=\"SpawnMode\" value=\"Manual\" />"
                       "<vector3d name=\"TargetPosition\" value=\"2, 3, 4\" />"
                       "</attributes></node>\n");
    enter(level.c_str());
    auto* trigger = dynamic_cast<TriggerObject*>(test::find("Spawner"));
    ASSERT_NE(trigger, nullptr);
    auto* action = dynamic_cast<SpawnObjectAction*>(trigger->getAction());
    ASSERT_NE(action, nullptr);
    // The group's name is expected to join the trigger's name and ID, so renaming or renumbering
    // the spawner in the level text means changing this string too.
    irr::scene::ISceneNode* group = test::find("SpawnPool [Spawner_900]");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getChildren().size(), 3u);
    // The condition is checked as frames run, within a limit of 10 seconds, so the test does not
    // depend on the exact frame of the spawn.
    ASSERT_TRUE(test::runUntil([&] { return action->countVisibleCopies() == 1; }, 10.0));
    SceneObject* spawned = action->getOwnPool().back().get();
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->getID(), 100);
    // The copy must stand at TargetPosition, not at the template's 0, 5, 0. The crate is
    // kinematic, so gravity does not pull it away during the frames already run.
    EXPECT_EQ(spawned->getAbsolutePosition(), irr::core::vector3df(2.f, 3.f, 4.f));
    EXPECT_TRUE(test::find("Crate")->isVisible()) << "the template stays where it was";
}

} // namespace
