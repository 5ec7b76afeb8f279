#pragma once

// The game's list of playable levels, read once at start-up: display titles, the first level
// of a new game and the entries the level select offers.

#include <irrString.h>

#include <vector>

namespace irr::gui {
class IGUIElement;
}

struct LevelEntry
{
    irr::core::stringc path;
    irr::core::stringc menuPreview;
    irr::core::stringw title;
    irr::core::stringw description;
    int kind = 2; // the level select lists the entries of its own kind
    // The level select's button for the entry; not owned, cleared when that screen goes.
    irr::gui::IGUIElement* menuItem = nullptr;
    float devBestTime = 0.0f; // seconds
    bool isFirstLevel = false;
    bool isHidden = false;
};

constexpr const char* kLevelListPath = "Content/Config/Levels.xml";

// Empties the list and reads the file; a missing file leaves it empty. Entries whose path
// breaks the content-path rule are left out with a warning.
void loadLevelList(const char* path = kLevelListPath);
std::vector<LevelEntry>& getLevelList();
// The first entry's path; "" without entries.
irr::core::stringc getFirstLevelPath();
// Entries of kind 2 that are not hidden.
int countListedLevels();
// The title of the entry with that path (exact first, then ignoring ASCII case), else the
// path's file name without folder and extension.
irr::core::stringw getLevelTitle(const irr::core::stringw& path);
// Forgets every entry's level-select button.
void clearLevelMenuItems();
