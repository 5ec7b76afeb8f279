#pragma once

// The physics queries behind parentToObject's Raycast mode: filled from the physics manager
// when it exists, emptied again when it goes.

class PhysicsManager;

void connectPlacementQueries(PhysicsManager* physics);
void disconnectPlacementQueries();
