#include "hud/dialogue/GUIDialogue.h"

#include "gui/DialogBox.h"

using namespace irr;

// Skeleton: choices, jumps, hiding and the start of a line on its speaker are filled in next.

std::vector<s32> interviewLineIds;
core::stringc interviewCollection;

void GUIDialogue::showChoices(const SubtitleEntry&, SoundObject*) {}
void GUIDialogue::fillOption(DialogBoxOption&, const SubtitleEntry&) {}
void GUIDialogue::onChoiceSelected(const DialogBoxOption*) {}
bool GUIDialogue::hasChoiceFor(s32, const c8*) const { return false; }
void GUIDialogue::markOptionUsed(const c8*, s32, s32) {}
void GUIDialogue::applyAfterSelection(const SubtitleEntry&) {}
void GUIDialogue::updateHiddenState(SubtitleEntry&) {}
void GUIDialogue::followJump(const SubtitleEntry&) {}
void GUIDialogue::startLineOnSpeaker(const SubtitleEntry*, scene::ISceneNode*) {}
