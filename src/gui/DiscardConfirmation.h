#pragma once

// The confirmation box that asks whether to let one item of a definition go, opened from the
// pack-full alert. The handler gets the chosen option (null: none) once the player answered.

#include "core/Callback.h"

class DialogBox;
class NoticeDialogBox;
struct DialogBoxOption;

NoticeDialogBox* openDiscardConfirmation(const char* definitionPath,
                                         const Callback<const DialogBoxOption*, DialogBox*>& onResult);
