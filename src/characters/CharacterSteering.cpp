// Steering over the navigation mesh and avoidance of the characters and objects nearby.
#include "characters/CharacterObject.h"

using namespace irr;
using core::vector3df;

void CharacterObject::steerOnNavMesh(SceneObject* /*goal*/, vector3df& move) { move = vector3df(0, 0, 0); }

int CharacterObject::collectAvoidanceCircles(const std::vector<SceneObject*>& /*candidates*/)
{
    m_nearestNeighbourRadius = 0.0f;
    return 0;
}

bool CharacterObject::computeAvoidanceVelocity(vector3df& /*velocity*/, const std::vector<SceneObject*>& /*candidates*/)
{
    m_avoidanceActive = false;
    return false;
}
