#include "gameplay/BlorvinObject.h"

using namespace irr;

// ---- least behaviour until the accessories land ----

void BlorvinObject::applyAccessories() {}
void BlorvinObject::loadPartModel(PhysicsObject*, s32) {}
void BlorvinObject::updatePatchVisibility() {}
void BlorvinObject::updateSideHair(const PartTransform*, s32) {}
void BlorvinObject::preloadModels() {}
void BlorvinObject::makeMeshesUnique() {}
void BlorvinObject::setAltShaderVariant(bool on) { CharacterObject::setAltShaderVariant(on); }
bool BlorvinObject::hasHeadwear() const { return false; }
bool BlorvinObject::isModelPresent(const c8*) const { return false; }
