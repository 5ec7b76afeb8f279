#include "physics/PhysicsManager.h"

PhysicsManager::PhysicsManager() : m_stepLength(globalPhysicsStep) {}

PhysicsManager::~PhysicsManager() = default;

bool PhysicsManager::init() { return true; }
void PhysicsManager::accumulateStep() {}
void PhysicsManager::beginSimulation() { m_simulationRunning = true; }

void PhysicsManager::fetchSimulation(bool)
{
    if (!m_simulationRunning)
        return;
    m_simulationRunning = false;
    simulationFetched.fire();
}

void PhysicsManager::finishSimulation() { m_simulationRunning = false; }
void PhysicsManager::renderDebug() {}
void PhysicsManager::onLevelUnloaded() {}
