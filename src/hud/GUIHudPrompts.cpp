// The HUD's instruction panel, pickup counter, exit line, display text and level title card.
#include "hud/GUIHud.h"

#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"

void GUIHud::setInstruction(const wchar_t* title, irr::s32 kind, bool secondChoice)
{
    (void)title;
    (void)kind;
    (void)secondChoice;
}
void GUIHud::updateInstructionIcons() {}
void GUIHud::layoutInstructionPanel() {}
void GUIHud::onInstructionTextClicked(irr::gui::IGUIElement* element) { (void)element; }
void GUIHud::buildInstructionPanel() {}
void GUIHud::drawInstructionPanel(bool shown) { (void)shown; }
void GUIHud::showPickupCounter(irr::video::ITexture* texture, const wchar_t* label, irr::u32 colour,
                               irr::s32 oldCount, irr::s32 newCount, irr::s32 maximum)
{
    (void)texture;
    (void)label;
    (void)colour;
    (void)oldCount;
    (void)newCount;
    (void)maximum;
}
void GUIHud::updatePickupCounter() {}
void GUIHud::setPromptText(const wchar_t* text) { (void)text; }
void GUIHud::showDisplayText(const wchar_t* text) { (void)text; }
void GUIHud::playTitleCard() {}
void GUIHud::buildTitleCard() {}
void GUIHud::buildPickupCounter() {}
