#pragma once

// A place in a level at which the game saves the level's state so that the player can resume
// from it. It does nothing by itself: a "Level CheckPoint" action asks it to save, its first
// request queues one checkpoint save with the level manager, and the level serializer makes
// it the current checkpoint when the save runs. Read back from the checkpoint file, the one
// that was current becomes current again and may choose the camera the level starts with.
//
// It counts as a trigger so that trigger-wide operations reach it, but it tests no condition
// and runs no action of its own.

#include "scene/ObjectReference.h"
#include "scene/SceneObjectType.h"
#include "triggers/TriggerObject.h"

#include <SMaterial.h>

class LevelManager;

class CheckpointObject : public TriggerObject
{
public:
    CheckpointObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    // Animates as a plain scene node: the trigger's per-frame step never runs.
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    irr::video::SMaterial& getMaterial(irr::u32 index) override;
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_CHECKPOINT);
    }
    // Fresh (not saved, not current) but with the spawn settings of the source.
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    SCENE_OBJECT_FILE_FORM;
    // 2 when hidden, else 1 once reached, else 0.
    irr::s32 getEditorState() const override;

    // ---- checkpoint operations
    // The first request queues one checkpoint save; later ones do nothing until a reset.
    // CheckpointSaved is set only when the level manager took the request.
    void requestSave();
    // After its save: the checkpoint has been reached.
    void markReached() { m_conditionMet = true; }
    // Back to fresh: it can ask for a save again.
    void resetCheckpoint();
    void setActiveCheckpoint(bool active) { m_isActiveCheckpoint = active; }
    bool isActiveCheckpoint() const { return m_isActiveCheckpoint; }
    bool isCheckpointSaved() const { return m_checkpointSaved; }
    bool getUseCheckpointAsSpawn() const { return m_useCheckpointAsSpawn; }
    void setUseCheckpointAsSpawn(bool use) { m_useCheckpointAsSpawn = use; }
    // The camera the player starts with when this is the spawn; the caller resolves it.
    ObjectReference& getSpawnCameraReference() { return m_spawnCameraReference; }

private:
    irr::core::aabbox3d<irr::f32> m_box{-1, -1, -1, 1, 1, 1};
    ObjectReference m_spawnCameraReference;
    bool m_checkpointSaved = false;
    bool m_isActiveCheckpoint = false;
    bool m_useCheckpointAsSpawn = false;
};

// Lets the level serializer's current checkpoint and the level's start camera reach the
// checkpoint objects (after the level manager's init, which makes the serializer).
void connectCheckpointHooks(LevelManager& levels);
