#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"

#include <irrString.h>

extern const irr::c8* const transitionTypeLiterals[];
extern const irr::c8* const transitionLogicLiterals[];

// "Set Camera": looks through a camera object, or back through the default view without one.
// With "UndoOnTriggerRevert" the camera goes on the camera stack and comes off when the trigger
// reverts; otherwise the view switches to it.
class SetCameraAction : public Action
{
public:
    ACTION_TYPE(SetCameraAction);

    void execute(TriggerEventInfo& event) override;
    void reverse(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    const ObjectReference& getCameraReference() const { return m_cameraReference; }
    // The camera found for the reference; null before the first firing and once it has gone.
    SceneObject* getCachedCamera() const { return m_camera.get(); }
    irr::f32 getTransitionSpeed() const { return m_transitionSpeed; }
    bool getForceCrossfade() const { return m_forceCrossfade; }

private:
    void resolveCamera();

    ObjectReference m_cameraReference;
    SceneObjectHandle m_camera;
    irr::f32 m_transitionSpeed = 1.0f;
    bool m_forceCrossfade = false;
};

// "Run Transition": a screen fade (an intro, then an outro, queued on the level manager) or,
// with "CameraTransition", an effect on the overlay drawn over the game view.
class RunTransitionAction : public Action
{
public:
    static constexpr int kTextureCount = 8;

    ACTION_TYPE(RunTransitionAction);

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    irr::s32 getTransitionType() const { return m_transitionType; }
    irr::s32 getTransitionLogic() const { return m_transitionLogic; }
    irr::f32 getInLength() const { return m_inLength; }
    irr::f32 getOutLength() const { return m_outLength; }
    irr::f32 getHoldLength() const { return m_holdLength; }
    bool isCameraTransition() const { return m_cameraTransition; }
    const irr::core::stringc& getTexturePath(int index) const { return m_texturePaths[index]; }

private:
    bool m_cameraTransition = false;
    bool m_splitTimer = false;
    irr::s32 m_transitionType = 1; // Fade
    irr::s32 m_transitionLogic = 0;
    irr::f32 m_holdLength = 0.0f;
    irr::f32 m_inLength = 1.0f;
    irr::f32 m_outLength = 1.0f;
    ObjectReference m_userDataReference;
    irr::core::stringc m_texturePaths[kTextureCount];
};

void registerPresentationActions();
