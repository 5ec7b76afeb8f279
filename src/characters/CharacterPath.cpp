// The character's cursor on a waypoint path and the operations that move it: attaching,
// choosing the next waypoint, advancing along the path, changing the path behaviour,
// reversing, guarding a segment, being sent to another waypoint, arriving and ending a detour.
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStates.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Expression.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// The order of the values matters because setPathBehavior takes a plain s32: a negative number is
// reported as an unknown literal, and PB_NO_CHANGE and everything above it is ignored. PB_NONE is
// the empty value of m_pathBehaviorOverride, meaning that no earlier behaviour is waiting to be
// restored.
enum PathBehaviorId : s32
{
    PB_ONE_WAY = 0,
    PB_LOOP = 1,
    PB_BACK_FORTH = 2,
    PB_PROTECT = 3,
    PB_SEEK = 4,
    PB_SEEK_PATH = 5,
    PB_FOLLOW = 6,
    PB_FLEE = 7,
    PB_FLEE_TO_WAYPOINT = 8,
    PB_FLEE_TO_RADIUS = 9,
    PB_WANDER = 10,
    PB_DIRECTION = 11,
    PB_NO_CHANGE = 12,
    PB_NONE = 13,
};

WaypointObject* asWaypoint(SceneObject* object) { return dynamic_cast<WaypointObject*>(object); }

float waypointTime(WaypointObject* waypoint) { return waypoint ? waypoint->getTime() : 0.0f; }

// The path's position at a spline time, asked of the path's first waypoint.
vector3df pathPositionAt(WaypointObject* path, float t) { return path->getPositionAtTime(t); }

// Drops the height so that distances and projections are measured on the ground plane.
vector3df flat(vector3df v)
{
    v.Y = 0.0f;
    return v;
}

} // namespace

// ---- the path and its waypoints ----------------------------------------------------------------

WaypointObject* CharacterObject::getPathWaypoint()
{
    if (!m_parentWaypointId.isSet() || m_parentWaypointId.isNone())
        return nullptr;
    // A question, asked also while the level is still read: attaching reports a real miss.
    QuietLookup quiet;
    WaypointObject* waypoint = asWaypoint(m_parentWaypointId.resolve(this, SOT_WAYPOINT));
    if (!waypoint)
        return nullptr;
    // A waypoint whose parent is also a waypoint belongs to that parent's path, so the parent
    // stands for the path. A waypoint without such a parent is returned itself.
    if (auto* parent = dynamic_cast<WaypointObject*>(waypoint->getParent()))
        return parent;
    return waypoint;
}

// These getters cast the handle's object on each call and give null when it is gone or is not a
// waypoint, so callers have to test the result every time.
WaypointObject* CharacterObject::getSavedWaypoint() const { return asWaypoint(m_savedWaypoint.get()); }
WaypointObject* CharacterObject::getFollowedPathWaypoint() const { return asWaypoint(m_pathWaypoint.get()); }
WaypointObject* CharacterObject::getCurrentWaypoint() const { return asWaypoint(m_currentWaypoint.get()); }
WaypointObject* CharacterObject::getNextWaypoint() const { return asWaypoint(m_nextWaypoint.get()); }
WaypointObject* CharacterObject::getPreviousWaypoint() const { return asWaypoint(m_previousWaypoint.get()); }
WaypointObject* CharacterObject::getLastFleeWaypoint() const { return asWaypoint(m_lastFleeWaypoint.get()); }

bool CharacterObject::isHeadingForTargetWaypoint() const
{
    // The override holds the behaviour to go back to after a detour, so a value other than PB_NONE
    // means that a detour is under way. Without a current waypoint there is nothing left to head
    // for.
    return m_pathBehaviorOverride != PB_NONE && m_currentWaypoint.get() != nullptr;
}

bool CharacterObject::isPathSmooth() const
{
    WaypointObject* path = getFollowedPathWaypoint();
    // Spline positions and m_pathTime are used for the cursor only when the path is neither linear
    // nor driven by the navigation graph.
    return path && !path->getUseLinearInterpolation() && !path->getUseNavGraph();
}

float CharacterObject::getPathLength() const
{
    WaypointObject* path = getFollowedPathWaypoint();
    return path ? path->getPathLength() : 0.0f;
}

// ---- moving the cursor -------------------------------------------------------------------------

void CharacterObject::advanceAlongPath(float& time, vector3df& point, float dt, bool wrap)
{
    // Path time runs from 0 to 1 over the whole length, so a step is the distance walked divided
    // by the length: speed 2, dt 0.5 and length 10 give 0.1. With wrap false the going-back flag
    // is ignored and time stops at 1. Without a path or a positive length, time and point keep
    // their values.
    WaypointObject* path = getFollowedPathWaypoint();
    if (!path)
        return;
    const float length = getPathLength();
    if (!(length > 0.0f))
        return;
    const float step = getWalkSpeed() * dt / length;
    if (wrap && m_isGoingBack && time >= 0.0f) {
        time -= step;
        if (time < 0.0f) {
            // Going back past the start, a loop re-enters at the end and keeps the overshoot: 0.02
            // less a step of 0.05 gives -0.03, which becomes 0.97. Back and forth stops at exactly
            // 0 instead.
            if (m_pathBehavior == PB_LOOP || m_pathBehavior == PB_FLEE_TO_WAYPOINT)
                time += 1.0f;
            else if (m_pathBehavior == PB_BACK_FORTH)
                time = 0.0f;
        }
    } else {
        WaypointObject* current = getCurrentWaypoint();
        // At the end of the path, time stays parked if no waypoint is being approached or if the
        // current one lies at exactly this time.
        if (time >= 1.0f && (!current || waypointTime(current) == time))
            return;
        time += step;
        if (time >= 1.0f) {
            if (!wrap || m_pathBehavior == PB_ONE_WAY || m_pathBehavior == PB_BACK_FORTH) {
                time = 1.0f;
            } else if (m_pathBehavior == PB_LOOP || m_pathBehavior == PB_FLEE_TO_WAYPOINT) {
                // Subtracting 1 rather than setting 0 keeps the distance walked past the end, so
                // 1.02 becomes 0.02. A current waypoint whose time is now already behind the
                // cursor has been passed within this step and must be counted as reached.
                time -= 1.0f;
                // Only the character's own cursor (not a prediction's copy) arrives.
                if (dt == getCharacterFrameDelta() && &time == &m_pathTime && current && current != path
                    && time > waypointTime(current))
                    reachWaypoint();
            }
        }
    }
    // The time is read after a possible reachWaypoint, because that call can end a detour and set
    // m_pathTime, which is the same variable here, back to 0.
    point = pathPositionAt(path, time);
}

// Fills m_nextWaypoint from the current waypoint, the behaviour and the direction, and leaves
// m_currentWaypoint alone. Callers that move the cursor must set the previous and current
// waypoints first, since both are read here.
void CharacterObject::chooseNextWaypoint()
{
    WaypointObject* current = getCurrentWaypoint();
    if (!current || m_pathBehavior == PB_FLEE || m_pathBehavior == PB_DIRECTION) {
        m_nextWaypoint = SceneObjectHandle();
        return;
    }
    // Back and forth turns at the ends: coming back from the last, going forward from the first.
    if (WaypointObject* previous = getPreviousWaypoint(); previous && m_pathBehavior == PB_BACK_FORTH) {
        // For A, B, C in order: with previous C and current B, the waypoint before C is the
        // current one, so the walk is going back. With previous A there is nothing before it, so
        // the walk goes forward. With previous B and current C neither test holds and the
        // direction stays as it was.
        WaypointObject* beforePrevious = previous->getPreviousSibling();
        if (beforePrevious == current)
            m_isGoingBack = true;
        else if (!beforePrevious)
            m_isGoingBack = false;
    }
    if (isSeekingNavPath()) {
        // On a navigation path the next waypoint depends on a goal: a saved waypoint comes before
        // the closest target. With neither, there is no next waypoint.
        SceneObject* goal = m_savedWaypoint.get();
        if (!goal)
            goal = selectClosestTarget();
        m_nextWaypoint = SceneObjectHandle(goal ? current->getNextWaypoint(goal) : nullptr);
        return;
    }
    WaypointObject* path = getFollowedPathWaypoint();
    if (m_isGoingBack) {
        if (WaypointObject* sibling = current->getPreviousSibling()) {
            m_nextWaypoint = SceneObjectHandle(sibling);
            return;
        }
        // No sibling lies before this waypoint, so the behaviour decides: back and forth turns
        // round, a loop jumps to the last waypoint and one way ends. Other behaviours keep the
        // m_nextWaypoint they already had.
        switch (m_pathBehavior) {
        case PB_BACK_FORTH: m_nextWaypoint = SceneObjectHandle(current->getNextWaypoint()); break;
        case PB_LOOP:
        case PB_FLEE_TO_WAYPOINT: m_nextWaypoint = SceneObjectHandle(current->getLastWaypoint()); break;
        case PB_ONE_WAY: m_nextWaypoint = SceneObjectHandle(); break;
        default: break;
        }
        return;
    }
    if (WaypointObject* following = current->getNextWaypoint()) {
        m_nextWaypoint = SceneObjectHandle(following);
        return;
    }
    switch (m_pathBehavior) {
    case PB_LOOP:
    // A loop closes by going from the last waypoint to the path's first. If the current waypoint
    // is itself the first, the next one stays empty, so the character is not sent to where it
    // already is.
    case PB_FLEE_TO_WAYPOINT: m_nextWaypoint = SceneObjectHandle(current == path ? nullptr : path); break;
    case PB_BACK_FORTH: m_nextWaypoint = SceneObjectHandle(current->getPreviousSibling()); break;
    case PB_ONE_WAY:
    case PB_SEEK_PATH: m_nextWaypoint = SceneObjectHandle(); break;
    default: break;
    }
}

// Binds the cursor to the path named by m_parentWaypointId and picks the starting waypoint. A
// character that already follows a path keeps its cursor, so m_pathWaypoint has to be cleared
// first to force a new start, as setParentWaypoint does.
void CharacterObject::attachToPath(bool startAtClosest)
{
    if (m_playerControlled)
        return;
    // Room for the arrivals the walk will queue and run, made before the walk starts.
    m_queuedArrivals.reserve(kArrivalRoom);
    m_arrivalsRun.reserve(kArrivalRoom);
    WaypointObject* path = getFollowedPathWaypoint();
    // Supplies the spline point for a path that was bound before its point was known, for example
    // after restorePathBehavior cleared the flag. PB_PROTECT is left out because protectStep sets
    // m_pathPosition itself.
    if (!m_pathPointSet && path && path->isInitialized() && isPathSmooth() && m_pathBehavior != PB_PROTECT) {
        m_pathPosition = pathPositionAt(path, m_pathTime);
        m_pathPointSet = true;
    }
    if (path)
        return;
    WaypointObject* named = nullptr;
    if (m_parentWaypointId.isSet() && !m_parentWaypointId.isNone())
        named = asWaypoint(m_parentWaypointId.resolve(this, SOT_WAYPOINT));
    if (named) {
        WaypointObject* first = named->getFirstWaypoint();
        path = first ? first : named;
        m_pathWaypoint = SceneObjectHandle(path);
        // This has to come after m_pathWaypoint is set, since protectStep reads its guard points
        // from there.
        if (m_pathBehavior == PB_PROTECT)
            protectStep();
        m_pathPointSet = true;
        if (isPathSmooth())
            m_pathPosition = pathPositionAt(path, m_pathTime);

        // A nonzero index takes precedence over both the seek and the closest-waypoint start.
        // Index 2 takes two steps from the first waypoint and lands on the third; an index past
        // the end leaves m_currentWaypoint unchanged.
        if (m_waypointIndex != 0) {
            WaypointObject* w = path;
            for (s32 i = 0; w && i < m_waypointIndex; ++i)
                w = w->getNextWaypoint();
            if (w)
                m_currentWaypoint = SceneObjectHandle(w);
        } else if (m_pathBehavior == PB_SEEK) {
            // A seeking character that is not on a navigation path gets no current waypoint here.
            // On one, the path is initialized before the search, and the mesh is passed along only
            // while the character is over it.
            if (isSeekingNavPath()) {
                path->initialize();
                if (selectClosestTarget() || m_savedWaypoint.get()) {
                    NavMeshObject* mesh = isOverNavMesh() ? dynamic_cast<NavMeshObject*>(m_navMesh.get()) : nullptr;
                    if (WaypointObject* nearest = named->findNearestWaypoint(this, nullptr, mesh)) {
                        m_currentWaypoint = SceneObjectHandle(nearest);
                        m_pathWaypoint = SceneObjectHandle(nearest);
                    }
                }
            }
        } else if (!startAtClosest) {
            m_currentWaypoint = SceneObjectHandle(path);
        } else {
            WaypointObject* nearest = named->findNearestWaypoint(this, nullptr, nullptr);
            m_currentWaypoint = SceneObjectHandle(nearest);
            if (nearest && isPathSmooth())
                walkToClosestStart();
        }
    }
    // With previous equal to current, the back-and-forth test in chooseNextWaypoint cannot mistake
    // the start for a return leg.
    m_previousWaypoint = m_currentWaypoint;
    chooseNextWaypoint();
}

// Runs the spline cursor forward from m_pathTime until its point lies near the character, on the
// side of the chosen waypoint, so that path time and current waypoint agree. It may pick a later
// waypoint when the point has already passed the chosen one.
void CharacterObject::walkToClosestStart()
{
    WaypointObject* current = getCurrentWaypoint();
    WaypointObject* path = getFollowedPathWaypoint();
    if (!current || !path)
        return;
    const vector3df here = getAbsolutePosition();
    vector3df d = current->getAbsolutePosition() - here;
    float R = d.getLengthSQ();
    const float frameDelta = getCharacterFrameDelta();
    // Each step moves the path point about 1.67 units.
    float k = frameDelta > 0.0f ? 0.0167f / frameDelta * 100.0f : 0.0f;
    if (getWalkSpeed() != 0.0f)
        k /= std::fabs(getWalkSpeed());
    bool first = true;
    float before = m_pathTime;
    for (int i = 0; i < 100; ++i) {
        before = m_pathTime;
        advanceAlongPath(m_pathTime, m_pathPosition, frameDelta * k, false);
        if (m_pathTime < before)
            break;
        const vector3df e = m_pathPosition - here;
        // The walk goes on while the path point is farther from the character than the waypoint
        // is, or lies on the opposite side of the character from it. Both distances are squared.
        if (e.getLengthSQ() > R || e.dotProduct(d) < 0.0f)
            continue;
        if (!first)
            break;
        chooseNextWaypoint();
        WaypointObject* next = getNextWaypoint();
        const vector3df c = current->getAbsolutePosition();
        bool moved = false;
        // A negative product means that the path point is already beyond the waypoint: with the
        // point at 6, the waypoint at 5 and the next at 10 on one axis, (5 - 6) * (10 - 5) = -5.
        // The next waypoint then becomes the target.
        if (next && (c - m_pathPosition).dotProduct(next->getAbsolutePosition() - c) < 0.0f) {
            current = next;
            moved = true;
        } else {
            // chooseNextWaypoint works from m_currentWaypoint, so the next waypoint is put there
            // briefly to learn which one follows it, and the real current one is put back
            // afterwards. The look-ahead also overwrites m_nextWaypoint, which is restored below
            // if no move is made.
            m_currentWaypoint = SceneObjectHandle(next);
            chooseNextWaypoint();
            WaypointObject* afterNext = getNextWaypoint();
            m_currentWaypoint = SceneObjectHandle(current);
            if (next && afterNext
                && afterNext->getAbsolutePosition().getDistanceFrom(next->getAbsolutePosition()) < next->getRadius()
                && (c - m_pathPosition).dotProduct(afterNext->getAbsolutePosition() - c) < 0.0f) {
                current = afterNext;
                moved = true;
            } else {
                m_nextWaypoint = SceneObjectHandle(next);
            }
        }
        if (!moved)
            break;
        m_currentWaypoint = SceneObjectHandle(current);
        d = current->getAbsolutePosition() - here;
        R = d.getLengthSQ();
        first = false;
    }
    // If the cursor made no progress or ran backwards, no matching point was found, and the walk
    // starts from the path's first waypoint at time 0.
    if (m_pathTime == 0.0f || m_pathTime < before) {
        m_currentWaypoint = SceneObjectHandle(path);
        m_pathTime = 0.0f;
        m_pathPosition = pathPositionAt(path, 0.0f);
    }
}

void CharacterObject::setPathBehavior(s32 behavior)
{
    if (behavior < 0) {
        logUnknownLiteral("PathBehavior");
        return;
    }
    // Asking for the behaviour that a detour will return to anyway must not cancel that detour.
    // The same goes for repeating the current behaviour while a waypoint is saved, except for
    // PB_SEEK. Any other accepted change drops the saved waypoint and the override.
    if (behavior >= PB_NO_CHANGE || behavior == m_pathBehaviorOverride
        || (behavior == m_pathBehavior && m_savedWaypoint.get() && m_pathBehavior != PB_SEEK))
        return;
    m_savedWaypoint = SceneObjectHandle();
    m_pathBehaviorOverride = PB_NONE;
    m_pathBehavior = behavior;
    if (m_currentWaypoint.get()) {
        m_previousWaypoint = m_currentWaypoint;
        chooseNextWaypoint();
    } else {
        // With no current waypoint the walk has ended, so it resumes from the last one reached.
        // After a one-way walk over A, B, C, a change to back and forth starts at C, makes B the
        // current waypoint and then A the next.
        m_currentWaypoint = m_previousWaypoint;
        chooseNextWaypoint();
        m_currentWaypoint = m_nextWaypoint;
        chooseNextWaypoint();
    }
}

void CharacterObject::reverseDirection(bool reverse)
{
    // Only a running game walks a path; a level file's true is a request for that run.
    if (!runState().runtimeActive || !reverse)
        return;
    // The flag is toggled, so a second call with true turns the character round again.
    m_isGoingBack = !m_isGoingBack;
    if (m_currentWaypoint.get()) {
        // The cursor is shifted twice so that the character turns at once: going forward to C on
        // A, B, C, D, it gets C as previous, B as current and A as next. Without the second
        // choice, the next waypoint would still be B.
        m_previousWaypoint = m_currentWaypoint;
        chooseNextWaypoint();
        m_currentWaypoint = m_nextWaypoint;
        chooseNextWaypoint();
        if (getFollowedPathWaypoint() && isPathSmooth() && m_currentWaypoint.get())
            advanceAlongPath(m_pathTime, m_pathPosition, getCharacterFrameDelta(), true);
    }
    m_reversePath = true;
}

// Keeps the character between its target and the guarded line: it goes to the point nearest the
// closest target on the segment joining the path's first two waypoints. Without a second waypoint
// or a target, nothing changes.
void CharacterObject::protectStep()
{
    WaypointObject* a = getFollowedPathWaypoint();
    WaypointObject* b = a ? a->getNextWaypoint() : nullptr;
    if (!a || !b || m_currentTargets.empty())
        return;
    SceneObject* target = selectClosestTarget();
    if (!target)
        return;
    const vector3df A = flat(a->getAbsolutePosition()), B = flat(b->getAbsolutePosition());
    const vector3df T = flat(target->getAbsolutePosition());
    const vector3df AB = B - A;
    const float lengthSQ = AB.getLengthSQ();
    // Both guard points in one place: the segment is that point.
    const float u = lengthSQ > 0.0f ? std::clamp((T - A).dotProduct(AB) / lengthSQ, 0.0f, 1.0f) : 0.0f;
    const vector3df P = A + AB * u;
    const float q = flat(getAbsolutePosition()).getDistanceFromSQ(P);
    const s32 state = getStateId();
    // q is a squared distance, so walking starts beyond 1 unit and stops within about 0.71. The
    // gap between the two limits keeps the character from switching state back and forth at one
    // boundary. While it walks, the last branch keeps the goal following the target.
    if (q > 1.0f && state != CS_WALKING) {
        m_pathPosition = P;
        setState(CS_WALKING, false);
    } else if (state != CS_REACTING && state != CS_STOPPED && q < 0.5f) {
        setState(CS_STOPPED, false);
    } else {
        m_pathPosition = P;
    }
}

// Returns false for an empty reference or one containing a dash. True means that the reference was
// accepted, even if the character keeps its present cursor because it is already on its way there.
bool CharacterObject::setTargetWaypoint(const ObjectReference& reference, bool startAtClosest)
{
    const core::stringc text = reference.getText();
    if (text.empty() || text.findFirst('-') >= 0)
        return false;
    ObjectReference copy(reference);
    WaypointObject* w = nullptr;
    // A name with '#' can match several objects, so the waypoint nearest the character is taken.
    // The copy is then bound to it, so that attaching resolves to this same waypoint.
    if (reference.hasNamePart() && text.findFirst('#') >= 0) {
        std::vector<SceneObject*> matches;
        collectExpressionMatches(this, text.c_str(), matches);
        const vector3df here = getAbsolutePosition();
        float best = FLT_MAX;
        for (SceneObject* match : matches) {
            auto* candidate = asWaypoint(match);
            if (!candidate)
                continue;
            const float d = candidate->getAbsolutePosition().getDistanceFromSQ(here);
            if (d < best) {
                best = d;
                w = candidate;
            }
        }
        if (w)
            copy.setObject(w);
    } else {
        w = asWaypoint(copy.resolve(this, SOT_WAYPOINT));
    }
    WaypointObject* current = getCurrentWaypoint();
    const bool same = w && w == current;
    const bool near = w && current
                      && (w->getParent() == current->getParent() || w == current->getPreviousSibling()
                          || w == current->getParent());
    // setParentWaypoint resets path time and cursor, so a closest-start request is skipped when
    // the character already heads for this waypoint or one beside it. An exception is a character
    // that began at the path's start and still has its first waypoint as current.
    bool send = !startAtClosest || (!same && !near) || (!m_startAtClosest && current && current->getFirstWaypoint() == current);
    if (!send && isSeekingNavPath()) {
        WaypointObject* path = getFollowedPathWaypoint();
        WaypointObject* nearest = path ? path->findNearestWaypoint(this, nullptr, nullptr) : nullptr;
        // On a navigation path, the restart is also made when the nearest waypoint is none of the
        // previous, current and next ones, meaning that the character has strayed from its route.
        send = nearest != current && nearest != getPreviousWaypoint() && nearest != getNextWaypoint();
    }
    if (send) {
        const bool floorAligned = m_rotateToFloorNormal && m_climbLimitCosine <= 0.0f && !isFlying();
        if (floorAligned && w)
            if (auto* parent = dynamic_cast<WaypointObject*>(w->getParent()))
                copy.setObject(parent);
        setParentWaypoint(copy, startAtClosest);
    }
    return true;
}

void CharacterObject::setParentWaypoint(const ObjectReference& reference, bool startAtClosest)
{
    // The old cursor must be emptied before attaching, because attachToPath leaves a bound path
    // alone. Zeroing the index lets startAtClosest take effect, and zeroing the time makes the
    // search for a closest start begin at the path's beginning.
    m_pathWaypoint = SceneObjectHandle();
    m_currentWaypoint = SceneObjectHandle();
    m_lastFleeWaypoint = SceneObjectHandle();
    m_pathPointSet = false;
    m_waypointIndex = 0;
    m_pathTime = 0.0f;
    m_interpolatedPathTime = 0.0f;
    m_parentWaypointId = reference;
    m_startAtClosest = startAtClosest;
    attachToPath(startAtClosest);
}

// ---- arriving and returning --------------------------------------------------------------------

void CharacterObject::reachWaypoint()
{
    WaypointObject* reached = getCurrentWaypoint();
    if (!reached)
        return;
    m_currentWaypoint = SceneObjectHandle();
    if (triggerLoggingEnabled) {
        core::stringc line("[Trigger] [Reach Waypoint] - ");
        line += getName();
        if (getID() != 0 && getID() != -1) {
            line += "_";
            line += core::stringc(getID());
        }
        if (*m_parentWaypointId.getText()) {
            line += " - ";
            line += m_parentWaypointId.getText();
        }
        logWithObject(line.c_str(), reached);
    }
    // The cursor moves up one place: reached becomes previous, next becomes current, and a new
    // next is chosen. The previous waypoint must be set before the choice, as back and forth reads
    // its direction from it.
    m_previousWaypoint = SceneObjectHandle(reached);
    m_currentWaypoint = m_nextWaypoint;
    chooseNextWaypoint();
    // This behaviour otherwise continues round the path like a loop, so the end has to be made
    // here by emptying the cursor at the last flee waypoint.
    if (m_pathBehavior == PB_FLEE_TO_WAYPOINT && m_lastFleeWaypoint.get() == reached) {
        m_currentWaypoint = SceneObjectHandle();
        m_nextWaypoint = SceneObjectHandle();
    }
    if (!m_currentWaypoint.get() && m_pathBehavior != PB_SEEK) {
        // The old behaviour is restored before the running behaviour hears of the arrival, so
        // anything it then asks for is not overwritten by the restore.
        restorePathBehavior();
        onDestinationReached();
    }
    queueWaypointArrival(reached);
}

void CharacterObject::restorePathBehavior()
{
    // Without an override there is no detour to end, and the cursor and path time are left alone.
    if (m_pathBehaviorOverride == PB_NONE)
        return;
    m_pathBehavior = m_pathBehaviorOverride;
    m_pathBehaviorOverride = PB_NONE;
    WaypointObject* back = getSavedWaypoint();
    if (back) {
        auto* parent = dynamic_cast<WaypointObject*>(back->getParent());
        WaypointObject* path = parent ? parent : back;
        WaypointObject* first = path->getFirstWaypoint();
        m_pathWaypoint = SceneObjectHandle(first ? first : path);
        m_parentWaypointId.setObject(path);
        // If the character already heads for the saved waypoint, its previous and next waypoints
        // are kept. Otherwise the walk restarts there, with previous and current the same, as
        // after attaching.
        if (back != getCurrentWaypoint()) {
            m_currentWaypoint = SceneObjectHandle(back);
            m_previousWaypoint = SceneObjectHandle(back);
            chooseNextWaypoint();
        }
    }
    m_savedWaypoint = SceneObjectHandle();
    m_pathTime = 0.0f;
    m_interpolatedPathTime = 0.0f;
    // Clearing the flag makes attachToPath work out the spline point again, since the old one
    // belonged to the detour.
    m_pathPointSet = false;
}

void CharacterObject::onDestinationReached()
{
    if (CharacterBehaviorObject* behavior = getRunningBehavior())
        behavior->onDestinationReached();
}
