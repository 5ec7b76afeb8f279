#pragma once

#include "scene/SceneObjectType.h"
#include "triggers/TriggerObject.h"

// A ready-made trigger that pushes physics objects while they are inside it: "On Object Inside"
// with an "Add Force" action applied continuously in the volume's own orientation. Level files
// give only the shape, the objects it affects and the force settings.
class ForceVolume : public TriggerObject
{
public:
    ForceVolume(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);

    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    SCENE_OBJECT_FILE_FORM;
    irr::s32 getEditorState() const override { return m_conditionMet ? 1 : 0; }
    const irr::c8* getMetTexturePath() const override { return "Content/Models/Editor/TransYellow.dds"; }
    const irr::c8* getUnmetTexturePath() const override { return "Content/Models/Editor/TransOrange.dds"; }

    const irr::core::stringc& getPhysicsObjectIDs() const { return m_physicsObjectIds; }
    const irr::core::stringc& getExcludedObjectIDs() const { return m_excludedObjectIds; }

private:
    void setUpAction();

    irr::core::stringc m_physicsObjectIds;
    irr::core::stringc m_excludedObjectIds;
};

irr::scene::ISceneNode* createForceVolume(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
