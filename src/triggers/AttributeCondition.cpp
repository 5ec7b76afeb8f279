#include "triggers/AttributeCondition.h"

#include "triggers/Condition.h"

void Condition::notifyTagAdded(SceneObject*, irr::s32) {}
void Condition::notifyTagRemoved(SceneObject*, irr::s32) {}

void registerAttributeCondition() {}
