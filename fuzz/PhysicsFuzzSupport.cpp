/*
 * Builds one physics manager on first use and keeps it until exit, so every step drives the same
 * world.
 */
#include "PhysicsFuzzSupport.h"

#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"

#include <cstdlib>
#include <memory>

namespace fuzz {

PhysicsManager& levelPhysics()
{
    static std::unique_ptr<PhysicsManager> physics = [] {
        auto made = std::make_unique<PhysicsManager>();
        made->setDispatcherThreads(0);
        if (!made->init())
            std::abort();
        // The types get a raw pointer, good while the static owns the manager.
        registerPhysicsTypes(made.get());
        PhysicsObject::installCollideHooks();
        return made;
    }();
    return *physics;
}

void stepPhysics(float seconds)
{
    PhysicsManager& physics = levelPhysics();
    physics.accumulateStep(seconds);
    // Zero seconds still begins and fetches a simulation.
    physics.beginSimulation();
    physics.fetchSimulation(true);
}

} // namespace fuzz
