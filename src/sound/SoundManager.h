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
    void setVibrationLevel(float level) { m_vibrationLevel = level; }
    float getVibrationLevel() const { return m_vibrationLevel; }
    float getMasterVolume() const { return m_masterVolume; }
    float getSoundsVolume() const { return m_soundsVolume; }
    float getVoiceoverVolume() const { return m_voiceoverVolume; }
    float getMusicVolume() const { return m_musicVolume; }

    virtual void update();
    // Mutes every mixer group while the game is inactive (Audio_MuteOnFocusLost), restores
    // them when it is active again. Called in every update, due or not.
    virtual void updateFocusMute();
    virtual void onLevelUnload();
    virtual void silenceVcas();
    virtual void setAudioDisabled(bool disabled);
    virtual void release();

    bool isAudioInitialised() const { return m_audioInitialised; }
    bool isAudioDisabled() const { return m_audioDisabled; }

protected:
    float m_masterVolume = 1.0f;
    float m_soundsVolume = 1.0f;
    float m_voiceoverVolume = 1.0f;
    float m_musicVolume = 1.0f;
    float m_vibrationLevel = 0.5f;
    bool m_audioInitialised = false;
    bool m_audioDisabled = false;
};
