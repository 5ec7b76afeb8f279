#include "characters/CharacterObject.h"

using namespace irr;

core::vector3df CharacterObject::predictPosition(float /*time*/, const core::vector3df& start) { return start; }

float CharacterObject::getAcceleration() const { return m_acceleration; }

float CharacterObject::getWalkForwardInput() { return 0.0f; }

float CharacterObject::getWalkBackwardInput() { return 0.0f; }

float CharacterObject::getForwardInput() { return 0.0f; }

float CharacterObject::getSideInput() { return 0.0f; }

core::vector3df CharacterObject::getForwardDirection() { return core::vector3df(0.0f, 0.0f, 1.0f); }

void CharacterObject::turnStep() {}
