#pragma once

// What the physics manager hands the physics layer: its allocator, its error and assertion
// reporting, and the task that completes each step of a chain.

#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxTask.h"

class PhysicsManager;

// 16-byte aligned heap memory; the type name and source position are not used.
class PhysicsAllocator : public px::PxAllocatorCallback
{
public:
    void* allocate(std::size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

// Every report of the layer becomes one error line; the layer goes on.
class PhysicsErrorCallback : public px::PxErrorCallback
{
public:
    void reportError(px::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// One known harmless assertion is silenced; any other ends the process, since the layer's
// state can no longer be trusted.
class PhysicsAssertHandler : public px::PxAssertHandler
{
public:
    static constexpr const char* HarmlessExpression = "isValid() && b.isValid()";
    void operator()(const char* expression, const char* file, int line, bool& ignore) override;
};

// Runs when a step of the chain completes, on a dispatcher thread.
class PhysicsStepTask : public px::PxLightCpuTask
{
public:
    explicit PhysicsStepTask(PhysicsManager& manager) : m_manager(manager) {}
    void run() override;
    const char* getName() const override { return "Timer Task"; }
    // A step task has no continuation; leaving the base alone keeps a worker that is still
    // returning from run off the fields a new chain step writes.
    void release() override {}

private:
    PhysicsManager& m_manager;
};
