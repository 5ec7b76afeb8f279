/*
 * Supplies the shared SDK objects and the scene helpers that physics tests build on. The SDK is
 * created once, on first use, while a test makes its own scene, fills it through the helpers and
 * steps it. A scene left in m_scene is released at tear-down, so a test that releases it earlier
 * must clear the pointer. Helpers that add actors or step use m_scene directly and need a scene to
 * be there first.
 */
#include "PhysicsTestWorld.h"

namespace pxtest {

Sdk& Sdk::get()
{
    static Sdk sdk = [] {
        Sdk s;
        return s;
    }();
    // Done on the static itself, not in the initialiser, because the foundation is handed the
    // allocator and errors members, which must keep their address. The check takes no lock, so the
    // first call belongs on one thread; SetUp makes it before the test body runs.
    if (!sdk.foundation) {
        sdk.foundation = PxCreateFoundation(PX_PHYSICS_VERSION, sdk.allocator, sdk.errors);
        sdk.physics = PxCreatePhysics(PX_PHYSICS_VERSION, *sdk.foundation, PxTolerancesScale());
        sdk.cooking = PxCreateCooking(PX_PHYSICS_VERSION, *sdk.foundation, PxCookingParams(PxTolerancesScale()));
        sdk.material = sdk.physics->createMaterial(0.5f, 0.5f, 0.0f);
    }
    return sdk;
}

// Lets a test count messages from zero, although the error list is shared.
void PhysicsTest::SetUp() { Sdk::get().errors.messages.clear(); }

void PhysicsTest::TearDown()
{
    if (m_scene)
        m_scene->release();
    m_scene = nullptr;
}

void PhysicsTest::makeScene(PxSimulationFilterShader shader, PxSimulationEventCallback* events,
                            PxCpuDispatcher* dispatcher, PxContactModifyCallback* modify)
{
    PxSceneDesc desc(physics().getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = shader ? shader : PxDefaultSimulationFilterShader;
    desc.simulationEventCallback = events;
    desc.cpuDispatcher = dispatcher;
    desc.contactModifyCallback = modify;
    desc.flags = PxSceneFlag::eENABLE_CCD;
    m_scene = physics().createScene(desc);
    // A failed ASSERT leaves only this function, and the calling test goes on.
    ASSERT_NE(m_scene, nullptr);
}

void PhysicsTest::step(int count, PxReal dt)
{
    for (int i = 0; i < count; ++i) {
        m_scene->simulate(dt);
        ASSERT_TRUE(m_scene->fetchResults(true));
    }
}

PxRigidStatic* PhysicsTest::addGround(PxReal y)
{
    // The plane's normal is its local +X; turned to face up.
    PxRigidStatic* g = physics().createRigidStatic(PxTransform(PxVec3(0, y, 0), PxQuat(PxHalfPi, PxVec3(0, 0, 1))));
    g->createShape(PxPlaneGeometry(), material());
    m_scene->addActor(*g);
    return g;
}

PxRigidDynamic* PhysicsTest::addBox(const PxVec3& pos, const PxVec3& half, PxReal density)
{
    PxRigidDynamic* b = physics().createRigidDynamic(PxTransform(pos));
    b->createShape(PxBoxGeometry(half), material());
    // The mass is worked out from the attached shapes, so this has to follow createShape.
    PxRigidBodyExt::updateMassAndInertia(*b, density);
    m_scene->addActor(*b);
    return b;
}

PxRigidStatic* PhysicsTest::addStaticBox(const PxVec3& pos, const PxVec3& half, const PxQuat& rot)
{
    PxRigidStatic* s = physics().createRigidStatic(PxTransform(pos, rot));
    s->createShape(PxBoxGeometry(half), material());
    m_scene->addActor(*s);
    return s;
}

// Cooks a flat square grid centred on the origin, or returns null if cooking fails. With 2 cells
// of size 1, half is 1 and there are 9 points and 8 triangles; the last cell, x = z = 1, has
// corners a = 4, b = 5, c = 7, d = 8.
PxTriangleMesh* PhysicsTest::cookGrid(int cells, PxReal size)
{
    std::vector<PxVec3> v;
    std::vector<PxU32> idx;
    const PxReal half = cells * size * 0.5f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            v.emplace_back(x * size - half, 0, z * size - half);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            const PxU32 a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            // Counter-clockwise seen from above, so the faces point up.
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    PxTriangleMeshDesc desc;
    desc.points = {PxU32(v.size()), sizeof(PxVec3), v.data()};
    desc.triangles = {PxU32(idx.size() / 3), 3 * sizeof(PxU32), idx.data()};
    PxDefaultMemoryOutputStream out;
    if (!Sdk::get().cooking->cookTriangleMesh(desc, out))
        return nullptr;
    PxDefaultMemoryInputData in(out.getData(), out.getSize());
    return physics().createTriangleMesh(in);
}

PxConvexMesh* PhysicsTest::cookCube(PxReal half, bool withInterior)
{
    std::vector<PxVec3> pts;
    // The three low bits of i choose the signs of x, y and z, so i = 5 gives (half, -half, half).
    for (int i = 0; i < 8; ++i)
        pts.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
    // These points lie strictly inside the cube, so the hull still has only the 8 corners.
    if (withInterior)
        pts.insert(pts.end(), {PxVec3(0), PxVec3(half * 0.5f, 0, 0), PxVec3(0, -half * 0.3f, half * 0.2f)});
    PxConvexMeshDesc d;
    d.points = {PxU32(pts.size()), sizeof(PxVec3), pts.data()};
    d.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    PxDefaultMemoryOutputStream out;
    if (!Sdk::get().cooking->cookConvexMesh(d, out))
        return nullptr;
    PxDefaultMemoryInputData in(out.getData(), out.getSize());
    return physics().createConvexMesh(in);
}

} // namespace pxtest
