#pragma once
// A physics manager over the real layer for each test, stepped on the test's own thread
// unless a test asks for dispatcher threads, and a null-driver device for scene objects and
// meshes.
#include "common/NullDeviceTest.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxRigidActor.h"

#include <SMesh.h>

#include <memory>
#include <vector>

class SceneObject;

namespace phystest {

class PhysicsManagerTest : public test::NullDeviceTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes and starts the manager with the given dispatcher threads.
    void start(int threads = 0);
    // The two ticks after a load that run no step.
    void warmUp();
    // One whole tick: accumulate the frame time (in steps), start the chain, fetch it.
    void tick(float stepsOfFrameTime);
    float step() const { return globalPhysicsStep; }
    // A scene object of the type under the root, with its record; both live until TearDown.
    SceneObject* makeObject(int typeId, PhysicsUserData** record = nullptr);
    void own(px::PxActor* actor, PhysicsUserData* record);
    px::PxRigidDynamic* addBall(const px::PxVec3& position, float radius = 0.5f);
    px::PxRigidStatic* addGround(float y = 0.0f);

    std::unique_ptr<PhysicsManager> m_physics;
    std::vector<std::unique_ptr<PhysicsUserData>> m_records;
};

// A 24-vertex box (four vertices per face) centred at the origin, turned by the Euler degrees.
irr::scene::SMesh* makeBoxMesh(const irr::core::vector3df& halfExtents,
                               const irr::core::vector3df& rotationDegrees = irr::core::vector3df());
// A flat grid of cells x cells squares (two triangles each) of the given size.
irr::scene::SMesh* makeGridMesh(int cells, float size);

// controlMeshBone
// The animator services a controlMeshBone animator needs of physics objects, filled as the
// Game fills them; the caller empties animatorServices() when done.
void connectBoneControllerServices();

} // namespace phystest
