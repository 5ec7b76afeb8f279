// The movement planner and the velocity step: where a character wants to go this update, and
// how far it moves towards it. The planner reads the path behaviour, the targets, the waypoint
// path and the navigation mesh; the velocity step accelerates, brakes before the goal, bends
// round obstacles and turns the character.
#include "characters/CharacterObject.h"

#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterStates.h"
#include "core/RunState.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Expression.h"

#include <cfloat>
#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

// PathBehavior values.
constexpr s32 kOneWay = 0, kLoop = 1, kBackForth = 2, kProtect = 3, kSeek = 4, kSeekPath = 5, kFollow = 6,
              kFlee = 7, kFleeToWaypoint = 8, kFleeToRadius = 9, kWander = 10, kDirection = 11;

// Tolerance below which a component or a remaining distance counts as zero, so that rounding noise
// is not taken for a move.
constexpr f32 kZero = 0.000001f;

bool nearlyZero(const vector3df& v) { return v.equals(vector3df(0, 0, 0), kZero); }

// Catches NaN as well as infinity. NaN compares false with everything, so the length tests in this
// code would not stop it.
bool finite(const vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// kSeek is left out even though it can run along a navigation path; callers that need that case
// ask isSeekingNavPath() as well.
bool followsPath(s32 behavior)
{
    return behavior == kOneWay || behavior == kLoop || behavior == kBackForth || behavior == kSeekPath;
}

// The parts of v across and along up.
f32 lateralLength(const vector3df& v, const vector3df& up) { return (v - up * v.dotProduct(up)).getLength(); }
// Both helpers need up at unit length, or the projection is scaled wrongly. The sign is dropped
// here: with up (0,1,0), the offsets (3,4,0) and (3,-4,0) both give lateral 3 and vertical 4.
f32 verticalLength(const vector3df& v, const vector3df& up) { return std::fabs(v.dotProduct(up)); }

// The nearest character at or above the node, or null.
CharacterObject* characterOf(SceneObject* object)
{
    return object ? CharacterObject::findCharacterOf(object) : nullptr;
}

} // namespace

// Runs the whole planner, including its timers, waypoint changes and arrival reports, so a second
// call in one update advances them twice. The result is an offset whose length matters, not a unit
// vector.
vector3df CharacterObject::getDesiredDirection(bool direct)
{
    vector3df desired;
    planMovement(desired, direct);
    return desired;
}

// A climb limit cosine of zero or less stands for slopes of 90 degrees and steeper. For such a
// character up can point sideways or down, which is why the planner measures from its feet and
// along its own up. Flying switches this off.
bool CharacterObject::isFloorAligned() const
{
    return m_rotateToFloorNormal && m_climbLimitCosine <= 0.0f && !isFlying();
}

// Fills desired with the offset to cover from the character's position. The order matters: the
// behaviour picks a raw move, arrival at a waypoint may replace it, a climber may be sent on a
// detour, and mesh steering bends what is left. Without a controller desired keeps the caller's
// value, though the target has been selected and m_plannedOffset cleared.
void CharacterObject::planMovement(vector3df& desired, bool direct)
{
    SceneObject* best = selectClosestTarget();
    m_plannedOffset = vector3df(0, 0, 0);
    if (!m_controller)
        return;
    auto* mesh = dynamic_cast<NavMeshObject*>(m_navMesh.get());
    // A mesh object with no mesh data is treated as no mesh at all, so the tests below need to
    // check the pointer alone.
    if (mesh && !mesh->getNavMesh())
        mesh = nullptr;
    // Each way out of the function after this point has to resume the obstacles, or they stay
    // suspended for whoever uses the mesh next.
    if (m_planOnObstacleFreeMesh && mesh)
        mesh->suspendObstacles();
    // While the off-mesh timer runs, the plan is made as kDirection so that m_offMeshMove is
    // followed. The real behaviour is kept here and put back at the end.
    const s32 savedBehavior = m_pathBehavior;
    if (m_offMeshTimer > 0.0f && !m_steeringActive)
        m_pathBehavior = kDirection;

    const f32 dt = getCharacterFrameDelta();
    const bool flying = isFlying();
    const bool floorAligned = isFloorAligned();
    const vector3df P = floorAligned ? getFootPosition() : getAbsolutePosition();
    const vector3df up = getUpDirection().normalize();
    const vector3df F = getForwardDirection();
    const bool hasTargets = best != nullptr;

    // Over the mesh long enough to be steered on it, and whether the target is on it too.
    bool targetOnMesh = false, overMesh = false;
    if (mesh) {
        if (m_pathBehavior == kSeek && !m_savedWaypoint.get() && best)
            targetOnMesh = mesh->isOnNavMesh(best);
        overMesh = isOverNavMesh();
        // The character must be over the mesh for half a second before it counts, so brushing an
        // edge does not switch steering on and off. With updates of 0.25 s the first two are only
        // counted and the third is steered; one update off the mesh starts the count again.
        if (!overMesh) {
            m_overMeshDelay = 0.0f;
        } else if (m_overMeshDelay < 0.5f) {
            m_overMeshDelay += dt;
            overMesh = false;
        }
    }
    const bool meshAgree = targetOnMesh && overMesh;

    // Seeking along a navigation path: a target nearer than the waypoint is gone for directly.
    if (m_pathBehavior == kSeek && !m_savedWaypoint.get() && getCurrentWaypoint() && isSeekingNavPath() && best
        && overMesh == targetOnMesh) {
        // Both distances are measured from the target. With the character 5 away from it and the
        // waypoint 8 away, 25 < 64, so going by the waypoint would be a detour.
        SceneObject* current = getCurrentWaypoint();
        if (best->getAbsolutePosition().getDistanceFromSQ(P)
            < best->getAbsolutePosition().getDistanceFromSQ(current->getAbsolutePosition())) {
            m_previousWaypoint = m_currentWaypoint;
            // With no current waypoint the chase test further down holds, so this same plan
            // already heads for the target.
            m_currentWaypoint = SceneObjectHandle();
            m_nextWaypoint = SceneObjectHandle();
        }
    }

    // Flee to Waypoint: head for the waypoint farthest from the target, and turn back when the
    // path leads towards it.
    if (m_pathBehavior == kFleeToWaypoint && hasTargets) {
        if (WaypointObject* path = getPathWaypoint()) {
            const vector3df threat = getTargetPosition();
            WaypointObject* farthest = nullptr;
            // Starting below zero makes the first waypoint win even when the target stands exactly
            // on it.
            f32 farthestDistance = -1.0f;
            WaypointObject* w = path;
            // The limit ends the walk on a path that runs into a ring without coming back to its
            // first waypoint.
            for (int i = 0; w && i < 256; ++i) {
                const f32 d = w->getAbsolutePosition().getDistanceFromSQ(threat);
                if (d > farthestDistance) {
                    farthestDistance = d;
                    farthest = w;
                }
                w = w->getNextWaypoint();
                if (w == path)
                    break;
            }
            // The path is set again only when the farthest waypoint changes; doing it on each
            // update would keep restarting the character's way along it.
            if (farthest && farthest != getLastFleeWaypoint() && m_parentWaypointId.isSet()) {
                setParentWaypoint(m_parentWaypointId, true);
                setLastFleeWaypoint(farthest);
            }
            if (WaypointObject* current = getCurrentWaypoint()) {
                vector3df g = (isPathSmooth() ? getPathPoint() : current->getAbsolutePosition()) - P;
                vector3df t = threat - P;
                // A cosine above 0.2 means the way ahead lies within about 78 degrees of the
                // threat. The timer leaves more than two seconds between reversals, so the
                // character does not flip back and forth on the spot.
                if (g.normalize().dotProduct(t.normalize()) > 0.2f && m_reverseTimer > 2.0f) {
                    m_reverseTimer = 0.0f;
                    reverseDirection(true);
                } else if (m_reverseTimer < 2.0f) {
                    m_reverseTimer += dt;
                }
            }
        }
    }

    vector3df move;
    SceneObject* goal = nullptr;
    bool planDirect = direct;

    // The override is tested as well because following changes m_pathBehavior to kSeek below; from
    // then on only the override shows that the seek is really a follow.
    const bool chase = (m_pathBehavior == kSeek && (!getCurrentWaypoint() || meshAgree || !isSeekingNavPath()))
                       || m_pathBehavior == kFollow || m_pathBehaviorOverride == kFollow;
    if (chase) {
        if (m_savedWaypoint.get() && !m_replanning) {
            // A detour ends: back to the path, and plan again from there (once).
            restorePathBehavior();
            m_savedWaypoint = SceneObjectHandle();
            // The nested plan suspends and resumes the obstacles itself, so this level has to give
            // them back first.
            if (m_planOnObstacleFreeMesh && mesh)
                mesh->resumeObstacles();
            m_replanning = true;
            planMovement(desired, direct);
            m_replanning = false;
            return;
        }
        if (m_pathBehavior == kFollow) {
            m_pathBehaviorOverride = kFollow;
            m_pathBehavior = kSeek;
            m_followFactor = 1.0f;
        }
        if (best) {
            CharacterObject* leader = characterOf(best);
            if (mesh && leader)
                mesh->updateObstacle(leader, false);
            vector3df offset;
            // Targets and selectors run in parallel: the offset at index i belongs to the target
            // at index i. If the same target is listed twice, the later offset wins.
            for (std::size_t i = 0; i < m_currentTargets.size() && i < m_acceptingCount; ++i)
                if (m_currentTargets[i].get() == best)
                    offset = m_acceptingSelectors[i].TargetOffset;
            m_plannedOffset = best->getAbsolutePosition() + offset - P;
            f32 s = getStoppingDistance();
            // A character that has stopped measures against a scaled distance, so small moves of
            // the target need not set it off again. With a stopping distance of 4 and a scalar of
            // 1.5 it waits until the target is more than 6 away across up.
            if (getStateId() == CS_STOPPED_TEMPORARY)
                s *= m_startingDistanceScalar;
            const f32 remainingLateral = lateralLength(m_plannedOffset, up) - s;
            const f32 v = verticalLength(m_plannedOffset, up);
            const f32 height = getControllerHeight();
            const bool tilted = getUpDirection().dotProduct(vector3df(0, 1, 0)) < 0.8f;
            // An upright walker counts a height difference within its own height as reached, since
            // it cannot rise to close it. With height 6, stopping distance 4 and a target 5
            // higher, the rest is 5 - 6 = -1. Flying or tilted characters, and those shorter than
            // the stopping distance, use the stopping distance here too.
            const f32 remainingVertical =
                (s == 0.0f || height < s || getStateId() == CS_FLYING || tilted) ? v - s : v - height;

            if (m_pathBehaviorOverride == kFollow) {
                // Two thresholds keep the speed from flickering. At factor 1 the follower speeds
                // up once 4 or more remain; having sped up, it falls back to the leader's pace
                // only when less than 1 remains.
                const bool close = (m_followFactor == 1.0f && remainingLateral < 4.0f)
                                   || (m_followFactor > 1.0f && remainingLateral < 1.0f);
                if (close) {
                    m_followFactor = 1.0f;
                    if (leader)
                        setWalkSpeed(leader->getWalkSpeed());
                } else if (leader && !isSlowKeyHeld()) {
                    m_followFactor = 1.2f;
                    // A leader walking at 10 is caught up with at 12. If the leader is itself
                    // catching up, its speed is already raised and is copied as it is, so the
                    // factor does not build up along a chain of followers.
                    setWalkSpeed(leader->getWalkSpeed() * (leader->getFollowFactor() != 1.0f ? 1.0f : 1.2f));
                    m_pathBehavior = kSeek;
                }
            }

            move = m_plannedOffset;
            goal = best;
            // Close enough across but not in height: a walker keeps going forward, while a flyer
            // keeps its offset and so rises or sinks to the target. Arrival is reported only when
            // both parts are used up.
            if (remainingLateral <= kZero) {
                if (remainingVertical > kZero) {
                    if (!flying)
                        move = F;
                } else {
                    destinationReached();
                    m_timeInState = 2.0f;
                    move = vector3df(0, 0, 0);
                    m_stuck = false;
                }
            }
        }
    } else if (m_pathBehavior == kWander) {
        // Planning directly skips the mesh steering below, so a flying wanderer keeps its free
        // heading.
        if (flying && !direct) {
            planDirect = true;
            overMesh = false;
        }
        // A heading within about 8 degrees of up, or none at all, gives no usable direction over
        // the ground.
        if (m_heading.dotProduct(up) > 0.99f || nearlyZero(m_heading))
            m_heading = F;
        // Random turns pause while the character is outside its area or stepping back in, or a new
        // draw could turn it away again.
        if (!m_wanderOutside && !m_wanderReturning) {
            if (m_wanderTimeRange.X > 0.0f && m_wanderTimeRange.Y > 0.0f)
                m_wanderTimer += runState().getDeltaTime();
            if (m_wanderTimer > m_wander.nextChange) {
                // Walkers turn about the vertical axis only; flyers may use the full range of
                // angles.
                const vector3df axis = flying ? m_wanderMaxAngleChange : vector3df(0, m_wanderMaxAngleChange.Y, 0);
                m_wander.timeRange = m_wanderTimeRange;
                m_wander.nextChange = m_wander.nextDirection(m_heading, F, up, axis);
                m_wanderTimer = 0.0f;
            }
        }
        move = m_heading;
    } else if (m_pathBehavior == kFlee) {
        if (hasTargets) {
            move = P - getTargetPosition();
            goal = best;
            // With the target straight above or below there is no horizontal way out, so the
            // character runs forward.
            if (vector3df(move.X, 0.0f, move.Z).getLength() < 0.0001f)
                move = F;
            // Adding a unit up to a unit move makes a flyer climb as it flees: away from a target
            // at its own height it rises at 45 degrees.
            if (flying)
                move = (vector3df(move).normalize() + vector3df(0, 1, 0)).normalize();
        }
    } else if (m_pathBehavior == kFleeToRadius) {
        // The move is left empty here and filled in by fleeToRadius() in the arrival step, which
        // runs only while there is a current waypoint.
        move = vector3df(0, 0, 0);
    } else if (m_pathBehavior == kDirection) {
        if (m_offMeshTimer > 0.0f) {
            move = m_offMeshMove;
        } else if (!hasTargets) {
            move = F;
        } else {
            move = (getTargetPosition() - P).normalize();
            m_heading = move;
            // The character keeps that direction.
            beginTargetRefresh();
        }
    } else if (WaypointObject* current = getCurrentWaypoint(); current && getPathWaypoint()) {
        move = current->getAbsolutePosition() - P;
        m_plannedOffset = move;
        goal = current;
        if (flying && !direct && m_pathBehavior != kFleeToWaypoint && m_pathBehavior != kSeekPath
            && current->getNextWaypoint())
            planDirect = true;
        if (isPathSmooth() || m_pathBehavior == kProtect) {
            // The point on the curve leads while it can be walked to and is no farther than
            // the waypoint; else the curve starts again from the waypoint.
            const vector3df toPoint = getPathPoint() - P;
            const bool usable =
                isPathPointSet() && !m_avoidanceActive
                && (flying || !mesh || floorAligned
                    || (mesh->isPointOnNavMesh(getPathPoint(), 0.25f, std::max(12.0f, current->getHeight()), FLT_MAX)
                        && mesh->isOnNavMesh(this)));
            // A null goal records that the curve point leads. It also lets smoothPathPoints() move
            // that point on; with a goal set it leaves the point alone.
            if (usable && toPoint.getLengthSQ() <= move.getLengthSQ()) {
                move = toPoint;
                goal = nullptr;
            } else {
                // The curve restarts at the waypoint, with the interpolated time taken from how
                // far the character has come. Between waypoints timed 2 and 4 that lie 10 apart, a
                // character 5 from the first gets 2 + 2 * 0.5 = 3. Waypoints at the same place
                // would divide by zero, so they count as fully travelled.
                setPathPoint(current->getAbsolutePosition());
                setPathTime(current->getTime());
                WaypointObject* previous = getPreviousWaypoint();
                if (previous && previous != current) {
                    const vector3df from = previous->getAbsolutePosition();
                    const f32 span = getPathPoint().getDistanceFrom(from);
                    const f32 along = span > 0.0f ? core::clamp(P.getDistanceFrom(from) / span, 0.0f, 1.0f) : 1.0f;
                    setInterpolatedPathTime(previous->getTime() + (current->getTime() - previous->getTime()) * along);
                }
            }
        }
    }

    if (!getCurrentWaypoint())
        m_savedWaypoint = SceneObjectHandle();
    const bool stretch = m_pathBehavior == kFlee
                         || ((m_pathBehavior == kWander || m_pathBehavior == kDirection) && !goal);
    // Moves without a goal are brought up to at least one step of walking. At speed 60 and dt 0.05
    // a unit heading becomes 3 long. A zero move has no direction to stretch and stays zero.
    if (stretch && m_walkSpeed != 0.0f && move.getLength() < m_walkSpeed * dt && !nearlyZero(move))
        move.setLength(m_walkSpeed * dt);
    desired = move;

    // Arrival at the current waypoint of a path.
    if (WaypointObject* current = getCurrentWaypoint();
        current && ((m_pathBehavior != kSeek && m_pathBehavior != kFlee && m_pathBehavior != kDirection)
                    || isSeekingNavPath())) {
        if (m_pathBehavior == kWander) {
            wanderArea(desired, P, up, dt);
        } else if (m_pathBehavior == kFleeToRadius) {
            const vector3df axis = floorAligned && getUpDirection().Y < 0.5f ? up : vector3df(0, 1, 0);
            fleeToRadius(desired, P, up, axis, mesh != nullptr);
        } else {
            const f32 halfWidth = getRadius();
            // The reach is the mean of the two radii, capped at 2 so that a wide waypoint is still
            // walked well into: 2 and 10 give 6, cut to 2. The height limit is the sum of both
            // half heights, so the two must overlap.
            f32 r = std::min((halfWidth + current->getRadius()) / 2.0f, 2.0f);
            f32 h = getControllerHeight() / 2.0f + current->getHeight() / 2.0f;
            const vector3df axis = floorAligned && getUpDirection().Y < 0.5f ? up : vector3df(0, 1, 0);
            if (isPathSmooth()) {
                smoothPathPoints(desired, P, axis, r, h, goal != nullptr, dt);
                // smoothPathPoints() may pass the waypoint or end the path, so the waypoint and
                // both limits are taken again, this time without the cap.
                current = getCurrentWaypoint();
                r = (halfWidth + (current ? current->getRadius() : 0.0f)) / 2.0f;
                h = getControllerHeight() / 2.0f + (current ? current->getHeight() / 2.0f : 0.0f);
            }
            const vector3df toWaypoint = current ? current->getAbsolutePosition() - P : vector3df(0, 0, 0);
            const f32 lateral = lateralLength(toWaypoint, axis);
            const f32 vertical = verticalLength(toWaypoint, axis);
            if ((lateral != 0.0f || vertical != 0.0f || flying) && lateral < r && vertical < h) {
                reachWaypoint();
                // The path has just ended. A seeking character turns to the saved waypoint of its
                // detour if there is one, else to the target, within the same update; other
                // behaviours stop.
                if (!getCurrentWaypoint()) {
                    if (m_pathBehavior == kSeek && (hasTargets || m_savedWaypoint.get())) {
                        SceneObject* back = m_savedWaypoint.get();
                        if (back)
                            restorePathBehavior();
                        SceneObject* to = back ? back : best;
                        desired = to ? to->getAbsolutePosition() - P : vector3df(0, 0, 0);
                    } else {
                        desired = vector3df(0, 0, 0);
                    }
                }
            }
        }
    }

    // velocityStep() brakes by this offset, so behaviours that set none of their own hand it the
    // plain move.
    if (nearlyZero(m_plannedOffset))
        m_plannedOffset = desired;

    if (mesh && !nearlyZero(desired) && floorAligned && !flying)
        climbingReroute(*mesh, goal, best, overMesh);

    // Over the navigation mesh the move follows the mesh.
    bool steered = false;
    // A character in the air for half a second or longer, or carried by momentum, is not steered,
    // nor is one that plans directly.
    if (mesh && !nearlyZero(desired) && overMesh && !planDirect && m_motor->airTime < 0.5f
        && !m_motor->hasMomentum) {
        // Kept because steering overwrites desired, while a flyer needs its old height and length
        // back, and an empty result may have to be undone.
        const vector3df before = desired;
        steerOnNavMesh(goal, desired);
        m_steeringActive = true;
        steered = true;
        if (flying && !nearlyZero(desired)) {
            vector3df horizontal(desired.X, 0.0f, desired.Z);
            const vector3df beforeHorizontal(before.X, 0.0f, before.Z);
            // A flyer takes the turn from the mesh but keeps its own horizontal length and height
            // change. If the mesh would send it backwards, it keeps its own course altogether.
            if (horizontal.dotProduct(beforeHorizontal) >= 0.0f)
                horizontal.setLength(beforeHorizontal.getLength());
            else
                horizontal = beforeHorizontal;
            desired = vector3df(horizontal.X, before.Y, horizontal.Z);
        }
        if (nearlyZero(desired) && m_pathBehavior == kSeek && goal)
            destinationReached();
        // An empty result stands for a walker on the ground, which then stops. A flyer, or a
        // character over 0.1 s in the air, goes on with its unsteered move.
        if (nearlyZero(desired) && !(m_motor->airTime <= 0.1f && !flying)) {
            desired = before;
            m_steeringActive = false;
        }
    }
    if (!steered)
        m_steeringActive = false;

    if (m_planOnObstacleFreeMesh && mesh)
        mesh->resumeObstacles();
    if (m_offMeshTimer > 0.0f)
        m_pathBehavior = savedBehavior;
    if (!finite(desired)) {
        refuseNonFinite("planned move");
        desired = vector3df(0, 0, 0);
    }
}

// Ranks waypoints by the distance to the edge of their area, not to the centre. For a half width
// of 1, an area of radius 11 at distance 15 scores 15 - 10 = 5 and beats one of radius 3 at
// distance 8, which scores 6. Without a path it returns null with inside false.
WaypointObject* CharacterObject::nearestAreaWaypoint(const vector3df& P, bool& inside)
{
    inside = false;
    WaypointObject* path = getPathWaypoint();
    if (!path)
        return nullptr;
    // Once outside, the character must come back into 90 percent of the area before it counts as
    // inside, so it does not hover on the border.
    const f32 k = m_wanderOutside ? 0.9f : 1.0f;
    const f32 halfWidth = getRadius();
    const f32 halfHeight = getControllerHeight() / 2.0f;
    WaypointObject* nearest = nullptr;
    f32 nearestScore = 0.0f;
    WaypointObject* w = path;
    for (int i = 0; w && i < 256 && !inside; ++i) {
        vector3df d = w->getAbsolutePosition() - P;
        const f32 vertical = std::fabs(d.Y);
        d.Y = 0.0f;
        const f32 horizontal = d.getLength();
        const f32 radius = (w->getRadius() - halfWidth) * k;
        f32 heightLimit = (w->getHeight() / 2.0f - halfHeight) * k;
        if (!isFloorAligned() && !isFlying())
            heightLimit *= 2.0f;
        const f32 score = horizontal - radius;
        if (!nearest || score < nearestScore) {
            nearest = w;
            nearestScore = score;
        }
        // The loop ends at the first area that holds the character, so the waypoint returned with
        // inside set need not be the nearest of the whole path.
        inside = horizontal < radius && vertical < heightLimit;
        w = w->getNextWaypoint();
        if (w == path)
            break;
    }
    return nearest;
}

// Picks a point on the edge of the nearest area, away from the target, and turns it into a
// heading. Without an area or a target it clears both the heading and the move.
void CharacterObject::fleeToRadius(vector3df& desired, const vector3df& P, const vector3df& up,
                                   const vector3df& axis, bool onMesh)
{
    bool inside = false;
    WaypointObject* nearest = nearestAreaWaypoint(P, inside);
    SceneObject* best = selectClosestTarget();
    if (!nearest || !best) {
        m_heading = vector3df(0, 0, 0);
        desired = vector3df(0, 0, 0);
        return;
    }
    const vector3df T = getTargetPosition();
    const f32 R = nearest->getRadius();
    const vector3df W = nearest->getAbsolutePosition();
    const vector3df toTarget = vector3df(T - P).normalize();
    // The point of the area's circle on the far side from the target.
    const vector3df escape = W - toTarget * R;
    // Flat direction from the target through the centre; following it by the radius gives the far
    // edge. With the centre at the origin, the target at (-10,0,0) and radius 20, the goal is
    // (20,0,0).
    vector3df h(W.X - T.X, 0.0f, W.Z - T.Z);
    h.normalize();
    vector3df side = h.crossProduct(vector3df(0, 1, 0)).normalize();
    // Turned so that it does not point towards the target; otherwise the sidestep below could lead
    // into it.
    if (side.dotProduct(toTarget) > 0.0f)
        side = -side;
    const bool fromPlayer = best->getTypeId() == SOT_PLAYER;
    const bool floorAligned = isFloorAligned();
    if (fromPlayer && (!floorAligned || isFlying()))
        h += side;
    vector3df goal = W + vector3df(h).normalize() * R;
    // Off the mesh the height is free, so the goal moves half the area's height away from the
    // target's side: down when the target is above the centre, else up.
    if ((floorAligned || isFlying()) && !onMesh)
        goal.Y += (T.Y > W.Y ? -0.5f : 0.5f) * nearest->getHeight();
    vector3df g = goal - P;
    const f32 stopping = getStoppingDistance();
    f32 remaining = lateralLength(g, axis) - stopping;
    // The escape point is taken when the character is nearer to it than the target is, or less
    // than 7 farther away.
    if (lateralLength(escape - P, axis) - 7.0f < lateralLength(escape - T, axis)) {
        g = escape - P;
        remaining = lateralLength(g, axis);
    }
    if (floorAligned && !isFlying() && !onMesh)
        g -= up * g.dotProduct(up);
    vector3df heading = vector3df(g).normalize();
    bool sidestep = false;
    if (fromPlayer && lateralLength(T - P, axis) < 2.0f * stopping) {
        heading = (heading + side).normalize();
        sidestep = true;
    }
    if (remaining <= 0.000001f) {
        destinationReached();
        heading = vector3df(0, 0, 0);
    }
    m_heading = heading;
    // On the mesh the length matters, as steering needs to know how far the goal is. Off it, or
    // while sidestepping, only the direction is handed on.
    desired = !onMesh || nearlyZero(heading) || sidestep ? heading : heading * remaining;
}

void CharacterObject::climbingReroute(NavMeshObject& mesh, SceneObject* goal, SceneObject* best, bool overMesh)
{
    // A climber whose goal lies where the mesh does not reach (or who stands off it) goes by
    // the nearest climbing waypoint.
    const bool onPath = followsPath(m_pathBehavior) || m_pathBehavior == kWander;
    SceneObject* origin = nullptr;
    if (m_pathBehavior == kSeek && goal)
        origin = goal;
    else if (onPath && getCurrentWaypoint())
        origin = getCurrentWaypoint();
    if (!origin)
        return;
    const bool originOnMesh = mesh.isOnNavMesh(origin);
    // With both ends on the mesh the steering can connect them, and no climbing waypoint is
    // needed.
    if (originOnMesh && overMesh)
        return;
    // A seeker is rerouted only while it heads for its real target, and a path follower only when
    // no detour is pending, so the saved waypoint is not overwritten by a second one.
    const bool tryIt = m_pathBehavior == kSeek
                           ? goal == best
                           : onPath && (m_pathBehavior != kWander || m_wanderOutside) && !m_savedWaypoint.get();
    if (!tryIt)
        return;
    SceneObject* climbing = nullptr;
    f32 nearest = FLT_MAX;
    // The search starts from whichever end is off the mesh: the character if the goal is on it,
    // else the goal.
    mesh.findClosestClimbingWaypoint(climbing, nearest, originOnMesh ? static_cast<SceneObject*>(this) : origin);
    if (!climbing)
        return;
    ObjectReference reference;
    reference.setObject(climbing);
    if (m_pathBehavior != kSeek && reference.getText()[0] != 0 && climbing->getID() > 0) {
        // Behaviour, waypoint and path are saved before they are replaced, since the return from
        // the detour depends on them. A seeking character has no path behaviour to save and just
        // gets the new waypoint.
        m_pathBehaviorOverride = m_pathBehavior;
        m_savedWaypoint = m_currentWaypoint;
        m_savedWaypointReference = ObjectReference(m_parentWaypointId.getText());
        m_pathBehavior = kSeek;
    }
    setTargetWaypoint(reference, false);
}

void CharacterObject::smoothPathPoints(vector3df& desired, const vector3df& P, const vector3df& axis, f32 r, f32 h,
                                       bool hasGoal, f32 dt)
{
    WaypointObject* current = getCurrentWaypoint();
    if (!current)
        return;
    // Near the point on the curve the point runs on ahead, so the character walks the curve.
    const f32 halfWidth = getRadius();
    const CharacterStateBase* state = getMovementState();
    if (m_reverseHoldTimer > 0.0f || (state && state->isStationary())) {
        r = halfWidth + current->getRadius();
        h *= 2.0f;
    } else if (!isFlying() || m_movementMode == CMM_SWIMMING) {
        h = std::max(12.0f, current->getHeight());
        if (getUpDirection().Y < 0.9f)
            r = std::max(std::max(4.0f, halfWidth), r);
    }
    if (isFlying() && m_movementMode != CMM_SWIMMING) {
        r = halfWidth / 2.0f;
        h = getControllerHeight() / 4.0f;
    }
    if (hasGoal)
        return;
    f32 lateral = lateralLength(desired, axis);
    f32 vertical = verticalLength(desired, axis);
    // Each pass moves the point on by three frame times, up to 15 passes, until it is out of
    // reach. The limit keeps a curve that stays within reach from holding up the update.
    for (int i = 0; i < 15 && lateral < r && vertical < h; ++i) {
        setInterpolatedPathTime(m_pathTime);
        if (m_pathBehavior == kSeekPath) {
            const bool detour = m_pathBehaviorOverride != 13;
            if (detour)
                restorePathBehavior();
            destinationReached();
            if (detour) {
                m_savedWaypoint = SceneObjectHandle();
                break;
            }
        } else {
            vector3df point = getPathPoint();
            advanceAlongPath(m_pathTime, point, dt * 3.0f, true);
            setPathPoint(point);
            // Advancing can run off the end of the path; the character then stops instead of
            // walking to a leftover point.
            if (!getCurrentWaypoint()) {
                desired = vector3df(0, 0, 0);
                break;
            }
            desired = point - P;
        }
        lateral = lateralLength(desired, axis);
        vertical = verticalLength(desired, axis);
    }
}

void CharacterObject::wanderArea(vector3df& desired, const vector3df& P, const vector3df& up, f32 dt)
{
    bool inside = false;
    WaypointObject* nearest = nearestAreaWaypoint(P, inside);
    const f32 halfWidth = getRadius();
    const f32 halfHeight = getControllerHeight() / 2.0f;
    if (inside) {
        m_wanderOutside = m_wanderReturning = false;
        return;
    }
    if (!nearest)
        return;
    // Four walking steps separate a slip over the edge from being outside: at speed 10 and dt 0.05
    // the margin is 2.
    const f32 margin = 4.0f * m_walkSpeed * dt;
    vector3df d = nearest->getAbsolutePosition() - P;
    const f32 vertical = std::fabs(d.Y);
    vector3df flat(d.X, 0.0f, d.Z);
    if (flat.getLength() > (nearest->getRadius() - halfWidth) + margin
        || vertical > (nearest->getHeight() / 2.0f - halfHeight) + margin)
        m_wanderOutside = true;
    if (!m_wanderOutside && !m_wanderReturning) {
        // Just over the edge: step back in and draw a new direction.
        if (!isFloorAligned() && !isFlying()) {
            moveAndProbe(flat.normalize() * 2.0f * m_walkSpeed * dt, 0);
            m_wander.nextDirection(m_heading, getForwardDirection(), up, vector3df(0, 80, 0));
            // The drawn direction is laid flat across up, so that a walker's heading does not
            // point into the ground or the air.
            m_heading -= up * m_heading.dotProduct(up);
            m_heading.normalize();
        } else {
            moveAndProbe(-m_heading * 2.0f * m_walkSpeed * dt, 0);
            m_heading = -m_heading;
        }
        desired = m_heading;
        m_turnValue = 0.5f;
        // Holds back new random turns and a second step back until the character is found inside
        // again.
        m_wanderReturning = true;
    } else if (m_wanderOutside) {
        if (!isFlying())
            d -= up * d.dotProduct(up);
        desired = d;
        m_heading = vector3df(d).normalize();
    }
}

// Turns the planned direction into this update's displacement. It relies on m_plannedOffset from
// planMovement() for braking and keeps m_steeringVelocity between updates, so slowing down carries
// over to the next one.
void CharacterObject::velocityStep(const vector3df& direction, const vector3df& upIn, vector3df& displacement,
                                   f32 turnThreshold)
{
    const f32 dt = getCharacterFrameDelta();
    const bool player = getTypeId() == SOT_PLAYER;
    // A player with no steering speed yet takes over its real velocity, so that acceleration
    // starts from the motion it already has.
    if (player && m_acceleration > 0.0f && m_steeringVelocity == vector3df(0, 0, 0))
        m_steeringVelocity = getLinearVelocity();

    const f32 a = getAcceleration();
    // This is twice the v^2/2a that constant braking needs. At speed 10 and acceleration 20
    // slowing starts 5 before the goal.
    f32 brake = a > 0.0f ? m_steeringVelocity.getLengthSQ() / a : 0.0f;
    f32 slack = 0.0f;
    if (player && m_acceleration > 0.0f) {
        slack = 0.001f;
        brake += 1.0f;
    }
    if (m_pathBehavior == kSeek && (!getCurrentWaypoint() || !isSeekingNavPath()))
        slack = getStoppingDistance();
    if (m_pathBehavior == kWander || m_pathBehavior == kDirection
        || (followsPath(m_pathBehavior) && getPreviousWaypoint()))
        slack = -1.0f;

    m_steeringVelocity += direction * a * dt;
    if (m_steeringVelocity.getLength() > getWalkSpeed())
        m_steeringVelocity.setLength(getWalkSpeed());

    // Braking: the character starts slowing v^2/a before its stopping distance.
    f32 k = 1.0f;
    const vector3df up = getUpDirection().normalize();
    if (slack >= 0.0f && brake >= 0.0f) {
        const f32 l = std::max(lateralLength(m_plannedOffset, up) - slack, 0.0f);
        const f32 v = std::max(verticalLength(m_plannedOffset, up) - slack, 0.0f);
        if (l <= kZero && v <= kZero)
            m_steeringVelocity = vector3df(0, 0, 0);
        else if (l < brake && v < brake)
            k = l / brake;
    }
    k = std::min(k, 1.0f);
    m_steeringVelocity *= k;
    // The stored speed feeds the next update, so a single NaN would otherwise stay in it for good.
    if (!finite(m_steeringVelocity)) {
        refuseNonFinite("speed");
        m_steeringVelocity = vector3df(0, 0, 0);
    }
    const vector3df plain = m_steeringVelocity * dt;
    vector3df move = plain;

    // Avoidance of the Obstacles, for walking characters on their feet.
    m_avoidanceActive = false;
    bool avoided = false;
    if (getStateId() == CS_WALKING && (!isFloorAligned() || isFlying()) && !m_motor->airborne
        && !m_planOnObstacleFreeMesh && getTypeId() != SOT_BLORVIN && m_obstacleExpression->hasText()) {
        m_obstacleExpression->collectMatches(this);
        // Avoidance works on speeds, so the step is divided by dt and multiplied back; a paused
        // update must not divide by zero.
        if (dt > 0.0f) {
            vector3df velocity = move / dt;
            avoided = computeAvoidanceVelocity(velocity, m_obstacleExpression->getMatches());
            if (avoided)
                move = velocity * dt;
        }
    }

    vector3df n = vector3df(move).normalize();
    f32 turn = 1.0f;
    if (move.getLength() > kZero) {
        vector3df wantedUp = upIn;
        turn = turnStep(n, wantedUp);
    }
    m_lastDisplacement.front() = move;
    // The avoiding move replaces the braked one: walking speed along n, with at least half of it
    // kept however far the character still has to turn.
    if (avoided) {
        move = n * getWalkSpeed() * core::clamp(turn, 0.5f, 1.0f) * dt;
        m_lastDisplacement.front() = move;
    } else if (m_pathBehavior == kWander) {
        // A wanderer stands and turns until it faces its new way well enough, and only then walks.
        if (turn <= turnThreshold)
            move = vector3df(0, 0, 0);
        else
            m_turnValue = 0.0f;
    } else {
        m_turnValue = 0.5f;
        // Full speed from a turn value of 0.5 up, less below it: 0.25 gives half speed, and zero
        // or less stops the character while it turns.
        move = plain * core::clamp(2.0f * turn, 0.0f, 1.0f);
        m_lastSpeed = move.getLength();
    }
    m_heading = nearlyZero(direction) ? getForwardDirection() : direction;
    displacement = move;
}

// Logs once per character. The planner and the velocity step share the flag, so the first of them
// to fail silences the other, and a fault that repeats on each update does not flood the log.
void CharacterObject::refuseNonFinite(const c8* what)
{
    if (m_nonFiniteLogged)
        return;
    m_nonFiniteLogged = true;
    core::stringc text("Error: non-finite ");
    text += what;
    text += " refused on ";
    text += getSceneNodeLabel(this, true);
    logWithObject(text.c_str(), this, false, ELL_ERROR);
}

// Does nothing when no behaviour is running, so the planner can report an arrival without checking
// first.
void CharacterObject::destinationReached()
{
    if (CharacterBehaviorObject* behavior = getRunningBehavior())
        behavior->onDestinationReached();
}
