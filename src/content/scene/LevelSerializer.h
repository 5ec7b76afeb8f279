#pragma once

#include "scene/ObjectReference.h"

#include <irrTypes.h>

#include <functional>
#include <string>

namespace irr {
namespace io {
class IFileSystem;
class IReadFile;
class IWriteFile;
} // namespace io
namespace scene {
class ISceneManager;
class ISceneUserDataSerializer;
} // namespace scene
namespace video {
class IVideoDriver;
}
} // namespace irr
class BinarySceneLoader;
class SceneFileLoader;
class SceneObject;

// What the current checkpoint needs of the checkpoint objects, the sound and the level
// manager. Each is filled in by its owner; an empty one is skipped.
struct CheckpointHooks
{
    std::function<void(SceneObject* checkpoint, bool active)> setActiveCheckpoint;
    std::function<void(SceneObject* checkpoint)> markConditionMet;
    std::function<void(irr::s32 soundId)> playSound;
    // Whether the write was taken (false: another checkpoint write still runs).
    std::function<bool(SceneObject* checkpoint)> saveCheckpoint;
    std::function<bool()> hasAutomaticSave;
};

// The level manager's gateway for loading and saving level scenes, XML or binary, and the
// keeper of the current checkpoint.
class LevelSerializer
{
public:
    static constexpr irr::s32 kCheckpointSoundId = 15;

    // Registers a binary scene loader with the manager, so that loading by file name reads
    // binary levels too.
    explicit LevelSerializer(irr::scene::ISceneManager* smgr);
    ~LevelSerializer();
    LevelSerializer(const LevelSerializer&) = delete;
    LevelSerializer& operator=(const LevelSerializer&) = delete;

    // Into the scene root. False for a missing or damaged file.
    bool loadScene(irr::io::IReadFile* file, irr::scene::ISceneUserDataSerializer* serializer, bool binary);
    // The whole scene to a file, written beside it first and renamed into place. Returns the
    // bytes written, or 0 (logged) when the file could not be written.
    irr::u32 saveScene(const char* path, irr::scene::ISceneUserDataSerializer* serializer, bool binary);
    // The whole scene into an open file; the file's length after writing, or 0 (logged) on failure.
    irr::u32 saveSceneToFile(irr::io::IWriteFile* file, irr::scene::ISceneUserDataSerializer* serializer, bool binary);
    // The scene's bytes in either form.
    std::string sceneBytes(irr::scene::ISceneUserDataSerializer* serializer, bool binary);

    // Makes the checkpoint current and writes it. False when it already was current or the
    // write was refused; a refused write leaves the marks and the current checkpoint as they were.
    bool setCheckpoint(SceneObject* checkpoint);
    // When an automatic save exists, the checkpoint becomes current without a save or sound.
    bool adoptSavedCheckpoint(SceneObject* checkpoint);
    bool hasCheckpoint() const { return m_checkpoint.get() != nullptr; }
    SceneObject* getCheckpoint() const { return m_checkpoint.get(); }
    void clearCheckpoint() { m_checkpoint.reset(); }
    CheckpointHooks& checkpointHooks() { return m_hooks; }

    BinarySceneLoader* getBinaryLoader() const { return m_binaryLoader; }

private:
    SceneObjectHandle m_checkpoint;
    irr::scene::ISceneManager* m_sceneManager;
    irr::io::IFileSystem* m_fileSystem;
    irr::video::IVideoDriver* m_driver;
    BinarySceneLoader* m_binaryLoader; // one reference; the scene manager keeps its own
    SceneFileLoader* m_xmlLoader;      // one reference
    CheckpointHooks m_hooks;
};
