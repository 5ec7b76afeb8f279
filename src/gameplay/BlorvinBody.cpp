#include "gameplay/BlorvinObject.h"

using namespace irr;

// ---- least behaviour until the body lands ----

void BlorvinObject::getPartAttachment(s32, core::vector3df&, core::vector3df&, core::stringc&, core::stringc&) const {}
core::stringw BlorvinObject::getPartModelPath(s32) const { return core::stringw(); }
core::stringw BlorvinObject::getPatchModelPath(s32) const { return core::stringw(); }
PartPopKeys BlorvinObject::buildPartPopKeys(s32) { return PartPopKeys(); }
void BlorvinObject::buildBodyParts() {}
void BlorvinObject::removeBodyParts() {}
PhysicsObject* BlorvinObject::getPartNode(s32 slot) const
{
    return slot >= 0 && slot < BPS_COUNT ? m_parts[static_cast<size_t>(slot)].partObject : nullptr;
}
void BlorvinObject::collectPartNodes(core::array<PhysicsObject*>& out) const { out.clear(); }
const core::stringc& BlorvinObject::getPartDefinition(s32 slot) const
{
    static const core::stringc empty;
    return slot >= 0 && slot < BPS_COUNT ? m_parts[static_cast<size_t>(slot)].definitionPath : empty;
}
PhysicsObject* BlorvinObject::getPatch(s32 patch) const
{
    return patch >= 0 && patch < kPatchCount ? m_patches[static_cast<size_t>(patch)] : nullptr;
}
void BlorvinObject::mergePartMeshes() {}
void BlorvinObject::recordBodyMeshCounts(scene::ISkinnedMesh*) {}
void BlorvinObject::restoreBodyMesh() {}
bool BlorvinObject::isBodyMeshMerged() const { return m_mergedBodyMesh != nullptr; }
void BlorvinObject::startPartPopAnimation(s32, PhysicsObject*) {}
void BlorvinObject::onPartTransformFinished(TimedAnimator*) {}
AnimatorRoot* BlorvinObject::attachLimbBoneController(PhysicsObject*) { return nullptr; }
void BlorvinObject::renderWithParts() {}
