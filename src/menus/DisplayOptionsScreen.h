#pragma once

// The display page: driver, resolution (chosen on a list page of its own), fullscreen,
// vertical sync, field of view and anti-aliasing; most of them need a new engine device.

#include "menus/OptionPage.h"

class DisplayOptionsScreen : public OptionPage
{
public:
    DisplayOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
};
