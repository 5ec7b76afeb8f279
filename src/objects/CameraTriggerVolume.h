#pragma once

#include "camera/CameraTransition.h"
#include "scene/SceneObjectType.h"
#include "triggers/TriggerObject.h"

#include <vector>

// A ready-made trigger that switches the camera when the player (object 999) walks in: "On
// Object Inside" with a "Set Camera" action, reverting on leaving. It keeps, per volume the
// player may come from, the transition speed and crossfade the camera manager uses.
class CameraTriggerVolume : public TriggerObject, public CameraTrigger
{
public:
    // The most "PrevCamVolume" entries a level file may give.
    static constexpr irr::s32 kMaxEntries = 99;

    CameraTriggerVolume(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);

    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    SCENE_OBJECT_FILE_FORM;
    const irr::c8* getMetTexturePath() const override { return "Content/Models/Editor/TransPurple.dds"; }
    const irr::c8* getUnmetTexturePath() const override { return "Content/Models/Editor/TransBlue.dds"; }

    // ---- as the camera manager asks it
    SceneObject* getTriggerObject() override { return this; }
    float getTransitionSpeed(CameraTrigger* previous) override;
    bool getUseCrossfade(CameraTrigger* previous) override;
    bool allowsManualCamera() override { return m_allowManualCamera; }
    bool getAllowManualCamera() const { return m_allowManualCamera; }

    struct Entry
    {
        irr::s32 previousVolume = 0;
        irr::f32 transitionSpeed = 0.f;
        bool useCrossfade = false;
    };
    const std::vector<Entry>& getEntries() const { return m_entries; }

private:
    const Entry* findEntry(CameraTrigger* previous) const;

    std::vector<Entry> m_entries;
    bool m_allowManualCamera = false;
};

irr::scene::ISceneNode* createCameraTriggerVolume(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
