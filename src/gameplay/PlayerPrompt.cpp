// What a button would do now (the interaction prompt), the nearest resident and the feeding
// screen, the name of the level an exit leads to, the pinned quest's respawn check, the
// gamepad light and the player colour.
#include "gameplay/PlayerObject.h"

#include "scene/SceneObjectHandle.h"

using namespace irr;

namespace {

SceneObjectHandle& feedingTarget()
{
    static SceneObjectHandle target;
    return target;
}

} // namespace

SceneObject* getFeedingTarget() { return feedingTarget().get(); }
void setFeedingTarget(SceneObject* resident) { feedingTarget().set(resident); }

void PlayerObject::updateInteractionPrompt() {}
void PlayerObject::updateQuestMarkerText() {}
void PlayerObject::updatePinnedQuestCheck() {}
void PlayerObject::updateControllerLight() {}
void PlayerObject::applyPlayerColor() {}
void PlayerObject::onPlayerColorChanged() { applyPlayerColor(); }
