#pragma once

#include "platform/sound/SoundSdk.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>
#include <vector3d.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace irr::scene {
class ISceneNode;
}
class SoundObject;

// The game's one door to the sound-event layer: the three configuration files, the banks,
// playback by sound id and by event name, music with its fades and duck, the volume groups,
// the focus mute and the listener. Everything runs on the main thread except the bank loading
// job and the device-change flag. While audio is disabled no call reaches the layer.
class SoundManager
{
public:
    // Sound ids 0 to kSoundSlotCount - 1 get a slot.
    static constexpr int kSoundSlotCount = 401;
    // Where the banks lie, walked for every ".bank" file after the listed ones.
    static constexpr const char* kBankFolder = "Content/Sound/";

    // mode: always 0. Reads the three configuration files of Content/Config.
    explicit SoundManager(int mode);
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The manager the game runs (the last one made and still alive), or null.
    static SoundManager* getInstance();

    // ---- set-up (before initAudio)
    // The device-free mixer for tests and tools; the game leaves it at automatic detection.
    void setOutputType(snd::OutputType type) { m_outputType = type; }
    // The folder walked for banks (ending in "/").
    void setBankFolder(const std::string& folder) { m_bankFolder = folder; }
    // Loads the banks at once on the calling thread instead of on job queue 0.
    void setLoadBanksAtOnce(bool atOnce) { m_loadBanksAtOnce = atOnce; }
    void loadSoundConfig(const std::string& path);
    // The same reading over bytes already in memory (name is for log lines).
    void loadSoundConfigText(const std::string& bytes, const std::string& name);
    // Forgets the three tables (and the material cache).
    void clearSoundConfig();

    virtual void initAudio();
    void init();
    void loadBanks();
    void onBanksLoaded();
    // Volumes from 0.0 to 1.0.
    virtual void setMasterVolume(float volume);
    virtual void setSoundsVolume(float volume);
    virtual void setVoiceoverVolume(float volume);
    virtual void setMusicVolume(float volume);
    void setVibrationLevel(float level) { m_vibrationLevel = level; }
    float getVibrationLevel() const { return m_vibrationLevel; }
    float getMasterVolume() const { return m_masterVolume; }
    float getSoundsVolume() const { return m_soundsVolume; }
    float getVoiceoverVolume() const { return m_voiceoverVolume; }
    float getMusicVolume() const { return m_musicVolume; }
    void setMuteOnFocusLost(bool mute) { m_muteOnFocusLost = mute; }
    bool setBusVolume(const char* path, float volume);

    // Once per due tick: listener, music fades, the device-change switch, the layer's update.
    virtual void update();
    // Mutes every mixer group while the game is inactive (Audio_MuteOnFocusLost), restores
    // them when it is active again. Called in every update, due or not.
    virtual void updateFocusMute();
    void setFocusMuted(bool mute);
    bool isFocusMuted() const { return m_focusMuted; }
    virtual void onLevelUnload();
    void releaseAllInstances();
    virtual void silenceVcas();
    virtual void setAudioDisabled(bool disabled);
    virtual void release();

    bool isAudioInitialised() const { return m_audioInitialised; }
    bool isAudioDisabled() const { return m_audioDisabled; }
    bool areBanksLoaded() const { return m_banksLoaded; }

    // ---- configuration
    const std::vector<std::string>& getBankPaths() const { return m_bankPaths; }
    const std::vector<std::string>& getLoadedBankNames() const { return m_loadedBankNames; }
    // The event name of a sound id, or null.
    const char* getSoundEventName(int id) const;
    // Sound material id of a texture path, or -1; cached until the next level unload.
    int getSurfaceMaterial(const char* texturePath);

    // ---- playback
    snd::EventInstance createEventInstance(const char* name);
    void createSoundInstances();
    snd::EventInstance createSoundInstance(const char* name, int id);
    snd::EventInstance getSoundInstance(int id);
    // A sound of Sounds.xml at the camera; released at once so that it frees itself at its end.
    snd::EventInstance playSound(int id);
    // Fire and forget at a position (the listener without one).
    snd::EventInstance playEvent(const char* name, const irr::core::vector3df* position = nullptr);
    bool set3DAttributes(snd::EventInstance instance, const irr::core::vector3df* position,
                         const irr::core::vector3df* velocity = nullptr, const irr::core::vector3df* forward = nullptr,
                         const irr::core::vector3df* up = nullptr);
    // At the node's absolute position, the rest by default.
    bool set3DAttributesFromNode(snd::EventInstance instance, irr::scene::ISceneNode* node);
    bool startEvent(snd::EventInstance instance);
    bool stopEvent(snd::EventInstance instance, bool immediate);
    void stopAndReleaseEvent(snd::EventInstance instance, bool immediate);
    void stopAndClearEvent(snd::EventInstance& instance);
    void releaseEvent(snd::EventInstance instance);
    void setEventVolume(snd::EventInstance instance, float volume);
    void setEventPaused(snd::EventInstance instance, bool paused);
    void setEventParameter(snd::EventInstance instance, const char* name, float value, bool report);
    bool getEventParameter(snd::EventInstance instance, const char* name, float* value);
    bool isEventPlaying(snd::EventInstance instance) const;
    bool isEventPaused(snd::EventInstance instance) const;
    bool isEventOneShot(snd::EventInstance instance) const;
    bool isEvent3D(snd::EventInstance instance) const;
    bool isEventLengthNegative(snd::EventInstance instance) const;
    float getEventLength(snd::EventInstance instance) const;
    float getEventMaxDistance(snd::EventInstance instance) const;
    float getEventTimelinePosition(snd::EventInstance instance) const;
    // Left and right signal level of an instance (silent in its last 1%) or of a channel group.
    // The first call on a group installs its analyser and reads (0, 0).
    void getEventLevels(snd::EventInstance instance, float levels[2]);
    float getEventLevelSum(snd::EventInstance instance);
    void getChannelLevels(snd::ChannelGroup group, float levels[2]);
    void setEventTimelinePosition(snd::EventInstance instance, int milliseconds);
    float getEventLengthByName(const char* name);
    // The instance's event path ("event:/..."); empty for none.
    std::string getEventPath(snd::EventInstance instance) const;
    // Appends the event paths of every loaded bank, in load order, without "event:/".
    void listEventPaths(std::vector<std::string>& paths) const;
    bool hasEventUserProperty(const char* eventName, const char* propertyName);
    void preloadEventSamples(const char* name);
    void unloadEventSamples(const char* name);
    size_t getTrackedInstanceCount() const { return m_trackedInstances.size(); }
    snd::EventInstance getSlot(int id) const;

    // ---- music
    void playMusic(const char* name, bool override, float fadeSeconds);
    void restartMusic();
    const std::string& getMusicName() const { return m_musicName; }
    snd::EventInstance getMusicInstance() const { return m_musicInstance; }
    size_t getFadingMusicCount() const { return m_fadingMusic.size(); }
    void setMusicParameter(const char* name, float value);
    void setMusicDuckLevel(float level, bool immediate);
    float getMusicDuckLevel() const { return m_musicDuckLevel; }
    // Where the duck level is heading.
    float getMusicDuckTarget() const { return m_musicDuckTarget; }
    // Lowers the cap for this tick; returns the previous one.
    float lowerMusicVolumeCap(float cap);
    float getAppliedMusicVolumeCap() const { return m_appliedMusicVolumeCap; }

    // "FadeBlorv" and "Pimsey" of the music: closeness of the nearest resident and of Pimsey.
    void updateResidentMusicParameters();

    // ---- pausing everything
    // Every SoundObject of the scene; with musicToo, the music (an override only, when pausing).
    void pauseAllSoundObjects(bool pause, bool musicToo);
    // Only the SoundObjects whose last event was a one-shot.
    void pauseGameplaySounds(bool pause);

    // ---- voices: one registered voice per voice-over track
    // Track name to its voice; an unregistered track keeps its key with no object.
    using VoiceRegistry = std::map<std::string, SceneObjectHandle, std::less<>>;
    // Registering again replaces the track's voice; null unregisters it.
    void registerSoundObject(const char* track, SoundObject* object);
    SoundObject* findRegisteredSoundObject(const char* track) const;
    const VoiceRegistry& getRegisteredSoundObjects() const { return m_voiceRegistry; }
    // Pauses (ending their lines) or resumes every registered voice.
    void pauseRegisteredSoundObjects(bool pause);
    // Some SoundObject of the scene other than `except` plays on that voice-over track.
    bool isVoiceTrackPlaying(const char* track, const SoundObject* except) const;

    // ---- controller buses
    void setupControllerBuses();
    void updateControllerRumble();
    snd::Bus getVibrationBus() const { return m_vibrationBus; }

    // ---- listener and occlusion
    const irr::core::vector3df& getListenerPosition() const { return m_listenerPosition; }
    const irr::core::vector3df& getListenerForward() const { return m_listenerForward; }
    void setListenerPushOffset(float offset) { m_listenerPushOffset = offset; }
    void updateListener();
    // The occlusion level of a position into destination (left alone out of earshot).
    void computeSoundOcclusion(snd::EventInstance instance, const irr::core::vector3df& position, float& destination);
    void updateEventOcclusion(snd::EventInstance instance, const irr::core::vector3df& position);

    // ---- device changes
    // Marks the default output as changed; any thread. The next update reopens the output.
    static void notifyOutputDeviceChanged();
    bool isOutputChangePending() const;

    // ---- errors
    // Names the scene object that the next reported failure concerns.
    static void setErrorContext(irr::scene::ISceneNode* object);
    int getLastResult() const { return m_lastResult; }
    snd::StudioSystem getStudioSystem() const { return m_studio; }
    snd::CoreSystem getCoreSystem() const { return m_core; }

protected:
    float m_masterVolume = 1.0f;
    float m_soundsVolume = 1.0f;
    float m_voiceoverVolume = 1.0f;
    float m_musicVolume = 1.0f;
    float m_vibrationLevel = 0.5f;
    bool m_audioInitialised = false;
    bool m_audioDisabled = false;

private:
    // Listed banks first, in their order, then every other ".bank" file of the folder.
    std::vector<std::string> collectBankFiles() const;
    static void loadBankList(snd::StudioSystem studio, const std::vector<std::string>& files, const std::string& folder,
                             std::vector<snd::Bank>& banks, std::vector<std::string>& names);
    static bool loadBankFile(snd::StudioSystem studio, const std::string& folder, const std::string& name,
                             snd::Bank* bank);
    void shutdownSystem();
    void applyVolumeGroups();
    bool setVcaVolume(const char* path, float volume);
    void updateMusicFades();
    void trackInstance(snd::EventInstance instance);
    void pruneTrackedInstances();
    // Reports a failed call ("ERROR [FMOD]: ..."); true on success. Stores the result.
    bool check(snd::Result result, const char* context);
    const char* composeEventPath(const char* name);
    // The description of a named event, reported with the name when missing.
    snd::EventDescription findEvent(const char* name);

    std::vector<std::string> m_bankPaths;
    std::map<int, std::string> m_soundEventNames;
    std::map<std::string, int> m_surfaceMaterialByAsset;
    std::vector<snd::EventInstance> m_trackedInstances;
    std::vector<snd::EventDescription> m_trackedDescriptions;
    std::vector<snd::EventInstance> m_fadingMusic;
    std::map<std::string, int> m_surfaceMaterialCache;
    irr::core::vector3df m_listenerPosition;
    irr::core::vector3df m_listenerForward{0.f, 0.f, 1.f};
    float m_listenerPushOffset = 0.f;
    snd::Bus m_controllerBus;
    snd::Bus m_vibrationBus;
    snd::StudioSystem m_studio;
    snd::CoreSystem m_core;
    std::vector<snd::Bank> m_loadedBanks;
    std::vector<std::string> m_loadedBankNames;
    std::vector<snd::EventInstance> m_soundSlots;
    // A slot's instance was made ahead by createSoundInstances and never handed out.
    std::vector<bool> m_slotIdle;
    std::string m_musicName;
    snd::EventInstance m_musicInstance;
    std::string m_eventPath;
    float m_musicFadeProgress = 1.f;
    float m_musicFadeTime = 1.f;
    float m_musicVolumeCap = 1.f;
    float m_appliedMusicVolumeCap = 1.f;
    float m_musicFadeRate = 0.5f;
    float m_musicDuckTarget = 1.f;
    float m_musicDuckLevel = 1.f;
    int m_maxChannels = 512;
    int m_lastResult = 0;
    bool m_banksLoaded = false;
    bool m_focusMuted = false;
    bool m_muteOnFocusLost = false;
    bool m_musicOverride = false;
    bool m_loadBanksAtOnce = false;
    bool m_bankJobPending = false;
    snd::OutputType m_outputType = snd::OutputType::AutoDetect;
    std::string m_bankFolder = kBankFolder;
    std::set<std::string> m_reportedMissingEvents;
    VoiceRegistry m_voiceRegistry;
};
