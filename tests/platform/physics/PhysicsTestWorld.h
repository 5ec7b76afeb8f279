#pragma once
// Shared set-up for the physics layer tests: one foundation and physics object for the
// process (the layer allows one of each), a scene per test, stepped deterministically.
#include "platform/physics/PxCooking.h"
#include "platform/physics/PxExtensions.h"
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxMeshes.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxScene.h"
#include "platform/physics/PxTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxtest {

using namespace px;

struct RecordingErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        messages.push_back(std::to_string(int(code)) + " - " + message);
    }
    std::vector<std::string> messages;
};

struct AlignedAllocator : PxAllocatorCallback
{
    void* allocate(std::size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~std::size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
};

struct Sdk
{
    AlignedAllocator allocator;
    RecordingErrors errors;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
    PxMaterial* material = nullptr;
    static Sdk& get();
};

// A scene with the given shader (the default one when null), stepped at 1/60 s.
class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void makeScene(PxSimulationFilterShader shader = nullptr, PxSimulationEventCallback* events = nullptr,
                   PxCpuDispatcher* dispatcher = nullptr, PxContactModifyCallback* modify = nullptr);
    void step(int count = 1, PxReal dt = 1.0f / 60.0f);
    PxRigidStatic* addGround(PxReal y = 0);
    PxRigidDynamic* addBox(const PxVec3& pos, const PxVec3& half, PxReal density = 1);
    PxRigidStatic* addStaticBox(const PxVec3& pos, const PxVec3& half, const PxQuat& rot = PxQuat());
    PxTriangleMesh* cookGrid(int cells, PxReal size);
    // A cube of the given half size, its hull computed (the interior points dropped).
    PxConvexMesh* cookCube(PxReal half, bool withInterior = false);
    PxPhysics& physics() { return *Sdk::get().physics; }
    PxMaterial& material() { return *Sdk::get().material; }
    PxScene* m_scene = nullptr;
};

} // namespace pxtest
