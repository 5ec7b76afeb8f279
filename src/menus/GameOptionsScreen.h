#pragma once

// The game page: language, dialogue text, camera shake, player colour, running without focus
// and, in the front end, erasing every saved game.

#include "menus/OptionPage.h"

class GameOptionsScreen : public OptionPage
{
public:
    GameOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
};
