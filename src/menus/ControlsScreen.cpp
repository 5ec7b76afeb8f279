#include "menus/ControlsScreen.h"

ControlsScreen::ControlsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 12)
{
    setName("ControlsScreen");
    open();
}

void ControlsScreen::buildContents() {}
