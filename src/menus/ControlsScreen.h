#pragma once

// The controls page: mouse, keyboard, gamepad and joystick feel, the key-remap page and the
// reset of every binding.

#include "menus/OptionPage.h"

class ControlsScreen : public OptionPage
{
public:
    ControlsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
};
