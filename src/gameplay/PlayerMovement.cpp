// The player's movement, falling, landing, footsteps, camera shakes and rumble.

#include "gameplay/PlayerObject.h"

using namespace irr;
using core::vector3df;

PlayerObjectWalkingState* PlayerObjectWalkingState::getInstance()
{
    static PlayerObjectWalkingState instance;
    return &instance;
}

float PlayerObject::getWalkSpeed() const { return CharacterObject::getWalkSpeed(); }

void PlayerObject::playLandingSound() { CharacterObject::playLandingSound(); }

snd::EventInstance PlayerObject::playSurfaceSound(const c8* soundName, const vector3df& position, bool withMaterial)
{
    return CharacterObject::playSurfaceSound(soundName, position, withMaterial);
}

float PlayerObject::getWalkForwardInput() { return CharacterObject::getWalkForwardInput(); }
float PlayerObject::getWalkBackwardInput() { return CharacterObject::getWalkBackwardInput(); }
float PlayerObject::getForwardInput() { return CharacterObject::getForwardInput(); }
float PlayerObject::getSideInput() { return CharacterObject::getSideInput(); }
vector3df PlayerObject::getForwardDirection() { return CharacterObject::getForwardDirection(); }

vector3df PlayerObject::getRightDirection()
{
    vector3df right(1.0f, 0.0f, 0.0f);
    getAbsoluteTransformation().rotateVect(right);
    return right;
}

void PlayerObject::playFootstepSound(s32 foot, const vector3df& position, const vector3df& groundNormal, bool force)
{
    CharacterObject::playFootstepSound(foot, position, groundNormal, force);
}

void PlayerObject::onLanded() {}
void PlayerObject::updateNavObstacle(bool add) { CharacterObject::updateNavObstacle(add); }
void PlayerObject::turnStep() { CharacterObject::turnStep(); }
void PlayerObject::updateFall() {}
void PlayerObject::endFall() {}
void PlayerObject::renewJumpLockout() {}
void PlayerObject::countDownJumpLockout(float) {}
void PlayerObject::shakeCamera(float, bool) {}
void PlayerObject::rumble(float, float, float, float) {}
void PlayerObject::queueRumble(const RumbleRequest*) {}
void PlayerObject::applyLandingShake(float) {}

void PlayerObject::applyForce(const vector3df& force, const vector3df& torque, int forceMode, int torqueMode,
                              bool persistent, bool liftLimit)
{
    CharacterObject::applyForce(force, torque, forceMode, torqueMode, persistent, liftLimit);
    m_pushedThisTick = true;
}

void PlayerObject::onTagAdded(s32 tagId) { CharacterObject::onTagAdded(tagId); }
void PlayerObject::teleport(const vector3df& position) { CharacterObject::teleport(position); }
