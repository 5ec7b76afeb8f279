/*
 * Writes a character's settings as named attributes and, in a running game, its progress along its
 * path and its current behaviour too. One method marks the attributes a write may leave out, the
 * other puts out the values, and both ask the same test whether the full state is wanted. Each
 * lets PhysicsObject do its part first. The target list has a writer of its own, which flattens
 * the entries into numbered keys.
 */
#include "characters/CharacterObject.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterStateMachine.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "navigation/WaypointObject.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "triggers/Expression.h"

#include <IAttributes.h>

#include <algorithm>
#include <cstdio>

using namespace irr;

namespace {

// An empty, null-ended list: animation names are written as enums without a fixed set of choices.
const c8* const kNoLiterals[] = {nullptr};

// Indexed by CharacterAnimationSlot, like the defaults below, so the order of both tables must
// follow that enum.
const c8* const kAnimationKeys[CAS_COUNT] = {
    "WalkingAnimName",    "StoppedAnimName",     "ReactingAnimName",      "FlyingAnimName",
    "StrafeLeftAnimName", "StrafeRightAnimName", "TurnClockwiseAnimName", "TurnCounterClockwiseAnimName"};
// A null entry means the slot has no default and its name is written even when empty.
const c8* const kStrafeAndTurnDefaults[CAS_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, "StrafeLeft", "StrafeRight", "TurnClockwise", "TurnCounterClockwise"};

// Checkpoints and saves keep run-time values and defaults too; so do behaviour blocks.
bool writesFullState(const io::SAttributeReadWriteOptions* options)
{
    return hasWriteFlag(options, EARWF_FULL_STATE) || hasWriteFlag(options, EARWF_WRITE_ALL);
}

// Only the program's own AttributeSet can keep the kind of a text; another implementation gets a
// plain string. A null text is written as an empty one.
void addText(io::IAttributes* out, const c8* name, const c8* text, TextKind kind)
{
    if (auto* own = dynamic_cast<AttributeSet*>(out))
        own->addText(name, text ? text : "", kind);
    else
        out->addString(name, text ? text : "");
}

} // namespace

void CharacterObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    PhysicsObject::chooseAttributesToWrite(filter, options);
    // The states are written only from a running game that has entered one.
    if (!runState().runtimeActive || !m_movementMachine->getCurrentState()) {
        filter.skip("CurrentState");
        filter.skip("DefaultState");
        filter.skip("PreviousState");
    }
    if (writesFullState(options))
        return;
    // These three are left out whatever their value; the ones below only while they hold the value
    // tested for, such as a scalar of 2.
    filter.skip("IsTalking");
    filter.skip("ReversePath");
    filter.skip("BehaviorLocked");
    if (m_startingDistanceScalar == 2.0f)
        filter.skip("StartingDistanceScalar");
    if (m_grassReacts)
        filter.skip("GrassReacts");
    if (!m_footstepPoof)
        filter.skip("FootstepPoof");
    if (!m_soundsDuringCutscene)
        filter.skip("SoundsDuringCutscene");
    if (m_drawFootsteps)
        filter.skip("DrawFootsteps");
}

void CharacterObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    const bool full = writesFullState(options);
    PhysicsObject::serializeAttributes(out, options);

    addText(out, "DefaultBehavior", m_defaultBehavior.getText(), TextKind::Ids);
    // The clamp keeps the index inside the literals: a state of 20 is written as entry 13.
    out->addEnum("StartState", characterStateLiterals[std::clamp(m_startState, 0, 13)], characterStateLiterals);
    writeTargetSelectors(out);
    out->addFloat("RotateSpeed", m_rotateSpeed);
    out->addFloat("Acceleration", m_acceleration);
    // A strafe-left name of "StrafeLeft" or an empty one is left out of an ordinary write but kept
    // in a full one; a name of "Limp" is written in both.
    for (s32 slot = 0; slot < CAS_COUNT; ++slot) {
        const core::stringc& name = getAnimationName(static_cast<CharacterAnimationSlot>(slot));
        // The strafe and turn names are written only when they say something.
        if (const c8* fallback = kStrafeAndTurnDefaults[slot]; fallback && !full && (name.empty() || name == fallback))
            continue;
        out->addEnum(kAnimationKeys[slot], name.c_str(), kNoLiterals);
    }
    out->addBool("ApplyGravityToAnimators", m_applyGravityToAnimators);
    addText(out, "NoCollideKinematicIDs", m_noCollideExpression->getText(), TextKind::Expression);
    out->addBool("StopForPlayer", m_stopForPlayer);
    out->addBool("PlayerControlled", m_playerControlled);
    // The waypoint settings depend on two flags: a player-controlled character writes none of
    // them, and one that does not use waypoints writes just the flag.
    if (!m_playerControlled) {
        out->addBool("UseWaypoints", m_useWaypoints);
        if (m_useWaypoints) {
            addText(out, "ParentWaypointID", m_parentWaypointId.getText(), TextKind::Ids);
            out->addEnum("PathBehavior", pathBehaviorLiterals[std::clamp(m_pathBehavior, 0, 12)], pathBehaviorLiterals);
        }
    }
    out->addVector3d("Jump", getJumpVector());
    if (!runState().runtimeActive)
        return;
    // Where the character is on its path: steps from the path's first waypoint.
    s32 index = 0;
    auto* at = dynamic_cast<WaypointObject*>(m_pathWaypoint.get());
    SceneObject* current = m_currentWaypoint.get();
    // Counts the links from the path's first waypoint to the current one: on A, B, C with C
    // current the index is 2. The seen list ends the walk on a path that loops without reaching
    // the current waypoint. The index is then 0, the same as for standing at the first waypoint.
    if (at && current && at != current) {
        std::vector<const WaypointObject*> seen;
        while (at && at != current && std::find(seen.begin(), seen.end(), at) == seen.end()) {
            seen.push_back(at);
            at = at->getNextWaypoint();
            ++index;
        }
        if (at != current)
            index = 0;
    }
    out->addInt("WaypointIndex", index);
    out->addBool("IsGoingBack", m_isGoingBack);
    out->addVector3d("Direction", m_heading);
    out->addFloat("TargetSplineTime", m_pathTime);
    if (m_behaviorMachine->getCurrentState() && !m_currentBehaviorName.empty())
        out->addString("CurrentBehavior", m_currentBehaviorName.c_str());
}

// Target numbers start at 1 and rise without gaps, as k moves on only when a number is used. An
// empty list writes nothing, not even PlayerPriority.
void CharacterObject::writeTargetSelectors(io::IAttributes* out) const
{
    const std::size_t n = m_targetSelectors.size();
    s32 k = 1;
    bool playerMarked = false;
    c8 key[48];
    for (std::size_t j = 0; j < n; ++j) {
        const TargetSelector& entry = m_targetSelectors[j];
        // A target without text is still written when it is the last entry, or when it is fourth
        // from the end and a player entry follows. With four entries, a blank target and then
        // walk, run and crouch, the blank one becomes Target1, "[Player]" becomes Target2 and the
        // three distances follow under their own keys.
        const bool listedTarget =
            entry.playerMode == TPM_NOT_PLAYER
            && (entry.targetExpression.hasText() || j + 1 == n
                || (n >= 4 && j == n - 4 && m_targetSelectors[j + 1].playerMode != TPM_NOT_PLAYER));
        if (listedTarget) {
            std::snprintf(key, sizeof(key), "Target%d", k);
            addText(out, key, entry.targetExpression.getText(), TextKind::Expression);
            std::snprintf(key, sizeof(key), "Target%dDistance", k);
            out->addFloat(key, entry.Distance);
            std::snprintf(key, sizeof(key), "Target%dPriority", k);
            out->addFloat(key, entry.Priority);
            std::snprintf(key, sizeof(key), "Target%dStoppingDistance", k);
            out->addFloat(key, entry.StoppingDistance);
            // A player entry with a negative distance writes no distance and does not bring out
            // the marker.
            ++k;
        } else if (entry.playerMode >= TPM_WALKING && entry.playerMode <= TPM_CROUCHING && entry.Distance >= 0.0f) {
            if (!playerMarked) {
                // The marker takes a number of its own, so that the next target does not
                // overwrite it under the same key.
                std::snprintf(key, sizeof(key), "Target%d", k);
                out->addString(key, "[Player]");
                ++k;
                playerMarked = true;
            }
            static const c8* const playerKeys[] = {"PlayerWalkDistance", "PlayerRunDistance", "PlayerCrouchDistance"};
            // The mode itself is the index, so walking, running and crouching must keep the values
            // 0 to 2 in this order.
            out->addFloat(playerKeys[entry.playerMode], entry.Distance);
        }
        // The priority comes from the last entry, whichever kind it is; those of earlier player
        // entries are not written.
        if (j + 1 == n)
            out->addFloat("PlayerPriority", entry.Priority);
    }
}
