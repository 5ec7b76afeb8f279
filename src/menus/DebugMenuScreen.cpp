#include "menus/DebugMenuScreen.h"

DebugMenuScreen::DebugMenuScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 0)
{
    setName("DebugMenuScreen");
    open();
}

void DebugMenuScreen::buildContents() {}
