#pragma once

#include "core/jobs/WorkerPool.h"

#include <string>
#include <vector>

namespace irr::scene {
class IAnimatedMesh;
class IMesh;
class ISceneManager;
} // namespace irr::scene

// The mesh-baking tool: writes the binary cache (source path + "cache") beside every ".x",
// ".obj", ".dae" and ".fbx" file under "Content/" (all of them, or only those without a cache).
// The binary cache is switched off while it reads the sources, and the residents' body parts
// first take their body's normals along the seams. Main thread, working directory at the
// repository root.
ToolCounts bakeMeshCaches(irr::scene::ISceneManager* sceneManager, bool all);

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
