// Letting a pack creature go from the Inventory page, after the confirmation box.
#include "hud/journal/JournalScreen.h"

#include "content/scene/DefinitionCache.h"
#include "core/Callback.h"
#include "core/log/Log.h"
#include "gameplay/PackDiscard.h"
#include "gui/DialogBox.h"
#include "gui/DiscardConfirmation.h"
#include "gui/GUIButton.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "hud/journal/JournalPagesInternal.h"

namespace {

constexpr irr::u32 kDiscardedStickerAlpha = 50;

// The box's answer: its first option lets the focused creature go, when a journal is still up.
void onDiscardChosen(const DialogBoxOption* option, DialogBox*)
{
    if (option && option->index == 0 && JournalScreen::instance)
        JournalScreen::instance->discardFocusedCreature();
}

} // namespace

void JournalScreen::confirmDiscard(const Definition* definition)
{
    if (!definition)
        definition = currentDefinition;
    if (NoticeDialogBox* box = openDiscardConfirmation(definition))
        box->optionChosenEvent.addHandler(Callback<const DialogBoxOption*, DialogBox*>(&onDiscardChosen));
}

void JournalScreen::discardFocusedCreature()
{
    if (!inventoryList)
        return;
    // A level the player made changes nothing the game keeps, the pack included.
    if (journalpages::isUserLevel()) {
        logFormat("Warning: the pack keeps its creatures in a level made by a player.");
        return;
    }
    auto* card = dynamic_cast<GUIButton*>(inventoryList->getItem(inventoryList->getCurrentIndex()));
    if (!card || !card->isEnabled())
        return;
    const irr::s32 id = card->getID();
    if (id < 0 || id >= static_cast<irr::s32>(inventoryPaths.size()))
        return;
    card->setEnabled(false);
    if (auto* sticker = dynamic_cast<GUIImage*>(journalpages::findChild(card, "Sticker")))
        sticker->setAlpha(kDiscardedStickerAlpha);
    showInventoryItem(nullptr);
    inventoryList->focusCurrentItem();
    discardInventoryItem(inventoryPaths[static_cast<size_t>(id)].c_str());
    // The save file is written once, when the journal's outro ends.
    saveOnClose = true;
}
