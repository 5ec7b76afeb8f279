#pragma once

// Letting one creature go when the pack is over its limit: the pack-full alert ("DiscardZorb")
// lists what the pack holds, a pick asks for confirmation, and a yes takes one of that kind out
// of the pack.

class DialogBox;
struct DialogBoxOption;

namespace irr::gui {
class IGUIElement;
}

// The name the pack-full alert goes by while it is up.
inline constexpr const char* kPackAlertName = "DiscardZorb";

// One item of the definition leaves player 0's pack: its pack-snapshot counter and its
// inventory count (never below 0) go down by one, and UI sound 400 plays.
void discardInventoryItem(const char* definitionPath);
// The alert's choice handler: a picked entry opens the confirmation for its definition; no
// entry, or Back, does nothing.
void confirmDiscard(const DialogBoxOption* entry, DialogBox* alert);
// The confirmation's handler: its first option discards one item of the definition the
// confirmation was opened for; the alert, when it is still up, then closes.
void applyDiscard(const DialogBoxOption* result, DialogBox* confirmation);
// The open GUI element of that name (screens on the stacks first, then the GUI tree), or null.
irr::gui::IGUIElement* findGuiElementNamed(const char* name);
