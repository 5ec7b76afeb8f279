// Tool use: the script's tool choice, placing a trap with its preview and the deploy flight,
// switching tools, the lure sling and the gamepad trigger effects.
#include "gameplay/PlayerObject.h"

using namespace irr;

void PlayerObject::updateToolUse() {}
void PlayerObject::updateToolSwitching() {}
void PlayerObject::updateLureSling() {}
void PlayerObject::updateTrapControl() {}
void PlayerObject::playLureTossSound() {}
void PlayerObject::getPlacementWobble(core::vector3df& /*out*/) {}
