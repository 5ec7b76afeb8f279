/*
 * Builds the volume sliders and the mute row from the stored settings and ties each to a handler
 * of this class. A change runs from the row's valueChanged to the matching handler, which first
 * writes the setting and then passes the value to the sound manager. The two steps are guarded
 * separately, so a missing manager does not stop the value from being stored. Sliders and store
 * work in whole percent; only the call to the mixer converts to a linear factor.
 */
#include "menus/AudioOptionsScreen.h"

#include "core/Settings.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "sound/SoundManager.h"

using irr::s32;

namespace {

constexpr const char* kMasterKey = "Audio_VolumeMaster";
constexpr const char* kSoundsKey = "Audio_VolumeSFX";
constexpr const char* kVoiceoverKey = "Audio_VolumeVoiceover";
constexpr const char* kMusicKey = "Audio_VolumeMusic";
constexpr const char* kMuteKey = "Audio_MuteOnFocusLost";

// The slider's percent as the mixer's linear factor.
float factor(s32 percent) { return static_cast<float>(percent) * 0.01f; }

void storeInt(const char* key, s32 value)
{
    if (Settings* settings = Settings::getInstance())
        settings->setInt(key, value);
}

} // namespace

AudioOptionsScreen::AudioOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 15)
{
    setName("AudioOptionsScreen");
    open();
}

void AudioOptionsScreen::buildContents()
{
    // Without a settings object the volume rows start at 100 and the mute row at index 1.
    const Settings* settings = Settings::getInstance();
    auto stored = [settings](const char* key) { return settings ? settings->getInt(key) : 100; };
    // A stored level outside 0-100 shows clamped; the store keeps it until the slider moves.
    struct Volume
    {
        s32 label;
        const char* key;
        void (AudioOptionsScreen::*handler)(s32);
    };
    // The label number also forms the element id: label 27 gives id 10027. The mute row below
    // keeps to the same pattern with 25 and 10025, so a new row needs an unused label number.
    const Volume volumes[] = {{27, kMasterKey, &AudioOptionsScreen::onMasterVolume},
                              {20, kSoundsKey, &AudioOptionsScreen::onSoundsVolume},
                              {21, kVoiceoverKey, &AudioOptionsScreen::onVoiceoverVolume},
                              {22, kMusicKey, &AudioOptionsScreen::onMusicVolume}};
    for (const Volume& volume : volumes)
        if (GUIOptionSlider* slider =
                addSliderRow(volume.label, 10000 + volume.label, kRowWidth, 0, 100, stored(volume.key)))
            slider->valueChanged.addHandler(this, volume.handler);

    if (GUIOptionCycle* mute = addCycleRow(25, 10025, kRowWidth)) {
        addOffOn(mute);
        // The index is set before the handler is attached, so filling in the stored state cannot
        // write it back.
        mute->setIndex(settings && !settings->getBool(kMuteKey) ? 0 : 1);
        mute->valueChanged.addHandler(this, &AudioOptionsScreen::onMuteOnFocusLost);
    }
}

void AudioOptionsScreen::onMasterVolume(s32 value)
{
    // The store keeps the percent and the mixer gets the factor: 75 is saved as 75 and sent as
    // 0.75.
    storeInt(kMasterKey, value);
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setMasterVolume(factor(value));
}

void AudioOptionsScreen::onSoundsVolume(s32 value)
{
    storeInt(kSoundsKey, value);
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setSoundsVolume(factor(value));
}

void AudioOptionsScreen::onVoiceoverVolume(s32 value)
{
    storeInt(kVoiceoverKey, value);
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setVoiceoverVolume(factor(value));
}

void AudioOptionsScreen::onMusicVolume(s32 value)
{
    storeInt(kMusicKey, value);
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setMusicVolume(factor(value));
}

void AudioOptionsScreen::onMuteOnFocusLost(s32 value)
{
    if (Settings* settings = Settings::getInstance())
        settings->setBool(kMuteKey, value != 0);
    if (SoundManager* sound = SoundManager::getInstance())
        sound->setMuteOnFocusLost(value != 0);
}
