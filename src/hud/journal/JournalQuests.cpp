// The Quests page: the quest list by kind and giver on the left, the quest on the right, and
// the page's own input (pins, kind cycling).
#include "hud/journal/JournalScreen.h"

void JournalScreen::buildQuestList() {}
void JournalScreen::buildQuestPage() {}
void JournalScreen::showQuestKind(const irr::core::stringc&) {}
void JournalScreen::showQuest(irr::s32) {}
void JournalScreen::updateQuestInput() {}
void JournalScreen::pinShownQuest() {}
void JournalScreen::refreshPinMarks() {}
void JournalScreen::cycleQuestKind(irr::s32) {}
