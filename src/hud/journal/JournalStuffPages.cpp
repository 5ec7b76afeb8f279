// The twin KeyItems and Tools pages: a grid of known entries on the left, the focused entry's
// name, description and picture on the right.
#include "hud/journal/JournalScreen.h"

void JournalScreen::buildKeyItemRightPage() {}
void JournalScreen::buildKeyItemList() {}
void JournalScreen::showKeyItem(GUIButton*) {}
void JournalScreen::buildToolRightPage() {}
void JournalScreen::buildToolList() {}
void JournalScreen::showTool(GUIButton*) {}
