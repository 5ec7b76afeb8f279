// Materials, cooking with its caches, and the actors the manager makes.
#include "PhysicsTestSupport.h"

#include "physics/PhysicsConversions.h"
#include "platform/physics/PxMeshes.h"
#include "scene/SceneObject.h"

#include <IImage.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <SMeshBuffer.h>

#include <cmath>

using namespace phystest;
using irr::core::vector3df;
using px::PxVec3;

// Drives the physics manager through its public calls and reads the results back from shapes,
// bodies and cache counters, so pointer equality shows sharing and a count shows whether something
// new was stored. The fixture tests call start() before they touch m_physics; the conversion test
// at the end uses free functions and needs no manager. Where there are several cases they sit in a
// table run by one loop, and most failure messages carry the case's name or type. Meshes made here
// are reference counted, so a test drops its own reference, while cooked meshes are released.
TEST_F(PhysicsManagerTest, MaterialsAreSharedByValueAndKey)
{
    start();
    const std::size_t before = m_physics->getMaterialCount();
    px::PxMaterial* a = m_physics->createMaterial(0.5f, 0.5f, 0.1f, 0);
    EXPECT_EQ(a, m_physics->getDefaultMaterial(0));
    // The third value is off by 0.0000005, which a float can still tell apart from 0.1, so this
    // passes only if the lookup compares with a tolerance.
    EXPECT_EQ(m_physics->createMaterial(0.5f, 0.5f, 0.1000005f, 0), a);
    px::PxMaterial* keyed = m_physics->createMaterial(0.5f, 0.5f, 0.1f, 2);
    EXPECT_NE(keyed, a);
    EXPECT_EQ(m_physics->createMaterial(0.5f, 0.5f, 0.1f, 2), keyed);
    EXPECT_NE(m_physics->createMaterial(0.5f, 0.5f, 0.2f, 0), a);
    // Of the five createMaterial calls only two add an entry: the one with key 2 and the one with
    // 0.2. The first call finds a material that was already counted in before, otherwise the
    // growth would be three.
    EXPECT_EQ(m_physics->getMaterialCount(), before + 2);
}

TEST_F(PhysicsManagerTest, CookedMeshesAreCachedByMeshBufferAndScale)
{
    start();
    irr::scene::SMesh* mesh = makeBoxMesh({1, 2, 3}, {10, 20, 0});
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);

    struct Case
    {
        vector3df scale;
        std::size_t entries; // cache entries after cooking at this scale
    };
    // The cases share one cache and run in order, so entries is a running total and a reordered
    // row needs new numbers.
    const Case cases[] = {
        {{1, 1, 1}, 1},
        {{1, 1, 1.0000005f}, 1}, // the same entry within a millionth
        {{1, 1, 1.00001f}, 2},
        {{2, 2, 2}, 3},
    };
    for (const Case& c : cases) {
        px::PxConvexMesh* convex = m_physics->cookConvexMesh(buffer, c.scale, mesh);
        ASSERT_NE(convex, nullptr);
        EXPECT_EQ(m_physics->getConvexCacheSize(), c.entries);
        // The returned mesh belongs to the caller. Releasing it does not shrink the cache: the
        // second case still finds the one entry made by the first.
        convex->release();
    }
    // A cached entry still gives a mesh of the scale it was cooked at.
    px::PxConvexMesh* once = m_physics->cookConvexMesh(buffer, {1, 1, 1}, mesh);
    px::PxConvexMesh* twice = m_physics->cookConvexMesh(buffer, {2, 2, 2}, mesh);
    // The box is turned, so its bounds are not simply its half sizes; comparing the two meshes
    // with each other avoids working them out.
    EXPECT_NEAR(twice->getLocalBounds().maximum.x, 2.0f * once->getLocalBounds().maximum.x, 1e-3f);
    // Still the three entries for scales 1, 1.00001 and 2, so both calls above were answered from
    // the cache.
    EXPECT_EQ(m_physics->getConvexCacheSize(), 3u);
    once->release();
    twice->release();

    // The same buffer under another mesh is another entry.
    irr::scene::SMesh* other = new irr::scene::SMesh;
    // The mesh takes its own reference to the buffer, so two meshes now share it and both must let
    // go of it later.
    other->addMeshBuffer(buffer);
    px::PxTriangleMesh* t1 = m_physics->cookTriangleMesh(buffer, {1, 1, 1}, mesh);
    px::PxTriangleMesh* t2 = m_physics->cookTriangleMesh(buffer, {1, 1, 1}, other);
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    // Six faces of two triangles.
    EXPECT_EQ(t1->getNbTriangles(), 12u);
    EXPECT_EQ(m_physics->getTriangleCacheSize(), 2u);
    t1->release();
    t2->release();

    // While cached the buffer is held, so its address cannot come back as another buffer.
    const irr::s32 held = buffer->getReferenceCount();
    other->drop();
    mesh->drop();
    // Destroying the two meshes gives back one reference apiece. What remains is at least the
    // cache's own.
    EXPECT_EQ(buffer->getReferenceCount(), held - 2);
    EXPECT_GE(buffer->getReferenceCount(), 1);
    // A level unload empties the caches and lets the buffer go.
    m_physics->onLevelUnloaded();
    // From here on the buffer must not be read: the caches may have held its last reference, so
    // the pointer may dangle.
    EXPECT_EQ(m_physics->getConvexCacheSize(), 0u);
    EXPECT_EQ(m_physics->getTriangleCacheSize(), 0u);
}

TEST_F(PhysicsManagerTest, CookingFailuresGiveNoMeshButTheActorStands)
{
    start();
    // Four points in a plane make no hull.
    auto* buffer = new irr::scene::SMeshBuffer;
    // The low bit of i gives x and the high bit gives z, so the points are (0,0), (1,0), (0,1) and
    // (1,1), all at y = 0.
    for (int i = 0; i < 4; ++i)
        buffer->Vertices.push_back(irr::video::S3DVertex(float(i & 1), 0, float(i >> 1), 0, 1, 0,
                                                         irr::video::SColor(255, 255, 255, 255), 0, 0));
    auto* mesh = new irr::scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    // Capture covers both the direct cook and the actor's, and ends before the first ASSERT, so an
    // early return cannot leave stdout redirected.
    testing::internal::CaptureStdout();
    EXPECT_EQ(m_physics->cookConvexMesh(buffer, {1, 1, 1}, mesh), nullptr);
    px::PxRigidActor* actor =
        m_physics->createConvexActor(px::PxTransform(), mesh, {1, 1, 1}, 1, 0, 0.5f, false, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed convex mesh cooking\n"), std::string::npos);
    ASSERT_NE(actor, nullptr);
    // A non-null actor is therefore no proof of collision geometry: it is in the scene, but with
    // no shape.
    EXPECT_EQ(actor->getNbShapes(), 0u);
    EXPECT_EQ(actor->getScene(), m_physics->getScene());
    EXPECT_EQ(m_physics->getConvexCacheSize(), 0u);
    mesh->drop();
}

// The mesh has four vertices for each of six faces but only eight distinct corners. Such a mesh is
// given box geometry with a local pose, and the cooking cache stays empty.
TEST_F(PhysicsManagerTest, ATwentyFourVertexBoxBecomesABoxShape)
{
    start();
    struct Case
    {
        const char* name;
        vector3df half;
        vector3df turn;
        vector3df scale;
    };
    const Case cases[] = {
        {"axis-aligned", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}},
        {"turned", {0.5f, 1, 2}, {30, 45, 10}, {1, 1, 1}},
        {"scaled", {1, 1, 1}, {0, 0, 0}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        irr::scene::SMesh* mesh = makeBoxMesh(c.half, c.turn);
        px::PxRigidActor* actor =
            m_physics->createConvexActor(px::PxTransform(), mesh, c.scale, 1, 0, 0.5f, false, false);
        ASSERT_EQ(actor->getNbShapes(), 1u) << c.name;
        px::PxBoxGeometry box;
        ASSERT_TRUE(actor->shapes()[0]->getBoxGeometry(box)) << c.name;
        // Volume does not depend on which box axis took which mesh axis. The scaled case gives 8 x
        // 2 x 3 x 4 = 192.
        const float volume = 8 * box.halfExtents.x * box.halfExtents.y * box.halfExtents.z;
        EXPECT_NEAR(volume, 8 * c.half.X * c.half.Y * c.half.Z * c.scale.X * c.scale.Y * c.scale.Z, 1e-3f) << c.name;
        // Every corner of the mesh lies on the fitted box.
        const px::PxTransform pose = actor->shapes()[0]->getLocalPose();
        for (irr::u32 i = 0; i < 24; ++i) {
            const vector3df p = mesh->getMeshBuffer(0)->getPosition(i) * c.scale;
            // The actor was made at the identity pose, so undoing the shape's local pose alone
            // brings a mesh point into the box's own axes. A corner then lies at plus or minus the
            // half extent on all three, hence the fabs below.
            const PxVec3 local = pose.transformInv(PxVec3(p.X, p.Y, p.Z));
            EXPECT_NEAR(std::fabs(local.x), box.halfExtents.x, 1e-3f) << c.name;
            EXPECT_NEAR(std::fabs(local.y), box.halfExtents.y, 1e-3f) << c.name;
            EXPECT_NEAR(std::fabs(local.z), box.halfExtents.z, 1e-3f) << c.name;
        }
        EXPECT_EQ(m_physics->getConvexCacheSize(), 0u) << c.name;
        m_physics->releaseActor(actor);
        mesh->drop();
    }

    // One corner pulled out makes nine distinct corners: a cooked hull.
    irr::scene::SMesh* mesh = makeBoxMesh({1, 1, 1});
    // Only one of the three vertices that meet at this corner moves. The other two keep the old
    // place, so eight corners become nine.
    static_cast<irr::scene::SMeshBuffer*>(mesh->getMeshBuffer(0))->Vertices[0].Pos += vector3df(0.5f, 0, 0);
    px::PxRigidActor* actor =
        m_physics->createConvexActor(px::PxTransform(), mesh, {1, 1, 1}, 1, 0, 0.5f, false, false);
    ASSERT_EQ(actor->getNbShapes(), 1u);
    EXPECT_EQ(actor->shapes()[0]->getGeometryType(), px::PxGeometryType::eCONVEXMESH);
    mesh->drop();
}

TEST_F(PhysicsManagerTest, ActorShapesFollowTheirDescriptions)
{
    start();
    px::PxTransform local;
    px::PxRigidActor* capsule =
        m_physics->createCapsuleActor(px::PxTransform(), local, 0.5f, 0.0f, 2, 0, 0.5f, false, false);
    px::PxCapsuleGeometry g;
    ASSERT_TRUE(capsule->shapes()[0]->getCapsuleGeometry(g));
    // The height passed was 0, yet the half height is 0.0005: a zero height is raised to 0.001
    // instead of reaching the geometry.
    EXPECT_FLOAT_EQ(g.halfHeight, 0.0005f);
    // Stood upright: the capsule's axis turned onto y, written back to the caller.
    const PxVec3 axis = local.q.rotate(PxVec3(1, 0, 0));
    EXPECT_NEAR(axis.y, 1.0f, 1e-5f);
    EXPECT_NEAR(static_cast<px::PxRigidDynamic*>(capsule)->getMass(), 2.0f, 1e-4f);

    px::PxRigidActor* sphere =
        m_physics->createActor(px::PxTransform(PxVec3(0, 3, 0)), px::PxTransform(), 0.25f, 1, 0, 0.3f, true, false);
    EXPECT_EQ(sphere->getType(), px::PxActorType::eRIGID_STATIC);
    EXPECT_EQ(sphere->userData, nullptr);
    px::PxMaterial* m = nullptr;
    sphere->shapes()[0]->getMaterials(&m, 1);
    EXPECT_FLOAT_EQ(m->getStaticFriction(), 0.3f);

    px::PxRigidActor* kinematic =
        m_physics->createActor(px::PxTransform(), px::PxTransform(), 1, 1, 0, 0.5f, false, true);
    // The cast holds because the actor was made with the static argument false. A kinematic one is
    // still a PxRigidDynamic, but it does not count as awake below.
    EXPECT_TRUE(static_cast<px::PxRigidDynamic*>(kinematic)->isKinematic());
    EXPECT_FALSE(PhysicsManager::isDynamicAwake(kinematic));
    EXPECT_TRUE(PhysicsManager::isDynamicAwake(capsule));

    irr::scene::SMesh* box = makeBoxMesh({1, 1, 1});
    struct Bound
    {
        int type;
        irr::scene::IMesh* mesh;
        bool made;
        px::PxGeometryType::Enum geometry;
    };
    // Types 0, 1 and 3 need no mesh. Types 2 and 4 cook a hull and give no actor without one, and
    // 5 and -1 lie outside the known types. In rows with made false the geometry is a filler that
    // the loop never reads.
    const Bound bounds[] = {
        {0, nullptr, true, px::PxGeometryType::eBOX},    {1, nullptr, true, px::PxGeometryType::eSPHERE},
        {2, box, true, px::PxGeometryType::eCONVEXMESH}, {3, nullptr, true, px::PxGeometryType::eCAPSULE},
        {4, box, true, px::PxGeometryType::eCONVEXMESH}, {2, nullptr, false, px::PxGeometryType::eBOX},
        {4, nullptr, false, px::PxGeometryType::eBOX},   {5, box, false, px::PxGeometryType::eBOX},
        {-1, nullptr, false, px::PxGeometryType::eBOX},
    };
    for (const Bound& b : bounds) {
        px::PxRigidDynamic* actor =
            m_physics->createBoundActor(b.type, b.mesh, {0, 10, 0}, {1, 2, 1}, {0, 0, 4}, false, true);
        ASSERT_EQ(actor != nullptr, b.made) << b.type;
        if (!actor)
            continue;
        ASSERT_EQ(actor->getNbShapes(), 1u) << b.type;
        EXPECT_EQ(actor->shapes()[0]->getGeometryType(), b.geometry) << b.type;
        // A PhysX shape cannot be trigger and simulation shape at once, so one flag must be
        // cleared for the other to be set.
        EXPECT_TRUE(actor->shapes()[0]->getFlags().isSet(px::PxShapeFlag::eTRIGGER_SHAPE)) << b.type;
        EXPECT_FALSE(actor->shapes()[0]->getFlags().isSet(px::PxShapeFlag::eSIMULATION_SHAPE)) << b.type;
        EXPECT_FLOAT_EQ(actor->getLinearVelocity().z, 4.0f) << b.type;
    }
    box->drop();

    px::PxRigidDynamic* dense = m_physics->createBoxActor({0, 0, 0}, {1, 1, 1}, 2.0f);
    // The sizes are half extents: a 2 x 2 x 2 box has volume 8, and density 2 makes the mass 16.
    EXPECT_NEAR(dense->getMass(), 16.0f, 1e-3f);
}

TEST_F(PhysicsManagerTest, ASplatMapGivesEachTriangleItsRulingChannel)
{
    start();
    // Four columns: dark (index 0), red (1), green (2), blue (3).
    irr::video::IImage* image = driver()->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(4, 1));
    // The largest channel rules, not the first strong one: the third colour has red 100 but green
    // 150, so it counts as green. Blue at 90 is enough to rule, while 10 in all channels falls to
    // index 0.
    const irr::video::SColor colours[4] = {{255, 10, 10, 10}, {255, 200, 20, 20}, {255, 100, 150, 20}, {255, 0, 0, 90}};
    for (irr::u32 x = 0; x < 4; ++x)
        image->setPixel(x, 0, colours[x]);
    irr::scene::SMesh* grid = makeGridMesh(4, 4.0f); // cell column x has u in [x/4, (x+1)/4]
    px::PxRigidActor* ground =
        m_physics->createTriangleMeshActor(px::PxTransform(), grid, {1, 1, 1}, 1, 0, 0.5f, true, image);
    ASSERT_EQ(ground->getNbShapes(), 1u);
    px::PxShape* shape = ground->shapes()[0];
    EXPECT_EQ(shape->getNbMaterials(), 4u);
    px::PxTriangleMeshGeometry g;
    ASSERT_TRUE(shape->getTriangleMeshGeometry(g));
    for (px::PxU32 t = 0; t < g.triangleMesh->getNbTriangles(); ++t) {
        // Two triangles make a cell and four cells make a row, so triangle 13 is in cell 6, column
        // 2, which is green. This relies on cooking keeping the grid's triangle order.
        const int column = static_cast<int>((t / 2) % 4);
        EXPECT_EQ(g.triangleMesh->getTriangleMaterialIndex(t), column) << "triangle " << t;
    }
    image->drop();
    grid->drop();
}

TEST_F(PhysicsManagerTest, FilterWordsAndCollisionCanBeSwitchedOff)
{
    start();
    px::PxRigidDynamic* ball = addBall(PxVec3(0, 0, 0));
    EXPECT_EQ(m_physics->getActorFilterWord0(ball), 1u);
    EXPECT_EQ(m_physics->getActorFilterWord1(ball), 399u);
    m_physics->addActorFilterBits(ball, 0x800);
    EXPECT_EQ(m_physics->getActorFilterWord1(ball), 399u | 0x800u);
    // The shape's query data must follow the manager's word, or scene queries would filter by
    // stale bits.
    EXPECT_EQ(ball->shapes()[0]->getQueryFilterData().word1, 399u | 0x800u);
    m_physics->setActorShapeFlag(ball, 2, false);
    EXPECT_FALSE(ball->shapes()[0]->getFlags().isSet(px::PxShapeFlag::eSCENE_QUERY_SHAPE));

    // Switching collision off clears the first word and the simulation flag but leaves the actor
    // in the scene, so it needs no adding back.
    m_physics->disableActorCollision(ball);
    EXPECT_EQ(m_physics->getActorFilterWord0(ball), 0u);
    EXPECT_FALSE(ball->shapes()[0]->getFlags().isSet(px::PxShapeFlag::eSIMULATION_SHAPE));
    EXPECT_EQ(ball->getScene(), m_physics->getScene());
    // An index past the ball's shapes and a null actor are both tolerated, giving null and 0.
    EXPECT_EQ(m_physics->getActorShape(3, ball), nullptr);
    EXPECT_EQ(m_physics->getActorFilterWord0(nullptr), 0u);
}

TEST(PhysicsConversionsTest, ScaleSignsAndRotations)
{
    struct Case
    {
        vector3df in, out;
    };
    // Two mirrored axes equal a half turn, so minus signs cancel in pairs and sizes are kept:
    // (1,-2,-3) becomes (1,2,3). A single minus stays on its axis, and of three the one on x is
    // left.
    const Case cases[] = {
        {{-1, -1, 1}, {1, 1, 1}}, {{-1, 1, 1}, {-1, 1, 1}}, {{1, -2, -3}, {1, 2, 3}},
        {{-1, 1, -1}, {1, 1, 1}}, {{1, 1, -1}, {1, 1, -1}}, {{-1, -1, -1}, {-1, 1, 1}},
    };
    for (const Case& c : cases) {
        vector3df s = c.in;
        normaliseScaleSigns(s);
        EXPECT_EQ(s, c.out) << c.in.X << " " << c.in.Y << " " << c.in.Z;
    }
    const vector3df degrees(10, 20, 30);
    const vector3df back = pxQuatToRotation(rotationToPxQuat(degrees));
    // The way back uses 180/3.14 per radian, a little more than a degree's worth.
    EXPECT_NEAR(back.Y, 20.0f * 57.32484f / 57.29578f, 1e-2f);
}

TEST_F(PhysicsManagerTest, AnObjectBoxTakesItsSizeFromTheOverrideTheMeshOrTheScale)
{
    start();
    SceneObject* object = makeObject(2013);
    object->setScale({2, 1, 1});
    // In Irrlicht setScale changes only the relative transformation, and no frame is drawn here to
    // refresh the absolute one.
    object->updateAbsolutePosition();
    irr::scene::SMesh* mesh = makeBoxMesh({1, 2, 3});
    irr::scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(mesh, object);
    node->setScale({1, 1, 0.5f});
    // The node holds its own reference to the mesh by now.
    mesh->drop();

    struct Case
    {
        const char* name;
        vector3df override;
        irr::scene::ISceneNode* node;
        PxVec3 half;
    };
    // The override is a full size and takes no scale: 4 gives half 2, although the object is
    // scaled by 2 in x. A zero override falls back to the mesh: x is 1 x 1 x 2 = 2 and z is 3 x
    // 0.5 x 1 = 1.5. With no node the object's scale is itself the full size, so (2,1,1) is
    // halved.
    const Case cases[] = {
        {"override", {4, 4, 4}, node, {2, 2, 2}},
        {"mesh bounds x mesh scale x object scale", {0, 0, 0}, node, {2, 2, 1.5f}},
        {"object scale alone", {0, 0, 0}, nullptr, {1, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        px::PxRigidActor* a = m_physics->createObjectBoxActor(px::PxTransform(), px::PxTransform(), object, c.override,
                                                              c.node, 1, 0, 0.5f, true, false);
        ASSERT_NE(a, nullptr) << c.name;
        px::PxBoxGeometry box;
        ASSERT_TRUE(a->shapes()[0]->getBoxGeometry(box)) << c.name;
        EXPECT_NEAR(box.halfExtents.x, c.half.x, 1e-4f) << c.name;
        EXPECT_NEAR(box.halfExtents.y, c.half.y, 1e-4f) << c.name;
        EXPECT_NEAR(box.halfExtents.z, c.half.z, 1e-4f) << c.name;
    }
    // Without an object there is no actor, even though the override alone would give a size.
    EXPECT_EQ(m_physics->createObjectBoxActor(px::PxTransform(), px::PxTransform(), nullptr, {1, 1, 1}, nullptr, 1, 0,
                                              0.5f, true, false),
              nullptr);
}
