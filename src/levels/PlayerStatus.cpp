#include "levels/PlayerStatus.h"

namespace {
bool suspicionTableLoaded = false;
}

// The table's entries come with the player-status configuration.
void PlayerStatus::loadSuspicionTable() { suspicionTableLoaded = true; }
void PlayerStatus::freeSuspicionTable() { suspicionTableLoaded = false; }
bool PlayerStatus::isSuspicionTableLoaded() { return suspicionTableLoaded; }
