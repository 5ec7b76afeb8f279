/*
 * Fits the binary level format to the engine's scene loader interface. Writing builds the complete
 * record in memory and then passes it to the file in one call, while loading goes straight to the
 * shared level reader with its level loader mode off. Files are recognised by name alone.
 */
#include "content/scene/BinarySceneLoader.h"

#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/LevelNodeStep.h"
#include "content/scene/SceneFileLoader.h"
#include "core/log/Log.h"
#include "core/util/ByteWriter.h"
#include "core/util/FileUtils.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IWriteFile.h>

using namespace irr;

BinarySceneLoader::BinarySceneLoader(scene::ISceneManager* smgr, video::IVideoDriver* driver, io::IFileSystem* fs)
    : m_sceneManager(smgr), m_driver(driver), m_fileSystem(fs)
{
    // Either pointer may be null; the destructor repeats the same tests, so each grab is matched
    // by one drop.
    if (m_driver)
        m_driver->grab();
    if (m_fileSystem)
        m_fileSystem->grab();
}

BinarySceneLoader::~BinarySceneLoader()
{
    if (m_driver)
        m_driver->drop();
    if (m_fileSystem)
        m_fileSystem->drop();
}

std::string BinarySceneLoader::writeSceneBytes(scene::ISceneUserDataSerializer* serializer, scene::ISceneNode* node)
{
    ByteWriter out;
    // Without a scene manager or a node the result is an empty string.
    if (m_sceneManager && node)
        binlevel::writeNodeRecord(out, m_sceneManager, node, serializer);
    return out.take();
}

bool BinarySceneLoader::writeScene(io::IWriteFile* file, scene::ISceneUserDataSerializer* serializer,
                                   scene::ISceneNode* node)
{
    if (!file || !node)
        return false;
    const std::string bytes = writeSceneBytes(serializer, node);
    // The file answers with the number of bytes it took, so a full disk shows as a smaller count.
    const s32 written = file->write(bytes.data(), static_cast<u32>(bytes.size()));
    if (written != static_cast<s32>(bytes.size())) {
        logFormat("ERROR: \"%s\": only %d of %zu bytes of the level could be written.", file->getFileName().c_str(),
                  written, bytes.size());
        return false;
    }
    return true;
}

bool BinarySceneLoader::isALoadableFileExtension(const io::path& filename) const
{
    const s32 dot = filename.findLast('.');
    if (dot < 0)
        return false;
    // For "a/b.IRRBLVL" the dot is at 3 and the text from 4 on is compared, ignoring case. The
    // length passed is more than remains; the engine's string cuts it.
    return filename.subString(static_cast<u32>(dot + 1), filename.size()).equals_ignore_case("irrblvl");
}

bool BinarySceneLoader::isALoadableFileFormat(io::IReadFile* file) const
{
    return file && isALoadableFileExtension(file->getFileName());
}

bool BinarySceneLoader::loadScene(io::IReadFile* file, scene::ISceneUserDataSerializer* serializer,
                                  scene::ISceneNode* rootNode)
{
    // The engine's reading of a checkpoint scene: no load indexes, no sub-level calls.
    return binlevel::readLevelFile(file, m_sceneManager, rootNode, serializer, false);
}
