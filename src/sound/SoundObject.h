#pragma once

#include "platform/sound/EventInstance.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"

#include <irrString.h>
#include <vector2d.h>
#include <vector3d.h>

#include <vector>

// "SoundTrigger".
enum SoundTriggerMode : irr::s32
{
    STM_NONE = 0,
    STM_ON_LEVEL_START,
};
extern const irr::c8* const soundTriggerLiterals[];
extern const irr::c8* const subtitleTypeLiterals[];

// A sound placed in a level: owns at most one live instance of its event, places it at itself
// (or at the listener) every frame, pauses by count, fades, replays at random intervals when
// looping, lowers the music around it and feeds its event's "Occlusion" parameter. Its state
// ("IsPlaying", "FMODLoop") travels through checkpoints and saves with its attributes.
class SoundObject : public SceneObject
{
public:
    SoundObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~SoundObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override { SceneObject::OnRegisterSceneNode(); }
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_SOUND);
    }
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    irr::s32 getEditorState() const override { return isPlaying() ? 1 : 0; }
    const PropertyTable& getPropertyTable() const override { return properties(); }
    static const PropertyTable& properties();

    // ---- playback
    // Starts the event (or resumes a paused one); fadeIn above 0 ramps the volume up.
    void play(irr::f32 fadeIn = 0.f);
    void startEvent();
    // One more pause request; the sound stays paused until each is resumed.
    void pause(bool endLine = false);
    void resume();
    void stop(bool immediate = false);
    void fadeOut(irr::f32 seconds);
    bool isPlaying() const;
    bool isActive() const { return isPlaying(); }
    void setParameter(const irr::c8* name, irr::f32 value);
    // Feeds the event parameter from a game variable, now and (with remember) every frame.
    void setParameterFromVariable(const irr::c8* name, const irr::c8* reference, bool remember);
    irr::f32 getVariableValue();
    // Its class object stops the sounds of its subtree: scatter shots and loops stop, a plain
    // one-shot plays to its end.
    void stopWithClass();

    // ---- attributes
    const irr::c8* getEventName() const { return m_eventName.c_str(); }
    void setEventName(const irr::c8* name) { m_eventName = name ? name : ""; }
    irr::f32 getVolume() const { return m_volume; }
    void setVolume(irr::f32 percent);
    bool getLooping() const { return m_looping; }
    void setLooping(bool looping) { m_looping = looping; }
    void setLoopTimerRange(const irr::core::vector2df& range) { m_loopTimerRange = range; }
    void setUpdate3D(bool update) { m_update3D = update; }
    void setPauseRadius(irr::f32 radius) { m_pauseRadius = radius; }
    void setRumbleAmount(irr::f32 amount);
    void setMusicFade(const irr::core::vector2df& radius, irr::f32 volume)
    {
        m_musicFadeRadius = radius;
        m_musicFadeVolume = volume;
    }
    irr::s32 getSoundTrigger() const { return m_soundTrigger; }
    void setSoundTrigger(irr::s32 trigger) { m_soundTrigger = trigger; }
    void setPositionOverride(const irr::core::vector3df& position) { m_positionOverride = position; }
    // Follow the point nearest the listener on the objects the ids expression matches (those
    // carrying one of the tags, when tags are given).
    void setMoveToClosestObject(bool move, const irr::c8* ids, const irr::c8* tags);

    // ---- state, for the sound manager and tests
    snd::EventInstance getEventInstance() const { return m_eventInstance; }
    irr::s32 getPauseCount() const { return m_pauseCount; }
    bool isStarted() const { return m_started; }
    bool isLoopingEvent() const { return m_loopingEvent; }
    bool isOneShotEvent() const { return m_oneShotEvent; }
    bool isSnapshot() const { return m_snapshot; }
    irr::f32 getLoopInterval() const { return m_loopInterval; }
    irr::f32 getOcclusion() const { return m_occlusion; }
    // The 3D placement, the pause radius and the music fade of one frame.
    void update3D(bool forced);
    void updateOcclusion(bool forced);

private:
    bool matchesClosestTags(SceneObject* object, const std::vector<irr::s32>& tags) const;
    bool getIsActiveAttribute() const { return isActive(); }
    void setIsActiveAttribute(bool) {}
    void drawLoopInterval();
    void updateFades(irr::f32 dt);
    void updateMusicFade();
    void updateLoopRumble();
    void startRumble();
    void moveToClosestObject();

    irr::core::stringc m_eventName;
    irr::f32 m_volume = 100.f;
    bool m_looping = false;
    irr::core::vector2df m_loopTimerRange{5.f, 5.f};
    bool m_update3D = true;
    irr::f32 m_pauseRadius = 0.f;
    bool m_isScatterShot = false;
    irr::s32 m_soundTrigger = STM_NONE;
    irr::f32 m_rumbleAmount = 0.f;
    irr::core::vector2df m_musicFadeRadius{0.f, 0.f};
    irr::f32 m_musicFadeVolume = 0.5f;
    bool m_moveToClosestObject = false;
    bool m_hasSubtitle = false;
    irr::s32 m_subtitleType = 0;
    irr::s32 m_subtitleId = 0;
    irr::core::stringc m_voiceoverTrack;
    irr::core::stringc m_parameterName;
    ObjectReference m_parameterVariable;
    irr::core::stringc m_closestIds;
    irr::core::stringc m_closestTags;

    snd::EventInstance m_eventInstance;
    irr::core::vector3df m_lastPosition;
    irr::core::vector3df m_positionOverride;
    irr::f32 m_currentVolume = 1.f;
    irr::f32 m_loopElapsed = 0.f;
    irr::f32 m_loopInterval = 1.f;
    // The fade ramp: value runs from start to target over duration seconds.
    irr::f32 m_fadeStart = 0.f;
    irr::f32 m_fadeTarget = 1.f;
    irr::f32 m_fadeDuration = 0.f;
    irr::f32 m_fadeElapsed = 0.f;
    irr::f32 m_occlusion = 0.f;
    irr::u32 m_lastOcclusionTime = 0;
    bool m_occlusionComputed = false;
    irr::s32 m_levelStartCounter = 0;
    irr::s32 m_pauseCount = 0;
    bool m_started = false;
    bool m_paused = false;
    bool m_pausedByRadius = false;
    bool m_loopingEvent = false;
    bool m_oneShotEvent = true;
    bool m_fadingIn = false;
    bool m_fadingOut = false;
    bool m_snapshot = false;
    irr::core::aabbox3d<irr::f32> m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
};

irr::scene::ISceneNode* createSoundObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
// Registers the SoundObject with the scene-object factory's type table.
void registerSoundTypes();
