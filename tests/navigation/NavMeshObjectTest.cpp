/*
 * Drives the navigation mesh object through its life in a level: attributes in, a bake on the
 * first tick, a file written and loaded again, then path questions, obstacles and character
 * searchers on the result. The fixture stands in for the level by supplying the id registry and
 * the level name through the scene services, and it moves the working folder to a temporary one so
 * that files land there. Tests start in edit mode, where a bake may write its file, and switch the
 * play flag on before creating an object that should load as the game does. Sources must be in the
 * registry before the bake looks them up by id.
 */
#include "common/NullDeviceTest.h"

#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerPool.h"
#include "navigation/NavAgent.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerObject.h"

#include <CDynamicMeshBuffer.h>
#include <ISceneManager.h>
#include <SMesh.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

using namespace irr;

namespace {

// A character as the navigation mesh sees one.
class FakeCharacter : public SceneObject, public NavAgent
{
public:
    FakeCharacter(scene::ISceneNode* parent, scene::ISceneManager* manager) : SceneObject(parent, manager, -1) {}
    // The foot follows the absolute position, so a test that moves the character calls
    // updateAbsolutePosition before the mesh looks at it.
    core::vector3df getFootPosition() const override { return getAbsolutePosition(); }
    float getRadius() const override { return 1.0f; }
    float getControllerHeight() const override { return 4.0f; }
};

class NavMeshObjectTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        m_oldCwd = std::filesystem::current_path();
        // The object writes below "Content/NavMesh/" of the working folder.
        std::filesystem::current_path(tmp().path());
        // Edit mode is the starting point; a test that wants the game's behaviour sets the flag
        // itself before it creates its object.
        runState().runtimeActive = false;
        sceneServices().getLevelRegistry = [this] { return &m_level; };
        // The generated file name starts with this level name, without its folder and extension.
        sceneServices().getLevelFileName = [] { return core::stringc("Levels/NavTest.irr"); };
    }
    void TearDown() override
    {
        sceneServices().getLevelRegistry = nullptr;
        sceneServices().getLevelFileName = nullptr;
        // Only some tests set this one, but it is cleared for all so that no level path leaks into
        // the next.
        sceneServices().getLevelPath = nullptr;
        runState().runtimeActive = false;
        // The process leaves the temporary folder before the base class tears down what it set up.
        std::filesystem::current_path(m_oldCwd);
        NullDeviceTest::TearDown();
    }

    PhysicsObject* addBox(s32 id, const core::vector3df& centre, const core::vector3df& size)
    {
        auto* box = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), id);
        // The parent node holds the object from here on, so the returned pointer is borrowed and
        // stays good only while the node is in the scene.
        box->drop();
        box->setPosition(centre);
        box->setBoundType(BT_BOX);
        box->setBoxExtents(size);
        // No frame has been drawn yet, so the transform is brought up to date by hand before a
        // bake reads it.
        box->updateAbsolutePosition();
        // Without this the mesh could not find the new box by its id.
        m_level.rebuildIds(nullptr, smgr()->getRootSceneNode());
        return box;
    }

    // A navigation mesh over the objects the text names, read from attributes as a level
    // file gives them.
    NavMeshObject* addNavMesh(const char* objectIds, bool build, const char* path = nullptr, const char* data = nullptr,
                              bool saveExternal = true)
    {
        auto* nav = new NavMeshObject(smgr()->getRootSceneNode(), smgr(), 50);
        nav->drop();
        // The space and the exclamation mark are there on purpose: they must not reach the file
        // name.
        nav->setName("Ground Mesh!");
        AttributeSet* set = createAttributeSet();
        set->addString("ObjectIDs", objectIds);
        set->addBool("BuildNavMesh", build);
        set->addBool("SaveExternal", saveExternal);
        // A missing path or text is left out altogether rather than written as empty, so the
        // object meets a level that never had the attribute.
        if (path)
            set->addString("NavMeshPath", path);
        if (data)
            set->addString("NavMeshData", data);
        // The attributes set the work going: with BuildNavMesh the object notes that a build is
        // due, and otherwise it loads from the given file or text.
        nav->deserializeAttributes(set);
        set->drop();
        return nav;
    }

    // Two 20 x 20 floors with a 4-unit gap between them along x.
    void addTwoFloors()
    {
        // The floors cover x from 0 to 20 and from 24 to 44. Their centres lie half their height
        // below zero, which puts the surfaces at 0.
        addBox(1, {10, -0.5f, 10}, {20, 1, 20});
        addBox(2, {34, -0.5f, 10}, {20, 1, 20});
    }

    ObjectRegistry m_level;
    std::filesystem::path m_oldCwd;
};

} // namespace

TEST_F(NavMeshObjectTest, BakeBuildsOnTheFirstTickWritesTheFileAndLoadsIt)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    NavMeshObject* nav = addNavMesh("1", true);
    // Reading the attributes only marks the build as due. The objects it names may not exist yet
    // while a level is still loading.
    EXPECT_TRUE(nav->needsBuild());
    EXPECT_EQ(nav->getNavMesh(), nullptr);
    // Letters, digits, "_" and "-" of the name only.
    EXPECT_STREQ(nav->getNavMeshPath().c_str(), "Content/NavMesh/NavTest_50_GroundMesh.xml");
    nav->OnAnimate(0);
    ASSERT_NE(nav->getNavMesh(), nullptr);
    EXPECT_NE(nav->getTileCache(), nullptr);
    // The 20-unit floor fits one tile of the default 20 units.
    EXPECT_EQ(nav->getTileCount(), 1);
    EXPECT_TRUE(std::filesystem::exists("Content/NavMesh/NavTest_50_GroundMesh.xml"));
    EXPECT_NEAR(nav->getBoundingBox().MaxEdge.X, 20.0f, 0.5f);

    // Written again, the data stays in the file, not in the level.
    AttributeSet* out = createAttributeSet();
    nav->serializeAttributes(out);
    EXPECT_STREQ(out->getAttributeAsString("NavMeshData").c_str(), "");
    out->drop();

    // The game then loads the same object from the file.
    runState().runtimeActive = true;
    // Without a worker pool the load is finished by the time the attributes have been read, so the
    // mesh can be checked at once.
    NavMeshObject* played = addNavMesh("1", false, "Content/NavMesh/NavTest_50_GroundMesh.xml");
    ASSERT_NE(played->getNavMesh(), nullptr);
    EXPECT_TRUE(played->getCompressedData().empty()) << "play keeps no copy of the text";
    EXPECT_TRUE(played->isReachable({2, 0, 2}, {18, 0, 18}));
}

TEST_F(NavMeshObjectTest, ABakeWhoseFileCannotBeWrittenFails)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    NavMeshObject* nav = addNavMesh("1", true);
    // A folder where the file should go: the rename into place fails even for root.
    const std::filesystem::path target = nav->getNavMeshPath().c_str();
    // The folder holds something, so no rename can put a file in its place.
    std::filesystem::create_directories(target / "taken");
    // The bake itself works, but a file that could not be written makes the whole call fail, so
    // the caller does not take the result as saved.
    EXPECT_FALSE(nav->buildNavigation());
    EXPECT_FALSE(nav->getCompressedData().empty()) << "the built data stays for this run";
    EXPECT_TRUE(std::filesystem::is_directory(target));
    // The data goes to a temporary name beside the target first, and that has to be cleaned up
    // when the rename fails.
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "no half-written file is left";
    EXPECT_FALSE(nav->save());
}

TEST_F(NavMeshObjectTest, TheLargeLevelsBakeTheirNavigationToAFileOfItsOwn)
{
    // The match is on the path, not just the name. Doubled slashes and a path starting at
    // "Levels/" are accepted, while a deeper folder, a bare file name, a different letter case or
    // a longer extension is not.
    const struct
    {
        const char* path;
        bool forced;
    } cases[] = {
        {"Content/Levels/Camp.irr", true},
        {"Content//Levels//Queens_Lair.irr", true},
        {"Levels/Test.irr", true},
        {"Content/Levels/Forest_Tutorial.irr", true},
        {"Camp.irr", false},
        {"Content/Levels/Extra/Camp.irr", false},
        {"Content/levels/Camp.irr", false},
        {"Content/Levels/camp.irr", false},
        {"Content/Levels/Camp.irrblvl", false},
        {"Content/Levels/NavDemo.irr", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NavMeshObject::levelForcesExternalSave(c.path), c.forced) << c.path;

    // Baking one of them gives an object that asked for no file its own file all the same;
    // another level keeps the data in the level.
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    // The decision rests on the full level path, while the file name is still built from the level
    // file name set by the fixture.
    sceneServices().getLevelPath = [] { return core::stringc("Content/Levels/Camp.irr"); };
    EXPECT_STREQ(addNavMesh("1", true, nullptr, nullptr, false)->getNavMeshPath().c_str(),
                 "Content/NavMesh/NavTest_50_GroundMesh.xml");
    sceneServices().getLevelPath = [] { return core::stringc("Content/Levels/Other.irr"); };
    EXPECT_STREQ(addNavMesh("1", true, nullptr, nullptr, false)->getNavMeshPath().c_str(), "");
    // Play mode never writes.
    runState().runtimeActive = true;
    sceneServices().getLevelPath = [] { return core::stringc("Content/Levels/Camp.irr"); };
    EXPECT_STREQ(addNavMesh("1", true, nullptr, nullptr, false)->getNavMeshPath().c_str(), "");
}

TEST_F(NavMeshObjectTest, PlayModeLoadsOnAJobAndDropsTheResultOfAnObjectThatWent)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    NavMeshObject* baked = addNavMesh("1", true);
    // The file has to exist before play mode can load it, so this object bakes in edit mode first.
    baked->OnAnimate(0);
    const std::string path = baked->getNavMeshPath().c_str();

    runState().runtimeActive = true;
    // Once a pool exists, a load in play mode goes to a job instead of finishing within the
    // attribute read. The pool is local, so it ends before TearDown runs.
    WorkerPool pool;
    NavMeshObject* nav = addNavMesh("1", false, path.c_str());
    EXPECT_TRUE(nav->isLoadPending());
    // Until the job is handed over there is no mesh: every question answers as without one.
    EXPECT_EQ(nav->findPath({2, 0, 2}, {18, 0, 18}, false), core::vector3df(18, 0, 18));
    // With no mesh the two questions differ: findPath hands back the goal, so a mover heads
    // straight for it, while the distance is NoPath.
    EXPECT_EQ(nav->getPathDistance({2, 0, 2}, {18, 0, 18}), NavMeshObject::NoPath);

    NavMeshObject* gone = addNavMesh("1", false, path.c_str());
    // The scene held the last reference, so the object is gone while its job may still be running.
    // The result must then be dropped, not delivered.
    gone->remove();
    // At most 400 waits of 5 ms, about two seconds, so a job that never finishes fails the test
    // rather than hanging it.
    for (int i = 0; i < 400 && nav->isLoadPending(); ++i) {
        // Finished jobs are handed over inside this call, on the thread that makes it.
        pool.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Also finishes the removed object's job, so its result is dealt with before the test ends.
    pool.flushAll();
    ASSERT_FALSE(nav->isLoadPending());
    EXPECT_NE(nav->getNavMesh(), nullptr);
    // The straight line is 16 times the square root of 2, about 22.6, so 30 leaves room for small
    // detours only.
    EXPECT_LT(nav->getPathDistance({2, 0, 2}, {18, 0, 18}), 30.0f);
}

TEST_F(NavMeshObjectTest, QueriesAnswerForTheSamePolygonAPointAboveAndZeroExtents)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    NavMeshObject* nav = addNavMesh("1", true);
    nav->OnAnimate(0);
    ASSERT_NE(nav->getNavMesh(), nullptr);
    const core::vector3df start(10, 0, 10);
    // The goal is 0.05 away, under the 0.1 at which the start itself is returned.
    EXPECT_TRUE(nav->findPath(start, {10.05f, 0, 10}, false).equals(start, 0.01f)) << "within 0.1: stay";
    EXPECT_TRUE(nav->findPath(start, {12, 0, 10}, false).equals({12, 0, 10}, 0.3f));
    // Straight above, beyond the vertical reach: no end polygon.
    EXPECT_EQ(nav->findPath(start, {10, 40, 10}, false), start);
    // NoPath is larger than any real length, so "less than NoPath" in these tests means that a
    // path was found.
    EXPECT_EQ(nav->getPathDistance(start, {10, 40, 10}), NavMeshObject::NoPath);
    // Zero extents: 12 up and down for the distance, 4 for reachability.
    EXPECT_LT(nav->getPathDistance(start, {14, 8, 10}), NavMeshObject::NoPath);
    // The same point as above, 8 over the floor: inside the 12 used for distance, outside the 4
    // used here. The next line's height of 3 is inside.
    EXPECT_FALSE(nav->isReachable(start, {14, 8, 10}));
    EXPECT_TRUE(nav->isReachable(start, {14, 3, 10}));
    // A search box over millions of tile columns is refused rather than walked.
    EXPECT_EQ(nav->getPathDistance(start, {12, 0, 10}, {1e6f, 12, 1e6f}), NavMeshObject::NoPath);
    EXPECT_FALSE(nav->isPointOnNavMesh(start, 1e6f, 2, 0.5f));
    // Points Detour cannot answer for answer as without a path.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One is not a number and the other is finite but far too large to turn into a tile position.
    // Each question is asked with both.
    for (const core::vector3df& bad : {core::vector3df(nan, 0, 0), core::vector3df(1e30f, 0, 10)}) {
        EXPECT_EQ(nav->getPathDistance(start, bad), NavMeshObject::NoPath);
        EXPECT_FALSE(nav->isReachable(bad, start));
        EXPECT_EQ(nav->findPath(start, bad, false), start);
        EXPECT_FALSE(nav->isPointOnNavMesh(bad, 1, 2, 0.5f));
    }
    EXPECT_TRUE(nav->isPointOnNavMesh(start, 1, 2, 0.5f));
    // The point is 5 above the floor. The search reaches only 2 up and down, so the wider 5.5
    // given last does not help.
    EXPECT_FALSE(nav->isPointOnNavMesh({10, 5, 10}, 1, 2, 5.5f));
}

TEST_F(NavMeshObjectTest, AGapIsCrossedOnlyWithAnOffMeshConnection)
{
    for (bool link : {false, true}) {
        addTwoFloors();
        NavMeshObject* nav = addNavMesh("1|2", true);
        if (link) {
            NavOffMeshConnections& c = nav->offMeshConnections();
            // The ends lie 2 units in from the edges at 20 and 24. The mesh stops the agent's
            // radius of 1.5 short of each edge, at about 18.5 and 25.5, so an end nearer the gap
            // might find no polygon to join.
            const float ends[6] = {18, 0, 10, 26, 0, 10};
            std::copy(ends, ends + 6, c.verts);
            c.radius[0] = 1.5f;
            // 1 lets the link be used both ways, 0 only from start to end.
            c.direction[0] = 1;
            c.flags[0] = 1;
            c.userIds[0] = 1000;
            // The count decides how many entries of the arrays are used, so it has to match what
            // was filled in.
            c.count = 1;
        }
        // The connections become part of the tiles when these are built, so they must be set
        // before this tick.
        nav->OnAnimate(0);
        ASSERT_NE(nav->getNavMesh(), nullptr);
        EXPECT_EQ(nav->isReachable({5, 0, 10}, {40, 0, 10}), link) << link;
        // Without the link the length is that of the partial path, up to the gap.
        const float length = nav->getPathDistance({5, 0, 10}, {40, 0, 10});
        // With the link the way is about 35 long. Without it, it ends near 18.5, after some 13.5,
        // so 30 separates the two.
        EXPECT_EQ(length > 30.0f, link) << length;
        // The next pass uses the same ids again, so the old floors and mesh have to go first.
        smgr()->getRootSceneNode()->removeAll();
    }
}

TEST_F(NavMeshObjectTest, ObstaclesComeAndGoWithTheirObjects)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    NavMeshObject* nav = addNavMesh("1", true);
    nav->OnAnimate(0);
    ASSERT_NE(nav->getTileCache(), nullptr);

    // Not dropped here: the test keeps its own reference to both characters, so they outlive their
    // removal from the scene until it lets go.
    auto* walker = new FakeCharacter(smgr()->getRootSceneNode(), smgr());
    walker->setPosition({10, 0, 10});
    walker->updateAbsolutePosition();
    auto* stranger = new FakeCharacter(smgr()->getRootSceneNode(), smgr());
    stranger->setPosition({300, 0, 300});
    stranger->updateAbsolutePosition();

    nav->updateObstacle(stranger, true);
    EXPECT_FALSE(nav->hasObstacle(stranger)) << "outside every tile";
    nav->updateObstacle(walker, true);
    // Adding the same object twice must leave one obstacle. If it made two, the single removal
    // further down would not close the hole.
    nav->updateObstacle(walker, true);
    EXPECT_TRUE(nav->hasObstacle(walker));
    // The search reaches 0.2 sideways, less than the character's radius of 1, so it cannot find
    // the floor at the rim of the hole.
    EXPECT_FALSE(nav->isPointOnNavMesh({10, 0, 10}, 0.2f, 2, 0.5f)) << "the cylinder cuts a hole";

    nav->suspendObstacles();
    EXPECT_TRUE(nav->isPointOnNavMesh({10, 0, 10}, 0.2f, 2, 0.5f)) << "suspended: the uncut tile";
    // A change made while obstacles are suspended is not kept for later: after the resume the hole
    // is back.
    nav->updateObstacle(walker, false);
    EXPECT_TRUE(nav->hasObstacle(walker)) << "ignored while suspended";
    nav->resumeObstacles();
    EXPECT_FALSE(nav->isPointOnNavMesh({10, 0, 10}, 0.2f, 2, 0.5f));

    nav->updateObstacle(walker, false);
    EXPECT_FALSE(nav->hasObstacle(walker));
    EXPECT_TRUE(nav->isPointOnNavMesh({10, 0, 10}, 0.2f, 2, 0.5f));

    // An object that goes takes its obstacle with it.
    nav->updateObstacle(walker, true);
    ASSERT_TRUE(nav->hasObstacle(walker));
    // Removing the node takes away the scene's reference and the drop takes the last one, so this
    // is where the character is destroyed with its obstacle still registered.
    walker->remove();
    walker->drop();
    stranger->remove();
    stranger->drop();
    // The cut tile is rebuilt during ticks, so a few are allowed before the hole must be closed.
    for (int i = 0; i < 5; ++i)
        nav->OnAnimate(0);
    EXPECT_TRUE(nav->isPointOnNavMesh({10, 0, 10}, 0.2f, 2, 0.5f));
}

TEST_F(NavMeshObjectTest, ObstacleShapesFollowTheObjectsBoundAndTurn)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    NavMeshObject* nav = addNavMesh("1", true);
    nav->OnAnimate(0);
    struct Case
    {
        const char* what;
        BoundType bound;
        core::vector3df rotation;
        unsigned char type;
    };
    // A turn about y alone keeps the object upright and gives a box turned with it. A barrel
    // tipped over x cannot be described that way and falls back to a box along the axes.
    const Case cases[] = {
        {"crate turned about y", BT_BOX, {0, 30, 0}, NAV_OBSTACLE_ORIENTED_BOX},
        {"barrel on its side", BT_CYLINDER, {90, 0, 0}, NAV_OBSTACLE_BOX},
        {"barrel upright", BT_CYLINDER, {0, 0, 0}, NAV_OBSTACLE_ORIENTED_BOX},
    };
    // Id 1 is the floor. Each object gets a new id, since the earlier ones stay in the scene.
    s32 id = 3;
    for (const Case& c : cases) {
        PhysicsObject* object = addBox(id++, {10, 0.5f, 10}, {1, 1, 1});
        object->setBoundType(c.bound);
        object->setRotation(c.rotation);
        // The obstacle is made from the absolute transform, so the new rotation has to reach it
        // first.
        object->updateAbsolutePosition();
        nav->updateObstacle(object, true);
        ASSERT_TRUE(nav->hasObstacle(object)) << c.what;
        const NavTileCache* cache = nav->getTileCache();
        const NavTileCacheObstacle* ob = nullptr;
        // Slots may be free or on their way out, so the first processed one is taken. It is this
        // case's obstacle only because the previous one was removed and ticked away at the end of
        // its pass.
        for (int i = 0; i < cache->getObstacleCount() && !ob; ++i)
            if (cache->getObstacle(i)->state == NAV_OBSTACLE_PROCESSED)
                ob = cache->getObstacle(i);
        ASSERT_NE(ob, nullptr) << c.what;
        EXPECT_EQ(ob->type, c.type) << c.what;
        if (c.type == NAV_OBSTACLE_ORIENTED_BOX) {
            const float a = c.rotation.Y * 0.017453292f;
            // The cache keeps the turn as a product of half angles rather than as an angle. For 30
            // degrees it is cos(15) x sin(-15) = 0.966 x -0.259 = -0.25, and for no turn it is 0.
            EXPECT_NEAR(ob->orientedBox.rotAux[0], std::cos(a / 2) * std::sin(-a / 2), 1e-5f) << c.what;
        }
        nav->updateObstacle(object, false);
        ASSERT_FALSE(nav->hasObstacle(object));
        // Lets the cache finish the removal and restore the tile before the next object arrives at
        // the same place.
        for (int i = 0; i < 5; ++i)
            nav->OnAnimate(0);
    }
}

TEST_F(NavMeshObjectTest, MeshesWithThirtyTwoBitIndicesBakeAsTheyAre)
{
    // A sphere-bound object brings no box: only its mesh child counts.
    PhysicsObject* ground = addBox(1, {0, 0, 0}, {1, 1, 1});
    ground->setBoundType(BT_SPHERE);
    auto* buffer = new scene::CDynamicMeshBuffer(video::EVT_STANDARD, video::EIT_32BIT);
    const core::vector3df corners[] = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
    for (const core::vector3df& p : corners)
        buffer->getVertexBuffer().push_back(video::S3DVertex(p, {0, 1, 0}, video::SColor(255, 255, 255, 255), {0, 0}));
    // Both triangles are wound so that the cross product of their edges points up. Wound the other
    // way the quad would face down and would not count as ground.
    for (u32 i : {0u, 2u, 1u, 0u, 3u, 2u})
        buffer->getIndexBuffer().push_back(i);
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    // The mesh holds the buffer from here, and the scene node holds the mesh below, so the test
    // gives up its own references.
    buffer->drop();
    mesh->recalculateBoundingBox();
    smgr()->addMeshSceneNode(mesh, ground);
    mesh->drop();

    NavMeshObject* nav = addNavMesh("1", true);
    nav->OnAnimate(0);
    ASSERT_NE(nav->getNavMesh(), nullptr);
    EXPECT_TRUE(nav->isReachable({2, 0, 2}, {18, 0, 18}));
}

TEST_F(NavMeshObjectTest, FileRoundTripsConnectionsAndDisabledPositions)
{
    std::filesystem::create_directories("Content/NavMesh");
    {
        std::ofstream f("Content/NavMesh/Edit.xml");
        // Each entry tries one rule. The first connection and the one starting at 7 are sound; the
        // others have too few numbers, a value that is not finite, or one far outside a level. The
        // second disabled position lacks a coordinate.
        f << "<?xml version=\"1.0\"?>\n<NavMesh>\n"
             "<string name=\"CompressedData\" value=\"\" />\n"
             "<OffMeshConnection StartEnd=\"1.5, 2, 3, 4, 5, 6.25\" Bidirectional=\"True\" />\n"
             "<OffMeshConnection StartEnd=\"1, 2, 3\" Bidirectional=\"true\" />\n"
             "<OffMeshConnection StartEnd=\"0, 0, 0, 1, nan, 1\" Bidirectional=\"true\" />\n"
             "<OffMeshConnection StartEnd=\"7, 8, 9, 10, 11, 12\" Bidirectional=\"true\" />\n"
             "<OffMeshConnection StartEnd=\"1e30, 0, 0, 1, 0, 1\" Bidirectional=\"true\" />\n"
             "<string name=\"DisabledPosition\" value=\" 1.25, 2.5, 3.125\" />\n"
             "<string name=\"DisabledPosition\" value=\"1, 2\" />\n"
             "</NavMesh>\n";
    }
    runState().runtimeActive = true;
    NavMeshObject* nav = addNavMesh("", false, "Content/NavMesh/Edit.xml");
    EXPECT_EQ(nav->getNavMesh(), nullptr) << "an empty CompressedData leaves no mesh";
    const NavOffMeshConnections& c = nav->getOffMeshConnections();
    ASSERT_EQ(c.count, 2) << "short, non-finite and far connections are dropped";
    // The comparison is exact, so the capital letter in "True" makes the first connection one-way.
    EXPECT_EQ(c.direction[0], 0) << "only \"true\" goes both ways";
    EXPECT_EQ(c.direction[1], 1);
    EXPECT_FLOAT_EQ(c.verts[5], 6.25f);
    // Ids count from 1000 in the order kept, not the order in the file: the second connection kept
    // is the fourth one listed.
    EXPECT_EQ(c.userIds[1], 1001u);
    // Positions are stored as one flat list, three numbers each. Only the complete one is in it,
    // and its leading space does no harm.
    ASSERT_EQ(nav->disabledPositions().size(), 3u);

    nav->setNavMeshPath("Content/NavMesh/Copy.xml");
    // An explicit save writes in play mode too, unlike a bake.
    ASSERT_TRUE(nav->save());
    NavMeshObject* copy = addNavMesh("", false, "Content/NavMesh/Copy.xml");
    ASSERT_EQ(copy->getOffMeshConnections().count, 2);
    EXPECT_FLOAT_EQ(copy->getOffMeshConnections().verts[0], 1.5f);
    // The one-way link must stay one-way after the round trip through its text form.
    EXPECT_EQ(copy->getOffMeshConnections().direction[0], 0);
    EXPECT_FLOAT_EQ(copy->disabledPositions()[2], 3.125f);
}

TEST_F(NavMeshObjectTest, PathsOutsideTheirFolderAndDamagedDataAreRefused)
{
    runState().runtimeActive = true;
    // The path leads out of the folder, so the object has only the text given with it to fall back
    // on.
    NavMeshObject* nav = addNavMesh("", false, "../outside.xml", "VEVTVAEAAAA=");
    EXPECT_EQ(nav->getNavMesh(), nullptr) << "eight bytes are neither form";
    // A path inside the content folder is still refused when it is not below the navigation
    // folder, and nothing may be left on disk.
    nav->setNavMeshPath("Content/Levels/Stolen.xml");
    EXPECT_FALSE(nav->save()) << "only below Content/NavMesh/";
    EXPECT_FALSE(std::filesystem::exists("Content/Levels/Stolen.xml"));
    nav->setNavMeshPath("/tmp/abs.xml");
    EXPECT_FALSE(nav->save());
    // Text that cannot be decoded must leave the object without a mesh, as an absent one does.
    nav->setCompressedData("!!!!not base64!!!!");
    nav->loadNavigation();
    EXPECT_EQ(nav->getNavMesh(), nullptr);
}

TEST_F(NavMeshObjectTest, ACloneSharesNeitherFileNorData)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    NavMeshObject* nav = addNavMesh("1", true);
    nav->OnAnimate(0);
    // The original has both a file path and built data by now. A copy that kept the path would
    // write over the original's file at its own next bake.
    auto* copy = static_cast<NavMeshObject*>(nav->clone());
    EXPECT_TRUE(copy->getNavMeshPath().empty());
    EXPECT_TRUE(copy->getCompressedData().empty());
}

TEST_F(NavMeshObjectTest, CharacterSearchersJoinNextTickFollowNewMeshesAndGoWithTheirCharacter)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    NavMeshObject* nav = addNavMesh("1", true);
    nav->OnAnimate(0);
    auto* walker = new FakeCharacter(smgr()->getRootSceneNode(), smgr());
    // The record can be used at once, although it is counted among the searchers only from the
    // next tick.
    NavPathQuery* query = nav->getCharacterQuery(walker);
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->hasMesh());
    EXPECT_EQ(nav->getCharacterQuery(walker), query) << "one record per character";
    EXPECT_EQ(nav->getCharacterQueryCount(), 0) << "joins at the next tick";
    nav->OnAnimate(0);
    EXPECT_EQ(nav->getCharacterQueryCount(), 1);

    // A new mesh: the record searches it, never the freed one.
    const std::string data = nav->getCompressedData();
    // The same text is loaded again, so the mesh is equal but lies in new memory. The record has
    // to be pointed at it, as the old one is freed.
    nav->setCompressedData(data);
    nav->loadNavigation();
    EXPECT_TRUE(query->hasMesh());
    const float a[3] = {2, 0, 2}, b[3] = {18, 0, 18}, ext[3] = {2, 4, 2};
    EXPECT_TRUE(query->canReach(a, b, ext));

    // The record is not told directly. The next tick finds that its character is gone and lets it
    // go.
    walker->remove();
    walker->drop();
    nav->OnAnimate(0);
    EXPECT_EQ(nav->getCharacterQueryCount(), 0);
}

TEST_F(NavMeshObjectTest, UnusableSizesFallBackToTheirDefaults)
{
    auto* nav = new NavMeshObject(smgr()->getRootSceneNode(), smgr(), 51);
    nav->drop();
    AttributeSet* set = createAttributeSet();
    // Neither a value that is not a number nor a negative size can be used, and each falls back
    // alone: the radius to 1.5, the tile to 20. The cell size was never given and keeps its
    // default.
    set->addFloat("AgentRadius", std::numeric_limits<float>::quiet_NaN());
    set->addFloat("TileSize", -5.0f);
    set->addFloat("StepHeight", 2.0f);
    nav->deserializeAttributes(set);
    set->drop();
    EXPECT_FLOAT_EQ(nav->getBuildConfig().agentRadius, 1.5f);
    EXPECT_FLOAT_EQ(nav->getBuildConfig().tileSize, 20.0f);
    EXPECT_FLOAT_EQ(nav->getBuildConfig().cellSize, 0.4f);

    // A tile of no size, or of none that is a number, divides into no cell count.
    for (const float tileSize :
         {0.0f, -0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(tileSize);
        AttributeSet* sizes = createAttributeSet();
        sizes->addFloat("TileSize", tileSize);
        nav->deserializeAttributes(sizes);
        sizes->drop();
        EXPECT_FLOAT_EQ(nav->getBuildConfig().tileSize, 20.0f);
        // The cell count is worked out from the tile size, so the fallback has to come before the
        // division and not only in the stored size.
        EXPECT_TRUE(std::isfinite(nav->getBuildConfig().tileCells));
    }
}

// Besides mesh children and box bounds, the bake takes the placeholder that shows a round bound
// in the editor, and the bound-shape mesh of a trigger while editor geometry is on.
TEST_F(NavMeshObjectTest, PlaceholdersAndTriggerShapesJoinTheBake)
{
    addBox(1, {10, -0.5f, 10}, {20, 1, 20});
    PhysicsObject* ball = addBox(2, {40, 0, 10}, {1, 1, 1});
    ball->setBoundType(BT_SPHERE);
    // The round bound has no box to bake, so the placeholder has to exist before the build looks
    // for shapes.
    ball->updatePlaceholderNode();

    auto* zone = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 3);
    zone->drop();
    AttributeSet* shape = createAttributeSet();
    shape->addVector3d("Position", core::vector3df(-20.f, 0.f, 10.f));
    shape->addString("BoundType", "Capsule");
    shape->addFloat("Radius", 1.5f);
    shape->addFloat("Height", 2.f);
    // Editor geometry is still off here, so the trigger gets no shape mesh and the first bake
    // finds nothing at x = -20.
    zone->deserializeAttributes(shape);
    m_level.rebuildIds(nullptr, smgr()->getRootSceneNode());

    NavMeshObject* nav = addNavMesh("1|2|3", false);
    // Called directly, so the build runs at once and does not wait for a tick.
    ASSERT_TRUE(nav->buildNavigation());
    EXPECT_GT(nav->getBoundingBox().MaxEdge.X, 39.5f) << "the ball's placeholder";
    // The floor begins at 0, so a lower edge near it shows that the capsule, which would reach
    // -21.5, was left out.
    EXPECT_GT(nav->getBoundingBox().MinEdge.X, -1.0f) << "no trigger shape while editor geometry is off";

    editorGeometryVisible = true;
    // The flag alone changes nothing for a trigger that already exists. The same attributes are
    // read again so that it makes its shape mesh, which is why the set is dropped only now.
    zone->deserializeAttributes(shape);
    shape->drop();
    ASSERT_NE(zone->getDebugMeshNode(), nullptr);
    const bool built = nav->buildNavigation();
    // The flag is global, so it is put back before the assertion, which would otherwise leave it
    // on for later tests when it fails.
    editorGeometryVisible = false;
    ASSERT_TRUE(built);
    // The side lies at -20 - 1.5 = -21.5.
    EXPECT_LT(nav->getBoundingBox().MinEdge.X, -21.0f) << "the capsule's side";
    // Height is the straight part only, so the top is at 2 / 2 + 1.5 = 2.5.
    EXPECT_GT(nav->getBoundingBox().MaxEdge.Y, 2.4f) << "the capsule's top";
}
