#pragma once
// Small look-ups the player's files share: the running game's save slot and definitions, the
// UI sounds, and definition colours packed as the HUD takes them.

#include <SColor.h>

class DefinitionCache;
class SaveManager;

// Null outside a running level.
SaveManager* playerSaves();
DefinitionCache* playerDefinitions();
// One of the UI sounds by id; nothing without a sound manager.
void playPlayerUiSound(irr::s32 id);
// A level change is under way (the input context's answer when it gives one, else the level
// manager's).
bool isLevelChanging();
// A 0..1 colour as ARGB bytes, each channel times 255, rounded (else cut off), kept in 0..255.
irr::u32 packDefinitionColor(const irr::video::SColorf& color, bool rounded);
