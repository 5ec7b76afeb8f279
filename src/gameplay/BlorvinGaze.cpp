#include "gameplay/BlorvinObject.h"

#include <IBoneSceneNode.h>

using namespace irr;

// ---- least behaviour until the gaze lands ----

void BlorvinObject::chooseLookTarget(LookChoice& out) { out = LookChoice(); }
void BlorvinObject::bindFaceJoints() {}
scene::IBoneSceneNode* BlorvinObject::getJointNode(const c8*) const { return nullptr; }
core::vector3df BlorvinObject::getJointPosition(const c8*) const { return getAbsolutePosition(); }
core::matrix4 BlorvinObject::getJointTransform(const c8*) const { return getAbsoluteTransformation(); }
core::vector3df BlorvinObject::getPartAttachPosition(s32) const { return getAbsolutePosition(); }
core::vector3df BlorvinObject::getUpperFocusPosition() const { return getTopPosition(); }
core::vector3df BlorvinObject::getCenterFocusPosition() const { return getAbsolutePosition(); }
CharacterObject* BlorvinObject::findTalkingCharacter() const { return nullptr; }
void BlorvinObject::createQuestSticker() {}
void BlorvinObject::setLookAtTarget(SceneObject* target) { m_lookAtTarget.set(target); }
SceneObject* BlorvinObject::getLookAtTarget() const { return m_lookAtTarget.get(); }
scene::IBoneSceneNode* BlorvinObject::upperJawJointNode() const { return nullptr; }
scene::IBoneSceneNode* BlorvinObject::spineJointNode() const { return nullptr; }
