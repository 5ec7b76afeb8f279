#pragma once

#include <irrTypes.h>

namespace irr::scene {
class ISceneNode;
}

// The enabled switch of the node's first animator with that id; false for a null node or
// when no animator of the game's own has it.
bool isAnimatorEnabledById(irr::scene::ISceneNode* node, irr::s32 animatorId);
