#include "gameplay/BlorvinObject.h"

using namespace irr;

// ---- least behaviour until feeding lands ----

void BlorvinObject::feed(const c8*, bool, bool) {}
void BlorvinObject::setNextFeedPart(s32 slot) { m_nextFeedPart = slot == 1 ? 2 : slot; }
void BlorvinObject::queueTransformation(s32, const c8*, f32, bool) {}
void BlorvinObject::onDigestFinished(TimedAnimator*) {}
void BlorvinObject::setPartDefinition(s32, const c8*, bool) {}
void BlorvinObject::setPartDefinitionPath(s32, const c8*) {}
void BlorvinObject::transformWith(const c8*) {}
void BlorvinObject::loseOnePart() {}
void BlorvinObject::randomiseFromHistory(bool) {}
void BlorvinObject::restoreTransforms() {}
void BlorvinObject::recordFeedingState() {}
void BlorvinObject::setLimbsLocked(const c8* text) { m_limbsLocked = text ? text : ""; }
void BlorvinObject::unlockLimb(s32) {}
void BlorvinObject::unlockRandomLimb() {}
void BlorvinObject::spawnOldPart(PhysicsObject*, s32) {}
void BlorvinObject::applyPoopTime() {}
void BlorvinObject::countTransformedParts() {}
void BlorvinObject::lockUntransformedLimbs() {}
bool BlorvinObject::playReaction(const c8*) { return false; }
void BlorvinObject::playFootstepSound(s32 foot, const core::vector3df& position, const core::vector3df& groundNormal,
                                      bool force)
{
    CharacterObject::playFootstepSound(foot, position, groundNormal, force);
}
