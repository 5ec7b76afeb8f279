#include "hud/journal/JournalScreen.h"

void JournalScreen::buildPediaPage() {}
void JournalScreen::buildInventoryPage() {}
void JournalScreen::buildMunchkitPage() {}
void JournalScreen::showMunchkitDetails(GUIButton* card) { (void)card; }
void JournalScreen::buildInventoryRightPage() {}
void JournalScreen::showInventoryItem(GUIButton* card) { (void)card; }
void JournalScreen::confirmDiscard(const Definition* definition) { (void)definition; }
void JournalScreen::buildLikesPage(GUIScreen* screen, irr::gui::IGUIElement* parent, AttributeSet* definition,
                                   irr::s32 top)
{
    (void)screen;
    (void)parent;
    (void)definition;
    (void)top;
}
void JournalScreen::buildTypesPanel(GUIScreen* screen, irr::gui::IGUIElement* parent, AttributeSet* definition)
{
    (void)screen;
    (void)parent;
    (void)definition;
}
