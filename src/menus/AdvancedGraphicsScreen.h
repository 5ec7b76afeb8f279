#pragma once

// The advanced graphics page: a quality preset and the shadows, ambient occlusion, motion
// blur, bloom and grass rows, all applied to the render pipeline at once.

#include "menus/OptionPage.h"

class AdvancedGraphicsScreen : public OptionPage
{
public:
    AdvancedGraphicsScreen(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd);

    void buildContents() override;
};
