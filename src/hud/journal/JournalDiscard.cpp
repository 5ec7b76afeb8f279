// Letting a pack creature go from the Inventory page, after the confirmation box.
#include "hud/journal/JournalScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/Callback.h"
#include "gameplay/PackDiscard.h"
#include "gui/DiscardConfirmation.h"

void JournalScreen::confirmDiscard(const Definition* definition)
{
    // Until the pack page reacts to its own discards, the pack's confirmation does the work.
    if (!definition)
        definition = currentDefinition;
    if (!definition || definition->path.empty())
        return;
    openDiscardConfirmation(definition->path.c_str(), Callback<const DialogBoxOption*, DialogBox*>(&applyDiscard));
}

void JournalScreen::discardFocusedCreature() {}
