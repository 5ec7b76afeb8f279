#pragma once

#include "animators/FloatTween.h"
#include "camera/CameraTransition.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <irrString.h>

#include <vector>

class CameraObject;
class SceneObject;

// A scripted scene of a fixed length. Its timeline is its own children: every trigger event
// object fires its action after its "EventDelay", every conditional trigger runs its window,
// all counted from the start. While it plays it may switch cameras, show the black bars with
// the skip prompt, block gameplay input, duck the music, pause or stop the speaking voices and
// queue screen transitions at its start and end. Holding "Menu Skip" for over a second skips
// it when allowed: a one-second fade, then the jump to the end.
class CutsceneObject : public SceneObject
{
public:
    CutsceneObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                   irr::s32 typeId = SOT_CUTSCENE);
    ~CutsceneObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override {}
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    SCENE_OBJECT_CLASS(SOT_CUTSCENE);

    // ---- playing
    // What "Run Trigger" does: starts the timeline (nothing while it plays).
    void start();
    // What "Cancel Trigger" does: jumps to the end, as a finished skip does.
    void stop() { skipToEnd(); }
    void skipToEnd();
    // Ends at once without letting delayed events run (the developer key).
    void abort();
    void finish();
    bool isPlaying() const { return m_idle == 0; }
    bool hasEndLevelEvent() const;

    // ---- state, for the screens and tests
    irr::f32 getElapsed() const { return m_elapsed; }
    irr::f32 getSkipHoldTime() const { return m_skipHoldTime; }
    bool isSkipRequested() const { return m_skipRequested; }
    bool isSkipping() const { return m_skipping; }
    bool isEndTransitionStarted() const { return m_endTransitionStarted; }
    bool isStartTransitionPlayed() const { return m_startTransitionPlayed; }
    const FloatTween& getSkipFade() const { return m_skipFade; }
    irr::u32 getPausedVoiceCount() const { return static_cast<irr::u32>(m_pausedVoices.size()); }

    // ---- attributes
    irr::f32 getCutsceneDuration() const { return m_cutsceneDuration; }
    void setCutsceneDuration(irr::f32 seconds);
    bool getAllowSkipCutscene() const { return m_allowSkipCutscene; }
    void setAllowSkipCutscene(bool allow) { m_allowSkipCutscene = allow; }
    const ObjectReference& getCameraId() const { return m_cameraId; }
    void setCameraId(const ObjectReference& ids) { m_cameraId = ids; }
    irr::f32 getCamTransitionSpeed() const { return m_camTransitionSpeed; }
    void setCamTransitionSpeed(irr::f32 speed);
    bool getCrossfadeCameraIn() const { return m_crossfadeCameraIn; }
    void setCrossfadeCameraIn(bool on) { m_crossfadeCameraIn = on; }
    bool getReturnToPreviousCam() const { return m_returnToPreviousCam; }
    void setReturnToPreviousCam(bool on) { m_returnToPreviousCam = on; }
    const ObjectReference& getEndCameraId() const { return m_endCameraId; }
    void setEndCameraId(const ObjectReference& ids) { m_endCameraId = ids; }
    irr::f32 getEndCamTransitionSpeed() const { return m_endCamTransitionSpeed; }
    void setEndCamTransitionSpeed(irr::f32 speed);
    bool getCrossfadeCameraOut() const { return m_crossfadeCameraOut; }
    void setCrossfadeCameraOut(bool on) { m_crossfadeCameraOut = on; }
    bool getDisableControls() const { return m_disableControls; }
    void setDisableControls(bool on) { m_disableControls = on; }
    irr::f32 getMusicFadeVolume() const { return m_musicFadeVolume; }
    void setMusicFadeVolume(irr::f32 volume);
    bool getPauseActiveConversations() const { return m_pauseActiveConversations; }
    void setPauseActiveConversations(bool on) { m_pauseActiveConversations = on; }
    bool getInterruptActiveConversations() const { return m_interruptActiveConversations; }
    void setInterruptActiveConversations(bool on) { m_interruptActiveConversations = on; }
    irr::s32 getStartTransitionType() const { return m_startTransitionType; }
    void setStartTransitionType(irr::s32 type) { m_startTransitionType = type; }
    const irr::c8* getStartTransitionTexturePath() const { return m_startTransitionTexturePath.c_str(); }
    void setStartTransitionTexturePath(const irr::c8* path);
    irr::f32 getStartTransitionHold() const { return m_startTransitionHold; }
    void setStartTransitionHold(irr::f32 seconds);
    irr::s32 getEndTransitionType() const { return m_endTransitionType; }
    void setEndTransitionType(irr::s32 type) { m_endTransitionType = type; }
    const irr::c8* getEndTransitionTexturePath() const { return m_endTransitionTexturePath.c_str(); }
    void setEndTransitionTexturePath(const irr::c8* path);
    irr::f32 getEndTransitionHold() const { return m_endTransitionHold; }
    void setEndTransitionHold(irr::f32 seconds);
    bool getTransitionBlackBarsIn() const { return m_transitionBlackBarsIn; }
    void setTransitionBlackBarsIn(bool on) { m_transitionBlackBarsIn = on; }
    bool getTransitionBlackBarsOut() const { return m_transitionBlackBarsOut; }
    void setTransitionBlackBarsOut(bool on) { m_transitionBlackBarsOut = on; }

    static constexpr const irr::c8* DefaultTransitionTexture = "Content/Models/Editor/Black.dds";

private:
    void playStartTransition();
    void playEndTransition();
    void pauseVoices();
    void resumeVoices();
    // Gives back what start took when the cutscene goes away while it plays.
    void releaseHeldState();
    bool setFinite(irr::f32& field, irr::f32 value, const irr::c8* attribute);
    void setTexturePath(irr::core::stringc& field, const irr::c8* path, const irr::c8* attribute);

    std::vector<SceneObjectHandle> m_pausedVoices;
    irr::s32 m_idle = 1;
    FloatTween m_skipFade;
    irr::s32 m_startTransitionType = 0;
    irr::f32 m_startTransitionHold = 0.f;
    irr::s32 m_endTransitionType = 0;
    irr::f32 m_endTransitionHold = 0.f;
    irr::core::stringc m_startTransitionTexturePath{DefaultTransitionTexture};
    irr::core::stringc m_endTransitionTexturePath{DefaultTransitionTexture};
    irr::f32 m_cutsceneDuration = 1.f;
    irr::f32 m_elapsed = -1.f;
    irr::f32 m_skipHoldTime = 0.f;
    ObjectReference m_cameraId;
    ObjectReference m_endCameraId;
    irr::f32 m_camTransitionSpeed = 0.f;
    irr::f32 m_endCamTransitionSpeed = 0.f;
    bool m_disableControls = true;
    bool m_skipRequested = false;
    bool m_skipping = false;
    irr::f32 m_musicFadeVolume = 1.f;
    SceneObjectHandle m_previousCamera;
    CameraTriggerRef m_previousCameraTrigger;
    bool m_transitionBlackBarsIn = true;
    bool m_transitionBlackBarsOut = true;
    bool m_crossfadeCameraIn = false;
    bool m_crossfadeCameraOut = false;
    bool m_returnToPreviousCam = false;
    bool m_startTransitionPlayed = false;
    bool m_endTransitionStarted = false;
    bool m_allowSkipCutscene = false;
    bool m_pauseActiveConversations = false;
    bool m_interruptActiveConversations = false;
    // What start took, so that a cutscene that goes away mid-play gives it back.
    bool m_holdsInputBlock = false;
    bool m_holdsMusicDuck = false;
    bool m_holdsBars = false;
    irr::core::aabbox3d<irr::f32> m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
};

irr::scene::ISceneNode* createCutsceneObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);

// The transition types a cutscene may queue, by index.
extern const irr::c8* const cutsceneTransitionLiterals[];
