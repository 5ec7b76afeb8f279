#pragma once

// The confirmation box that asks whether to let one item of a definition go, opened from the
// pack-full alert. The handler gets the chosen option (null: none) once the player answered.

#include "core/Callback.h"

class DialogBox;
class NoticeDialogBox;
struct DialogBoxOption;

// Pushed on the ScreenManager; null without one. The first option says yes, the second no.
NoticeDialogBox* openDiscardConfirmation(const char* definitionPath,
                                         const Callback<const DialogBoxOption*, DialogBox*>& onResult);
// The definition path a confirmation was opened for: its own copy, whatever became of the
// alert entry it came from. Null for any other box.
const char* getDiscardDefinitionPath(const DialogBox* box);
