#include "menus/AdvancedGraphicsScreen.h"

AdvancedGraphicsScreen::AdvancedGraphicsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 11)
{
    setName("AdvancedGraphicsScreen");
    open();
}

void AdvancedGraphicsScreen::buildContents() {}
