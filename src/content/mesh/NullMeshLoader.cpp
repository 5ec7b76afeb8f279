/*
 * Claims no file extension and returns null for any file.
 */
#include "content/mesh/NullMeshLoader.h"

bool NullMeshLoader::isALoadableFileExtension(const irr::io::path&) const { return false; }

irr::scene::IAnimatedMesh* NullMeshLoader::createMesh(irr::io::IReadFile*) { return nullptr; }
