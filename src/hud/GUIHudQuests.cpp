// The HUD's quest banner with the achievement popups, and the active quest panel.
#include "hud/GUIHud.h"

#include "gameplay/Quest.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"

void GUIHud::showQuestStateChange(const Quest& quest) { (void)quest; }
void GUIHud::showAchievementPopup(const wchar_t* text) { (void)text; }
void GUIHud::updateQuestBanner() {}
void GUIHud::buildQuestBanner() {}
void GUIHud::buildActiveQuestPanel() {}
void GUIHud::buildQuestRequirements(const Quest* quest, int slot)
{
    (void)quest;
    (void)slot;
}
void GUIHud::layoutQuestWidgets() {}
void GUIHud::refreshQuestWidgets() {}
void GUIHud::layoutActiveQuestPanel() {}
void GUIHud::drawQuestPanelSlide(bool shown) { (void)shown; }
void GUIHud::hideEndedBanner() {}
