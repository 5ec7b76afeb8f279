#include "gameplay/MunchkitsObject.h"

void CreatureMarker::build(CharacterObject& /*creature*/) { m_built = false; }
void CreatureMarker::forgetNodes() { m_built = false; }

void MunchkitsObject::showEmoji(const irr::c8* /*path*/, float duration)
{
    m_emojiTimer = duration;
    m_timeSinceMarkerShown = 0.0f;
}
void MunchkitsObject::setMarkerPath(const irr::c8* path) { m_markerPath = path ? path : ""; }
void MunchkitsObject::playMarkerAnimation(const irr::c8* /*file*/) {}
void MunchkitsObject::showBehaviorEmoji(SceneObject* /*behavior*/) {}
void MunchkitsObject::resetMarker() { m_markerPopInArmed = true; }
void MunchkitsObject::updateMarker() {}
void MunchkitsObject::scaleMarkerByDistance() {}
ClassObject* MunchkitsObject::getShelterClass() const { return nullptr; }

void MunchkitsObject::OnRegisterSceneNode() { CharacterObject::OnRegisterSceneNode(); }
void MunchkitsObject::removeDebugChildren()
{
    CharacterObject::removeDebugChildren();
    m_marker.forgetNodes();
}
