#pragma once

namespace irr::scene {
class ISceneManager;
}

// The mesh-baking tool: writes the binary cache beside every ".x", ".obj" and ".dae" file under
// "Content/" (all of them, or only those without a cache). The binary cache is switched off
// while it reads the sources. Main thread; returns how many caches it wrote.
int bakeMeshCaches(irr::scene::ISceneManager* sceneManager, bool all);
