#include "characters/CharacterObject.h"

using namespace irr;

void CharacterObject::updateCharacter() {}

void CharacterObject::createWaterRipples() {}

core::vector3df CharacterObject::getLinearVelocity() const { return PhysicsObject::getLinearVelocity(); }
