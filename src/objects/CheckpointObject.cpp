#include "objects/CheckpointObject.h"

#include "content/scene/LevelSerializer.h"
#include "core/attributes/AttributeSet.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "objects/ObjectTypes.h"
#include "scene/NodeLabels.h"
#include "triggers/AttributeReading.h"

#include <IAttributes.h>

using namespace irr;

namespace {

scene::ISceneNode* createCheckpointObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new CheckpointObject(parent, manager, -1);
}

} // namespace

void registerCheckpointType() { registerSceneObjectClass(SOT_CHECKPOINT, &createCheckpointObject); }

CheckpointObject::CheckpointObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : TriggerObject(parent, manager, id, SOT_CHECKPOINT)
{}

void CheckpointObject::OnRegisterSceneNode()
{
    if (!IsVisible)
        return;
    for (scene::ISceneNode* child : Children)
        child->OnRegisterSceneNode();
}

void CheckpointObject::OnAnimate(u32 timeMs)
{
    updateDebugMesh();
    SceneObject::OnAnimate(timeMs);
}

video::SMaterial& CheckpointObject::getMaterial(u32) { return video::IdentityMaterial; }

s32 CheckpointObject::getEditorState() const
{
    if (!IsVisible)
        return 2;
    return m_conditionMet ? 1 : 0;
}

void CheckpointObject::requestSave()
{
    if (m_checkpointSaved)
        return;
    // Marked only when the level manager took it: a request dropped behind a level change or
    // refused beside another one may be asked again.
    LevelManager* levels = levelInfoManager();
    if (levels && levels->queueSaveCheckpoint(this))
        m_checkpointSaved = true;
}

void CheckpointObject::resetCheckpoint()
{
    m_conditionMet = false;
    m_checkpointSaved = false;
    m_isActiveCheckpoint = false;
}

scene::ISceneNode* CheckpointObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new CheckpointObject(newParent, newManager, getID());
    copy->cloneMembers(this, newManager);
    copy->m_useCheckpointAsSpawn = m_useCheckpointAsSpawn;
    copy->m_spawnCameraReference.parse(m_spawnCameraReference.getText());
    const s32 id = registerObjectId(copy, -1);
    if (id != 0)
        copy->setID(id);
    if (newParent)
        copy->drop(); // the parent holds it; without one the caller gets the only reference
    return copy;
}

void CheckpointObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
    out->addBool("UseCheckpointAsSpawn", m_useCheckpointAsSpawn);
    if (m_useCheckpointAsSpawn)
        addIdsText(out, "SpawnCameraID", m_spawnCameraReference.getText());
    out->addBool("CheckpointSaved", m_checkpointSaved);
    out->addBool("IsActiveCheckpoint", m_isActiveCheckpoint);
}

void CheckpointObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    if (in->existsAttribute("UseCheckpointAsSpawn"))
        m_useCheckpointAsSpawn = in->getAttributeAsBool("UseCheckpointAsSpawn");
    if (m_useCheckpointAsSpawn && in->existsAttribute("SpawnCameraID"))
        m_spawnCameraReference.parse(in->getAttributeAsString("SpawnCameraID").c_str());
    if (in->existsAttribute("CheckpointSaved")) {
        m_checkpointSaved = in->getAttributeAsBool("CheckpointSaved");
        if (m_checkpointSaved)
            m_conditionMet = true;
    }
    if (in->existsAttribute("IsActiveCheckpoint")) {
        m_isActiveCheckpoint = in->getAttributeAsBool("IsActiveCheckpoint");
        // The current checkpoint again, provided the slot really holds the save it came from.
        LevelManager* levels = levelInfoManager();
        if (m_isActiveCheckpoint && levels && levels->getSerializer())
            levels->getSerializer()->adoptSavedCheckpoint(this);
    }
}

void connectCheckpointHooks(LevelManager& levels)
{
    if (LevelSerializer* serializer = levels.getSerializer()) {
        CheckpointHooks& hooks = serializer->checkpointHooks();
        hooks.setActiveCheckpoint = [](SceneObject* object, bool active) {
            if (auto* checkpoint = dynamic_cast<CheckpointObject*>(object))
                checkpoint->setActiveCheckpoint(active);
        };
        hooks.markConditionMet = [](SceneObject* object) {
            if (auto* checkpoint = dynamic_cast<CheckpointObject*>(object))
                checkpoint->markReached();
        };
    }
    levelInfoServices().getCheckpointSpawnCamera = [](SceneObject* object) -> ObjectReference* {
        auto* checkpoint = dynamic_cast<CheckpointObject*>(object);
        return checkpoint && checkpoint->getUseCheckpointAsSpawn() ? &checkpoint->getSpawnCameraReference() : nullptr;
    };
}
