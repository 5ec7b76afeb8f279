/*
 * Checks waypoint scene nodes: the order of a path, graph search, stored attributes, times, path
 * lines and the visuals shown while editing. The fixture builds a path as a parent waypoint with
 * its points as children in order. No frame loop runs, so the tests call updateAbsolutePosition,
 * initialize, OnAnimate and OnRegisterSceneNode themselves, and a check sees only what those calls
 * have brought up to date. The run state, the event callback, the shown waypoint and the path-line
 * gate are shared by all waypoints, so a test must not leave them changed for the next one.
 */
#include "common/FrameClock.h"
#include "common/NullDeviceTest.h"

#include "content/texture/DdsImageLoader.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerPool.h"
#include "navigation/WaypointObject.h"
#include "triggers/TriggerEventInfo.h"

#include <IAnimatedMesh.h>
#include <IImage.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <chrono>
#include <string>
#include <thread>

using namespace irr;

namespace {

class WaypointObjectTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base goes first on the way up and last on the way down, because driver() and smgr()
        // are used in between.
        NullDeviceTest::SetUp();
        registerDdsImageLoader(driver());
    }
    void TearDown() override
    {
        smgr()->clear();
        runState().runtimeActive = false;
        // A test may have set a callback that captures its own locals by reference. Those are gone
        // by now, so the callback must not stay behind.
        waypointServices().runEvents = nullptr;
        NullDeviceTest::TearDown();
    }

    WaypointObject* add(scene::ISceneNode* parent, const core::vector3df& at, const char* tags = nullptr)
    {
        auto* w = new WaypointObject(parent ? parent : smgr()->getRootSceneNode(), smgr(), -1);
        // The parent holds its own reference after construction. Dropping ours leaves the scene as
        // the owner, so the returned pointer is good only while the node stays in the scene.
        w->drop();
        w->setPosition(at);
        if (tags)
            w->setTags(tags);
        // Irrlicht derives the absolute position only when asked. Without this call, distances
        // would be measured from an outdated place.
        w->updateAbsolutePosition();
        return w;
    }
    // A flat path: a parent waypoint holding the points in order.
    std::vector<WaypointObject*> path(const std::vector<core::vector3df>& points, WaypointObject** parentOut = nullptr)
    {
        // The parent sits at the origin, so the points given relative to it are world positions as
        // well.
        WaypointObject* parent = add(nullptr, {0, 0, 0});
        std::vector<WaypointObject*> out;
        for (const core::vector3df& p : points)
            out.push_back(add(parent, p));
        if (parentOut)
            *parentOut = parent;
        return out;
    }
    static bool hasEdge(const WaypointGraph& g, int from, int to)
    {
        // Looks in one direction only. A two-way link needs a second call with the ends swapped.
        for (const WaypointEdge& e : g.getEdges(from))
            if (e.to == to)
                return true;
        return false;
    }
};

} // namespace

TEST_F(WaypointObjectTest, FlatAndNestedPathsWalkInChildOrder)
{
    const std::vector<WaypointObject*> p = path({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    WaypointObject *a = p[0], *b = p[1], *c = p[2];
    EXPECT_EQ(a->getNextWaypoint(), b);
    // The path is open: the last point has no successor and does not lead back to the first.
    EXPECT_EQ(c->getNextWaypoint(), nullptr);
    EXPECT_EQ(a->getLastWaypoint(), c);
    // The first point has no previous one, although its parent is a waypoint too.
    EXPECT_EQ(a->getPreviousSibling(), nullptr);
    EXPECT_EQ(b->getPreviousSibling(), a);
    EXPECT_EQ(c->getPreviousSibling(), b);

    // Nested: a waypoint whose parent is no path leads to its first waypoint child.
    WaypointObject* top = add(nullptr, {0, 0, 50});
    WaypointObject* inner = add(top, {5, 0, 50});
    EXPECT_EQ(top->getNextWaypoint(), inner);
    EXPECT_EQ(top->getPreviousSibling(), nullptr);
}

TEST_F(WaypointObjectTest, GraphLinksNeighboursWithinFifteenAndAnIsolatedNodeToItsNearest)
{
    std::vector<core::vector3df> points;
    // Points 10 apart are within the link distance of 15, while every second point is 20 away, so
    // each links only to its direct neighbours.
    for (int i = 0; i < 6; ++i)
        points.push_back({i * 10.0f, 0, 0});
    points.push_back({50, 0, 40}); // 40 from the last of the row
    WaypointObject* parent = nullptr;
    const std::vector<WaypointObject*> p = path(points, &parent);
    p[0]->setUseNavGraph(true);
    p[0]->buildGraph();
    const WaypointGraph& g = *p[0]->getGraph();
    ASSERT_EQ(g.getNodeCount(), 7);
    for (int i = 0; i < 6; ++i) {
        // The ends of the row have one neighbour and the inner points two. Point 5 gets one more
        // edge because the isolated point 6 links to it in both directions.
        const int expected = (i == 0 || i == 5) ? 1 : 2;
        EXPECT_EQ(static_cast<int>(g.getEdges(i).size()), expected + (i == 5 ? 1 : 0)) << i;
        if (i > 0)
            EXPECT_TRUE(hasEdge(g, i, i - 1) && hasEdge(g, i - 1, i)) << i;
    }
    ASSERT_EQ(g.getEdges(6).size(), 1u);
    EXPECT_TRUE(hasEdge(g, 6, 5) && hasEdge(g, 5, 6));

    // Toward the far end: the adjacent waypoint; toward a point nearest to itself: none.
    auto* target = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    target->drop();
    target->setPosition({49, 0, 0});
    target->updateAbsolutePosition();
    EXPECT_EQ(p[1]->getNextWaypoint(target), p[2]);
    target->setPosition({10.5f, 0, 1});
    target->updateAbsolutePosition();
    EXPECT_EQ(p[1]->getNextWaypoint(target), nullptr);
    // Dijkstra picks the cheaper of two ways.
    WaypointGraph d(true);
    for (WaypointObject* w : {p[0], p[1], p[2], p[3]}) {
        // The index is set before the node goes in, when the node count equals the position the
        // node is about to take.
        w->setGraphIndex(d.getNodeCount());
        d.addNode(w);
    }
    // An edge is given as from, to and cost. The way over 1 costs 5 + 5 = 10 and the way over 2
    // costs 1 + 1 = 2. Both have two steps, so only the cost can decide.
    d.addEdge({0, 1, 5});
    d.addEdge({1, 3, 5});
    d.addEdge({0, 2, 1});
    d.addEdge({2, 3, 1});
    EXPECT_EQ(d.findPath(0, 3), (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(d.findPath(3, 0).empty()) << "directed";
}

TEST_F(WaypointObjectTest, WriteRulesStoreSplineSettingsOnlyWhereTheyBelong)
{
    const std::vector<WaypointObject*> p = path({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    struct Case
    {
        int index;
        // The first point carries the settings of the whole path and also counts as an end. The
        // last point is an end only, and the middle one stores neither group.
        bool pathWide, endpoint;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, false, false}, Case{2, false, true}}) {
        AttributeSet* out = createAttributeSet();
        p[c.index]->serializeAttributes(out);
        EXPECT_EQ(out->existsAttribute("DivisionCount"), c.pathWide) << c.index;
        EXPECT_EQ(out->existsAttribute("UseNavGraph"), c.pathWide) << c.index;
        EXPECT_EQ(out->existsAttribute("EndpointEval"), c.endpoint) << c.index;
        EXPECT_TRUE(out->existsAttribute("Tension") && out->existsAttribute("Bias")) << c.index;
        EXPECT_TRUE(out->existsAttribute("Radius") && out->existsAttribute("IgnoreNavMesh")) << c.index;
        EXPECT_FALSE(out->existsAttribute("VisualizePath")) << c.index;
        out->drop();
    }
    AttributeSet* in = createAttributeSet();
    // The two values contradict each other on purpose: the graph flag has to win over the explicit
    // request for no linear interpolation.
    in->addBool("UseNavGraph", true);
    in->addBool("UseLinearInterpolation", false);
    p[0]->deserializeAttributes(in);
    in->drop();
    EXPECT_TRUE(p[0]->getUseLinearInterpolation()) << "a graph path is linear";
}

TEST_F(WaypointObjectTest, NearestWaypointNeverMovesAwayFromTheTarget)
{
    WaypointObject* parent = nullptr;
    const std::vector<WaypointObject*> p = path({{0, 0, 0}, {10, 0, 0}, {-10, 0, 0}}, &parent);
    auto* from = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    from->drop();
    // From -8 the points at -10, 0 and 10 are 2, 8 and 18 away, so without a target the one at -10
    // wins.
    from->setPosition({-8, 0, 0});
    from->updateAbsolutePosition();
    auto* toward = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    toward->drop();
    toward->setPosition({30, 0, 0});
    toward->updateAbsolutePosition();
    EXPECT_EQ(p[1]->findNearestWaypoint(from, nullptr, nullptr), p[2]);
    // The start is 38 from the target at 30. The point at -10 is 40 from it and drops out, the one
    // at 0 is 30 from it and stays, and it is nearer to the start than the one at 10.
    EXPECT_EQ(p[1]->findNearestWaypoint(from, toward, nullptr), p[0]) << "the nearer one lies behind";
}

TEST_F(WaypointObjectTest, ReachingFiresTheEventsAndHighlights)
{
    WaypointObject* w = add(nullptr, {0, 0, 0});
    SceneObject* group = nullptr;
    int fired = 0;
    // Only records the call. It captures locals by reference, and TearDown takes it out again.
    waypointServices().runEvents = [&](SceneObject* g, TriggerEventInfo&, const bool*) {
        group = g;
        ++fired;
    };
    TriggerEventInfo event;
    w->onReached(event);
    EXPECT_EQ(fired, 1);
    // The waypoint passes itself as the group whose events are to run.
    EXPECT_EQ(group, w);
    EXPECT_FLOAT_EQ(w->getHighlight(), WaypointObject::HighlightSeconds);
}

TEST_F(WaypointObjectTest, SetUpGivesTheEndsTheirTimes)
{
    const std::vector<WaypointObject*> p = path({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
    // All three are set up before a time is read, since the middle value depends on the distances
    // along the whole path: 10 of 20 units gives 0.5.
    for (WaypointObject* w : p)
        w->initialize();
    EXPECT_EQ(p[0]->getTime(), 0.0f);
    EXPECT_NEAR(p[1]->getTime(), 0.5f, 0.01f) << "rebalanced by distance";
    EXPECT_EQ(p[2]->getTime(), 1.0f);
    WaypointObject* loose = add(nullptr, {0, 0, 9});
    // A value other than the expected 0, so the check shows that initialize resets the time of a
    // waypoint outside a path.
    loose->setTime(0.5f);
    loose->initialize();
    EXPECT_EQ(loose->getTime(), 0.0f);
}

TEST_F(WaypointObjectTest, PathTagsChooseTheLineKind)
{
    struct Case
    {
        const char* tags;
        bool line, flying, climbing;
    };
    const Case cases[] = {
        {"FlyingBugPath", true, true, false},
        {"ClimbingPath", true, false, true},
        {"BugPath", true, false, false},
        {"Idle", false, false, false},
    };
    for (const Case& c : cases) {
        WaypointObject* parent = add(nullptr, {0, 0, 0});
        // The tags sit on the first point, which is also the one that owns the line. The parent
        // has none.
        WaypointObject* first = add(parent, {0, 0, 0}, c.tags);
        add(parent, {10, 0, 0});
        // The line does not have to exist after the first call; it is expected within four.
        for (int i = 0; i < 4; ++i)
            first->OnAnimate(0);
        // This assertion also guards the lines below, which use the path line without checking for
        // null.
        ASSERT_EQ(first->getPathLine() != nullptr, c.line) << c.tags;
        if (!c.line)
            continue;
        EXPECT_EQ(first->getPathLine()->flying, c.flying) << c.tags;
        EXPECT_EQ(first->getPathLine()->climbing, c.climbing) << c.tags;
        // Samples fall about every three units along the ten-unit path: 0, 3, 6, 9.
        ASSERT_FALSE(first->getPathLine()->mesh.getPoints().empty()) << c.tags;
        EXPECT_NEAR(first->getPathLine()->mesh.getPoints().getLast().position.X, 9.0f, 1e-3f) << c.tags;
    }
}

TEST_F(WaypointObjectTest, OnePathLineJobAtATime)
{
    // With a pool present the line is computed as a job, and its result arrives when the pool is
    // updated or flushed.
    WorkerPool pool;
    WaypointObject* parent = add(nullptr, {0, 0, 0});
    WaypointObject* a = add(parent, {0, 0, 0}, "BugPath");
    add(parent, {10, 0, 0});
    WaypointObject* other = add(nullptr, {0, 0, 30});
    WaypointObject* b = add(other, {0, 0, 30}, "BugPath");
    add(other, {10, 0, 30});
    for (int i = 0; i < 3; ++i) {
        a->initialize();
        b->initialize();
    }
    a->updatePathLineJob(3);
    EXPECT_FALSE(WaypointObject::isPathLineGateOpen());
    // The gate is shared by all waypoints and the first job has closed it, so this request is
    // turned away.
    b->updatePathLineJob(3);
    // Polls for up to 400 rounds of 2 ms. If the job never finishes, the assertion below fails
    // instead of the test hanging.
    for (int i = 0; i < 400 && !WaypointObject::isPathLineGateOpen(); ++i) {
        pool.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(a->getPathLine(), nullptr);
    EXPECT_EQ(b->getPathLine(), nullptr) << "the second waits for the gate";
    // The refused request was not kept for later, so the second waypoint has to ask again once the
    // gate is open.
    b->updatePathLineJob(3);
    pool.flushAll();
    EXPECT_NE(b->getPathLine(), nullptr);
    // The gate must be open at the end, or waypoints in later tests could not start a line.
    EXPECT_TRUE(WaypointObject::isPathLineGateOpen());
}

TEST_F(WaypointObjectTest, OnePathIsShownAndItsLineFades)
{
    runState().runtimeActive = true;
    WaypointObject* first = add(nullptr, {0, 0, 0});
    WaypointObject* second = add(nullptr, {0, 0, 9});
    first->setPathShown(true);
    // Showing a second path takes the first one off display without a call on the first.
    second->setPathShown(true);
    EXPECT_FALSE(first->getVisualizePath());
    EXPECT_EQ(WaypointObject::getShownWaypoint(), second);
    second->setPathShown(false);
    EXPECT_FALSE(second->getVisualizePath());

    s32 a, b, c;
    WaypointObject::pathLineAlphas(0.5f, a, b, c);
    // Half of 255 is 127.5, so 127 means the fraction is cut off, not rounded.
    EXPECT_EQ(a, 127);
    EXPECT_EQ(b, 32);
    EXPECT_EQ(c, 48);
}

namespace {

// Compares only the end of the texture's path with the wanted one, and a missing texture counts as
// no match.
bool textureIs(scene::ISceneNode* node, const char* path)
{
    video::ITexture* texture = node->getMaterial(0).getTexture(0);
    if (!texture)
        return false;
    const std::string name = texture->getName().getPath().c_str(); // the driver keeps it absolute
    const std::string wanted = path;
    // The length test must come first: with a shorter name the unsigned subtraction would wrap to
    // a huge start position.
    return name.size() >= wanted.size() && name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0;
}

} // namespace

TEST_F(WaypointObjectTest, EditorContentLoads)
{
    // The scene manager's mesh cache owns this mesh, so it is not dropped here, unlike the images
    // below, which belong to the caller.
    scene::IAnimatedMesh* marker = smgr()->getMesh(WaypointObject::MarkerModelPath);
    ASSERT_NE(marker, nullptr);
    ASSERT_GT(marker->getMesh(0)->getMeshBufferCount(), 0u);
    EXPECT_GE(marker->getMesh(0)->getMeshBuffer(0)->getVertexCount(), 6u);
    for (const char* path :
         {WaypointObject::RestTintPath, WaypointObject::ReachedTintPath, WaypointObject::LeaderTintPath}) {
        video::IImage* image = driver()->createImageFromFile(path);
        ASSERT_NE(image, nullptr) << path;
        const u32 alpha = image->getPixel(1, 1).getAlpha();
        EXPECT_GT(alpha, 0u) << path << " shows a tint";
        EXPECT_LT(alpha, 255u) << path << " lets the level show through";
        image->drop();
    }
}

TEST_F(WaypointObjectTest, EditingVisualsShowTheVolumeOnlyWhileEditing)
{
    // The same scene is built once for editing and once for play, to show that the run state alone
    // decides whether visuals appear.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "editing");
        runState().runtimeActive = running;
        WaypointObject* leader = add(nullptr, {0, 0, 0});
        WaypointObject* first = add(leader, {0, 0, 0});
        add(leader, {10, 0, 0});
        AttributeSet* in = createAttributeSet();
        in->addFloat("Radius", 2.0f);
        in->addFloat("Height", 10.0f);
        // Radius and height come in as attributes, as from a stored level, before the first
        // OnAnimate creates the visuals.
        first->deserializeAttributes(in);
        in->drop();
        first->OnAnimate(0);
        leader->OnAnimate(0);

        if (running) {
            EXPECT_EQ(first->getEditorMarker(), nullptr);
            EXPECT_EQ(first->getEditorCylinder(), nullptr);
            EXPECT_TRUE(first->getChildren().empty()) << "nothing is loaded in play";
            EXPECT_EQ(first->getTriangleSelector(), nullptr);
            EXPECT_FALSE(first->isDebugVisible());
            EXPECT_TRUE(first->getBoundingBox().MinEdge.equals({0, 0, 0}) && first->getBoundingBox().isEmpty());
            // In play there are no visuals, so the checks below would run into null pointers.
            continue;
        }
        scene::IMeshSceneNode* marker = first->getEditorMarker();
        scene::IMeshSceneNode* cylinder = first->getEditorCylinder();
        ASSERT_NE(marker, nullptr);
        ASSERT_NE(cylinder, nullptr);
        EXPECT_EQ(marker->getParent(), first);
        EXPECT_EQ(cylinder->getParent(), first);
        EXPECT_TRUE(marker->isDebugObject() && cylinder->isDebugObject()) << "never written to the level";
        EXPECT_FALSE(marker->getMaterial(0).Lighting);
        EXPECT_TRUE(marker->getMaterial(0).Wireframe);
        EXPECT_EQ(cylinder->getMaterial(0).MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        EXPECT_FALSE(cylinder->getMaterial(0).BackfaceCulling);
        EXPECT_TRUE(first->isDebugVisible());
        EXPECT_TRUE(marker->isVisible() && cylinder->isVisible());
        EXPECT_NE(first->getTriangleSelector(), nullptr) << "the volume is picked in the editor";
        // The volume: radius 2 around the waypoint, height 10 centred on it; the marker lies
        // inside it.
        const core::aabbox3df& box = first->getBoundingBox();
        // The box is local to the waypoint and centred on it, so height 10 reaches from -5 to 5
        // and radius 2 from -2 to 2.
        EXPECT_TRUE(box.MinEdge.equals({-2, -5, -2}, 0.01f)) << box.MinEdge.X << " " << box.MinEdge.Y;
        EXPECT_TRUE(box.MaxEdge.equals({2, 5, 2}, 0.01f)) << box.MaxEdge.X << " " << box.MaxEdge.Y;

        // The waypoint that leads the path shows a large blue marker and no volume.
        ASSERT_NE(leader->getEditorMarker(), nullptr);
        EXPECT_TRUE(leader->getEditorMarker()->getScale().equals({3, 3, 3}));
        EXPECT_TRUE(textureIs(leader->getEditorMarker(), WaypointObject::LeaderTintPath));
        EXPECT_TRUE(leader->getEditorMarker()->isVisible());
        ASSERT_NE(leader->getEditorCylinder(), nullptr);
        EXPECT_FALSE(leader->getEditorCylinder()->isVisible());
        EXPECT_EQ(leader->getTriangleSelector(), nullptr);
        EXPECT_FALSE(leader->isDebugVisible());

        // The cylinder is yellow at rest and green while a character has just reached it.
        test::FrameClock clock;
        // Registering for drawing is what picks the tint, so it is called again before each
        // texture check. OnAnimate or onReached alone would leave the old texture in place.
        first->OnRegisterSceneNode();
        EXPECT_TRUE(textureIs(cylinder, WaypointObject::RestTintPath));
        TriggerEventInfo event;
        first->onReached(event);
        first->OnRegisterSceneNode();
        EXPECT_TRUE(textureIs(cylinder, WaypointObject::ReachedTintPath));
        // OnAnimate takes the frame time off the highlight, and half a second is expected to use
        // all of it up.
        clock.setFrameDelta(0.5f);
        first->OnAnimate(0);
        first->OnRegisterSceneNode();
        EXPECT_TRUE(textureIs(cylinder, WaypointObject::RestTintPath));

        // Once the level runs, the visuals hide.
        runState().runtimeActive = true;
        first->OnAnimate(0);
        // The nodes are hidden, not removed, so both pointers can still be used here.
        EXPECT_FALSE(marker->isVisible() || cylinder->isVisible());
        EXPECT_FALSE(first->isDebugVisible());
        runState().runtimeActive = false;
        // Empties the scene before the next round, so nothing of this one reaches the run in play.
        // The node pointers above are dead from here on.
        smgr()->clear();
    }
}

TEST_F(WaypointObjectTest, VolumeFollowsRadiusHeightAndTheWaypointsScale)
{
    WaypointObject* parent = add(nullptr, {0, 0, 0});
    parent->setScale({2, 2, 2});
    parent->updateAbsolutePosition();
    WaypointObject* w = add(parent, {0, 0, 0});
    // This call does two things: it sets the waypoint's scale against its parent's, 1 / 2 = 0.5,
    // and it creates the visuals.
    w->OnAnimate(0);
    EXPECT_TRUE(w->getScale().equals({0.5f, 0.5f, 0.5f})) << "a waypoint keeps a world scale of one";
    w->updateAbsolutePosition();
    scene::IMeshSceneNode* cylinder = w->getEditorCylinder();
    ASSERT_NE(cylinder, nullptr);
    // Absolute transforms build on the parent's, so the updates go from parent to waypoint to
    // cylinder. In another order the box below would be measured with an old scale.
    cylinder->updateAbsolutePosition();
    // In the world the cylinder spans the default volume: radius 3, height 12 centred.
    core::aabbox3df world = cylinder->getTransformedBoundingBox();
    EXPECT_TRUE(world.MinEdge.equals({-3, -6, -3}, 0.01f)) << world.MinEdge.X << " " << world.MinEdge.Y;
    EXPECT_TRUE(world.MaxEdge.equals({3, 6, 3}, 0.01f)) << world.MaxEdge.X << " " << world.MaxEdge.Y;

    // A visual taken out of the scene by someone else is forgotten, not used.
    cylinder->remove();
    // The next OnAnimate has to notice the loss. The cylinder is not created again in that call,
    // and the selector that made the volume pickable goes with it.
    w->OnAnimate(0);
    EXPECT_EQ(w->getEditorCylinder(), nullptr);
    EXPECT_EQ(w->getTriangleSelector(), nullptr);
}
