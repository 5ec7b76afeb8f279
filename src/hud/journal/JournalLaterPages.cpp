// The pages and per-tick steps that come with the journal's later pages. Until then each page
// shows only its holder with band and header, and the steps do nothing but the arrow update.
#include "hud/journal/JournalScreen.h"

// The page comes with the journal's later pages.
void JournalScreen::buildKeyItemRightPage() {}
// The page comes with the journal's later pages.
void JournalScreen::buildKeyItemList() {}
// The page comes with the journal's later pages.
void JournalScreen::buildBlorvinPage() {}
// The page comes with the journal's later pages.
void JournalScreen::buildBlorvinList() {}
// The page comes with the journal's later pages.
void JournalScreen::buildQuestPage() {}
// The page comes with the journal's later pages.
void JournalScreen::buildQuestList() {}
// The page comes with the journal's later pages.
void JournalScreen::buildToolRightPage() {}
// The page comes with the journal's later pages.
void JournalScreen::buildToolList() {}
// The page comes with the journal's later pages.
void JournalScreen::buildMapPage() {}
// The page comes with the journal's later pages.
void JournalScreen::buildInterviewPage() {}
// The tutorial notes come with the journal's later pages; the arrows already follow the visits.
void JournalScreen::updateTutorial() { updateHeaderArrows(); }
// The recorder comes with the journal's later pages.
void JournalScreen::updateRecord() {}
// The quest page's input comes with the journal's later pages.
void JournalScreen::updateQuestInput() {}
