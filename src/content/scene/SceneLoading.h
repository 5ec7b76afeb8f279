#pragma once

// The game's scene-loading entry: the one SceneFileLoader through which level, sub-level and
// class files reach the scene on the main thread.

namespace irr::scene {
class ISceneNode;
class ISceneUserDataSerializer;
} // namespace irr::scene
class SceneFileLoader;

// Main thread: reads a level, sub-level or class file (".irr" XML, or ".irrblvl" binary) into
// the scene under rootNode (null: the scene root). False when the file cannot be opened or read.
// While the game runs, the file is then parsed again in the background (once per file until
// the level unloads), for objects that return to their as-loaded state.
bool loadScene(const char* path, irr::scene::ISceneNode* rootNode = nullptr,
               irr::scene::ISceneUserDataSerializer* serializer = nullptr);
// The loader behind loadScene, made on first use.
SceneFileLoader* getSceneLoader();
// Drops the loader (the Game does at shutdown); the next loadScene makes a new one.
void releaseSceneLoader();
