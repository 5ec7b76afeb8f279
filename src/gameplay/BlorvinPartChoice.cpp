#include "gameplay/BlorvinObject.h"

using namespace irr;

// ---- least behaviour until the part choice lands ----

s32 BlorvinObject::choosePartFor(const c8*, bool) { return BPS_BODY; }
bool BlorvinObject::isSlotEligibleInTier(s32, s32) { return false; }
bool BlorvinObject::isLimbUnlocked(s32) { return false; }
void BlorvinObject::lockLimb(s32) {}
s32 BlorvinObject::getUnlockTier() { return 3; }
bool BlorvinObject::canTransformPart(s32) { return false; }
s32 BlorvinObject::getSubstitutePart(s32) const { return -1; }
bool BlorvinObject::hasPartDefinition(s32) const { return false; }
bool BlorvinObject::isPartTransformed(int) { return false; }
bool BlorvinObject::isPartTransformedTo(int, const char*) { return false; }
bool BlorvinObject::hasAnyTransformedPart() const { return false; }
bool BlorvinObject::isFullyTransformed() const { return false; }
int BlorvinObject::countPartsWithDefinition(const char*) { return 0; }
int BlorvinObject::countPartsInGroup(const char*) { return 0; }
bool BlorvinObject::isPartInGroup(int, const char*) { return false; }
bool BlorvinObject::isCreatureRequestedForPart(s32, const c8*) { return false; }
