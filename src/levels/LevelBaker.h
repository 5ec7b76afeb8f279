#pragma once

#include "core/jobs/WorkerPool.h"

class LevelManager;

// The level-baking tool: writes "X.irrblvl" beside every "X.irr" under "Content/Levels/" (all of
// them, or only those without one), except in the BugDemos, Prototypes, Test and Trailer folders.
// The current level is unloaded first; the game runs without its runtime passes meanwhile.
// Main thread, working directory at the repository root.
ToolCounts bakeBinaryLevels(LevelManager& levels, bool all);
