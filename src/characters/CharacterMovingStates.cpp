// The steps of the moving states: walking, jumping, flying, the flying stops and the player's
// walking, stopping and jumping.
#include "characters/CharacterObject.h"

#include "characters/CharacterStates.h"

using namespace irr;
using core::vector3df;

void CharacterObject::enterWalking(CharacterStateBase& state) { enterStateCommon(state); }
void CharacterObject::walkingStep() { executeStateCommon(); }
void CharacterObject::enterJumping(CharacterStateBase& state) { enterStateCommon(state); }
void CharacterObject::jumpingStep() { executeStateCommon(); }
void CharacterObject::flyingStep() { executeStateCommon(); }
void CharacterObject::hoverStep() { executeStateCommon(); }
bool CharacterObject::flyingRetryProbe() { return false; }
void CharacterObject::playerWalkingStep() { executeStateCommon(); }
void CharacterObject::playerStoppedStep()
{
    stoppedStep();
    idleBreak();
}
void CharacterObject::enterPlayerJump(CharacterStateBase& state) { enterStateCommon(state); }
void CharacterObject::playerJumpStep() { executeStateCommon(); }

bool CharacterObject::getCameraRelativeInput(vector3df& input, vector3df& cameraForward, bool& firstPerson)
{
    input = cameraForward = vector3df(0, 0, 0);
    firstPerson = false;
    return false;
}
