#pragma once

// The physics world and its stepping. This first form keeps the step timing that the Game
// drives; the world, actors and queries join it later.

#include "core/Event.h"
#include "core/RunState.h"

class PhysicsManager
{
public:
    PhysicsManager();
    virtual ~PhysicsManager();
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    // False when the physics objects cannot be made.
    virtual bool init();
    // Adds the scaled frame time and decides how many fixed steps run (at most 10 catch-up).
    virtual void accumulateStep();
    // Starts one step of the simulation (step length x time scale).
    virtual void beginSimulation();
    // Waits for the step started in the previous tick, fetches its results and fires
    // simulationFetched; nothing happens when no step runs.
    virtual void fetchSimulation(bool wait);
    // Ends a running step (the restart path).
    virtual void finishSimulation();
    virtual void renderDebug();
    virtual void onLevelUnloaded();
    void resetStepLength() { m_stepLength = globalPhysicsStep; }

    bool isSimulationEnabled() const { return m_simulationEnabled; }
    void setSimulationEnabled(bool enabled) { m_simulationEnabled = enabled; }
    float getStepLength() const { return m_stepLength; }
    bool isSimulationRunning() const { return m_simulationRunning; }

    // After a step's results are in, on the main thread: the characters' post-physics step.
    Event<> simulationFetched;

protected:
    float m_stepLength;
    bool m_simulationEnabled = true;
    bool m_simulationRunning = false;
};
