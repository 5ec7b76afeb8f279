#pragma once

namespace irr::scene {
class ISceneManager;
}

// Makes level nodes of type "animatedMesh" as the game's AnimatedMeshSceneNode instead of the
// engine's own. Registered after the other node factories, so the manager asks it first; the
// manager keeps the only reference.
void registerAnimatedMeshNodeFactory(irr::scene::ISceneManager* manager);
