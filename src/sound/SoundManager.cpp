#include "sound/SoundManager.h"

SoundManager::SoundManager(int) {}
SoundManager::~SoundManager() = default;

void SoundManager::initAudio() { m_audioInitialised = !m_audioDisabled; }
void SoundManager::setMasterVolume(float volume) { m_masterVolume = volume; }
void SoundManager::setSoundsVolume(float volume) { m_soundsVolume = volume; }
void SoundManager::setVoiceoverVolume(float volume) { m_voiceoverVolume = volume; }
void SoundManager::setMusicVolume(float volume) { m_musicVolume = volume; }
void SoundManager::update() {}
void SoundManager::updateFocusMute() {}
void SoundManager::onLevelUnload() {}
void SoundManager::silenceVcas() {}

void SoundManager::setAudioDisabled(bool disabled)
{
    m_audioDisabled = disabled;
    if (disabled)
        release();
}

void SoundManager::release() { m_audioInitialised = false; }
