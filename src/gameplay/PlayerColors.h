#pragma once

// The colours the player may pick for the hands: a display colour and a texture folder per
// choice, read once from the player definition ("Color"N and "ColorPath"N, numbered from 1, at
// most ten). The tables fill on the first query that finds the definition and then stay.
// Main thread only.

#include <SColor.h>
#include <irrString.h>

class DefinitionCache;

// Fills the tables when they are empty, from the level manager's definition cache (or the
// given one); without the definition they stay empty and the next query tries again.
void loadPlayerColors(DefinitionCache* cache = nullptr);
// Opaque black outside the table.
irr::video::SColor getPlayerColor(int index);
// Empty outside the table.
irr::core::stringc getPlayerColorPath(int index);
int getPlayerColorCount();
// Empties the tables (a new content set: the next query reads the definition again).
void clearPlayerColors();
