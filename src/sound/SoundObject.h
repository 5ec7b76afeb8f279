#pragma once

#include "platform/sound/EventInstance.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"
#include "sound/SubtitleEntry.h"

#include <irrString.h>
#include <vector2d.h>
#include <vector3d.h>

#include <vector>

class VoiceSpeaker;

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
    SCENE_OBJECT_CLASS(SOT_SOUND);
    void writeSpecialAttribute(const irr::c8* name, irr::io::IAttributes* out,
                               irr::io::SAttributeReadWriteOptions* options) const override;
    irr::s32 getEditorState() const override { return isPlaying() ? 1 : 0; }

    // ---- playback
    // Starts the event (or resumes a paused one); fadeIn above 0 ramps the volume up. A voice
    // whose track another voice holds starts only with handover, which takes the track over.
    void play(irr::f32 fadeIn = 0.f, bool handover = false);
    void startEvent();
    // One more pause request; the sound stays paused until each is resumed.
    void pause(bool endLine = false);
    void resume();
    void stop(bool immediate = false);
    // Stops and releases the instance only (the remaining cues fire first).
    void stopInstance(bool immediate = false);
    void fadeOut(irr::f32 seconds);
    bool isPlaying() const;
    // Playing, or its subtitle line is on show.
    bool isActive() const;
    // Seconds: the length of the event and how far the instance has played.
    irr::f32 getEventLength() const;
    irr::f32 getTimelinePosition() const;
    // Where the sound is heard from: the override, the object, or the listener for 2D events.
    irr::core::vector3df getSoundPosition() const;
    void setParameter(const irr::c8* name, irr::f32 value);
    // Feeds the event parameter from a game variable, now and (with remember) every frame.
    void setParameterFromVariable(const irr::c8* name, const irr::c8* reference, bool remember);
    irr::f32 getVariableValue();
    // Its class object stops the sounds of its subtree: scatter shots and loops stop, a plain
    // one-shot plays to its end.
    void stopWithClass();

    // ---- voice lines and conversations
    // The speaker: the nearest character above, or the level's character named as the track.
    VoiceSpeaker* findSpeaker();
    VoiceSpeaker* getSpeaker() const;
    // Appends a sound at the end of this one's chain (never one the chain already holds).
    void linkSoundObject(SoundObject* sound);
    SoundObject* getLinkedSoundObject() const;
    // Forgets the chain of linked sounds behind this one.
    void clearLinkedSounds();
    void setSubtitleMode(bool follow) { m_followSubtitles = follow; }
    bool getSubtitleMode() const { return m_followSubtitles; }
    void setSpeakerTalking(bool talking);
    // Stops every playing registered voice whose conversation shares a speaker with this one's.
    void stopOtherVoices();
    // The registered voice of this track when it plays, else null.
    SoundObject* findPlayingVoice();
    void stopConversation();
    void endDialogueLine();
    void playQueuedSubtitles();
    // Fires the cues due by now (every remaining one with all).
    void fireCues(bool all);
    bool isWithinEarshot() const;
    // How open the speaker's mouth is: the recorded amplitude track, or the live signal level.
    irr::f32 getLipSyncLevel();
    // Appends the text (UTF-8) of the voice's playable subtitle line.
    void appendSubtitleText(irr::core::stringc& text);
    // Half volume for this voice and its chain; it no longer follows subtitles.
    void duckVoiceChain();
    void duckOtherVoices();
    void restoreFirstPlayingVoice();
    // This voice's conversation: the sounds its queued-next references reach, in order (at
    // most kMaxVoiceChainLength + 1; a longer walk loops, is cut and logged).
    void getConversationChain(std::vector<SoundObject*>& chain);
    // Forgets the gap and the linked chain (every voice stops).
    void resetConversation();
    // Ends the line at once (its cues fire) so that its conversation goes on at the next update.
    void skipLine();

    const irr::c8* getVoiceoverTrack() const { return m_voiceoverTrack.c_str(); }
    void setVoiceoverTrack(const irr::c8* track) { m_voiceoverTrack = track ? track : ""; }
    bool getHasSubtitle() const { return m_hasSubtitle; }
    void setHasSubtitle(bool has) { m_hasSubtitle = has; }
    irr::s32 getSubtitleType() const { return m_subtitleType; }
    void setSubtitleType(irr::s32 type) { m_subtitleType = type; }
    irr::s32 getSubtitleId() const { return m_subtitleId; }
    // Also HasSubtitle = id > 0.
    void setSubtitleId(irr::s32 id);
    // The collection of its subtitle line: the subtitle file the line comes from (for a
    // character's own voice, the file of its name; for a level voice, the level's subtitles).
    const irr::core::stringc& getSubtitleFile() const { return m_subtitleFile; }
    void setSubtitleFile(const irr::c8* file) { m_subtitleFile = file ? file : ""; }
    // The voice is a character's own (its track is the character's name).
    bool isCharacterVoice() const { return m_characterVoice; }
    void setCharacterVoice(bool voice) { m_characterVoice = voice; }
    // The line has text to show.
    bool getHasText() const { return m_hasText; }
    void setHasText(bool hasText) { m_hasText = hasText; }
    // Play again once the current line has ended.
    bool isReplayPending() const { return m_replayPending; }
    void setReplayPending(bool pending) { m_replayPending = pending; }
    // A voice of the track that this one interrupts plays again after it.
    bool getResumeInterrupted() const { return m_resumeInterrupted; }
    void setResumeInterrupted(bool resume) { m_resumeInterrupted = resume; }
    void setRenameSpeaker(bool rename) { m_renameSpeaker = rename; }
    // The sound queued after this one (an object reference).
    void setNextSoundReference(const irr::c8* reference);
    const irr::c8* getNextSoundReference() const { return m_nextSoundRef.getText(); }
    // The gap before the next queued sound; negative overlaps.
    irr::f32 getNextLineDelay() const { return m_nextLineDelay; }
    void setNextLineDelay(irr::f32 seconds) { m_nextLineDelay = seconds; }
    irr::f32 getGapTimer() const { return m_gapTimer; }
    // The gap after the line counts as passed: the conversation goes on at the next update.
    void setLineTimerToLimit() { m_gapTimer = m_nextLineDelay; }
    // Started without its event (missing, or a text-only line): the conversation waits for
    // the line's hold (a subtitle line's duration and delay, else 3 seconds).
    bool isHoldingSilentLine() const { return m_started && m_heldSilent; }
    // A line's nextDialogueDelay, copies of its settings, has-text flag and collection become
    // this voice's.
    void applyDialogueLine(const SubtitleEntry& entry);
    // The five cue lists; replacing them re-arms every cue.
    const DialogueCueLists& getDialogueCues() const { return m_cues; }
    void setDialogueCues(const DialogueCueLists& cues);
    // The pending lines: these ids of the collection start on their speakers when this voice
    // has ended and its nextDialogueDelay has passed (before its end for a negative delay).
    void queueSubtitles(const irr::c8* collection, const std::vector<irr::s32>& ids);
    const std::vector<irr::s32>& getQueuedSubtitleIds() const { return m_queuedSubtitleIds; }
    const irr::core::stringc& getQueuedSubtitleCollection() const { return m_queuedSubtitleCollection; }
    bool isTalkingRaised() const { return m_talkingRaised; }
    bool isSubtitleAudible() const { return m_subtitleAudible; }
    irr::f32 getCurrentVolume() const { return m_currentVolume; }
    // Owned by the dialogue screen: the first (the choice hold) is cleared when an event
    // starts; the second (the camera turns toward the speaker) starts set and is copied.
    bool getDialogueFlag(irr::u32 index) const { return m_dialogueFlags[index & 1]; }
    void setDialogueFlag(irr::u32 index, bool value) { m_dialogueFlags[index & 1] = value; }
    // The voice holds for an open choice box.
    bool getChoiceHold() const { return m_dialogueFlags[0]; }
    void setChoiceHold(bool held) { m_dialogueFlags[0] = held; }
    // The camera turns toward the speaker of its lines (the line's focusTarget).
    bool getFocusSpeaker() const { return m_dialogueFlags[1]; }
    void setFocusSpeaker(bool focus) { m_dialogueFlags[1] = focus; }
    // The dialogue screen switches the voice on while its choice box is up and off after the
    // choice (or when the box goes without one). Each change is told to the speaker; the one
    // told of the switch on hears the switch off, also when the voice is deleted while on.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);

    // ---- attributes
    const irr::c8* getEventName() const { return m_eventName.c_str(); }
    void setEventName(const irr::c8* name) { m_eventName = name ? name : ""; }
    irr::f32 getVolume() const { return m_volume; }
    // The event parameter fed from a game variable (empty: none).
    const irr::core::stringc& getParameterName() const { return m_parameterName; }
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
    // The position heard instead of the object's; (0, 0, 0) for none.
    void setPositionOverride(const irr::core::vector3df& position) { m_positionOverride = position; }
    const irr::core::vector3df& getPositionOverride() const { return m_positionOverride; }
    void clearPositionOverride() { m_positionOverride = irr::core::vector3df(); }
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
    // The voice steps of play, startEvent and the frame update.
    void playVoice(bool handover);
    void updateVoice(irr::f32 dt);
    void updatePlainSound();
    void fireCue(irr::u32 kind, const DialogueSetting& cue);
    // Half volume (ducked) or full for this voice and its linked chain.
    void setChainVolume(bool ducked);
    void unregisterTrack();

    irr::core::stringc m_eventName;
    // The voice-over amplitude track of the line, looked up once for the event name (and the
    // pool that keeps the table): the mouths read it every frame.
    const std::vector<irr::f32>* m_lipSyncTrack = nullptr;
    irr::core::stringc m_lipSyncTrackEvent;
    const void* m_lipSyncTrackPool = nullptr;
    bool m_lipSyncTrackKnown = false;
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

    // Voice members.
    SceneObjectHandle m_speaker;
    SceneObjectHandle m_linkedSound;
    ObjectReference m_nextSoundRef;
    irr::core::stringc m_queuedSubtitleCollection;
    std::vector<irr::s32> m_queuedSubtitleIds;
    irr::f32 m_nextLineDelay = 1.f;
    irr::f32 m_gapTimer = 0.f;
    irr::core::stringc m_subtitleFile;
    DialogueCueLists m_cues;
    bool m_talkingRaised = false;
    bool m_followSubtitles = true;
    bool m_subtitleAudible = true;
    bool m_resumeInterrupted = false;
    bool m_replayPending = false;
    bool m_renameSpeaker = false;
    bool m_characterVoice = false;
    bool m_hasText = true;
    bool m_enabled = false;
    SceneObjectHandle m_enabledSpeaker; // told of the switch on
    // Its playable subtitle line lets the player move (looked up as the voice starts).
    bool m_lineFreesPlayer = false;
    bool m_heldSilent = false;
    // The duration of its subtitle line (0: not a subtitle line).
    irr::f32 m_silentLineSeconds = 0.f;
    bool m_dialogueFlags[2] = {false, true};
    irr::core::aabbox3d<irr::f32> m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
};

irr::scene::ISceneNode* createSoundObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
// Registers the SoundObject with the scene-object factory's type table.
void registerSoundTypes();

// A conversation chain holds at most this many sounds after its first; longer ones loop.
constexpr irr::u32 kMaxVoiceChainLength = 100;

// The mouth opening at x seconds into a line of that length, from its amplitude track (one
// sample per 0.033 s), reshaped so that each syllable opens and closes the mouth fully.
irr::f32 lipSyncLevelOf(const std::vector<irr::f32>& track, irr::f32 x, irr::f32 length);

// Every registered voice stops and its conversation with it (a cutscene starts).
void stopAllVoices();
// Every registered one-shot voice ends its line now, so its conversation goes on at the next
// update (the dialogue display's skip).
void skipVoiceLines();
