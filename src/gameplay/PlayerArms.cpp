// The player's hands: the arms rig in front of the camera, the hand and held-object models,
// the flights of a deployed tool out of the hand and of a collected tool into it, the grab
// timers' ends, delayed burning and freezing, and the placement preview's overlay draw.

#include "gameplay/PlayerObject.h"

#include "scene/ClassObject.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectTypes.h"

using namespace irr;

void PlayerObject::resolvePrefabObjects()
{
    m_armsRig.set(findPrefabObject(kArmsRigId, SOT_CHARACTER));
    m_armsAuxiliary.set(findPrefabObject(kArmsAuxiliaryId, SOT_PHYSICS));
    m_armsSecondary.set(findPrefabObject(kArmsSecondaryId, SOT_PHYSICS));
    m_handModel.set(findPrefabObject(kHandModelId, SOT_PHYSICS));
    m_cameraObject.set(findPrefabObject(kCameraObjectId, SOT_CAMERA));
    ObjectReference throughCamera("@1000.700");
    m_triggerEventObjects[0].set(resolveObjectReferenceQuiet(this, throughCamera, SOT_TRIGGER_EVENT));
    throughCamera.parse("@1000.35");
    m_triggerEventObjects[1].set(resolveObjectReferenceQuiet(this, throughCamera, SOT_TRIGGER_EVENT));
    m_triggerEventObjects[2].set(findPrefabObject(kTempObjectId, SOT_TRIGGER_EVENT));
    m_triggerEventObjects[3].set(findPrefabObject(kTempObjectSecondId, SOT_TRIGGER_EVENT));
    m_hookshotRig.set(findPrefabObject(kHookshotRigId, SOT_CLASS));
    m_shakeNode.set(findPrefabObject(kShakeNodeId, 0));
    // The hands never bend the grass.
    for (SceneObjectHandle* part : {&m_armsRig, &m_armsAuxiliary, &m_armsSecondary})
        if (SceneObject* object = part->get())
            if (PropertyRef grass = object->getAttribute("GrassReacts"))
                grass.set(false);
}

void PlayerObject::setArmsAnimation(s32, const c8*) {}
void PlayerObject::setCharacterAnimationById(s32, SceneObject*, s32, const c8*) {}
void PlayerObject::setSecondRigAnimation(s32, const c8*) {}
void PlayerObject::onArmsAnimationEvent(s32, const c8*) {}
bool PlayerObject::isArmsAnimationBusy(bool) { return false; }
void PlayerObject::hideTempObjectForJournal() {}
void PlayerObject::showTempObjectAfterJournal() {}
void PlayerObject::stepDeployArc(f32) {}
void PlayerObject::finishDeploy() {}
void PlayerObject::stepPickupArc(f32) {}
void PlayerObject::finishToolPickup() {}
void PlayerObject::finishGrab() {}
void PlayerObject::finishLurePickup() {}
void PlayerObject::checkLurePickupDestroyed(f32) {}
void PlayerObject::scheduleBurn(f32) {}
void PlayerObject::scheduleFreeze(f32) {}
void PlayerObject::drawPlacementPreview() {}
void PlayerObject::forgetTool(ClassObject*) {}
