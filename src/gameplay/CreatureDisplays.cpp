// The level's creature displays, filled at each level start, and the pinned quest's respawn
// of a creature every one of whose kind was caught long ago.
#include "gameplay/PlayerObject.h"

using namespace irr;

void PlayerObject::fillCreatureDisplays() {}
void PlayerObject::respawnForQuest(const char* /*definitionPath*/) {}
