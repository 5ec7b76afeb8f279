#pragma once

// The game's creature list: one definition whose attribute values (after its own "Path") are
// the definition paths of every creature, in the order the loading screen's sticker wall, the
// quests' creature groups and the capture challenges walk them.

#include <irrArray.h>
#include <irrString.h>

class DefinitionCache;

constexpr const char* kCreatureListPath = "Content/Definitions/Munchkits.xml";

// Empties out, then appends every creature definition path of the list that keeps to the
// content-path rule (a path that breaks it is left out with a warning). Empty when the list
// definition is missing.
void listCreatureDefinitions(DefinitionCache& cache, irr::core::array<irr::core::stringc>& out);
