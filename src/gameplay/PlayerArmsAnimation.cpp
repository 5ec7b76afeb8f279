// The arms rig's state and its per-tick choice of locomotion set and one-shot animations.
#include "gameplay/PlayerObject.h"

using namespace irr;

void PlayerObject::setArmsState(s32 state) { m_armsState = state; }
void PlayerObject::updateArmsAnimation() {}
void PlayerObject::playAfterDeployAnimation(s32 /*toolKind*/) {}
