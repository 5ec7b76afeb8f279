#include "menus/DisplayOptionsScreen.h"

DisplayOptionsScreen::DisplayOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 18)
{
    setName("DisplayOptionsScreen");
    open();
}

void DisplayOptionsScreen::buildContents() {}
