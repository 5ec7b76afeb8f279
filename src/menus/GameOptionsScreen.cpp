#include "menus/GameOptionsScreen.h"

GameOptionsScreen::GameOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd)
    : OptionPage(parentScreen, environment, isFrontEnd, 10)
{
    setName("GameOptionsScreen");
    open();
}

void GameOptionsScreen::buildContents() {}
