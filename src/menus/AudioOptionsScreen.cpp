#include "menus/AudioOptionsScreen.h"

AudioOptionsScreen::AudioOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 15)
{
    setName("AudioOptionsScreen");
    open();
}

void AudioOptionsScreen::buildContents() {}
