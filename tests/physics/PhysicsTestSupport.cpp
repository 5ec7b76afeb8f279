/*
 * Runs physics tests against a real PhysicsManager and builds the bodies, scene objects and meshes
 * they need. SetUp clears the global services but makes no manager, so a test calls start() before
 * it steps or adds bodies. A tick has one order: accumulate frame time, begin, fetch. A
 * PhysicsUserData record ties a body to its scene object: the fixture owns the record, the actor
 * and its shapes carry a raw pointer to it.
 */
#include "PhysicsTestSupport.h"

// controlMeshBone
#include "animators/AnimatorServices.h"
#include "physics/PhysicsObject.h"

#include "scene/SceneObject.h"

#include <ISceneManager.h>
#include <SMeshBuffer.h>
#include <matrix4.h>

namespace phystest {

void PhysicsManagerTest::SetUp()
{
    test::NullDeviceTest::SetUp();
    globalPhysicsStep = 0.0167f;
    physicsServices() = PhysicsServices();
}

void PhysicsManagerTest::TearDown()
{
    // The manager goes first, because its actors still point at the records. The scene objects sit
    // in the base fixture's scene, so that is torn down last.
    m_physics.reset();
    m_records.clear();
    physicsServices() = PhysicsServices();
    test::NullDeviceTest::TearDown();
}

void PhysicsManagerTest::start(int threads)
{
    m_physics = std::make_unique<PhysicsManager>();
    m_physics->setDispatcherThreads(threads);
    // A failed ASSERT only leaves this helper; the calling test runs on with a manager that did
    // not initialise.
    ASSERT_TRUE(m_physics->init());
}

void PhysicsManagerTest::warmUp()
{
    for (int i = 0; i < 2; ++i) {
        m_physics->accumulateStep(step());
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
    }
}

void PhysicsManagerTest::tick(float stepsOfFrameTime)
{
    // The argument counts steps, not seconds: 0.5 adds 0.00835 s, half of the 0.0167 s step.
    m_physics->accumulateStep(stepsOfFrameTime * step());
    m_physics->beginSimulation();
    m_physics->fetchSimulation(true);
}

SceneObject* PhysicsManagerTest::makeObject(int typeId, PhysicsUserData** record)
{
    auto* object = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1, typeId);
    object->drop(); // the root holds it
    m_records.push_back(std::make_unique<PhysicsUserData>(object));
    // The vector holds pointers, so a record keeps its address when later calls make the vector
    // grow.
    if (record)
        *record = m_records.back().get();
    return object;
}

void PhysicsManagerTest::own(px::PxActor* actor, PhysicsUserData* record)
{
    actor->userData = record;
    // Queries look up the object from the hit shape or from the actor, so both are marked. Shapes
    // added afterwards are missed: call this once the actor is complete.
    if (auto* rigid = dynamic_cast<px::PxRigidActor*>(actor))
        for (px::PxShape* s : rigid->shapes())
            s->userData = record;
}

px::PxRigidDynamic* PhysicsManagerTest::addBall(const px::PxVec3& position, float radius)
{
    px::PxRigidActor* a =
        m_physics->createActor(px::PxTransform(position), px::PxTransform(), radius, 1.0f, 0.0f, 0.5f, false, false);
    m_physics->setActorFilterData(a, 1, 399);
    return static_cast<px::PxRigidDynamic*>(a);
}

px::PxRigidStatic* PhysicsManagerTest::addGround(float y)
{
    px::PxPhysics* physics = m_physics->getPhysics();
    // The box has a half height of 1, so its centre lies 1 below the wanted surface: y = 0 puts
    // the centre at -1 and the top at 0.
    px::PxRigidStatic* ground = physics->createRigidStatic(px::PxTransform(px::PxVec3(0, y - 1.0f, 0)));
    ground->createShape(px::PxBoxGeometry(100, 1, 100), *m_physics->getDefaultMaterial(0));
    m_physics->setActorFilterData(ground, 2, 397);
    m_physics->getScene()->addActor(*ground);
    return ground;
}

namespace {
// Takes over the caller's reference to the buffer and returns a mesh the caller must drop. The
// buffer's box is computed first, as the mesh builds its own from it.
irr::scene::SMesh* meshOf(irr::scene::SMeshBuffer* buffer)
{
    buffer->recalculateBoundingBox();
    auto* mesh = new irr::scene::SMesh;
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    mesh->recalculateBoundingBox();
    return mesh;
}
} // namespace

irr::scene::SMesh* makeBoxMesh(const irr::core::vector3df& h, const irr::core::vector3df& rotationDegrees)
{
    irr::core::matrix4 turn;
    turn.setRotationDegrees(rotationDegrees);
    auto* buffer = new irr::scene::SMeshBuffer;
    // Each face: the axis it faces along and its sign; four corners around it.
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            const irr::u16 base = static_cast<irr::u16>(buffer->Vertices.size());
            for (int corner = 0; corner < 4; ++corner) {
                float c[3];
                c[axis] = sign;
                c[(axis + 1) % 3] = (corner & 1) ? 1.0f : -1.0f;
                c[(axis + 2) % 3] = (corner & 2) ? 1.0f : -1.0f;
                irr::core::vector3df p(c[0] * h.X, c[1] * h.Y, c[2] * h.Z);
                turn.rotateVect(p);
                buffer->Vertices.push_back(irr::video::S3DVertex(p, irr::core::vector3df(0, 1, 0),
                                                                 irr::video::SColor(255, 255, 255, 255),
                                                                 irr::core::vector2df(0, 0)));
            }
            // Splits the face along corners 0 and 3; the second face, with base 4, gets 4, 5, 7,
            // 4, 7, 6.
            for (irr::u16 i : {0, 1, 3, 0, 3, 2})
                buffer->Indices.push_back(static_cast<irr::u16>(base + i));
        }
    return meshOf(buffer);
}

// The grid starts at the origin and spans 0 to size along X and Z. Indices are 16 bits wide, so
// cells may run from 1 to 255, the last giving 256 x 256 vertices.
irr::scene::SMesh* makeGridMesh(int cells, float size)
{
    auto* buffer = new irr::scene::SMeshBuffer;
    const int side = cells + 1;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const float u = static_cast<float>(x) / cells, v = static_cast<float>(z) / cells;
            buffer->Vertices.push_back(
                irr::video::S3DVertex(irr::core::vector3df(u * size, 0, v * size), irr::core::vector3df(0, 1, 0),
                                      irr::video::SColor(255, 255, 255, 255), irr::core::vector2df(u, v)));
        }
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // With 4 cells a row has 5 vertices, so x = 1, z = 2 gives the corners 11, 12, 16 and
            // 17.
            const auto i = static_cast<irr::u16>(z * side + x);
            const auto right = static_cast<irr::u16>(i + 1), up = static_cast<irr::u16>(i + side);
            const auto diagonal = static_cast<irr::u16>(up + 1);
            for (irr::u16 k : {i, up, right, right, up, diagonal})
                buffer->Indices.push_back(k);
        }
    return meshOf(buffer);
}

// controlMeshBone
void connectBoneControllerServices()
{
    AnimatorServices& s = animatorServices();
    s.getMeshNode = [](SceneObject* o) -> irr::scene::ISceneNode* {
        auto* physics = dynamic_cast<PhysicsObject*>(o);
        return physics ? physics->getMeshNode() : nullptr;
    };
    s.runBoneControllers = [](SceneObject* o) {
        if (auto* physics = dynamic_cast<PhysicsObject*>(o))
            physics->setHasBoneControllers(true);
    };
    s.updateSkinningMatrices = [](SceneObject* o) {
        if (auto* physics = dynamic_cast<PhysicsObject*>(o))
            physics->updateSkinningMatrices();
    };
}

} // namespace phystest
