#pragma once

// The audio page: the four volumes and muting when the window loses the focus. Every change is
// stored and handed to the mixer at once, so the player hears the new level while moving.

#include "menus/OptionPage.h"

class AudioOptionsScreen : public OptionPage
{
public:
    static constexpr irr::s32 kRowWidth = 450;

    AudioOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;

private:
    void onMasterVolume(irr::s32 value);
    void onSoundsVolume(irr::s32 value);
    void onVoiceoverVolume(irr::s32 value);
    void onMusicVolume(irr::s32 value);
    void onMuteOnFocusLost(irr::s32 value);
};
