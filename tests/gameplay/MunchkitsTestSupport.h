#pragma once
// Reaches into a creature's run-time state for tests: the fields no public accessor shows.

#include "gameplay/MunchkitsObject.h"

struct MunchkitsTestAccess
{
    static float& respawnTimer(MunchkitsObject& c) { return c.m_respawnTimer; }
    static float& respawnTimeOfDay(MunchkitsObject& c) { return c.m_respawnTimeOfDay; }
    static CreatureMarker& marker(MunchkitsObject& c) { return c.m_marker; }
    static std::unique_ptr<Expression>& shelterExpression(MunchkitsObject& c) { return c.m_shelterExpression; }
    static SceneObjectHandle& shelterClass(MunchkitsObject& c) { return c.m_shelterClass; }
    static SceneObjectHandle& timeOfCaptureVariable(MunchkitsObject& c) { return c.m_timeOfCaptureVariable; }
    static bool& forceRespawn(MunchkitsObject& c) { return c.m_forceRespawn; }
    static irr::core::stringc& markerPath(MunchkitsObject& c) { return c.m_markerPath; }
    static irr::core::stringc& queuedEmojiPath(MunchkitsObject& c) { return c.m_queuedEmojiPath; }
    static float& emojiTimer(MunchkitsObject& c) { return c.m_emojiTimer; }
    static float& hideBlend(MunchkitsObject& c) { return c.m_hideBlend; }
    static float& timeSinceMarkerShown(MunchkitsObject& c) { return c.m_timeSinceMarkerShown; }
    static bool& markerPopInArmed(MunchkitsObject& c) { return c.m_markerPopInArmed; }
    static irr::s32& spawnTime(MunchkitsObject& c) { return c.m_spawnTime; }
    static auto& statusTags(MunchkitsObject& c) { return c.m_statusTags; }
    static irr::u32& lastFootstepTime(MunchkitsObject& c) { return c.m_lastFootstepTime; }
    static float& playerDistance(MunchkitsObject& c) { return c.m_playerDistance; }
    static float& cameraDistance(MunchkitsObject& c) { return c.m_cameraDistance; }
    static float& targetFlightBoost(MunchkitsObject& c) { return c.m_targetFlightBoost; }
    static float& flightBoost(MunchkitsObject& c) { return c.m_flightBoost; }
    static bool& wasHidden(MunchkitsObject& c) { return c.m_wasHidden; }
    static float& poofClock(MunchkitsObject& c) { return c.m_poofClock; }
    static float& nearTimer(MunchkitsObject& c) { return c.m_nearTimer; }
    static float& pursuit(MunchkitsObject& c) { return c.m_pursuit; }
    static bool& isPathVisible(MunchkitsObject& c) { return c.m_isPathVisible; }
    static bool& isCaptured(MunchkitsObject& c) { return c.m_isCaptured; }
    static bool& poofed(MunchkitsObject& c) { return c.m_poofed; }
    static bool& wasCaught(MunchkitsObject& c) { return c.m_wasCaught; }
    static bool& respawnOnlyAfterPoof(MunchkitsObject& c) { return c.m_respawnOnlyAfterPoof; }
    static bool& fleeing(MunchkitsObject& c) { return c.m_fleeing; }
    static bool& despawned(MunchkitsObject& c) { return c.m_despawned; }
    static bool& falling(MunchkitsObject& c) { return c.m_falling; }
    static bool& landedSound(MunchkitsObject& c) { return c.m_landedSound; }
    static bool& netReachable(MunchkitsObject& c) { return c.m_netReachable; }
    static ObjectReference& spawnGateReference(MunchkitsObject& c) { return c.m_spawnGateReference; }
    static ObjectReference& onCaptureTrigger(MunchkitsObject& c) { return c.m_onCaptureTrigger; }
    static ObjectReference& onSpawnTrigger(MunchkitsObject& c) { return c.m_onSpawnTrigger; }
    static bool& spawnGateOpen(MunchkitsObject& c) { return c.m_spawnGateOpen; }
    static SceneObjectHandle& closestUnoccupiedShelterVariable(MunchkitsObject& c) { return c.m_closestUnoccupiedShelterVariable; }
    static SceneObjectHandle& closestShelterVariable(MunchkitsObject& c) { return c.m_closestShelterVariable; }
    static SceneObjectHandle& fightPartnerVariable(MunchkitsObject& c) { return c.m_fightPartnerVariable; }
    static SceneObjectHandle& fightPartner(MunchkitsObject& c) { return c.m_fightPartner; }
    static SceneObjectHandle& currentBehavior(MunchkitsObject& c) { return c.m_currentBehavior; }
    static SceneObjectHandle& shownPath(MunchkitsObject& c) { return c.m_shownPath; }
    static SceneObjectHandle& pathToShow(MunchkitsObject& c) { return c.m_pathToShow; }
    static bool& invisibleFarAway(MunchkitsObject& c) { return c.m_invisibleFarAway; }
    static bool& captureVolumePending(MunchkitsObject& c) { return c.m_captureVolumePending; }
    static bool& sensed(MunchkitsObject& c) { return c.m_sensed; }
    static TagRef& fleeingTag(MunchkitsObject& c) { return c.m_fleeingTag; }

    // ---- object ----

    // (end of object)

    // ---- behaviour ----

    // (end of behaviour)

    // ---- marker ----

    // (end of marker)
};
