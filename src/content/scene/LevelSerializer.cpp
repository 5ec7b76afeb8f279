/*
 * Routes level loading and saving to the binary or the XML code by a flag from the caller, and
 * tracks which checkpoint is current. Both save methods build the complete level in memory through
 * sceneBytes() before they write any of it. Checkpoint changes act on the rest of the game only
 * through the hooks, which setCheckpoint() calls in a fixed order and partly undoes when the save
 * is refused.
 */
#include "content/scene/LevelSerializer.h"

#include "content/scene/BinarySceneLoader.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "scene/SceneObject.h"

#include <IReadFile.h>
#include <ISceneManager.h>
#include <IWriteFile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace irr;

// The file system and driver must stay declared before the binary loader in the class, because
// members are initialized in that order and the loader's constructor receives them.
LevelSerializer::LevelSerializer(scene::ISceneManager* smgr)
    : m_sceneManager(smgr), m_fileSystem(smgr ? smgr->getFileSystem() : nullptr),
      m_driver(smgr ? smgr->getVideoDriver() : nullptr),
      m_binaryLoader(new BinarySceneLoader(smgr, m_driver, m_fileSystem)), m_xmlLoader(new SceneFileLoader(smgr))
{
    if (m_sceneManager)
        m_sceneManager->addExternalSceneLoader(m_binaryLoader);
}

LevelSerializer::~LevelSerializer()
{
    m_xmlLoader->drop();
    // This gives up one reference only; the loader lives on while the scene manager holds its own.
    m_binaryLoader->drop();
}

bool LevelSerializer::loadScene(io::IReadFile* file, scene::ISceneUserDataSerializer* serializer, bool binary)
{
    if (!file)
        return false;
    // XML goes through the game's own scene reader, which keeps the game's attribute kinds.
    if (binary)
        return m_binaryLoader->loadScene(file, serializer, nullptr);
    return m_xmlLoader->loadScene(file, serializer, nullptr);
}

std::string LevelSerializer::sceneBytes(scene::ISceneUserDataSerializer* serializer, bool binary)
{
    if (!m_sceneManager)
        return std::string();
    scene::ISceneNode* root = m_sceneManager->getRootSceneNode();
    if (binary)
        return m_binaryLoader->writeSceneBytes(serializer, root);
    return writeXmlScene(m_sceneManager, root, serializer);
}

u32 LevelSerializer::saveScene(const char* path, scene::ISceneUserDataSerializer* serializer, bool binary)
{
    if (!path || !*path || !m_sceneManager)
        return 0;
    const std::string bytes = sceneBytes(serializer, binary);
    // The level is already complete in memory here, so the path is not touched before the scene
    // has been turned into bytes.
    if (!writeFileAtomically(path, bytes, "level file"))
        return 0;
    return static_cast<u32>(bytes.size());
}

u32 LevelSerializer::saveSceneToFile(io::IWriteFile* file, scene::ISceneUserDataSerializer* serializer, bool binary)
{
    if (!file || !m_sceneManager)
        return 0;
    const std::string bytes = sceneBytes(serializer, binary);
    const s32 written = file->write(bytes.data(), static_cast<u32>(bytes.size()));
    if (written != static_cast<s32>(bytes.size())) {
        logFormat("ERROR: \"%s\": only %d of %zu bytes of the level could be written.", file->getFileName().c_str(),
                  written, bytes.size());
        return 0;
    }
    // This is the position in the file and not the size of the level: 400 bytes written from
    // position 100 return 500.
    return static_cast<u32>(file->getPos());
}

// Null is accepted and leaves no checkpoint current: the previous one is unmarked, and the sound
// and save hooks still run.
bool LevelSerializer::setCheckpoint(SceneObject* checkpoint)
{
    if (checkpoint == m_checkpoint.get())
        return false;
    // The marks move before the write, so that the file holds the new checkpoint as the
    // active one and the previous one as inactive.
    SceneObject* previous = m_checkpoint.get();
    if (previous && m_hooks.setActiveCheckpoint)
        m_hooks.setActiveCheckpoint(previous, false);
    if (checkpoint && m_hooks.setActiveCheckpoint)
        m_hooks.setActiveCheckpoint(checkpoint, true);
    if (m_hooks.playSound)
        m_hooks.playSound(kCheckpointSoundId);
    // Set before the save hook runs, so a hook that asks for the current checkpoint gets the new
    // one.
    m_checkpoint.set(checkpoint);
    // Without a save hook the change counts as accepted.
    if (m_hooks.saveCheckpoint && !m_hooks.saveCheckpoint(checkpoint)) {
        // Another write still runs: what is on disk names the previous checkpoint, so the
        // marks go back and this one is not reached.
        if (checkpoint && m_hooks.setActiveCheckpoint)
            m_hooks.setActiveCheckpoint(checkpoint, false);
        if (previous && m_hooks.setActiveCheckpoint)
            m_hooks.setActiveCheckpoint(previous, true);
        m_checkpoint.set(previous);
        return false;
    }
    // Waits for the accepted save, because the rollback above has no hook to take a met condition
    // back.
    if (checkpoint && m_hooks.markConditionMet)
        m_hooks.markConditionMet(checkpoint);
    return true;
}

// Without the hook, or without a save, the current checkpoint stays as it is and the result is
// false.
bool LevelSerializer::adoptSavedCheckpoint(SceneObject* checkpoint)
{
    const bool saved = m_hooks.hasAutomaticSave && m_hooks.hasAutomaticSave();
    if (saved)
        m_checkpoint.set(checkpoint);
    return saved;
}
