// The Blorvin page: the residents' cards on the left, the focused resident with portrait,
// likes and interview notes on the right.
#include "hud/journal/JournalScreen.h"

void JournalScreen::buildBlorvinPage() {}
void JournalScreen::buildBlorvinList() {}
void JournalScreen::showBlorvinDetails(GUIButton*) {}
