#include "characters/CharacterMotor.h"

void CharacterMotor::addImpulse(const irr::core::vector3df& /*impulse*/, std::uint8_t /*kind*/, bool /*airControl*/)
{
}

void CharacterMotor::launch() {}

void CharacterMotor::launchIfGrounded() {}

CharacterMotor& CharacterMotor::stepVertical(float /*dt*/, bool /*falling*/) { return *this; }

irr::core::vector3df CharacterMotor::stepMomentum(float /*dt*/, const irr::core::vector3df& move) { return move; }

void CharacterMotor::clearMomentum() {}

void CharacterMotor::land() {}
