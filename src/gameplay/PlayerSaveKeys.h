#pragma once

// The save-slot keys the player keeps: the pack limit and the lure slots' save names (one per
// slot, empty for a slot without a definition). Each key remembers where the save found it.

#include "gameplay/PlayerObject.h"
#include "levels/SaveManager.h"

#include <vector>

struct PlayerObject::SaveKeys
{
    SaveAttributeName packLimit{"InventoryLimit"};
    std::vector<SaveAttributeName> lureSaveNames;
};
