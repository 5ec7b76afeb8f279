#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"

#include "common/FrameClock.h"
#include "common/NullDeviceTest.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/TriangleSelectors.h"

#include <IGeometryCreator.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace irr;
using core::vector3df;

namespace {

// A floor of 2 x 2 units at y = 0, centred on the origin.
scene::SMesh* makeFloor()
{
    auto* buffer = new scene::SMeshBuffer;
    for (vector3df p : {vector3df(-1, 0, -1), vector3df(-1, 0, 1), vector3df(1, 0, -1), vector3df(1, 0, 1)})
        buffer->Vertices.push_back(video::S3DVertex(p, vector3df(0, 1, 0), 0xFFFFFFFF, {0, 0}));
    for (u16 i : {0, 1, 2, 2, 1, 3})
        buffer->Indices.push_back(i);
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}

class DecalManagerTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        floor = makeFloor();
        manager = std::make_unique<DecalManager>(smgr());
        setDecalManager(manager.get());
        connectDecalReceivers();
        manager->prepareForLevel();
        runState().runtimeActive = true;
    }
    void TearDown() override
    {
        runState().runtimeActive = false;
        smgr()->getRootSceneNode()->removeAll();
        manager.reset();
        decalReceiverHooks() = DecalReceiverHooks();
        floor->drop();
        NullDeviceTest::TearDown();
    }

    scene::ISceneNode* addFloor(scene::ISceneNode* parent = nullptr)
    {
        scene::ISceneNode* node = smgr()->addMeshSceneNode(floor, parent);
        manager->addReceiver(node);
        return node;
    }

    DecalObject* spawn(float lifetime, scene::ISceneNode* parent = nullptr, vector3df size = {1, 1, 1},
                       vector3df normal = {0, 1, 0})
    {
        return manager->spawnDecal(nullptr, {0, 0, 0}, 0xFF808080, size, normal, 0, parent, lifetime, 0, false, true);
    }

    // One frame of dt seconds for the decal.
    void frame(DecalObject* decal, float dt)
    {
        clock.setFrameDelta(dt);
        decal->OnAnimate(0);
    }

    test::FrameClock clock;
    scene::SMesh* floor = nullptr;
    std::unique_ptr<DecalManager> manager;
};

// Lifetime 3: opaque until 3 s, fading over the next 2 s, hidden past 5 s, pooled one frame
// later; the next decal reuses that object under its new parent, tagged "Decal".
TEST_F(DecalManagerTest, DecalFadesHidesReturnsToThePoolAndIsReused)
{
    addFloor();
    DecalObject* decal = spawn(3.0f);
    ASSERT_NE(decal, nullptr);
    EXPECT_TRUE(decal->isDebugObject());
    for (int i = 0; i < 6; ++i)
        frame(decal, 0.5f);
    EXPECT_EQ(decal->getMaterial(0).DiffuseColor.getAlpha(), 255u); // the first fading frame
    frame(decal, 1.0f);
    EXPECT_EQ(decal->getMaterial(0).DiffuseColor.getAlpha(), 255u - u32(std::trunc(255 * 0.75f)));
    EXPECT_STREQ(decal->getTags(), "Decal, Hidden");
    EXPECT_TRUE(decal->isVisible());
    frame(decal, 1.1f); // 5.1 s
    EXPECT_FALSE(decal->isVisible());
    EXPECT_TRUE(decal->isPendingReturn());
    EXPECT_EQ(manager->getPoolSize(), 0u);
    frame(decal, 0.1f);
    EXPECT_TRUE(manager->isPooled(decal));
    frame(decal, 0.1f);
    EXPECT_EQ(manager->getPoolSize(), 1u);

    scene::ISceneNode* parent = smgr()->addEmptySceneNode();
    DecalObject* again = spawn(3.0f, parent);
    EXPECT_EQ(again, decal);
    EXPECT_EQ(again->getParent(), parent);
    EXPECT_STREQ(again->getTags(), "Decal");
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->getElapsed(), 0.0f);
    EXPECT_EQ(manager->getPoolSize(), 0u);
}

// Lifetime 0 never ages out; outside run mode nothing ages and unlit decals stay unlit black.
TEST_F(DecalManagerTest, PermanentDecalsAndStoppedRunsDoNotFade)
{
    addFloor();
    DecalObject* permanent = spawn(0.0f);
    for (int i = 0; i < 10; ++i)
        frame(permanent, 1.0f);
    EXPECT_TRUE(permanent->isVisible());
    EXPECT_EQ(permanent->getFadeElapsed(), 0.0f);
    EXPECT_FALSE(manager->isPooled(permanent));

    runState().runtimeActive = false;
    DecalObject* idle = spawn(1.0f);
    for (int i = 0; i < 5; ++i)
        frame(idle, 1.0f);
    EXPECT_EQ(idle->getElapsed(), 0.0f);
    EXPECT_TRUE(idle->isVisible());
    EXPECT_EQ(idle->getMaterial(0).EmissiveColor.color & 0xFFFFFFu, 0u); // black
}

// A cut-out decal whose linked node hides at fade elapsed 1.0 of 2 s fades over 0.5 s from
// 0.25; a linked object that goes is let go, not read.
TEST_F(DecalManagerTest, HiddenLinkShortensTheFadeAndAGoneLinkIsLetGo)
{
    addFloor();
    DecalObject* decal = spawn(1.0f);
    decal->setCutout(true);
    scene::ISceneNode* link = smgr()->addEmptySceneNode();
    decal->setLinkedNode(link);
    frame(decal, 1.0f);
    frame(decal, 0.5f);
    decal->setFadeElapsed(1.0f);
    link->setVisible(false);
    frame(decal, 0.0f);
    EXPECT_FLOAT_EQ(decal->getFadeDuration(), 0.5f);
    EXPECT_FLOAT_EQ(decal->getFadeElapsed(), 0.25f);
    link->remove(); // the decal's reference keeps it readable
    frame(decal, 0.0f);

    auto* owner = new SceneObject(smgr()->getRootSceneNode(), smgr());
    DecalObject* other = spawn(1.0f);
    other->setLinkedNode(owner);
    EXPECT_EQ(other->getLinkedNode(), owner);
    owner->remove();
    owner->drop();
    EXPECT_EQ(other->getLinkedNode(), nullptr);
    frame(other, 0.5f);
}

TEST_F(DecalManagerTest, DrawDistanceLimitsDrawing)
{
    addFloor();
    DecalObject* decal = spawn(0.0f);
    decal->setDrawDistance(10.0f);
    EXPECT_FALSE(decal->isInDrawDistance({10.5f, 0, 0}));
    EXPECT_TRUE(decal->isInDrawDistance({9.5f, 0, 0}));
    decal->setDrawDistance(0.0f);
    EXPECT_TRUE(decal->isInDrawDistance({1e6f, 0, 0}));
}

// Bad sizes, parents of zero scale and missing receivers give no decal; a zero or broken
// normal means up; a texture path outside the content folder gives a decal without texture.
TEST_F(DecalManagerTest, BadInputGivesNoDecalOrASafeOne)
{
    EXPECT_EQ(spawn(1.0f), nullptr); // no receiver yet
    addFloor();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const vector3df badSizes[] = {{0, 1, 1}, {1, -1, 1}, {1, 1, nan}, {inf, 1, 1}};
    for (const vector3df& size : badSizes)
        EXPECT_EQ(spawn(1.0f, nullptr, size), nullptr) << size.X << " " << size.Y << " " << size.Z;
    scene::ISceneNode* flat = smgr()->addEmptySceneNode();
    flat->setScale({1, 0, 1});
    flat->updateAbsolutePosition();
    EXPECT_EQ(spawn(1.0f, flat), nullptr);

    for (const vector3df& normal : {vector3df(0, 0, 0), vector3df(nan, 1, 0)}) {
        DecalObject* decal = spawn(1.0f, nullptr, {1, 1, 1}, normal);
        ASSERT_NE(decal, nullptr);
        EXPECT_EQ(decal->getMesh()->getMeshBuffer(0)->getIndexCount(), 6u);
    }
    DecalObject* escaped = manager->addDecal("../../etc/passwd", {0, 0, 0}, 0xFFFFFFFF, {1, 1, 1}, {0, 1, 0}, 0,
                                             nullptr, 1, 0, false, false);
    ASSERT_NE(escaped, nullptr);
    EXPECT_EQ(escaped->getTexture(), nullptr);

    manager->clear();
    EXPECT_EQ(spawn(1.0f), nullptr); // no active selector
}

// A pooled decal whose parent goes dies with it: the pool forgets it and the next spawn
// makes a new decal instead of reusing freed memory.
TEST_F(DecalManagerTest, PooledDecalThatDiesWithItsParentIsNotReused)
{
    addFloor();
    scene::ISceneNode* parent = smgr()->addEmptySceneNode();
    DecalObject* decal = spawn(0.5f, parent);
    for (int i = 0; i < 6; ++i)
        frame(decal, 1.0f);
    ASSERT_TRUE(manager->isPooled(decal));
    parent->remove();
    DecalObject* fresh = spawn(0.5f);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getParent(), smgr()->getRootSceneNode());
    EXPECT_EQ(manager->getPoolSize(), 0u);
}

// Receivers: removal takes the selector out of the active one and its table; a node added
// under the other selector falls back to its own selector; a physics object that registers
// and then dies leaves nothing behind.
TEST_F(DecalManagerTest, ReceiversAreRemovedAndErased)
{
    scene::ISceneNode* a = addFloor();
    EXPECT_NE(manager->findReceiver(a), nullptr);
    EXPECT_EQ(manager->getStaticSelector()->getSelectorCount(), 1u);
    manager->removeReceiver(a);
    EXPECT_EQ(manager->findReceiver(a), nullptr);
    EXPECT_EQ(manager->getStaticSelector()->getSelectorCount(), 0u);

    manager->useStaticSelector(false);
    scene::ISceneNode* b = addFloor();
    manager->useStaticSelector(true);
    scene::ITriangleSelector* own = smgr()->createTriangleSelector(floor, b);
    b->setTriangleSelector(own);
    manager->getStaticSelector()->addTriangleSelector(own);
    own->drop();
    manager->removeReceiver(b);
    EXPECT_EQ(manager->getStaticSelector()->getSelectorCount(), 0u);
    EXPECT_EQ(manager->getObjectSelector()->getSelectorCount(), 1u);

    auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr());
    scene::ISceneNode* meshNode = smgr()->addMeshSceneNode(floor, object);
    meshNode->setName("MeshNode");
    object->setDecalReceiver(true);
    object->setDecalReceiver(true); // once only
    EXPECT_EQ(manager->getStaticSelector()->getSelectorCount(), 1u);
    EXPECT_NE(manager->findReceiver(meshNode), nullptr);
    object->remove();
    object->drop();
    EXPECT_EQ(manager->getStaticSelector()->getSelectorCount(), 0u);
    EXPECT_EQ(manager->findReceiver(meshNode), nullptr);
    EXPECT_EQ(spawn(1.0f), nullptr);
}

// The ground under a ray: the hit triangle's normal and point; a miss gives (0,0,0) and keeps
// the caller's point. A worker may ask while the main thread changes the receivers.
TEST_F(DecalManagerTest, SurfaceNormalOnAnyThread)
{
    scene::ISceneNode* ground = addFloor();
    ground->setPosition({0, 2, 0});
    ground->updateAbsolutePosition();
    manager->removeReceiver(ground);
    manager->addReceiver(ground);

    vector3df normal, hit(7, 7, 7);
    manager->getSurfaceNormal(normal, core::line3df(5, 10, 5, 5, -10, 5), hit);
    EXPECT_EQ(normal, vector3df(0, 0, 0));
    EXPECT_EQ(hit, vector3df(7, 7, 7));
    manager->getSurfaceNormal(normal, core::line3df(0.5f, 10, 0.5f, 0.5f, -10, 0.5f), hit);
    EXPECT_EQ(normal, vector3df(0, 1, 0));
    EXPECT_TRUE(hit.equals(vector3df(0.5f, 2, 0.5f), 1e-5f));

    std::atomic<bool> stop{false};
    std::atomic<int> hits{0};
    std::thread worker([&] {
        while (!stop) {
            vector3df n, h;
            manager->getSurfaceNormal(n, core::line3df(0.5f, 10, 0.5f, 0.5f, -10, 0.5f), h);
            hits += n.Y > 0 ? 1 : 0;
        }
    });
    // Until the worker has asked a few times along the way (bounded).
    for (int i = 0; (i < 200 || hits < 20) && i < 200000; ++i) {
        scene::ISceneNode* extra = addFloor();
        manager->removeReceiver(extra);
        extra->remove();
    }
    stop = true;
    worker.join();
    EXPECT_GT(hits.load(), 0);
}

} // namespace

namespace {

// Between an unload and the end of the next load nothing takes receivers, and the registration
// says so (the object then stays unregistered and registers at its next chance).
TEST_F(DecalManagerTest, ReceiversRegisterOnlyOnceALevelIsPrepared)
{
    scene::ISceneNode* node = smgr()->addMeshSceneNode(floor);
    manager->clear();
    EXPECT_FALSE(manager->addReceiver(node));
    manager->prepareForLevel();
    EXPECT_TRUE(manager->addReceiver(node));
}

} // namespace

namespace {

// A flat grid of tiles x tiles quads of one unit, centred on the origin at y = 0 (an octree
// receiver once it passes a few hundred triangles).
scene::IMesh* makeGrid(scene::ISceneManager* smgr, u32 tiles)
{
    return smgr->getGeometryCreator()->createPlaneMesh({1, 1}, {tiles, tiles});
}

// The ground under a ray is found along the receivers' cells: the nearest of a large grid and
// a small floor above it, the far side of the grid, a miss; a grid that moved is met where it
// went once a spawn has refreshed the receivers, and decals are laid there.
TEST_F(DecalManagerTest, RayWalksTheReceiversAndFollowsAMovedOne)
{
    scene::IMesh* grid = makeGrid(smgr(), 40); // 3200 triangles
    scene::ISceneNode* terrain = smgr()->addMeshSceneNode(grid);
    grid->drop();
    ASSERT_TRUE(manager->addReceiver(terrain));
    ASSERT_NE(dynamic_cast<OctreeTriangleSelector*>(manager->findReceiver(terrain)), nullptr);
    scene::ISceneNode* shelf = addFloor();
    shelf->setPosition({10, 3, 10});
    shelf->updateAbsolutePosition();
    spawn(1.0f); // refreshes the receivers' world copies

    struct Case
    {
        core::line3df ray;
        vector3df normal, hit;
    };
    const Case cases[] = {
        {{10.5f, 20, 10.5f, 10.5f, -20, 10.5f}, {0, 1, 0}, {10.5f, 3, 10.5f}}, // the shelf is nearer
        {{10.5f, -20, 10.5f, 10.5f, 1, 10.5f}, {0, 1, 0}, {10.5f, 0, 10.5f}},  // from below: the grid
        {{-19.5f, 5, 19.5f, -19.5f, -5, 19.5f}, {0, 1, 0}, {-19.5f, 0, 19.5f}},
        {{-13.25f, 5, 4.5f, 6.75f, -5, 4.5f}, {0, 1, 0}, {-3.25f, 0, 4.5f}}, // slanted
        {{30, 5, 30, 30, -5, 30}, {0, 0, 0}, {7, 7, 7}},                     // beside it all
        {{1, 5, 1, 1, 0.5f, 1}, {0, 0, 0}, {7, 7, 7}},                       // stops short
    };
    for (const Case& c : cases) {
        vector3df normal, hit(7, 7, 7);
        manager->getSurfaceNormal(normal, c.ray, hit);
        EXPECT_TRUE(normal.equals(c.normal, 1e-5f)) << c.ray.start.X << " " << c.ray.start.Z;
        EXPECT_TRUE(hit.equals(c.hit, 1e-4f)) << hit.X << " " << hit.Y << " " << hit.Z;
    }

    terrain->setPosition({0, -6, 0});
    terrain->updateAbsolutePosition();
    DecalObject* low = manager->spawnDecal(nullptr, {-5.5f, -6, -5.5f}, 0xFFFFFFFF, {0.5f, 2, 0.5f}, {0, 1, 0}, 0,
                                           nullptr, 1, 0, false, true);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->getMesh()->getMeshBuffer(0)->getIndexCount(), 6u); // the one tile under it
    vector3df normal, hit;
    manager->getSurfaceNormal(normal, core::line3df(-5.5f, 5, -5.5f, -5.5f, -20, -5.5f), hit);
    EXPECT_TRUE(hit.equals({-5.5f, -6, -5.5f}, 1e-4f)) << hit.Y;
}

// A receiver triangle with a corner that is not a number lays nothing and harms nothing.
TEST_F(DecalManagerTest, BrokenReceiverTrianglesAreDropped)
{
    auto* buffer = new scene::SMeshBuffer;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (vector3df p : {vector3df(-1, 0, -1), vector3df(-1, 0, 1), vector3df(1, 0, -1), vector3df(1, 0, 1),
                        vector3df(nan, 0, 0), vector3df(0.5f, 0, 0.5f)})
        buffer->Vertices.push_back(video::S3DVertex(p, vector3df(0, 1, 0), 0xFFFFFFFF, {0, 0}));
    for (u16 i : {0, 1, 2, 2, 1, 3, 4, 1, 5, 0, 4, 5})
        buffer->Indices.push_back(i);
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    ASSERT_TRUE(manager->addReceiver(smgr()->addMeshSceneNode(mesh)));
    mesh->drop();
    for (bool upFacingOnly : {true, false}) {
        DecalObject* decal = manager->spawnDecal(nullptr, {0, 0, 0}, 0xFFFFFFFF, {2, 2, 2}, {0, 1, 0}, 0, nullptr, 1, 0,
                                                 false, upFacingOnly);
        ASSERT_NE(decal, nullptr);
        scene::IMeshBuffer* laid = decal->getMesh()->getMeshBuffer(0);
        EXPECT_EQ(laid->getIndexCount(), 6u);
        for (u32 i = 0; i < laid->getVertexCount(); ++i)
            EXPECT_TRUE(std::isfinite(laid->getPosition(i).X));
    }
}

// A decal linked to one of its own plain ancestors does not keep that ancestor alive: both go
// with the subtree, also when the link came first and the decal moved under the node later.
TEST_F(DecalManagerTest, PlainLinkedAncestorsAreNotHeldInACycle)
{
    addFloor();
    scene::ISceneNode* holder = smgr()->addEmptySceneNode();
    DecalObject* under = spawn(1.0f, holder);
    under->setLinkedNode(holder);
    EXPECT_EQ(under->getLinkedNode(), holder);
    SceneObjectHandle first(under);

    scene::ISceneNode* later = smgr()->addEmptySceneNode();
    DecalObject* moved = spawn(1.0f);
    moved->setLinkedNode(later); // held: not an ancestor yet
    moved->setParent(later);
    EXPECT_EQ(moved->getLinkedNode(), later);
    SceneObjectHandle second(moved);

    holder->remove();
    later->remove();
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second.get(), nullptr);

    // Moved out from under its linked ancestor, the decal holds the node again.
    scene::ISceneNode* left = smgr()->addEmptySceneNode();
    DecalObject* leaving = spawn(1.0f, left);
    leaving->setLinkedNode(left);
    leaving->setParent(smgr()->getRootSceneNode());
    left->remove();
    EXPECT_EQ(leaving->getLinkedNode(), left);
    left->setVisible(false);
    frame(leaving, 0.1f);
    EXPECT_GE(leaving->getElapsed(), leaving->getLifetime()); // the hidden link still ends it
}

// A decal that hid after its fade under a subtree that is then hidden never gets its own
// frame: the next spawn takes it back all the same. The pool's flag follows each step.
TEST_F(DecalManagerTest, DecalUnderAHiddenSubtreeStillReturnsToThePool)
{
    addFloor();
    scene::ISceneNode* holder = smgr()->addEmptySceneNode();
    DecalObject* decal = spawn(0.5f, holder);
    for (int i = 0; i < 3 && decal->isVisible(); ++i)
        frame(decal, 1.0f);
    ASSERT_TRUE(decal->isPendingReturn());
    holder->setVisible(false);
    for (int i = 0; i < 3; ++i)
        smgr()->getRootSceneNode()->OnAnimate(i * 100);
    EXPECT_FALSE(manager->isPooled(decal));
    DecalObject* next = spawn(1.0f);
    EXPECT_EQ(next, decal);
    EXPECT_FALSE(manager->isPooled(next));
    EXPECT_EQ(next->getParent(), smgr()->getRootSceneNode());

    for (int i = 0; i < 5; ++i)
        frame(next, 1.0f);
    ASSERT_TRUE(manager->isPooled(next));
    manager->clear();
    EXPECT_FALSE(manager->isPooled(next)); // a survivor of the level may be pooled again
    manager->prepareForLevel();
    manager->returnToPool(next);
    EXPECT_TRUE(manager->isPooled(next));
    EXPECT_EQ(manager->getPoolSize(), 1u);
}

} // namespace

namespace {

// Equal positions lift together even when a group lifted before lies between them in x:
// corners a and a' (y 0) and b and b' (y 1) interleave within the weld tolerance, a's group
// moves first, and b still finds b'.
TEST(DecalLiftTest, EveryEqualCornerJoinsItsGroup)
{
    core::array<video::S3DVertex> vertices;
    for (vector3df p :
         {vector3df(0, 0, 0), vector3df(0.25e-6f, 1, 0), vector3df(0.5e-6f, 0, 0), vector3df(0.75e-6f, 1, 0)})
        vertices.push_back(video::S3DVertex(p, vector3df(1, 0, 0), 0xFFFFFFFF, {0, 0}));
    vertices.push_back(video::S3DVertex(vector3df(5, -1, 0), vector3df(0, 1, 0), 0xFFFFFFFF, {0, 0})); // alone
    const vector3df before[] = {vertices[0].Pos, vertices[1].Pos, vertices[2].Pos, vertices[3].Pos};
    DecalManager::liftOffSurface(vertices);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_NEAR(vertices[i].Pos.X - before[i].X, 0.01f * 2.0f / 3.0f, 1e-6f) << i;
    EXPECT_NEAR(vertices[4].Pos.Y, -1.0f + 0.005f, 1e-6f);
}

} // namespace
