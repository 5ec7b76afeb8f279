#pragma once

#include <ISceneLoader.h>

#include <string>

namespace irr {
namespace io {
class IFileSystem;
class IWriteFile;
} // namespace io
namespace scene {
class ISceneManager;
class ISceneNode;
class ISceneUserDataSerializer;
} // namespace scene
namespace video {
class IVideoDriver;
}
} // namespace irr

// Writes and reads baked binary levels (".irrblvl") and checkpoint scenes. Registered with
// the scene manager as a scene loader, so that loading a scene by file name reads them too.
class BinarySceneLoader : public irr::scene::ISceneLoader
{
public:
    BinarySceneLoader(irr::scene::ISceneManager* smgr, irr::video::IVideoDriver* driver, irr::io::IFileSystem* fs);
    ~BinarySceneLoader() override;

    // The record of the node and its non-debug descendants. False when the file took fewer
    // bytes than were written.
    bool writeScene(irr::io::IWriteFile* file, irr::scene::ISceneUserDataSerializer* serializer,
                    irr::scene::ISceneNode* node);
    // The same record as bytes.
    std::string writeSceneBytes(irr::scene::ISceneUserDataSerializer* serializer, irr::scene::ISceneNode* node);

    bool isALoadableFileExtension(const irr::io::path& filename) const override;
    bool isALoadableFileFormat(irr::io::IReadFile* file) const override;
    // Reads the whole file; a damaged one creates nothing and answers false (logged).
    bool loadScene(irr::io::IReadFile* file, irr::scene::ISceneUserDataSerializer* serializer = 0,
                   irr::scene::ISceneNode* rootNode = 0) override;

private:
    irr::scene::ISceneManager* m_sceneManager; // not held: the manager holds this loader
    irr::video::IVideoDriver* m_driver;        // grabbed for the loader's life
    irr::io::IFileSystem* m_fileSystem;        // likewise
};
