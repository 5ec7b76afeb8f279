// Which actions the player may take now, and whether it may interact or be saved.

#include "gameplay/PlayerObject.h"

using namespace irr;

bool PlayerObject::isActionAllowed(s32) { return true; }
bool PlayerObject::isFreeToInteract() { return true; }
bool PlayerObject::hasSeveralLures() const { return false; }
bool isPlayerIdleForSave() { return false; }
