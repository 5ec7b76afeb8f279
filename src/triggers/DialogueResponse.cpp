/*
 * Holds the one choice Event, created on first use, and fires it with a response built from the
 * arguments, a null path becoming empty.
 */
#include "triggers/DialogueResponse.h"

Event<const DialogueResponse&>& dialogueChoiceEvent()
{
    static Event<const DialogueResponse&> event;
    return event;
}

void reportDialogueResponse(const irr::c8* subtitlePath, irr::s32 subtitleId, irr::s32 optionIndex)
{
    DialogueResponse response;
    response.subtitlePath = subtitlePath ? subtitlePath : "";
    response.subtitleId = subtitleId;
    response.optionIndex = optionIndex;
    dialogueChoiceEvent().fire(response);
}
