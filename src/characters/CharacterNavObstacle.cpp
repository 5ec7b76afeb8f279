// The hole a standing character cuts into its navigation mesh, so that others plan round it.
#include "characters/CharacterMotor.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "navigation/NavMeshObject.h"

#include <algorithm>

using namespace irr;

void CharacterObject::updateNavObstacle(bool present)
{
    if (!runState().runtimeActive)
        return;
    auto* mesh = dynamic_cast<NavMeshObject*>(m_navMesh.get());
    if (!mesh)
        return;
    // A character in the air cuts no hole where it happens to be.
    if (present && m_motor->airborne)
        return;
    mesh->updateObstacle(this, present);
}

core::vector3df CharacterObject::getFootPosition() const { return m_footPosition; }

float CharacterObject::getRadius() const { return m_controllerExtents.X * 0.5f; }

float CharacterObject::getControllerHeight() const
{
    const float height = m_controllerShape == CCS_CAPSULE ? m_controllerExtents.Y - m_controllerExtents.X
                                                          : m_controllerExtents.Y;
    return std::max(0.0f, height);
}
