#pragma once

// The developer's debug page: level browser, a full inventory, random diets, the pinned quest,
// wiping the diets and the triggers a level exposes to it.

#include "menus/OptionPage.h"

class DebugMenuScreen : public OptionPage
{
public:
    DebugMenuScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
};
