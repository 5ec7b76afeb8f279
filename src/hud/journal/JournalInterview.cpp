// The interview page: the resident's questions, the tape recorder, and the hand-back of the
// chosen question to the dialogue.
#include "hud/journal/JournalScreen.h"

irr::s32 JournalScreen::currentQuestionId = -1;
bool JournalScreen::interviewInProgress = false;

void JournalScreen::buildInterviewPage() {}
void JournalScreen::chooseQuestion(irr::s32) {}
void JournalScreen::updateRecording() {}
void JournalScreen::handBackInterview() {}
