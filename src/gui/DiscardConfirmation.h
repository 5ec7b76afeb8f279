#pragma once

// The box that asks whether to let one creature go: opened by the pack-full alert for the
// entry the player picked and by the journal's pack page for the creature it shows. Whoever
// opens it attaches what the answer does (the box's option event or callback); the first
// option says yes, the second (the back option) no.

class DialogBox;
class NoticeDialogBox;
struct Definition;

// Builds the box for the definition (null: the question without the creature's emoji and
// name), pushes it on the ScreenManager and returns it; null without one. The box keeps its own
// copy of the path a yes discards: definitionPath when given, else the definition's own path.
NoticeDialogBox* openDiscardConfirmation(const Definition* definition, const char* definitionPath = nullptr);
// The definition path a confirmation was opened for, whatever became of what opened it; null
// for any other box, empty when it was opened without one.
const char* getDiscardDefinitionPath(const DialogBox* box);
