#pragma once

// What the ScreenManager asks of the HUD. The HUD lives above the GUI framework; the
// ScreenManager makes it through ScreenServices::createHud, keeps its element grabbed until
// shutdown and does nothing of this while there is none.

namespace irr::gui {
class IGUIElement;
}

class HudScreenInterface
{
public:
    virtual ~HudScreenInterface() = default;

    // The HUD's GUI element (the ScreenManager keeps it grabbed until it goes).
    virtual irr::gui::IGUIElement* getElement() = 0;
    // After every level load: the crosshair, the panels and the queue start again.
    virtual void resetForLevel() = 0;
    // After resetForLevel: the level's title card, and tool input is allowed again.
    virtual void showLevelTitle() = 0;
    // UI command 12: whether the tools may be switched and used.
    virtual void setToolInputAllowed(bool allowed) = 0;
    virtual bool isToolInputAllowed() const = 0;
};
