#pragma once

// Music, sounds and voice-over through the sound-event system. This first form keeps the
// volumes and the focus mute that the Game drives; banks and events join it later.
class SoundManager
{
public:
    // mode: always 0.
    explicit SoundManager(int mode);
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    virtual void initAudio();
    // Volumes from 0.0 to 1.0.
    virtual void setMasterVolume(float volume);
    virtual void setSoundsVolume(float volume);
    virtual void setVoiceoverVolume(float volume);
    virtual void setMusicVolume(float volume);
    void setVibrationLevel(float level) { vibrationLevel = level; }
    float getVibrationLevel() const { return vibrationLevel; }
    float getMasterVolume() const { return masterVolume; }
    float getSoundsVolume() const { return soundsVolume; }
    float getVoiceoverVolume() const { return voiceoverVolume; }
    float getMusicVolume() const { return musicVolume; }

    virtual void update();
    // Mutes every mixer group while the game is inactive (Audio_MuteOnFocusLost), restores
    // them when it is active again. Called in every update, due or not.
    virtual void updateFocusMute();
    virtual void onLevelUnload();
    virtual void silenceVcas();
    virtual void setAudioDisabled(bool disabled);
    virtual void release();

    bool isAudioInitialised() const { return audioInitialised; }
    bool isAudioDisabled() const { return audioDisabled; }

protected:
    float masterVolume = 1.0f;
    float soundsVolume = 1.0f;
    float voiceoverVolume = 1.0f;
    float musicVolume = 1.0f;
    float vibrationLevel = 0.5f;
    bool audioInitialised = false;
    bool audioDisabled = false;
};
