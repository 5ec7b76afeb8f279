#pragma once

// The looks the option rows share: the label palette (white and blue by state, outlined and
// shadowed, in the language's "MenuSmall" font) and the highlight bar behind a row.

#include <irrTypes.h>
#include <rect.h>

class GUIButton;
class GUIFreeTypeText;
class GUIImage;
class GUIScreen;
namespace irr::gui {
class IGUIElement;
class IGUIEnvironment;
} // namespace irr::gui

constexpr const char* kOptionHighlightPath = "Content/Screens/Interview/InterviewHighlight.dds";

// A rich text child of parent in the option palette, its state taken from source.
GUIFreeTypeText* makeOptionText(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                                const irr::core::recti& rect, GUIImage* source);
// The highlight bar: shown in the hovered and selected states of source, moved down 4 pixels.
GUIButton* makeOptionHighlight(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                               const irr::core::recti& rect, GUIImage* source);
