#pragma once

#include "core/jobs/WorkerPool.h"

#include <functional>
#include <string>
#include <vector>

namespace irr::video {
class SMaterial;
}
namespace irr::scene {
class IAnimatedMesh;
class IMesh;
class ISceneManager;
} // namespace irr::scene

// Gives a material the textures that lie beside its mesh file: arguments the material, the
// mesh path and the file name (no folder) of the material's first texture. The rule lives with
// the objects that draw meshes; the Game hands it over.
using MeshTextureResolver =
    std::function<void(irr::video::SMaterial& material, const std::string& meshPath, const std::string& textureName)>;

// The mesh-baking tool: writes the binary cache (source path + "cache") beside every ".x",
// ".obj", ".dae" and ".fbx" file under "Content/" (all of them, or only those without a cache).
// The binary cache is switched off while it reads the sources, and the residents' body parts
// first take their body's normals along the seams. Main thread, working directory at the
// repository root. Before a mesh is written, every buffer's material that has a first texture
// has its textures resolved beside the mesh file (without a resolver they stay as the source's
// loader found them); a first texture the resolver takes away is put back.
ToolCounts bakeMeshCaches(irr::scene::ISceneManager* sceneManager, bool all,
                          const MeshTextureResolver& resolveTextures = {});

// Appends the files below the folder (prefix "folder/") whose extension, compared without
// case, is one of the comma-separated list. Sub-folders come in name order, each walked where it
// is met; a folder whose name holds a dot is not walked, and symbolic links to folders are not
// followed, so no folder is listed twice.
void collectFilesByExtension(const char* extensions, const std::string& folder, std::vector<std::string>& out);

// The engine's mesh of the file, from the mesh cache when it holds one; logs and answers null
// when no loader reads it.
irr::scene::IAnimatedMesh* loadBakeMesh(irr::scene::ISceneManager* sceneManager, const std::string& path);

// Grabs every texture of every material twice, so that the textures outlive unloading.
void pinMeshTextures(irr::scene::IMesh* mesh);
