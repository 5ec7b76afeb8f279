#pragma once

// What the creature and pack page files share: definition and save look-ups that answer
// quietly without a level, element makers in the journal's page space, the card grid helpers
// and the unread-mark clearing.

#include "hud/HudInternal.h"

#include <SColor.h>
#include <irrString.h>
#include <rect.h>

namespace irr::gui {
class IGUIElement;
class IGUIEnvironment;
} // namespace irr::gui
class DefinitionCache;
class GUIButton;
class GUIFreeTypeText;
class GUIImage;
class GUIScrollList;
class JournalScreen;
class SaveManager;
struct Definition;

namespace journalpages {

constexpr const char* kCreatureListPath = "Content/Definitions/Munchkits.xml";
constexpr const char* kColorsPath = "Content/Definitions/Colors.xml";
constexpr const char* kCardFill = "Content/Screens/Objects/ContainerFill.dds";
constexpr const char* kCardOutline = "Content/Screens/Objects/ContainerOutline.dds";
constexpr const char* kUnreadMark = "Content/Screens/Journal/Important.dds";
constexpr const char* kStrokeSliceable = "Content/Screens/Interview/StrokeSliceable.dds";
constexpr irr::u32 kBlankCardColour = 0xFFD2D2D2;

// The short names every page file writes (a page file takes this namespace whole).
using hudinternal::guiEnvironment;
using irr::s32;
using irr::core::recti;
using irr::video::SColor;
DefinitionCache* definitions();
SaveManager* saves();
// The definition at a path taken from content: null for an empty path, a path outside the
// content rule (logged, naming the source and attribute) or a missing file.
Definition* loadDefinition(const irr::core::stringc& path, const char* source, const char* attribute);
// A texture path taken from content, or empty when the rule refuses it (logged).
irr::core::stringc checkedPath(const irr::core::stringc& path, const char* source, const char* attribute);

// A named picture element, image scaled, owned by its parent; an empty path leaves it bare.
GUIImage* addImage(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                   const irr::core::recti& rect, const char* texturePath = nullptr,
                   irr::video::SColor colour = irr::video::SColor(0xFFFFFFFF));
// A named text element in a journal font (font name and pixel size; no name: the default
// font), no shadow, owned by its parent.
GUIFreeTypeText* addText(irr::gui::IGUIEnvironment* env, irr::gui::IGUIElement* parent, const char* name,
                         const irr::core::recti& rect, const char* fontName, irr::s32 size,
                         irr::video::SColor colour = irr::video::SColor(0xFFFFFFFF));
// The first direct child of that name; null when there is none.
irr::gui::IGUIElement* findChild(irr::gui::IGUIElement* parent, const char* name);
void removeChildNamed(irr::gui::IGUIElement* parent, const char* name);

// Shown and hidden with the card's state: the outline while focused.
void showOutlineWhenFocused(GUIButton* card);

// Hides the card's unread mark and, when the save marks the path unread, clears the mark
// and queues one save. A user-made level's save is never written by the journal.
void markRead(GUIButton* card, const char* path);
// A level the player made: the journal changes nothing of the save there.
bool isUserLevel();

} // namespace journalpages
