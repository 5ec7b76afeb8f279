#include "menus/SaveSlotScreen.h"

#include "gui/GUIButton.h"
#include "levels/SaveManager.h"

// Stand-in until K lands.
SaveSlotScreen::CardColors SaveSlotScreen::cardColors(irr::video::SColor base) { return {base, base, base}; }
irr::video::SColor SaveSlotScreen::cardBaseColor(const SaveSlotSummary&, int) { return {255, 255, 255, 255}; }
void SaveSlotScreen::focusedCardValues(irr::u32, float& a, float& b)
{
    a = 1.0f;
    b = 0.0f;
}
void SaveSlotScreen::buildCard(GUIButton*) {}
void SaveSlotScreen::highlightCard(GUIButton*) {}
void SaveSlotScreen::animateCard(GUIButton*, irr::u32) {}
