// The character's cursor on a waypoint path and the operations that move it.
#include "characters/CharacterObject.h"
#include "navigation/WaypointObject.h"

using namespace irr;
using core::vector3df;

void CharacterObject::reachWaypoint() {}

void CharacterObject::restorePathBehavior() {}

WaypointObject* CharacterObject::getPathWaypoint() { return nullptr; }

void CharacterObject::attachToPath(bool /*startAtClosest*/) {}

void CharacterObject::chooseNextWaypoint() {}

void CharacterObject::advanceAlongPath(float& /*time*/, vector3df& /*point*/, float /*dt*/, bool /*wrap*/) {}

void CharacterObject::protectStep() {}

bool CharacterObject::setTargetWaypoint(const ObjectReference& /*reference*/, bool /*startAtClosest*/)
{
    return false;
}

void CharacterObject::setParentWaypoint(const ObjectReference& /*reference*/, bool /*startAtClosest*/) {}

WaypointObject* CharacterObject::getSavedWaypoint() const { return dynamic_cast<WaypointObject*>(m_savedWaypoint.get()); }
WaypointObject* CharacterObject::getFollowedPathWaypoint() const
{
    return dynamic_cast<WaypointObject*>(m_pathWaypoint.get());
}
WaypointObject* CharacterObject::getCurrentWaypoint() const
{
    return dynamic_cast<WaypointObject*>(m_currentWaypoint.get());
}
WaypointObject* CharacterObject::getNextWaypoint() const { return dynamic_cast<WaypointObject*>(m_nextWaypoint.get()); }
WaypointObject* CharacterObject::getPreviousWaypoint() const
{
    return dynamic_cast<WaypointObject*>(m_previousWaypoint.get());
}
WaypointObject* CharacterObject::getLastFleeWaypoint() const
{
    return dynamic_cast<WaypointObject*>(m_lastFleeWaypoint.get());
}

bool CharacterObject::isPathSmooth() const { return false; }

float CharacterObject::getPathLength() const { return 0.0f; }
