// The player's full-screen tools (the scope and the journal), the UI requests of scripts, and
// the camera's look target.

#include "gameplay/PlayerObject.h"

using namespace irr;

void PlayerObject::updateScope() {}
void PlayerObject::updateJournalInput() {}
void PlayerObject::applyPendingUiRequest() {}
void PlayerObject::openScope() {}
void PlayerObject::requestScopeClose() {}
void PlayerObject::setLookTarget(const c8*) {}
