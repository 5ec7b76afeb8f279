#pragma once

// The physics world and its stepping. This first form keeps the step timing that the Game
// drives; the world, actors and queries join it later.

// The length of one physics step in seconds, set by the Game from the frame cap.
extern float globalPhysicsStep;

class PhysicsManager
{
public:
    // Marks the game's runtime as active.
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
    // Waits for the step started in the previous tick and fetches its results; nothing
    // happens when no step runs.
    virtual void fetchSimulation(bool wait);
    // Ends a running step (the restart path).
    virtual void finishSimulation();
    virtual void renderDebug();
    virtual void onLevelUnloaded();
    void resetStepLength() { stepLength = globalPhysicsStep; }

    bool isSimulationEnabled() const { return simulationEnabled; }
    void setSimulationEnabled(bool enabled) { simulationEnabled = enabled; }
    float getStepLength() const { return stepLength; }
    bool isSimulationRunning() const { return simulationRunning; }

protected:
    float stepLength;
    bool simulationEnabled = true;
    bool simulationRunning = false;
};
