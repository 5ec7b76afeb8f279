#pragma once

// The game's scene-loading entry: the one SceneFileLoader through which level, sub-level and
// class files reach the scene on the main thread.

#include <string>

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
// Main thread: reads a level file into the scene as loadScene does, from its baked form when
// one lies beside it: "X.irrblvl" for "X.irr", when it is on disk and not older than the XML
// (while levels are baked, always the XML). The background parse reads the file that was read.
bool loadLevelScene(const char* path, irr::scene::ISceneUserDataSerializer* serializer = nullptr);
// The file that stands for a level file on disk: path + "blvl" for a path ending in ".irr" when
// both files exist and the baked one is not older; else the path itself.
std::string bakedLevelPath(const char* path);
// The loader behind loadScene, made on first use.
SceneFileLoader* getSceneLoader();
// Drops the loader (the Game does at shutdown); the next loadScene makes a new one.
void releaseSceneLoader();
