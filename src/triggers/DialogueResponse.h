#pragma once

// The player's answer in a dialogue choice: the dialogue reports the chosen response's
// subtitle file, line id and option index through one process-wide Event, which "On Player
// Input" conditions listen to.

#include "core/Event.h"

#include <irrString.h>
#include <irrTypes.h>

struct DialogueResponse
{
    irr::core::stringc subtitlePath;
    irr::s32 subtitleId = -1;
    irr::s32 optionIndex = 0;
};

// The process-wide choice Event; handlers run at once, in registration order.
Event<const DialogueResponse&>& dialogueChoiceEvent();

// Fires the choice Event with the chosen response: the one way it fires.
void reportDialogueResponse(const irr::c8* subtitlePath, irr::s32 subtitleId, irr::s32 optionIndex);
