#include "gui/DiscardConfirmation.h"

#include "gui/DialogBox.h"

NoticeDialogBox* openDiscardConfirmation(const char*, const Callback<const DialogBoxOption*, DialogBox*>&)
{
    return nullptr;
}
