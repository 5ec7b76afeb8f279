#pragma once

#include <IMeshWriter.h>

#include <string>

namespace irr::scene {
class ISceneManager;
}

// Writes binary mesh caches; only the mesh-baking tool runs it, never the running game.
class BinaryMeshWriter : public irr::scene::IMeshWriter
{
public:
    // MAKE_IRR_ID('i', 'r', 'b', 'n')
    static constexpr irr::u32 kType = 0x6E627269;

    explicit BinaryMeshWriter(irr::scene::ISceneManager* sceneManager) : m_sceneManager(sceneManager) {}

    irr::scene::EMESH_WRITER_TYPE getType() const override { return static_cast<irr::scene::EMESH_WRITER_TYPE>(kType); }
    // True when the whole cache was written to the file. The file's name (from "Content/"
    // on) names the mesh's side records.
    bool writeMesh(irr::io::IWriteFile* file, irr::scene::IMesh* mesh, irr::s32 flags = 0) override;

    // The cache's bytes, without a file; false when the mesh cannot be cached.
    bool encodeMesh(irr::scene::IMesh* mesh, const std::string& cacheName, std::string& bytes);

private:
    irr::scene::ISceneManager* m_sceneManager;
};
