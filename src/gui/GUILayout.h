#pragma once

// GUI layouts in the engine's GUI XML: an <irr_gui> root holding nested <element type="...">
// elements, each with an <attributes> block. Elements are made by type name through the
// environment's factories (the game's own names through GUIElementFactory), so a layout
// mixes engine elements and ours. Read through the game's XmlReader, like every XML file.

#include <string>
#include <string_view>

namespace irr::gui {
class IGUIElement;
class IGUIEnvironment;
} // namespace irr::gui

// Nesting and element counts beyond these are refused: a layout is a few dozen elements.
constexpr int kMaxGUILayoutDepth = 32;
constexpr int kMaxGUILayoutElements = 4096;
// Every number a layout gives (coordinates, sizes, counts) is held within plus or minus this.
constexpr int kMaxGUILayoutValue = 1 << 20;
// Counts of entries (attributes named "...Count": table columns and rows, list and menu items).
constexpr int kMaxGUILayoutCount = 256;

// Adds the layout's elements under parent (the GUI root without one). False, with a log line
// naming the file, when the file cannot be read or is not a GUI layout; elements of unknown
// types are skipped with a warning and the rest is still read.
// Whether a layout may make elements of that type: every type of the game's factories and the
// engine's plain types, but not the engine's dialogs (message boxes, file and colour pickers,
// modal screens), which build their children from sizes they compute when made and overflow
// on some parents. Code makes those, never a layout.
bool isGUILayoutType(irr::gui::IGUIEnvironment* environment, const char* type);

bool loadGUILayout(irr::gui::IGUIEnvironment* environment, const std::string& path,
                   irr::gui::IGUIElement* parent = nullptr);
bool loadGUILayoutFromBytes(irr::gui::IGUIEnvironment* environment, std::string_view bytes, const std::string& name,
                            irr::gui::IGUIElement* parent = nullptr);
