#include "characters/CharacterObject.h"

using namespace irr;

void CharacterObject::updateNavObstacle(bool /*present*/) {}

core::vector3df CharacterObject::getFootPosition() const { return m_footPosition; }

float CharacterObject::getRadius() const { return m_controllerExtents.X * 0.5f; }

float CharacterObject::getControllerHeight() const { return m_controllerExtents.Y; }
