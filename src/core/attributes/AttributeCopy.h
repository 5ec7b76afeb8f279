#pragma once

#include <irrTypes.h>

namespace irr::io {
class IAttributes;
}

// Appends every attribute of the source to the destination under the same name and value, in
// the source's order. Enumerations keep their current literal, with that one literal as their
// whole list; the game's text kinds ("expression", "path", "ids") stay those kinds when both
// sets are the game's own. Number lists and binary data travel as their stored text.
void copyAttributes(irr::io::IAttributes* source, irr::io::IAttributes* destination);

// The index of the attribute of that name (the last one when several have it). A cached index
// of 0 or more is used only while it is within the set and still names that attribute;
// otherwise the set is searched and the cache updated. False (cache untouched) when no
// attribute has the name.
bool findAttributeIndex(irr::io::IAttributes* set, const irr::c8* name, irr::s32& cachedIndex);
