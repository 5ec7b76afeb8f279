#include "physics/PhysicsManager.h"

PhysicsManager::PhysicsManager() : stepLength(globalPhysicsStep) {}

PhysicsManager::~PhysicsManager() = default;

bool PhysicsManager::init() { return true; }
void PhysicsManager::accumulateStep() {}
void PhysicsManager::beginSimulation() { simulationRunning = true; }

void PhysicsManager::fetchSimulation(bool)
{
    if (!simulationRunning)
        return;
    simulationRunning = false;
    simulationFetched.fire();
}

void PhysicsManager::finishSimulation() { simulationRunning = false; }
void PhysicsManager::renderDebug() {}
void PhysicsManager::onLevelUnloaded() {}
