#include "sound/SoundManager.h"

SoundManager::SoundManager(int) {}
SoundManager::~SoundManager() = default;

void SoundManager::initAudio() { audioInitialised = !audioDisabled; }
void SoundManager::setMasterVolume(float volume) { masterVolume = volume; }
void SoundManager::setSoundsVolume(float volume) { soundsVolume = volume; }
void SoundManager::setVoiceoverVolume(float volume) { voiceoverVolume = volume; }
void SoundManager::setMusicVolume(float volume) { musicVolume = volume; }
void SoundManager::update() {}
void SoundManager::updateFocusMute() {}
void SoundManager::onLevelUnload() {}
void SoundManager::silenceVcas() {}

void SoundManager::setAudioDisabled(bool disabled)
{
    audioDisabled = disabled;
    if (disabled)
        release();
}

void SoundManager::release() { audioInitialised = false; }
