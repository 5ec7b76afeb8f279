#include "physics/PhysicsManager.h"

#include "core/Game.h"

float globalPhysicsStep = 0.0167f;

PhysicsManager::PhysicsManager() : stepLength(globalPhysicsStep)
{
    game.setRuntimeActive(true);
}

PhysicsManager::~PhysicsManager() = default;

bool PhysicsManager::init() { return true; }
void PhysicsManager::accumulateStep() {}
void PhysicsManager::beginSimulation() { simulationRunning = true; }

void PhysicsManager::fetchSimulation(bool)
{
    if (!simulationRunning)
        return;
    simulationRunning = false;
    game.updateCharactersAfterPhysics();
}

void PhysicsManager::finishSimulation() { simulationRunning = false; }
void PhysicsManager::renderDebug() {}
void PhysicsManager::onLevelUnloaded() {}
