// The movement planner and the velocity step: where a character wants to go this update, and
// how far it moves towards it.
#include "characters/CharacterObject.h"

using namespace irr;
using core::vector3df;

vector3df CharacterObject::getDesiredDirection(bool direct)
{
    vector3df desired;
    planMovement(desired, direct);
    return desired;
}

void CharacterObject::planMovement(vector3df& /*desired*/, bool /*direct*/) {}

void CharacterObject::velocityStep(const vector3df& /*direction*/, const vector3df& /*up*/, vector3df& displacement,
                                   f32 /*turnThreshold*/)
{
    displacement = vector3df(0, 0, 0);
}

bool CharacterObject::isFloorAligned() const
{
    return m_rotateToFloorNormal && m_climbLimitCosine <= 0.0f && !isFlying();
}
