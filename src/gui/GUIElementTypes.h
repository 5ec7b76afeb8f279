#pragma once

#include <IGUIElement.h>

// The game's GUI element type ids. Each own element stores its id in the engine element's
// type field; the engine's hasType compares for equality, so a derived class does not answer
// to its base's id. Code all over the GUI tests these ids to recognise an element's class.
enum GUIElementTypeId : irr::s32
{
    GUI_TYPE_EDITOR = 1000,
    GUI_TYPE_EDIT_WINDOW = 1001,
    GUI_TYPE_IMAGE = 1002,
    GUI_TYPE_SUB_ELEMENT = 1003,
    GUI_TYPE_STATIC_TEXT = 1004,
    GUI_TYPE_FREETYPE_TEXT = 1005,
    GUI_TYPE_NOTIFICATION = 1006,
    GUI_TYPE_SCREEN = 1007,
    GUI_TYPE_BUTTON = 1008,
    // The menu entries keep an id of their own: 1010 is the option cycle's.
    GUI_TYPE_HIGHLIGHT_BUTTON = 1009,
    GUI_TYPE_OPTION_CYCLE = 1010,
    GUI_TYPE_OPTION_SLIDER = 1011,
    GUI_TYPE_OPTION_ROW = 1012,
    GUI_TYPE_REMAP_ROW = 1012, // the remap rows share the option rows' id
    GUI_TYPE_TEXT_BUTTON = 1013,
    GUI_TYPE_MENU_SCREEN = 1014,
    GUI_TYPE_SCROLL_LIST = 1015,
    GUI_TYPE_HUD = 1017,
    GUI_TYPE_CUTSCENE = 1017, // the cutscene bars share the HUD's id

    GUI_TYPE_DEBUG_STATS = 1022,
};

// The engine's enumeration reaches 0x7fffffff, so our ids are values of it.
inline irr::gui::EGUI_ELEMENT_TYPE guiElementType(GUIElementTypeId id)
{
    return static_cast<irr::gui::EGUI_ELEMENT_TYPE>(id);
}

inline bool hasGUIType(const irr::gui::IGUIElement* element, GUIElementTypeId id)
{
    return element && static_cast<irr::s32>(element->getType()) == id;
}
