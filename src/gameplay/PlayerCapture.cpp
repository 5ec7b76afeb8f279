// Taking things into the pack: the pick-up dispatch by category, the catch of a creature, the
// collection of tools and lures, and the hand net's model and per-tick targeting.

#include "gameplay/PlayerObject.h"

using namespace irr;

void PlayerObject::pickUp(SceneObject*) {}
void PlayerObject::captureObject(SceneObject*) {}
void PlayerObject::pickUpTool(SceneObject*) {}
void PlayerObject::pickUpLure(SceneObject*) {}
void PlayerObject::updateNet() {}
void PlayerObject::playNetGrabAnimation() {}
void PlayerObject::playPickupAnimation() {}
void PlayerObject::loadNetModel() {}
void PlayerObject::setHandModelsVisible(bool) {}
void PlayerObject::setNetAnimation(const c8*, const c8*) {}
