#pragma once

#include <IMeshLoader.h>

// A mesh loader that accepts no file. Registered ahead of the binary mesh loader so that the
// scene manager's list of external loaders has the layout the game expects.
class NullMeshLoader : public irr::scene::IMeshLoader
{
public:
    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    irr::scene::IAnimatedMesh* createMesh(irr::io::IReadFile* file) override;
};
