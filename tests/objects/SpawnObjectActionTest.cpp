// Spawning from pools: pools made when a level file has loaded (real level manager, real
// Bullet), their ids, global sharing, recycling the copy farthest from the camera, a held copy
// left alone, a checkpoint that keeps the copies, and the spawn poses of each mode.
#include "objects/SpawnObjectAction.h"

#include "objects/InstancedObject.h"

#include "levels/LevelTestSupport.h"

#include "core/attributes/AttributeSet.h"
#include "core/log/LogManager.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/ClassObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneSearch.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "sound/SoundFixture.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"
#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"

#include <ICameraSceneNode.h>
#include <IGeometryCreator.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace irr;

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A trigger of the level file that spawns, with its action's attributes.
std::string spawnerNode(const char* name, int id, const Attributes& attributes)
{
    // Names and values are pasted into the XML unescaped, so a quote, ampersand or angle bracket
    // in an argument would break the level file.
    std::string node = "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
                       + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
                       + "\" /><enum name=\"OnTriggerEvent\" value=\"Spawn Object\" />";
    for (const auto& [key, value] : attributes) {
        // Only the two pose attributes are written as vectors. The rest go in as plain strings,
        // numbers and booleans included, so PoolSize arrives as the text "5" and the action has to
        // convert it when it reads its attributes.
        const char* kind = key == "TargetPosition" || key == "TargetRotation" ? "vector3d" : "string";
        node += std::string("<") + kind + " name=\"" + key + "\" value=\"" + value + "\" />";
    }
    return node + "</attributes></node>\n";
}

std::string variableNode(const char* name, int id, const char* type)
{
    // The type is the text of the enum value, such as "Float" or "Object ID". The variable gets no
    // starting value here, so tests compare only what a spawn or an update has written into it.
    return "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><enum name=\"VariableType\" value=\"" + type
           + "\" /></attributes></node>\n";
}

// A crate template (id 7) up in the air, and the spawners.
std::string crateLevel(const std::string& spawners)
{
    // The tests lean on these fixed ids and poses. Crate 7 is the object to be copied. Marker 8
    // stands at (3, 4, 5) turned 90 degrees about Y, and serves as a spawn destination, as the
    // object a checkpoint is saved at, and as an id that is already taken.
    return "<?xml version=\"1.0\"?>\n<irr_scene>\n<attributes><string name=\"Name\" value=\"root\" /></attributes>\n"
           "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Crate\" /><int name=\"Id\" "
           "value=\"7\" /><vector3d name=\"Position\" value=\"0, 5, 0\" /><enum name=\"BoundType\" value=\"Box\" />"
           "<vector3d name=\"BoxExtents\" value=\"1, 1, 1\" /><enum name=\"PhysicsState\" value=\"Dynamic\" />"
           "</attributes></node>\n"
           "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Drop\" /><int name=\"Id\" "
           "value=\"8\" /><vector3d name=\"Position\" value=\"3, 4, 5\" /><vector3d name=\"Rotation\" "
           "value=\"0, 90, 0\" /></attributes></node>\n"
           + spawners + "</irr_scene>\n";
}

// Runs spawn actions against a real physics manager and a level loaded from a temporary file. A
// test usually calls load(), which writes the crate level with its spawners and lets the level
// manager fill the pools, then fetches the action through spawner() and drives it by spawnAt() or
// execute(). Copies are recycled by their distance from the active camera, so a test that expects
// recycling must call cameraAt() first.
class SpawnObjectActionTest : public test::LevelFixture
{
protected:
    // The type registrations must come before any load, since the level file names its nodes and
    // actions by type.
    void SetUp() override
    {
        LevelFixture::SetUp();
        physicsServices() = PhysicsServices();
        m_physics = std::make_unique<PhysicsManager>();
        // The thread count is set before init(), which builds the physics world from the manager's
        // settings.
        m_physics->setDispatcherThreads(0);
        ASSERT_TRUE(m_physics->init());
        registerPhysicsTypes(m_physics.get());
        registerTriggerTypes();
        registerSpawnObjectAction();
        registerInstancedType();
        // The automatic id counter is static and outlives a test, so it is reset here and again in
        // TearDown. Without that, the ids a test gets would depend on which tests ran before it.
        SpawnObjectAction::resetAutomaticBaseId();
        m_logManager = std::make_unique<LogManager>(fileSystem(), "SpawnTest");
    }
    void TearDown() override
    {
        // Order matters here. The level manager goes first, then the scene is cleared while the
        // physics manager its objects were registered with still exists, and only then is that
        // manager destroyed. The global pointer to it is cleared straight afterwards so that it
        // cannot dangle into the next test.
        m_levels.reset();
        m_saves.reset();
        smgr()->clear();
        m_physics.reset();
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        SpawnObjectAction::resetAutomaticBaseId();
        m_logManager.reset();
        LevelFixture::TearDown();
    }

    // Loads the level through the level manager: its after-load event fills the pools.
    LevelManager& load(const std::string& spawners, bool withSaves = false)
    {
        // The process id in the file name keeps test processes that run side by side from using
        // the same level name.
        const std::string path = tmp().write("Spawn" + std::to_string(getpid()) + ".irr", crateLevel(spawners));
        LevelManager& levels = makeLevels(withSaves);
        levels.loadLevel(path.c_str(), false, false, true);
        return levels;
    }
    SceneObject* byId(s32 id)
    {
        // The registry is asked for anew on each call, so the lookup also works after a checkpoint
        // restart has replaced the level's objects.
        ObjectRegistry* level = sceneServices().getLevelRegistry();
        return level ? level->findObjectById(id, 0) : nullptr;
    }
    SpawnObjectAction* spawner(s32 triggerId)
    {
        // Gives null when the id names no trigger, or when the trigger's action is of another
        // type. The trigger owns the action, so a pointer obtained here must be fetched again
        // after a restart.
        auto* trigger = dynamic_cast<TriggerObject*>(byId(triggerId));
        return trigger ? dynamic_cast<SpawnObjectAction*>(trigger->getAction()) : nullptr;
    }
    void cameraAt(const core::vector3df& position)
    {
        scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, position);
        smgr()->setActiveCamera(camera);
        // No frame is drawn in these tests, so nothing else would refresh the camera's absolute
        // position before a spawn measures distances from it.
        camera->updateAbsolutePosition();
    }
    static std::vector<SceneObject*> entries(const SpawnObjectAction::Pool& pool)
    {
        // This is a snapshot in pool order. A spawn moves the used copy to the back of the pool,
        // but a vector taken earlier keeps the old order, which lets tests go on naming copies by
        // their first index.
        std::vector<SceneObject*> out;
        for (const SceneObjectHandle& entry : pool)
            out.push_back(entry.get());
        return out;
    }
    int countNamed(const char* name, scene::ISceneNode* node = nullptr)
    {
        // Counts matches at any depth below the start node, not the start node itself. A null
        // start means the scene root, so a pool of three crates plus the template gives 4.
        int count = 0;
        for (scene::ISceneNode* child : (node ? node : smgr()->getRootSceneNode())->getChildren())
            count += (std::string(child->getName()) == name) + countNamed(name, child);
        return count;
    }

    // Whether a line the log manager wrote holds the text.
    bool logged(const std::string& part) const
    {
        // Looks both in what the fixture captured and in the log file under the temporary folder,
        // so a message counts wherever it ended up. Earlier lines stay there, so a match may stem
        // from any previous step of the same test.
        return logHas(part) || test::TempDir::read(tmp().file("Settings/Log.txt")).find(part) != std::string::npos;
    }

    // TearDown releases both of these explicitly instead of leaving it to member destruction,
    // because the scene has to be emptied first.
    std::unique_ptr<PhysicsManager> m_physics;
    std::unique_ptr<LogManager> m_logManager;
};

// Two spawners share one level, one instancing and one not, and take ids 100 to 104 and 200 to
// 204. Any overlap of their ids or group nodes would show up in the lookups below.
TEST_F(SpawnObjectActionTest, APoolOfFiveFromBaseId100HoldsHiddenCopiesAndTheTemplateKeepsItsId)
{
    // With instancing (the default) the first copy is a full clone and the others are the
    // clones of instanced objects naming it, parked below the level; without, all are clones.
    struct Case
    {
        const char* name;
        s32 trigger, baseId;
        bool instancing;
    };
    const Case cases[] = {{"Shared", 900, 100, true}, {"Full", 901, 200, false}};
    std::string spawners;
    for (const Case& c : cases)
        spawners += spawnerNode(c.name, c.trigger,
                                {{"ObjectID", "7"},
                                 {"PoolSize", "5"},
                                 {"BaseID", std::to_string(c.baseId)},
                                 {"UseInstancing", c.instancing ? "true" : "false"}});
    load(spawners);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawnObjectAction* action = spawner(c.trigger);
        ASSERT_NE(action, nullptr);
        // The after-load event has already filled the pool, so no spawn has to do it later.
        EXPECT_FALSE(action->needsPrepare());
        ASSERT_EQ(action->getOwnPool().size(), 5u);

        // The group is named after the spawner's name and id, for example "SpawnPool
        // [Shared_900]", so two spawners with the same name still get separate groups.
        const std::string groupName = std::string("SpawnPool [") + c.name + "_" + std::to_string(c.trigger) + "]";
        scene::ISceneNode* group = smgr()->getSceneNodeFromName(groupName.c_str());
        ASSERT_NE(group, nullptr);
        // Before the first spawn the pool is still in the order it was made, so the expected id
        // can simply count up alongside the entries.
        s32 id = c.baseId;
        for (SceneObject* copy : entries(action->getOwnPool())) {
            EXPECT_EQ(copy->getID(), id);
            EXPECT_EQ(byId(id), copy) << "registered under its id";
            EXPECT_FALSE(copy->isVisible());
            EXPECT_NE(dynamic_cast<PhysicsObject*>(copy), nullptr);
            // The first copy hangs straight under the group in both modes. With instancing, copies
            // 101 to 104 take the other branch.
            if (!c.instancing || id == c.baseId) {
                EXPECT_EQ(copy->getParent(), group);
            } else {
                // An instanced copy sits two levels below its holder, with one node in between,
                // hence the double getParent().
                auto* holder = dynamic_cast<InstancedObject*>(copy->getParent()->getParent());
                ASSERT_NE(holder, nullptr);
                EXPECT_EQ(holder->getParent(), group);
                EXPECT_EQ(holder->getSource(), byId(c.baseId)) << "an instance of the first copy";
                // If the holder kept the id as well, a lookup of 101 could return the holder
                // instead of the physics object inside it.
                EXPECT_EQ(holder->getID(), 0) << "its id went to its clone";
                EXPECT_FALSE(holder->isVisible());
                EXPECT_EQ(copy->getAbsolutePosition(), core::vector3df(0.f, -200.f, 0.f));
            }
            ++id;
        }
        // A null first spawn marks a pool of full copies. With instancing it is the copy that
        // carries the base id.
        EXPECT_EQ(action->getFirstSpawn(), c.instancing ? byId(c.baseId) : nullptr);
    }
    // Filling two pools must leave the template as it was: same id, name and parent, and still
    // visible.
    SceneObject* crate = byId(7);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(std::string(crate->getName()), "Crate");
    EXPECT_EQ(crate->getParent(), smgr()->getRootSceneNode());
    EXPECT_TRUE(crate->isVisible());
}

TEST_F(SpawnObjectActionTest, AnInstancedCopyShowsWhereItIsSpawnedAndATakenFirstIdMakesFullCopies)
{
    // The second spawner's base id of 8 collides on purpose with the marker in the crate level.
    load(spawnerNode("Spawner", 900, {{"ObjectID", "7"}, {"PoolSize", "3"}, {"BaseID", "100"}})
         + spawnerNode("Taken", 901, {{"ObjectID", "7"}, {"PoolSize", "2"}, {"BaseID", "8"}}));
    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    // The first spawn uses up copy 100, which is a full clone. Only the next one, copy 101, lives
    // inside an instanced holder, and that is the one examined here.
    action->spawnAt({}, {1.f, 0.f, 0.f});
    SceneObject* second = action->spawnAt({0.f, 90.f, 0.f}, {4.f, 5.f, 6.f});
    ASSERT_NE(second, nullptr);
    auto* holder = dynamic_cast<InstancedObject*>(second->getParent()->getParent());
    ASSERT_NE(holder, nullptr);
    // The copy is a descendant of its holder, so showing the copy alone would not be enough:
    // isTrulyVisible() holds only when the nodes above it are visible too.
    EXPECT_TRUE(holder->isVisible());
    EXPECT_TRUE(second->isTrulyVisible());
    EXPECT_EQ(second->getAbsolutePosition(), core::vector3df(4.f, 5.f, 6.f));
    // The rotation is read back out of a matrix, so it is compared with a tolerance.
    EXPECT_TRUE(second->getAbsoluteRotation().equals(core::vector3df(0.f, 90.f, 0.f), 0.01f));
    if (scene::ISceneNode* mesh = dynamic_cast<PhysicsObject*>(second)->getMeshNode())
        EXPECT_TRUE(mesh->isVisible()) << "drawn by itself whenever no merged mesh draws it";

    // Id 8 (the first copy's) names the level's marker already: the pool makes full copies.
    SpawnObjectAction* taken = spawner(901);
    ASSERT_NE(taken, nullptr);
    // An instanced copy finds its source by id. Here that id would lead to the marker, so the pool
    // falls back to full copies, both directly under the group.
    EXPECT_EQ(taken->getFirstSpawn(), nullptr);
    for (SceneObject* copy : entries(taken->getOwnPool()))
        EXPECT_EQ(copy->getParent(), smgr()->getSceneNodeFromName("SpawnPool [Taken_901]"));
}

TEST_F(SpawnObjectActionTest, WhereNothingRegistersTheFirstCopyThePoolMakesFullCopies)
{
    // No level manager: the first copy's id names nothing, so no copy can be its instance.
    auto* crate = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), 7);
    // The parent node holds its own reference, so the creating one is given up and the scene alone
    // keeps the object alive.
    crate->drop();
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), 900);
    owner->drop();
    owner->setName("Loose");
    ObjectRegistry registry;
    // The registry is indexed once, after the crate and the owner exist, so id 7 can be found.
    // Copies made later are not added to it, which is exactly the condition under test: id 100
    // stays unknown.
    registry.rebuildIds(smgr()->getRootSceneNode());
    // The service is put back at the end because the replacement captures a local registry by
    // reference and must not be called once this test has returned.
    const auto previous = sceneServices().getLevelRegistry;
    sceneServices().getLevelRegistry = [&registry] { return &registry; };
    auto loose =
        test::actionFromText(AT_SPAWN_OBJECT, owner, {{"ObjectID", "7"}, {"PoolSize", "4"}, {"BaseID", "100"}});
    auto* action = dynamic_cast<SpawnObjectAction*>(loose.get());
    ASSERT_NE(action, nullptr);
    // No level load takes place, so no event fills the pool and the test has to ask for it.
    action->prepare();
    EXPECT_EQ(action->getOwnPool().size(), 4u);
    EXPECT_EQ(action->getFirstSpawn(), nullptr);
    for (SceneObject* copy : entries(action->getOwnPool()))
        EXPECT_EQ(std::string(copy->getParent()->getName()), "SpawnPool [Loose_900]");
    // The action is destroyed while its registry is still alive and still the one the service
    // returns.
    loose.reset();
    sceneServices().getLevelRegistry = previous;
}

// The pool list runs from least to most recently used. After three spawns it reads near, far,
// middle, with the copies 10, 40 and 20 units from the origin.
TEST_F(SpawnObjectActionTest, AFourthSpawnFromThreeCopiesRecyclesTheFarthestAndTheListStaysInOrderOfUse)
{
    load(spawnerNode("Spawner", 900, {{"ObjectID", "7"}, {"PoolSize", "3"}, {"BaseID", "100"}}));
    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    const core::vector3df upright;
    // All out and no camera: nothing to recycle by.
    SceneObject* near = action->spawnAt(upright, {10.f, 0.f, 0.f});
    SceneObject* far = action->spawnAt(upright, {40.f, 0.f, 0.f});
    SceneObject* middle = action->spawnAt(upright, {20.f, 0.f, 0.f});
    ASSERT_TRUE(near && far && middle);
    EXPECT_TRUE(near != far && far != middle && near != middle);
    // A refused spawn returns null and leaves the copies where they are. The recycling below still
    // finds them in their old order.
    EXPECT_EQ(action->spawnAt(upright, {5.f, 0.f, 0.f}), nullptr) << "no camera";

    cameraAt({0.f, 0.f, 0.f});
    // Seen from the origin, the copy at 40 is the farthest, so it is moved to the new place
    // although another copy was used longer ago.
    EXPECT_EQ(action->spawnAt(upright, {1.f, 2.f, 3.f}), far);
    EXPECT_EQ(far->getAbsolutePosition(), core::vector3df(1.f, 2.f, 3.f));
    EXPECT_TRUE(far->isVisible());
    // Being recycled counts as a use: the list goes from near, far, middle to near, middle, far.
    EXPECT_EQ(entries(action->getOwnPool()), (std::vector<SceneObject*>{near, middle, far}));
    EXPECT_EQ(action->countVisibleCopies(), 3u);

    // A copy put away again is free: it goes before any recycling.
    middle->setVisible(false);
    // Among the visible copies near would be the farthest now, at 10 against about 3.7 for far.
    // The hidden one is still preferred, so nothing on show has to vanish.
    EXPECT_EQ(action->spawnAt(upright, {60.f, 0.f, 0.f}), middle);
    EXPECT_EQ(entries(action->getOwnPool()), (std::vector<SceneObject*>{near, far, middle}));
}

TEST_F(SpawnObjectActionTest, AHeldCopyIsNeverTakenNorRecycled)
{
    load(spawnerNode("Spawner", 900, {{"ObjectID", "7"}, {"PoolSize", "3"}, {"BaseID", "100"}}));
    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    // Taken before any spawn, so indices 0, 1 and 2 stand for ids 100, 101 and 102 for the rest of
    // the test.
    std::vector<SceneObject*> copies = entries(action->getOwnPool());
    auto* held = dynamic_cast<PhysicsObject*>(copies[0]);
    ASSERT_NE(held, nullptr);
    held->setAttachment(1); // in the player's hand, though hidden

    cameraAt({0.f, 0.f, 0.f});
    // Copy 0 is hidden and first in the list, so it would be the natural choice. The attachment
    // alone makes the search pass over it.
    EXPECT_EQ(action->spawnAt({}, {10.f, 0.f, 0.f}), copies[1]);
    EXPECT_EQ(action->spawnAt({}, {5.f, 0.f, 0.f}), copies[2]);
    // Now the held copy is visible and 100 units away, the farthest of all. Recycling must pass
    // over it too and choose between the copies at 10 and 5.
    held->setVisible(true);
    held->setPosition({100.f, 0.f, 0.f});
    held->updateAbsolutePosition();
    EXPECT_EQ(action->spawnAt({}, {1.f, 0.f, 0.f}), copies[1]) << "the farthest that is not held";
    EXPECT_EQ(held->getAbsolutePosition(), core::vector3df(100.f, 0.f, 0.f));

    // With every copy in a hand, nothing is taken out of one.
    for (SceneObject* copy : copies)
        dynamic_cast<PhysicsObject*>(copy)->setAttachment(1);
    // Held copies count neither as free nor as recyclable, so the spawn returns null even though a
    // camera is set and the pool is full of copies.
    EXPECT_EQ(action->spawnAt({}, {1.f, 0.f, 0.f}), nullptr);
    EXPECT_EQ(held->getAbsolutePosition(), core::vector3df(100.f, 0.f, 0.f));
}

TEST_F(SpawnObjectActionTest, ARecycledCopyLeavesThroughTheTransitionObjectAndGrowsInAtItsNewPlace)
{
    load(spawnerNode("Spawner", 900,
                     {{"ObjectID", "7"}, {"PoolSize", "2"}, {"BaseID", "100"}, {"ScaleTransition", "true"}}));
    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    // The transition object is a separate physics object that stands in for a copy being taken
    // away. Until it is needed it waits hidden at the same parking place, 200 units below the
    // origin, that instanced copies use.
    auto* transition = dynamic_cast<PhysicsObject*>(action->getTransitionObject());
    ASSERT_NE(transition, nullptr);
    EXPECT_FALSE(transition->isVisible());
    EXPECT_TRUE(transition->isDebugObject());
    EXPECT_EQ(transition->getAbsolutePosition(), core::vector3df(0.f, -200.f, 0.f));

    cameraAt({0.f, 0.f, 0.f});
    action->spawnAt({}, {10.f, 0.f, 0.f});
    EXPECT_FALSE(transition->isVisible()) << "a free copy has nothing to leave";
    // This uses the second and last free copy, so the next spawn has to recycle. With the copies
    // at 10 and 20, the one at 20 is chosen.
    SceneObject* far = action->spawnAt({}, {20.f, 0.f, 0.f});
    ASSERT_EQ(action->spawnAt({}, {1.f, 0.f, 0.f}), far);
    EXPECT_TRUE(transition->isVisible());
    EXPECT_EQ(transition->getAbsolutePosition(), core::vector3df(20.f, 0.f, 0.f));
    // No update runs between the spawn and this check, so the scale is seen at the very start of
    // its growth.
    EXPECT_LT(far->getScale().X, 0.01f) << "growing in from nothing";
    EXPECT_EQ(far->getAbsolutePosition(), core::vector3df(1.f, 0.f, 0.f));
}

TEST_F(SpawnObjectActionTest, ASpawnerMadeAfterTheLoadFillsItsPoolAtItsFirstSpawn)
{
    // The level has no spawner, so its after-load event finds no pool to fill. It is still needed
    // to provide the template and a registry that learns of new copies.
    load("");
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), 950);
    owner->drop();
    owner->setName("Late");
    auto late = test::actionFromText(
        AT_SPAWN_OBJECT, owner, {{"ObjectID", "7"}, {"PoolSize", "2"}, {"BaseID", "300"}, {"SpawnMode", "Manual"}});
    auto* action = dynamic_cast<SpawnObjectAction*>(late.get());
    EXPECT_TRUE(action->needsPrepare());
    TriggerEventInfo event;
    // Executing first fills the pool and then spawns from it, which leaves one visible copy out of
    // two.
    action->execute(event);
    EXPECT_FALSE(action->needsPrepare());
    EXPECT_EQ(action->getOwnPool().size(), 2u);
    EXPECT_EQ(action->countVisibleCopies(), 1u);
    // The copy that was not spawned is registered as well, because ids are given out when the pool
    // is filled and not when a copy is used.
    EXPECT_NE(byId(301), nullptr);
}

TEST_F(SpawnObjectActionTest, GlobalPoolsOfOneTemplateBecomeOnePoolSizedForTheLargestUser)
{
    // The smaller user comes first in the file. Its pool must therefore be sized from all users
    // together and not from its own PoolSize alone.
    load(spawnerNode("Small", 900, {{"ObjectID", "@7"}, {"PoolSize", "3"}, {"UseGlobalPool", "true"}})
         + spawnerNode("Large", 901, {{"ObjectID", "@7"}, {"PoolSize", "6"}, {"UseGlobalPool", "true"}}));
    SpawnObjectAction* small = spawner(900);
    SpawnObjectAction* large = spawner(901);
    ASSERT_TRUE(small && large);
    // One action owns the copies and the other keeps an empty pool of its own. getPool() leads
    // both to the owner's list, so code that wants the copies in use must go through getPool() and
    // not getOwnPool().
    EXPECT_EQ(small->getOwnPool().size(), 6u);
    EXPECT_TRUE(large->getOwnPool().empty());
    EXPECT_EQ(&large->getPool(), &small->getPool());
    // Separate pools would give 3 + 6 + 1 = 10 crates, the shared one gives 6 + 1 = 7.
    EXPECT_EQ(countNamed("Crate"), 7) << "six copies and the template";

    cameraAt({0.f, 0.f, 0.f});
    // All six spawns go through the action that does not own the pool.
    for (int i = 0; i < 6; ++i)
        ASSERT_NE(large->spawnAt({}, {static_cast<f32>(i), 0.f, 0.f}), nullptr);
    EXPECT_EQ(small->countVisibleCopies(), 6u) << "both see the same copies";
}

TEST_F(SpawnObjectActionTest, AutomaticBaseIdsFollowOnFromOneActionToTheNext)
{
    // A BaseID of "0" and a missing BaseID both ask for an automatic id.
    load(spawnerNode("First", 900, {{"ObjectID", "7"}, {"PoolSize", "4"}, {"BaseID", "0"}})
         + spawnerNode("Second", 901, {{"ObjectID", "7"}, {"PoolSize", "2"}}));
    ASSERT_TRUE(spawner(900) && spawner(901));
    // The first action takes four ids from 50607080 up to 50607083, so the second starts at
    // 50607084 and takes two. The next free one is then 50607086, which keeps the ranges from
    // overlapping.
    EXPECT_EQ(spawner(900)->getBaseId(), 50607080);
    EXPECT_EQ(spawner(901)->getBaseId(), 50607084);
    for (s32 id = 50607080; id <= 50607085; ++id)
        EXPECT_NE(byId(id), nullptr) << id;
    EXPECT_EQ(SpawnObjectAction::peekAutomaticBaseId(), 50607086);
}

TEST_F(SpawnObjectActionTest, BadNumbersAreCappedOrRefusedAndLogged)
{
    LevelManager& levels = makeLevels(false);
    (void)levels;
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), 900);
    owner->drop();
    owner->setName("Spawner");

    // A pool size above the limit is cut down to kMaxPoolSize, not rejected, and the log names
    // both the value and the limit of 1024.
    auto big = test::actionFromText(AT_SPAWN_OBJECT, owner, {{"PoolSize", "5000"}, {"BaseID", "10"}});
    EXPECT_EQ(dynamic_cast<SpawnObjectAction*>(big.get())->getPoolSize(), SpawnObjectAction::kMaxPoolSize);
    EXPECT_TRUE(logged("PoolSize 5000 is above 1024"));
    // A negative size is raised to 1, so an action has a pool of at least one copy to work with.
    auto none = test::actionFromText(AT_SPAWN_OBJECT, owner, {{"PoolSize", "-3"}, {"BaseID", "10"}});
    EXPECT_EQ(dynamic_cast<SpawnObjectAction*>(none.get())->getPoolSize(), 1);

    // Three ids are left from here: INT_MAX - 2, INT_MAX - 1 and INT_MAX. A pool of four would run
    // past the largest 32-bit value.
    SpawnObjectAction::resetAutomaticBaseId(INT_MAX - 2);
    auto late = test::actionFromText(AT_SPAWN_OBJECT, owner, {{"PoolSize", "4"}, {"BaseID", "0"}});
    // A base id of 0 stands for no id range at all.
    EXPECT_EQ(dynamic_cast<SpawnObjectAction*>(late.get())->getBaseId(), 0);
    EXPECT_TRUE(logged("no automatic spawn ids are left"));
    // A refused request must not use up ids, so the counter stays where it was and a smaller pool
    // could still be served.
    EXPECT_EQ(SpawnObjectAction::peekAutomaticBaseId(), INT_MAX - 2);
    // The same limit holds for an id written in the file: 2147483646 plus the three that follow it
    // would overflow.
    auto past = test::actionFromText(AT_SPAWN_OBJECT, owner, {{"PoolSize", "4"}, {"BaseID", "2147483646"}});
    EXPECT_EQ(dynamic_cast<SpawnObjectAction*>(past.get())->getBaseId(), 0);
    EXPECT_TRUE(logged("leaves no room for 4 copies"));

    // Both attributes take a file path, and a path that climbs out of the content folders leaves
    // the class path empty. The two names are checked in the log separately below, since each
    // refusal names its own attribute.
    for (const char* name : {"ClassPath", "DefinitionPath"}) {
        auto outside = test::actionFromText(AT_SPAWN_OBJECT, owner, {{"SpawnType", "ClassObject"}, {name, "../x.irr"}});
        EXPECT_TRUE(dynamic_cast<SpawnObjectAction*>(outside.get())->getClassPath().empty());
    }
    EXPECT_TRUE(logged("ClassPath"));
    EXPECT_TRUE(logged("DefinitionPath"));
}

TEST_F(SpawnObjectActionTest, ACheckpointKeepsTheCopiesAndTheReloadAdoptsThemFreeOnesFirst)
{
    LevelManager& levels = load(spawnerNode("Spawner", 900,
                                            {{"ObjectID", "7"},
                                             {"PoolSize", "3"},
                                             {"BaseID", "100"},
                                             {"SpawnMode", "Manual"},
                                             {"TargetPosition", "4, 0, 6"}}),
                                true);
    // This pointer belongs to the level as first loaded. It is fetched again after the restart
    // because the actions are then new ones.
    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    TriggerEventInfo event;
    action->execute(event);
    // The copy just used is at the back of the list, which is how these tests find what execute()
    // has spawned.
    SceneObject* spawned = entries(action->getOwnPool()).back();
    ASSERT_TRUE(spawned->isVisible());
    EXPECT_EQ(spawned->getID(), 100);
    EXPECT_EQ(spawned->getAbsolutePosition(), core::vector3df(4.f, 0.f, 6.f));

    // Saving and restarting are only queued by these calls. processLevelEvents() carries them out,
    // so it has to run after the save and again after the restart request.
    ASSERT_TRUE(levels.queueSaveCheckpoint(byId(8)));
    levels.processLevelEvents();
    levels.queueRestartFromCheckpoint();
    levels.processLevelEvents();
    ASSERT_TRUE(levels.isLoadedFromCheckpoint());

    action = spawner(900);
    ASSERT_NE(action, nullptr);
    std::vector<SceneObject*> copies = entries(action->getOwnPool());
    ASSERT_EQ(copies.size(), 3u);
    // The saved level already holds the three copies. If the reloaded action filled its pool as on
    // a first load, there would be 7 crates instead of 4.
    EXPECT_EQ(countNamed("Crate"), 4) << "no new copies beside the saved ones";
    EXPECT_EQ(countNamed("SpawnPool [Spawner_900]"), 1);
    // The order of use is rebuilt from visibility: hidden copies go to the front, the shown one to
    // the back. The next spawn then takes a free copy and not the one in play.
    EXPECT_FALSE(copies[0]->isVisible());
    EXPECT_FALSE(copies[1]->isVisible());
    EXPECT_TRUE(copies[2]->isVisible()) << "the spawned copy comes last";
    EXPECT_EQ(copies[2]->getID(), 100);
    // The saved position comes back as a relative one, so the absolute position is refreshed
    // before it is compared.
    copies[2]->updateAbsolutePosition();
    EXPECT_EQ(copies[2]->getAbsolutePosition(), core::vector3df(4.f, 0.f, 6.f)) << copies[2]->getPosition().X;
}

TEST_F(SpawnObjectActionTest, ACheckpointKeepsTheInstancedCopiesWhereTheyWereSpawned)
{
    LevelManager& levels =
        load(spawnerNode("Spawner", 900, {{"ObjectID", "7"}, {"PoolSize", "3"}, {"BaseID", "100"}}), true);
    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    // This spawn only uses up the full clone, id 100, so that the next one places an instanced
    // copy, id 101.
    ASSERT_NE(action->spawnAt({}, {4.f, 0.f, 6.f}), nullptr);
    SceneObject* instancedCopy = action->spawnAt({0.f, 90.f, 0.f}, {-4.f, 0.f, 2.f});
    ASSERT_NE(instancedCopy, nullptr);
    EXPECT_EQ(instancedCopy->getID(), 101);

    ASSERT_TRUE(levels.queueSaveCheckpoint(byId(8)));
    levels.processLevelEvents();
    levels.queueRestartFromCheckpoint();
    levels.processLevelEvents();
    ASSERT_TRUE(levels.isLoadedFromCheckpoint());

    action = spawner(900);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getOwnPool().size(), 3u);
    EXPECT_EQ(countNamed("Crate"), 4) << "the saved copies are taken again, none made beside them";
    auto* restored = dynamic_cast<PhysicsObject*>(byId(101));
    ASSERT_NE(restored, nullptr);
    // After the reload the copy must again sit two levels below an instanced holder, and that
    // holder must point at the reloaded copy 100, not at an object of the old level.
    auto* holder = dynamic_cast<InstancedObject*>(restored->getParent()->getParent());
    ASSERT_NE(holder, nullptr) << "still an instance";
    EXPECT_EQ(holder->getSource(), byId(100));
    EXPECT_TRUE(restored->isTrulyVisible());
    restored->updateAbsolutePosition();
    EXPECT_TRUE(restored->getAbsolutePosition().equals({-4.f, 0.f, 2.f}, 0.001f));
    // The same turn may come back written another way (180, 90, 180): compare where it faces.
    auto facing = [](const core::vector3df& rotation) {
        // Turns the forward axis by the given angles. Both (0, 90, 0) and (180, 90, 180) send (0,
        // 0, 1) to (1, 0, 0), so two spellings of one turn compare equal where their angles would
        // not.
        core::matrix4 turn;
        turn.setRotationDegrees(rotation);
        core::vector3df ahead(0.f, 0.f, 1.f);
        turn.rotateVect(ahead);
        return ahead;
    };
    EXPECT_TRUE(facing(restored->getAbsoluteRotation()).equals(facing({0.f, 90.f, 0.f}), 0.01f));
    // Copy 102 was not spawned before the save, so it must come back hidden and be the first in
    // line for the next spawn.
    SceneObject* waiting = byId(102);
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_EQ(entries(action->getOwnPool()).front(), waiting) << "the free copy comes first";
}

TEST_F(SpawnObjectActionTest, EachModeFindsItsPoseAndAnEmptyContactSpawnsNothing)
{
    // Three ways of finding the pose: from a destination object, without any destination, and from
    // a contact. The last pool has four copies for three spawns, so it needs neither recycling nor
    // a camera.
    load(spawnerNode("ToDrop", 900, {{"ObjectID", "7"}, {"PoolSize", "2"}, {"BaseID", "100"}, {"TargetID", "8"}})
         + spawnerNode("Nowhere", 901, {{"ObjectID", "7"}, {"PoolSize", "2"}, {"BaseID", "110"}})
         + spawnerNode("Contact", 902,
                       {{"ObjectID", "7"}, {"PoolSize", "4"}, {"BaseID", "120"}, {"SpawnMode", "Contact Point"}}));
    auto* trigger = dynamic_cast<TriggerObject*>(byId(900));
    ASSERT_NE(trigger, nullptr);
    // The triggers are moved away from the origin and from the marker, so the position of a copy
    // shows whether it was placed at the destination or at the trigger.
    trigger->setPosition({-2.f, 0.f, 0.f});
    trigger->updateAbsolutePosition();
    dynamic_cast<TriggerObject*>(byId(901))->setPosition({-7.f, 1.f, 0.f});
    byId(901)->updateAbsolutePosition();

    TriggerEventInfo event;
    spawner(900)->execute(event);
    SceneObject* atDrop = entries(spawner(900)->getOwnPool()).back();
    EXPECT_EQ(spawner(900)->getDestination(), byId(8));
    // Position and turn both come from marker 8 and not from the trigger at (-2, 0, 0).
    EXPECT_EQ(atDrop->getAbsolutePosition(), core::vector3df(3.f, 4.f, 5.f));
    EXPECT_NEAR(atDrop->getAbsoluteTransformation().getRotationDegrees().Y, 90.f, 1e-3f);

    // With no destination the action logs a warning and uses the pose of its own trigger, so
    // something is still spawned.
    spawner(901)->execute(event);
    EXPECT_TRUE(logged("Warning: Spawning without destinationID."));
    EXPECT_EQ(entries(spawner(901)->getOwnPool()).back()->getAbsolutePosition(), core::vector3df(-7.f, 1.f, 0.f));

    SpawnObjectAction* contact = spawner(902);
    // Runs the trigger without any hit data. In contact mode there is then no place to spawn at,
    // and the action does nothing rather than putting a copy at the origin.
    dynamic_cast<TriggerObject*>(byId(902))->runTrigger();
    EXPECT_EQ(contact->countVisibleCopies(), 0u) << "a firing without a contact";

    struct Case
    {
        core::vector3df normal;
        SceneObject* triggering;
    };
    // Two hits with a normal and one without. The last has a zero normal and a zero position but
    // names a triggering object, and that is enough for it to count as a contact.
    for (const Case& c :
         {Case{{1.f, 0.f, 0.f}, nullptr}, Case{{0.f, 0.f, -1.f}, nullptr}, Case{{0.f, 0.f, 0.f}, byId(7)}}) {
        TriggerEventInfo hit;
        hit.normal = c.normal;
        hit.triggeringObject = c.triggering;
        hit.position = c.triggering ? core::vector3df() : core::vector3df(2.f, 3.f, 4.f);
        contact->execute(hit);
        SceneObject* copy = entries(contact->getOwnPool()).back();
        ASSERT_TRUE(copy->isVisible());
        EXPECT_EQ(copy->getAbsolutePosition(), hit.position);
        // Turning the local up axis by the copy's transformation shows how it stands: for the
        // normal (1, 0, 0) the result must be (1, 0, 0), so the copy stands out from the wall.
        core::vector3df up(0.f, 1.f, 0.f);
        copy->getAbsoluteTransformation().rotateVect(up);
        // A zero normal gives no direction, so the copy is expected to stand upright.
        const core::vector3df expected = c.normal.getLengthSQ() > 0.f ? c.normal : core::vector3df(0.f, 1.f, 0.f);
        EXPECT_NEAR(up.X, expected.X, 1e-4f);
        EXPECT_NEAR(up.Y, expected.Y, 1e-4f);
        EXPECT_NEAR(up.Z, expected.Z, 1e-4f);
    }
}

TEST_F(SpawnObjectActionTest, ACopyDeletedElsewhereLeavesThePool)
{
    load(spawnerNode("Spawner", 900, {{"ObjectID", "7"}, {"PoolSize", "3"}, {"BaseID", "100"}}));
    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    std::vector<SceneObject*> copies = entries(action->getOwnPool());
    // Removed from outside the action. The pool holds handles and not references of its own, so
    // the copy really goes, and copies[0] must not be used from here on.
    copies[0]->remove();
    cameraAt({0.f, 0.f, 0.f});
    // The dead entry is at the front, where the search for a free copy starts. It is dropped and
    // the next copy is taken in the same call.
    EXPECT_EQ(action->spawnAt({}, {1.f, 0.f, 0.f}), copies[1]);
    // The pool shrinks to two and no replacement is made.
    EXPECT_EQ(action->getOwnPool().size(), 2u);
    EXPECT_EQ(action->spawnAt({}, {2.f, 0.f, 0.f}), copies[2]);
    // Both remaining copies are visible, at distances 1 and 2, so recycling takes the second one
    // twice in a row.
    EXPECT_EQ(action->spawnAt({}, {3.f, 0.f, 0.f}), copies[2]) << "the farthest of the two left";
}

TEST_F(SpawnObjectActionTest, ASpawnTagsTheCopyStoresItAndCountsTheVisibleOnes)
{
    LevelManager& levels = load(spawnerNode("Spawner", 900,
                                            {{"ObjectID", "7"},
                                             {"PoolSize", "3"},
                                             {"BaseID", "100"},
                                             {"SpawnMode", "Manual"},
                                             {"AddTagOnSpawn", "Fresh, Crate"},
                                             {"StoreIDVariableID", "50"},
                                             {"VisCountVariableID", "51"}})
                                + variableNode("Last", 50, "Object ID") + variableNode("Out", 51, "Float"));
    (void)levels;
    auto* last = dynamic_cast<VariableObject*>(byId(50));
    auto* out = dynamic_cast<VariableObject*>(byId(51));
    ASSERT_TRUE(last && out);

    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    // With a variable to receive the visible count, the action asks to be updated per frame, as
    // copies can be hidden without the action being told.
    EXPECT_TRUE(action->updatesPerFrame());
    TriggerEventInfo event;
    action->execute(event);
    action->execute(event);
    action->update();
    SceneObject* second = entries(action->getOwnPool()).back();
    EXPECT_EQ(std::string(second->getTags()), "Fresh, Crate");
    // The variable is overwritten and not added to: after two spawns it lists only the second
    // copy.
    EXPECT_EQ(last->getObjectList(), std::vector<SceneObject*>{second});
    EXPECT_FLOAT_EQ(out->getValue(), 2.f);
    second->setVisible(false);
    // The number is counted afresh in update(), so hiding a copy shows up there, from 2 down to 1,
    // without another spawn.
    action->update();
    EXPECT_FLOAT_EQ(out->getValue(), 1.f);
}

// A decal spawn lies where the event touched, along the event's normal (a wall takes it too),
// white and lit under the scene root for its lifetime; without a decal manager or a receiver
// nothing is made.
TEST_F(SpawnObjectActionTest, ADecalSpawnLiesWhereTheEventTouched)
{
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), 900);
    owner->drop();
    auto action = test::actionFromText(AT_SPAWN_OBJECT, owner,
                                       {{"SpawnType", "Decal"},
                                        {"SpawnMode", "Contact Point"},
                                        {"DecalTexturePath", "Content/Textures/Splat.png"},
                                        {"DecalLifetime", "4"}});
    TriggerEventInfo event;
    event.position = {0.f, 1.f, 0.f};
    event.normal = {1.f, 0.f, 0.f};
    // Searches the scene again on each call, so the same check serves before and after a decal
    // exists.
    auto decalsUnderRoot = [this] {
        SceneNodeArray found;
        collectSceneNodesOfType(SOT_DECAL, found, smgr()->getRootSceneNode());
        return found;
    };
    action->execute(event); // no manager
    EXPECT_EQ(decalsUnderRoot().size(), 0u);

    DecalManager decals(smgr());
    // The global pointer refers to a local object, so it has to be set back to null before this
    // test ends.
    setDecalManager(&decals);
    decals.prepareForLevel();
    action->execute(event); // no receiver
    EXPECT_EQ(decalsUnderRoot().size(), 0u);

    // A wall in the plane x = 0, 4 x 4 units around (0, 1, 0); the event comes along its face.
    scene::IMesh* wall = smgr()->getGeometryCreator()->createPlaneMesh({4, 4});
    scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(wall, nullptr, -1, {0, 1, 0}, {0, 0, -90});
    // The mesh node keeps its own reference to the mesh.
    wall->drop();
    node->updateAbsolutePosition();
    // The event's normal is worked out by turning the plane's up axis with the node's
    // transformation, so it matches the way the wall really faces. The next check confirms that it
    // lies along X, whichever sign it has.
    node->getAbsoluteTransformation().rotateVect(event.normal, core::vector3df(0.f, 1.f, 0.f));
    ASSERT_NEAR(std::fabs(event.normal.X), 1.f, 1e-5f);
    ASSERT_TRUE(decals.addReceiver(node));
    action->execute(event);
    const SceneNodeArray made = decalsUnderRoot();
    // Exactly one decal also proves that the two earlier attempts left nothing behind.
    ASSERT_EQ(made.size(), 1u);
    auto* decal = static_cast<DecalObject*>(made[0]);
    EXPECT_EQ(decal->getParent(), smgr()->getRootSceneNode());
    EXPECT_EQ(decal->getColor(), 0xFFFFFFFFu);
    EXPECT_EQ(decal->getLifetime(), 4.f);
    EXPECT_TRUE(decal->getLighting());
    EXPECT_TRUE(decal->getAbsolutePosition().equals({0.f, 1.f, 0.f}, 1e-4f));
    // A decal made beside its receiver would have no triangles. A non-zero index count shows that
    // part of the wall was really covered.
    EXPECT_GT(decal->getMesh()->getMeshBuffer(0)->getIndexCount(), 0u);
    // The decals are cleared while their manager is still registered, and the manager itself is
    // destroyed when the test returns.
    decals.clear();
    setDecalManager(nullptr);
}

TEST_F(SpawnObjectActionTest, EachTypeWritesItsAttributesAndReadsThemBack)
{
    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), 900);
    owner->drop();
    // A class spawn with only the first override still has three records.
    auto first = test::actionFromText(AT_SPAWN_OBJECT, owner,
                                      {{"SpawnType", "ClassObject"},
                                       {"ClassPath", "Content/Classes/Crate.irr"},
                                       {"VariableOverrideID1", "12"},
                                       {"VariableOverrideValue1", "5"},
                                       {"BaseID", "40"}});
    auto* read = dynamic_cast<SpawnObjectAction*>(first.get());
    // The records are a fixed set of three, so an override's number is also its place in the list,
    // filled in or not.
    ASSERT_EQ(read->getVariableOverrides().size(), 3u);
    EXPECT_STREQ(read->getVariableOverrides()[0].reference.getText(), "12");
    // The override is kept as text, because the type of the variable it is meant for is not known
    // until the class is loaded.
    EXPECT_TRUE(read->getVariableOverrides()[0].value == L"5");

    struct Case
    {
        test::TextAttributes attributes;
        std::vector<const char*> written, absent;
    };
    // Which attributes are written depends on the spawn type and on the mode: Manual writes
    // TargetPosition and TargetRotation in place of TargetID, and the sound and decal types write
    // no pool settings.
    const Case cases[] = {
        {{{"SpawnType", "Object"}, {"ObjectID", "7"}, {"BaseID", "3"}},
         {"ObjectID", "PoolSize", "BaseID", "SpawnMode", "TargetID", "FindExistingNodes", "ScaleTransition"},
         {"ClassPath", "SoundEventName", "DecalTexturePath", "TargetPosition"}},
        {{{"SpawnType", "ClassObject"},
          {"ClassPath", "Content/Classes/Crate.irr"},
          {"BaseID", "3"},
          {"SpawnMode", "Manual"}},
         {"ClassPath", "RecycleSpawns", "DefinitionPath", "TargetPosition", "TargetRotation"},
         {"ObjectID", "TargetID", "HighPriority"}},
        {{{"SpawnType", "Sound"}, {"SoundEventName", "event:/Pop"}, {"SpawnMode", "Contact Point"}},
         {"SoundEventName"},
         {"PoolSize", "BaseID", "TargetID", "TargetPosition"}},
        {{{"SpawnType", "Decal"}, {"DecalTexturePath", "Content/Textures/Splat.dds"}},
         {"DecalTexturePath", "DecalLifetime", "DecalDimension"},
         {"PoolSize", "SoundEventName"}},
    };
    for (const Case& c : cases) {
        auto action = test::actionFromText(AT_SPAWN_OBJECT, owner, c.attributes);
        test::AttributeSetPtr out(createAttributeSet());
        action->serializeAttributes(out.get(), nullptr);
        for (const char* name : c.written)
            EXPECT_TRUE(out->existsAttribute(name)) << name;
        for (const char* name : c.absent)
            EXPECT_FALSE(out->existsAttribute(name)) << name;
        // Cloning is tested through the written form: whatever the original writes, its clone must
        // write with the same value. The values are looked up by name, so the order of writing
        // does not matter.
        std::unique_ptr<Action> copy(action->clone(owner));
        test::AttributeSetPtr again(createAttributeSet());
        copy->serializeAttributes(again.get(), nullptr);
        for (u32 i = 0; i < out->getAttributeCount(); ++i)
            EXPECT_EQ(std::string(again->getAttributeAsString(out->getAttributeName(i)).c_str()),
                      std::string(out->getAttributeAsString(i).c_str()))
                << out->getAttributeName(i);
    }
}

} // namespace

namespace {

// Files the content-path rule accepts live under Content/; each test process has its own.
class SpawnClassTest : public SpawnObjectActionTest
{
protected:
    void TearDown() override
    {
        // The scene and the level manager go first, so nothing is still using the class file when
        // it is deleted.
        SpawnObjectActionTest::TearDown();
        std::remove(m_classPath.c_str());
    }
    // A class of a size variable (id 12) and a crate (id 3).
    void writeClass()
    {
        m_classPath = "Content/Levels/SpawnClass" + std::to_string(getpid()) + ".irr";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and complete before a level load reads it. The folder must exist already, as
        // opening a stream does not create it.
        std::ofstream(m_classPath)
            << "<?xml version=\"1.0\"?>\n<irr_scene>\n" + variableNode("Size", 12, "Float")
                   + "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Box\" /><int name=\"Id\" "
                     "value=\"3\" /><enum name=\"BoundType\" value=\"Box\" /><vector3d name=\"BoxExtents\" value=\"1, "
                     "1, 1\" /><enum name=\"PhysicsState\" value=\"Kinematic\" /></attributes></node>\n</irr_scene>\n";
    }

    // Kept as a member because the tests hand it to the spawners and TearDown deletes the file.
    std::string m_classPath;
};

TEST_F(SpawnClassTest, ClassCopiesAreLoadedOnceAndTakeTheSpawnersOverridesWhenPlaced)
{
    // Must come before load(), whose after-load event fills the pools from this file.
    writeClass();
    load(spawnerNode("Spawner", 900,
                     {{"SpawnType", "ClassObject"},
                      {"ClassPath", m_classPath},
                      {"PoolSize", "2"},
                      {"BaseID", "200"},
                      {"SpawnMode", "Manual"},
                      {"TargetPosition", "6, 1, 2"},
                      {"VariableOverrideID1", "12"},
                      {"VariableOverrideValue1", "5"}}));
    SpawnObjectAction* action = spawner(900);
    ASSERT_NE(action, nullptr);
    std::vector<SceneObject*> copies = entries(action->getOwnPool());
    ASSERT_EQ(copies.size(), 2u);
    for (s32 i = 0; i < 2; ++i) {
        auto* cls = dynamic_cast<ClassObject*>(copies[i]);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->getID(), 200 + i);
        EXPECT_FALSE(cls->isVisible());
        // Hidden copies are fully loaded in advance, so placing one later reads no file.
        EXPECT_TRUE(cls->isLoaded());
        // Both copies contain a crate with id 3. They do not clash because each is looked up
        // inside its own class object and not in the level.
        EXPECT_NE(cls->findChildById(3, 0), nullptr) << "its own id space is filled";
    }

    TriggerEventInfo event;
    action->execute(event);
    auto* spawned = dynamic_cast<ClassObject*>(entries(action->getOwnPool()).back());
    ASSERT_NE(spawned, nullptr);
    EXPECT_TRUE(spawned->isVisible());
    EXPECT_EQ(spawned->getAbsolutePosition(), core::vector3df(6.f, 1.f, 2.f));
    // The override is matched by id inside the spawned copy: reference "12" leads to its size
    // variable, which now holds the "5" as a number.
    auto* size = dynamic_cast<VariableObject*>(spawned->findChildById(12, 0));
    ASSERT_NE(size, nullptr);
    EXPECT_FLOAT_EQ(size->getValue(), 5.f);
    // One crate for each of the two copies. A reload on placing would have left a third.
    EXPECT_EQ(countNamed("Box"), 2) << "placing loads nothing again";
}

} // namespace

namespace {

// A spawned sound on the device-free mixer with the demo bank.
class SpawnSoundTest : public test::SoundFixture
{
protected:
    // Prepares a scene with sound but no level, so the action is created and executed by hand and
    // a plain scene object acts as its owner.
    void SetUp() override
    {
        SoundFixture::SetUp();
        registerSpawnObjectAction();
        makeSound();
        m_owner = new SceneObject(smgr()->getRootSceneNode(), smgr(), 900);
        m_owner->drop();
    }
    void TearDown() override
    {
        // The scene is emptied before the base fixture takes the sound system down. This also
        // frees the owner, so m_owner is not valid afterwards.
        smgr()->getRootSceneNode()->removeAll();
        SoundFixture::TearDown();
    }

    SceneObject* m_owner = nullptr;
};

TEST_F(SpawnSoundTest, ASoundStandsAlongTheContactNormalAndUprightWithoutOne)
{
    auto action = test::actionFromText(
        AT_SPAWN_OBJECT, m_owner,
        {{"SpawnType", "Sound"}, {"SpawnMode", "Contact Point"}, {"SoundEventName", "Ambience/Wind"}});
    auto* spawn = dynamic_cast<SpawnObjectAction*>(action.get());
    for (const core::vector3df& normal : {core::vector3df(), core::vector3df(0.f, 0.f, 1.f)}) {
        TriggerEventInfo event;
        event.position = {1.f, 2.f, 3.f};
        event.normal = normal;
        spawn->execute(event);
        // The handle of the last sound is the test's way to the playing instance, and it must be
        // valid before its placement can be read.
        ASSERT_TRUE(spawn->getLastSound().isValid());
        snd::Attributes3D placed;
        // Filled with values no spawn would produce, so the comparison fails if the call leaves
        // the direction untouched.
        placed.up = {9.f, 9.f, 9.f};
        spawn->getLastSound().get3DAttributes(&placed);
        // As with object copies, a zero normal means upright, and the second round checks that a
        // given normal is used as it is.
        const core::vector3df up = normal.getLengthSQ() > 0.f ? normal : core::vector3df(0.f, 1.f, 0.f);
        EXPECT_FLOAT_EQ(placed.up.x, up.X);
        EXPECT_FLOAT_EQ(placed.up.y, up.Y);
        EXPECT_FLOAT_EQ(placed.up.z, up.Z);
        EXPECT_FLOAT_EQ(placed.position.x, 1.f);
        EXPECT_FLOAT_EQ(placed.position.z, 3.f);
    }
}

} // namespace

namespace {

// High priority marks a copy as reserved while it is shown. This test checks that reservation does
// not leave a full pool unable to spawn.
TEST_F(SpawnClassTest, GlobalClassPoolsShareOneSizedForTheLargestAndKeepHighPriorityCopies)
{
    writeClass();
    const Attributes shared = {{"SpawnType", "ClassObject"},
                               {"ClassPath", m_classPath},
                               {"UseGlobalPool", "true"},
                               {"HighPriority", "true"},
                               {"SpawnMode", "Manual"}};
    // The two spawners differ only in PoolSize, so they name the same class and end up with one
    // shared pool.
    Attributes small = shared, large = shared;
    small.push_back({"PoolSize", "3"});
    large.push_back({"PoolSize", "6"});
    load(spawnerNode("Small", 900, small) + spawnerNode("Large", 901, large));
    SpawnObjectAction* first = spawner(900);
    SpawnObjectAction* second = spawner(901);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getOwnPool().size(), 6u);
    EXPECT_EQ(&second->getPool(), &first->getPool());
    // Class copies come from a file and there is no template in the level, so six copies mean six
    // boxes, without the extra one that the crate pools have.
    EXPECT_EQ(countNamed("Box"), 6);

    cameraAt({0.f, 0.f, 0.f});
    std::vector<ClassObject*> shown;
    for (int i = 0; i < 6; ++i) {
        // Copy i is placed at x = i, so its index is also its distance from the camera.
        auto* cls = dynamic_cast<ClassObject*>(second->spawnAt({}, {static_cast<f32>(i), 0.f, 0.f}));
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(cls->isSpawnReserved());
        shown.push_back(cls);
    }
    // Every copy is shown and kept: the farthest still comes back, rather than nothing.
    EXPECT_EQ(first->spawnAt({}, {-2.f, 0.f, 0.f}), shown[5]);
    EXPECT_EQ(shown[5]->getAbsolutePosition(), core::vector3df(-2.f, 0.f, 0.f));
    EXPECT_TRUE(shown[5]->isVisible());
    // The previous spawn brought copy 5 in to a distance of 2, which leaves copy 4 as the farthest
    // at 4.
    EXPECT_EQ(first->spawnAt({}, {9.f, 0.f, 0.f}), shown[4]) << "then the next farthest";
    // The list now reads 0, 1, 2, 3, 5, 4, so the front is copy 0, the nearest to the camera. By
    // distance copy 4, now at 9, would be recycled, so getting copy 0 shows that being hidden
    // decides.
    auto* back = dynamic_cast<ClassObject*>(first->getPool().front().get());
    back->setVisible(false);
    EXPECT_EQ(first->spawnAt({}, {9.f, 0.f, 0.f}), back) << "a hidden one is free again";
}

} // namespace
