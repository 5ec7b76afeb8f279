#pragma once

// The audio page: the four volumes and muting when the window loses the focus.

#include "menus/OptionPage.h"

class AudioOptionsScreen : public OptionPage
{
public:
    AudioOptionsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
};
