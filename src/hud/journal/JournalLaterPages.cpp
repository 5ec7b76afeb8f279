#include "hud/journal/JournalScreen.h"

void JournalScreen::buildKeyItemRightPage() {}
void JournalScreen::buildKeyItemList() {}
void JournalScreen::buildBlorvinPage() {}
void JournalScreen::buildBlorvinList() {}
void JournalScreen::buildQuestPage() {}
void JournalScreen::buildQuestList() {}
void JournalScreen::buildToolRightPage() {}
void JournalScreen::buildToolList() {}
void JournalScreen::buildMapPage() {}
void JournalScreen::buildInterviewPage() {}
void JournalScreen::updateTutorial() { updateHeaderArrows(); }
void JournalScreen::updateRecord() {}
void JournalScreen::updateQuestInput() {}
