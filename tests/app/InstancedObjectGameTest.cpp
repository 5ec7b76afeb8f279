// Instanced crates in the running game: the start-up's factory makes them, the level's load
// clones their source into each, and a checkpoint reload puts every clone back where it was.
#include "ClassLevelGameTest.h"

#include "app/Game.h"
#include "levels/LevelManager.h"
#include "objects/InstancedObject.h"
#include "physics/PhysicsObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes instanced crates as level text and finds them again by node name once the level runs.
// Each crate is a pair: the named InstancedObject that the level lists, and the PhysicsObject
// clone it holds, which answers to the crate's id and carries the pose the test compares.
class InstancedObjectGameTest : public test::ClassLevelGameTest
{
protected:
    // The arguments go into the XML unescaped, so a quote, ampersand or angle bracket in one would
    // break the level. objectId is the Id of the node to clone: "7" for CrateB points at
    // SourceCrate, while 32 is the crate's own id.
    static std::string crate(const char* name, int id, const char* objectId, const char* position, const char* rotation)
    {
        return std::string("<node type=\"InstancedObject\"><attributes><string name=\"Name\" value=\"") + name
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><string name=\"ObjectID\" value=\""
               + objectId + "\" /><vector3d name=\"Position\" value=\"" + position
               + "\" /><vector3d name=\"Rotation\" value=\"" + rotation + "\" /></attributes></node>\n";
    }
    // A node of another type gives null through the cast, so a caller checks the result before
    // asking for its clone.
    static InstancedObject* holder(const char* name) { return dynamic_cast<InstancedObject*>(test::find(name)); }
};

TEST_F(InstancedObjectGameTest, ThreeInstancedCratesOfOneSourceKeepTheirPosesOverACheckpointReload)
{
    // One kinematic source with Id 7, which gravity does not move, three crates that name it, and
    // a node with Id 8 to save at. Every crate has its own position and turn, so clones with
    // swapped poses would fail.
    const std::string level =
        write("InstancedCrates",
              "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"SourceCrate\" />"
              "<int name=\"Id\" value=\"7\" /><vector3d name=\"Position\" value=\"0, 3, 0\" />"
              "<enum name=\"BoundType\" value=\"Box\" /><vector3d name=\"BoxExtents\" value=\"1, 1, 1\" />"
              "<enum name=\"PhysicsState\" value=\"Kinematic\" /></attributes></node>\n"
              "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"SavePoint\" />"
              "<int name=\"Id\" value=\"8\" /></attributes></node>\n"
                  + crate("CrateA", 31, "7", "4, 3, 0", "0, 0, 0") + crate("CrateB", 32, "7", "8, 3, 0", "0, 45, 0")
                  + crate("CrateC", 33, "7", "12, 3, 0", "0, 90, 0"));
    enter(level.c_str());
    LevelManager* levels = game.getLevelManager();
    ASSERT_NE(levels, nullptr);

    struct Pose
    {
        const char* name;
        irr::s32 id;
        irr::core::vector3df position, rotation;
    };
    // These repeat the numbers in the level text above and must change together with them.
    Pose poses[] = {{"CrateA", 31, {4.f, 3.f, 0.f}, {0.f, 0.f, 0.f}},
                    {"CrateB", 32, {8.f, 3.f, 0.f}, {0.f, 45.f, 0.f}},
                    {"CrateC", 33, {12.f, 3.f, 0.f}, {0.f, 90.f, 0.f}}};
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        InstancedObject* object = holder(pose.name);
        ASSERT_NE(object, nullptr) << "the factory makes the type";
        PhysicsObject* clone = object->getPhysicsObject();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->getID(), pose.id);
        // Looking up the crate's id yields the clone, not the InstancedObject that holds it.
        EXPECT_EQ(levels->findObjectById(pose.id), clone);
        EXPECT_TRUE(clone->getAbsolutePosition().equals(pose.position, 0.01f));
    }
    // The last crate is pushed elsewhere before the save: the checkpoint keeps where it is now.
    PhysicsObject* moved = holder("CrateC")->getPhysicsObject();
    // The expected pose moves with the crate. The level text puts CrateC at 12, 3, 0, so a reload
    // that ignored the checkpoint would miss by 5 units against a tolerance of 0.01.
    poses[2].position = {12.f, 3.f, 5.f};
    poses[2].rotation = {0.f, 30.f, 0.f};
    moved->teleport(poses[2].position);
    moved->teleportRotation(poses[2].rotation);
    moved->setWorldPosition(poses[2].position);
    moved->setWorldRotation(poses[2].rotation);
    ASSERT_TRUE(test::runUntil([&] { return true; }, 0.2));

    ASSERT_TRUE(levels->queueSaveCheckpoint(levels->findObjectById(8)));
    // The save is queued and goes on over later frames; the restart waits for its end so that it
    // reads a finished checkpoint.
    ASSERT_TRUE(test::runUntil([&] { return !levels->isSavingCheckpoint(); }, 10.0));
    levels->queueRestartFromCheckpoint();
    // Just after queueing, the old scene still stands and its crates can be found, so the
    // checkpoint flag is needed to tell the reloaded scene from it.
    ASSERT_TRUE(test::runUntil(
        [&] { return levels->isLoadedFromCheckpoint() && !levels->isLoading() && holder("CrateA") != nullptr; }, 20.0));
    ASSERT_TRUE(test::runUntil([&] { return true; }, 0.2));

    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        // Holders and clones are looked up afresh, because pointers taken before the reload, such
        // as moved, belong to the old scene.
        InstancedObject* object = holder(pose.name);
        ASSERT_NE(object, nullptr);
        PhysicsObject* clone = object->getPhysicsObject();
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(levels->findObjectById(pose.id), clone);
        EXPECT_TRUE(clone->getAbsolutePosition().equals(pose.position, 0.01f))
            << clone->getAbsolutePosition().X << ", " << clone->getAbsolutePosition().Y << ", "
            << clone->getAbsolutePosition().Z;
        EXPECT_TRUE(clone->getAbsoluteRotation().equals(pose.rotation, 0.1f)) << clone->getAbsoluteRotation().Y;
        EXPECT_TRUE(clone->isTrulyVisible());
    }
}

} // namespace
