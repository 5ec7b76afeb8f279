#pragma once

#include <string>

namespace irr::scene {
class IAnimatedMesh;
class IMesh;
class ISceneManager;
} // namespace irr::scene

struct MeshCacheData;
class TextureRegistry;

// The two ends of a mesh cache that touch the engine, both on the main thread: taking an
// engine mesh apart into cache data, and making an engine mesh of decoded data.
namespace meshcache {

// The part of a path from its Content folder on, in normal form: how caches keep texture names
// and side records, so neither depends on where the game is installed; empty without one.
std::string contentRelative(const std::string& path);

// Static meshes through the public mesh interfaces; skinned meshes with their joints, keys and
// weights. Layers 4 to 15 and the texture transform come from the side record of cacheName.
// False, with a line naming the mesh, for a mesh the cache cannot hold (32-bit indices).
bool capture(irr::scene::IMesh* mesh, const std::string& cacheName, MeshCacheData& out);

// A new mesh (one reference, the caller's) holding the data, its textures looked up through
// the driver by name, or, given a registry, requested from it so that they load on a job
// thread; layers above the engine's four go to the side record of cacheName. A skinned mesh is
// built completely and finalized once.
irr::scene::IAnimatedMesh* build(const MeshCacheData& data, irr::scene::ISceneManager* sceneManager,
                                 const std::string& cacheName, TextureRegistry* textures = nullptr);

} // namespace meshcache
