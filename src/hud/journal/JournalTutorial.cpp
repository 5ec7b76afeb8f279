// The first reading's tutorial: a chain of notes per tab laid over the journal.
#include "hud/journal/JournalScreen.h"

// The notes come later; the arrows already follow the visits.
void JournalScreen::updateTutorial() { updateHeaderArrows(); }
void JournalScreen::showTabTutorial(int) {}
GUIScreen* JournalScreen::createTutorialNote(JournalTutorialNote*) { return nullptr; }
void JournalScreen::dropTutorialNotes() {}
