#pragma once

// What the journal's card pages share: their card grids, the cards and their
// child pictures, and the paths they build from names.

#include <SColor.h>
#include <irrString.h>
#include <rect.h>

#include "hud/journal/JournalScreen.h"

class GUIButton;
class GUIImage;
class GUIScrollList;

namespace journalcards {

constexpr const char* kListUpArrow = "Content/Screens/Journal/ListUpButton.dds";
constexpr const char* kListDownArrow = "Content/Screens/Journal/ListDownButton.dds";
constexpr irr::u32 kCardColour = 0xFFBEB8AE;

struct GridLook
{
    irr::core::recti rect;
    irr::s32 columns, rows;
    irr::s32 arrowWidth, arrowHeight;
    irr::s32 columnSpacing, rowSpacing;
};

// A list of an earlier build leaves the screen, and the screen's focus with it when it was
// inside; the pointer is cleared.
void dropList(JournalScreen* screen, GUIScrollList*& list);

// A list of an earlier build leaves the screen (dropList), then a new grid, a sub-element of the screen with centred arrows that follow the focus only
// for directional input, takes its place.
GUIScrollList* replaceCardGrid(JournalScreen* screen, GUIScrollList*& list, const GridLook& look);

// A card named after its definition path, its fill used whole for every state, first moved
// outside the visible area.
GUIButton* makeCard(JournalScreen* screen, GUIScrollList* list, irr::s32 size, const char* path,
                    irr::u32 colour = kCardColour);

// A card callback that shows the card on its page of the journal (the card's screen).
template <void (JournalScreen::*Show)(GUIButton*)>
void showOnJournal(GUIScreen* screen, GUIButton* card)
{
    if (auto* journal = dynamic_cast<JournalScreen*>(screen))
        (journal->*Show)(card);
}

// A child picture of a card that ignores the pointer and is drawn past the card's edges;
// threaded pictures load in the background.
GUIImage* addCardImage(GUIButton* card, const char* name, const irr::core::recti& rect, const char* texture,
                       bool threaded);

// folder + name + extension when the name is a plain path name and the result passes the
// content-path rule; else empty, logged once per refused name.
irr::core::stringc pathFromName(const char* folder, const irr::core::stringc& name, const char* extension,
                                const char* source);

} // namespace journalcards
