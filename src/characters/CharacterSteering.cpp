// Steering over the navigation mesh and avoidance of the characters and objects nearby.
#include "characters/CharacterObject.h"

#include "characters/CharacterMotor.h"
#include "characters/CharacterStates.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "scene/SceneObjectTypes.h"

#include <DetourObstacleAvoidance.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace irr;
using core::vector3df;

namespace {

constexpr s32 kOneWay = 0, kLoop = 1, kBackForth = 2, kSeek = 4, kSeekPath = 5, kFlee = 7, kWander = 10,
              kDirection = 11;

// Kept apart from the seek, flee, wander and direction modes because a path character takes its
// search height from the current waypoint, not from the goal.
bool followsPath(s32 behavior)
{
    return behavior == kOneWay || behavior == kLoop || behavior == kBackForth || behavior == kSeekPath;
}

// Neighbours farther than this beyond contact, or this far above or below the feet, are no
// concern of the avoidance.
constexpr f32 kAvoidanceRange = 30.0f;
constexpr f32 kAvoidanceHeight = 10.0f;
constexpr f32 kEpsilon = 1.1920929e-7f;

// The fixed settings of the adaptive velocity sampling.
dtObstacleAvoidanceParams avoidanceParams()
{
    dtObstacleAvoidanceParams p;
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 2.5f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    p.adaptiveDivs = 7;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 5;
    return p;
}

} // namespace

// On entry move holds the wanted step; on return it holds the step the mesh allows, or zero when
// there is no mesh. The request carries state in both directions: the stopped time and the flee
// probe direction go in, may be changed by the mesh object and are stored back afterwards.
void CharacterObject::steerOnNavMesh(SceneObject* goal, vector3df& move)
{
    auto* mesh = dynamic_cast<NavMeshObject*>(m_navMesh.get());
    if (!mesh) {
        move = vector3df(0, 0, 0);
        return;
    }
    const s32 mode = m_pathBehavior;
    auto* goalCharacter = goal && goal->getTypeId() != SOT_DECAL ? dynamic_cast<CharacterObject*>(goal) : nullptr;
    const f32 agentRadius = mesh->getBuildConfig().agentRadius;

    // E is the horizontal search extent: at least one and a half agent radii, and wide enough for
    // the larger of the two characters. With a radius of 3 and an agent radius of 4 it is 6. A
    // decal goal overrides all of this with a fixed 3.
    f32 E = std::max(getRadius(), agentRadius * 1.5f);
    if (goalCharacter)
        E = std::max(E, goalCharacter->getRadius());
    const bool decal = goal && goal->getTypeId() == SOT_DECAL;
    if (decal)
        E = 3.0f;
    f32 Y = goalCharacter && goalCharacter->getMotor().airborne ? 20.0f : 12.0f;
    f32 L = 0.0f;
    // L is the height the search must cover for this kind of goal. It can only raise Y, so the
    // vertical extent stays at 12 or more, or 20 or more while the goal character is airborne. A
    // flying character gets 500, so that it still finds the mesh far below.
    if (isFlying()) {
        L = 500.0f;
    } else if (!followsPath(mode) && goal && dynamic_cast<PhysicsObject*>(goal)) {
        L = goal->getTransformedBoundingBox().getExtent().Y;
    } else if (followsPath(mode) && getCurrentWaypoint()) {
        L = getCurrentWaypoint()->getHeight();
    } else if (auto* waypoint = dynamic_cast<WaypointObject*>(goal)) {
        L = waypoint->getHeight();
    }
    Y = std::max(Y, L);

    NavSteerRequest request;
    request.agent = this;
    request.foot = getFootPosition();
    request.position = getAbsolutePosition();
    request.up = getUpDirection().normalize();
    request.extents = vector3df(E, Y, E);
    request.probeLength = 4.0f * E;
    request.flyingDrop = Y - 6.0f;
    request.flying = isFlying();
    static TagRef navOverride("NavOverride");
    // A path that ends short of the goal is refused only for a character bound to the mesh, and
    // then not for a goal tagged NavOverride. Probing, below, accepts partial results in each
    // case.
    request.rejectPartial = isNavConstrained() && !(goal && goal->hasTag(navOverride.get("NavOverride")));
    request.stoppedTime = m_stoppedTime;
    request.fleeProbeDirection = m_fleeProbeDirection;
    request.walkStep = getWalkSpeed() * getCharacterFrameDelta();

    // With nothing to walk to, the character probes the mesh along a direction: away from the
    // target position when fleeing, along the wanted move when wandering or following a direction.
    // Fleeing without a goal has no direction, so the move becomes zero.
    if (mode == kFlee || ((mode == kWander || mode == kDirection) && !goal)) {
        if (mode == kFlee && !goal) {
            move = vector3df(0, 0, 0);
            return;
        }
        request.probe = true;
        request.probeDirection = mode == kFlee ? request.position - getTargetPosition() : move;
        request.rejectPartial = false;
    } else if (goalCharacter) {
        request.goal = getTargetPosition();
    } else if (goal) {
        request.goal = goal->getAbsolutePosition();
    } else {
        request.goal = request.position + move;
    }
    if (decal)
        request.decalRetryWidth = E;

    mesh->steerCharacter(request, move);
    // The values must be copied back, since the request is a local and the next tick starts from
    // these members.
    m_stoppedTime = request.stoppedTime;
    m_fleeProbeDirection = request.fleeProbeDirection;
    if (request.offMeshStart) {
        m_offMeshTimer = 2.0f;
        m_offMeshMove = move;
    }
}

int CharacterObject::collectAvoidanceCircles(const std::vector<SceneObject*>& candidates)
{
    m_nearestNeighbourRadius = 0.0f;
    dtObstacleAvoidanceQuery* query = m_avoidanceQuery;
    if (!query)
        return 0;
    query->reset();

    SceneObject* target = nullptr;
    SceneObject* targetClass = nullptr;
    // A seeking character must be able to reach its target, so neither the target nor the other
    // members of the target's class instance count as obstacles.
    if (m_pathBehavior == kSeek) {
        target = selectClosestTarget();
        targetClass = target ? target->getEnclosingClass() : nullptr;
    }

    // The query holds six circles: keep the nearest neighbours and add them nearest first, so
    // that a crowd never pushes out the one about to be walked into.
    struct Neighbour
    {
        f32 distance;
        vector3df centre, ahead;
        f32 radius;
        bool withAhead;
    };
    constexpr int kKept = 6;
    std::array<Neighbour, kKept> kept;
    int keptCount = 0;

    const vector3df position = getAbsolutePosition();
    const f32 footHeight = getFootPosition().Y;
    f32 best = kAvoidanceRange;
    for (SceneObject* r : candidates) {
        if (!r || r == this || r == target)
            continue;
        auto* physics = dynamic_cast<PhysicsObject*>(r);
        if (physics && !physics->isVisible())
            continue;
        if (targetClass && r->getEnclosingClass() == targetClass)
            continue;
        if (!shouldCollideWith(r))
            continue;
        if (auto* parent = physics ? dynamic_cast<PhysicsObject*>(physics->getPhysicsParent()) : nullptr;
            parent && !shouldCollideWith(parent))
            continue;
        const core::aabbox3df box = r->getTransformedBoundingBox();
        if (std::fabs(box.MinEdge.Y - footHeight) > kAvoidanceHeight)
            continue;

        const vector3df rp = r->getAbsolutePosition();
        vector3df c(rp.X, 0.0f, rp.Z);
        f32 l = vector3df(rp.X - position.X, 0.0f, rp.Z - position.Z).getLength();
        const vector3df extent = box.getExtent();
        // An object that is not a character is treated as a circle around its box: half the
        // horizontal diagonal, so a 6 by 8 footprint gives a radius of 5.
        f32 m = 0.5f * std::sqrt(extent.X * extent.X + extent.Z * extent.Z);
        bool withAhead = false;
        vector3df a;
        if (auto* other = dynamic_cast<CharacterObject*>(r)) {
            const s32 state = other->getStateId();
            if (state == CS_STOPPED || state == CS_STOPPED_TEMPORARY || state == CS_PLAYER_STOPPED)
                continue;
            m = other->getRadius();
            // A moving character gets a second circle two radii ahead of it, but only if that
            // point is no nearer to us than the character itself. With radius 2 and 10 units
            // between us, one walking away has its point at 14 and gets the circle; one walking
            // towards us has it at 6 and does not. This compares with the centre distance, so it
            // must run before l is reduced to the gap.
            a = rp + other->getForwardDirection() * (2.0f * m);
            const f32 A = position.getDistanceFrom(a);
            withAhead = A >= 2.0f * m && A >= l;
        }
        l = l < m ? 0.0f : l - m;
        if (l > kAvoidanceRange)
            continue;
        if (l < best) {
            best = l;
            m_nearestNeighbourRadius = m;
        }
        // Insert in order of distance, dropping the farthest when full.
        int at = keptCount;
        while (at > 0 && kept[at - 1].distance > l)
            --at;
        if (at >= kKept)
            continue;
        // When the array is full the shift starts at the last slot, which overwrites the farthest
        // neighbour. Inserting 4 into 2, 5, 9 gives at = 1, moves 9 and 5 one place up and writes
        // slot 1.
        const int last = std::min(keptCount, kKept - 1);
        for (int i = last; i > at; --i)
            kept[i] = kept[i - 1];
        kept[at] = Neighbour{l, c, vector3df(a.X, 0.0f, a.Z), m, withAhead};
        keptCount = std::min(keptCount + 1, kKept);
    }

    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // Circles ahead use the same six places, so three moving neighbours can fill the query. The
    // velocities are passed as zero: the sampling sees each circle as standing still.
    for (int i = 0; i < keptCount && query->getObstacleCircleCount() < kKept; ++i) {
        const Neighbour& n = kept[i];
        const float c[3] = {n.centre.X, 0.0f, n.centre.Z};
        query->addCircle(c, n.radius, zero, zero);
        if (n.withAhead && query->getObstacleCircleCount() < kKept) {
            const float a[3] = {n.ahead.X, 0.0f, n.ahead.Z};
            query->addCircle(a, n.radius, zero, zero);
        }
    }
    return query->getObstacleCircleCount();
}

// Returns true only when velocity was changed. Each false return leaves velocity as it was and
// clears m_avoidanceActive, so the caller can go on with the move it had.
bool CharacterObject::computeAvoidanceVelocity(vector3df& velocity, const std::vector<SceneObject*>& candidates)
{
    if (collectAvoidanceCircles(candidates) == 0) {
        m_avoidanceActive = false;
        return false;
    }
    dtObstacleAvoidanceQuery* query = m_avoidanceQuery;
    const vector3df p = getAbsolutePosition();
    const float pos[3] = {p.X, 0.0f, p.Z};
    const f32 r = getRadius();
    const vector3df current = getLinearVelocity() * getCharacterFrameDelta();
    const float vel[3] = {current.X, current.Y, current.Z};
    const float desired[3] = {velocity.X, velocity.Y, velocity.Z};
    float sampled[3] = {0.0f, 0.0f, 0.0f};
    const dtObstacleAvoidanceParams params = avoidanceParams();
    query->sampleVelocityAdaptive(pos, r, getWalkSpeed(), vel, desired, sampled, &params, nullptr);
    vector3df N(sampled[0], sampled[1], sampled[2]);

    // Separation: four passes push the character out of circles it already overlaps.
    vector3df S;
    for (int pass = 0; pass < 4; ++pass) {
        vector3df sum;
        int count = 0;
        for (int i = 0; i < query->getObstacleCircleCount(); ++i) {
            const dtObstacleCircle* circle = query->getObstacleCircle(i);
            const vector3df delta(pos[0] - circle->p[0], 0.0f, pos[2] - circle->p[2]);
            const f32 reach = r + circle->rad;
            if (delta.getLengthSQ() > reach * reach + kEpsilon)
                continue;
            ++count;
            const f32 length = delta.getLength();
            const f32 k = reach - length;
            // Overlapping by more than half its own radius, the character takes its wanted
            // velocity back, so that it can walk out instead of being held by the sampling. Such a
            // circle adds no push but still counts in the average.
            if (k > r * 0.5f && velocity.getLengthSQ() > kEpsilon) {
                N = velocity;
            } else if (length < kEpsilon) {
                // With both centres in one place there is no direction to push in, so a tiny
                // sideways nudge is used. This is reached only when the wanted velocity is near
                // zero, as the overlap is then deep.
                sum += vector3df(-N.Z, 0.0f, N.X) * 0.01f;
            } else {
                // The push is 0.35 of the overlap, along the line between the centres: radii 2 and
                // 3 at distance 4 overlap by 1 and give 0.35 in this pass.
                sum += delta * (1.0f / length) * (k * 0.5f) * 0.7f;
            }
        }
        if (count > 0)
            sum /= static_cast<f32>(count);
        S += sum;
    }

    // The speed is taken before the separation is added, so that the push turns the character
    // without making it faster.
    const f32 speed = N.getLength();
    const vector3df result = N + S;
    if ((velocity - result).getLengthSQ() < 3.7252903e-9f) {
        m_avoidanceActive = false;
        return false;
    }
    // A NaN fails the comparison above and arrives here, where it is stopped before it can reach
    // the character's position.
    if (!std::isfinite(result.X) || !std::isfinite(result.Y) || !std::isfinite(result.Z)) {
        refuseNonFinite("avoidance velocity");
        m_avoidanceActive = false;
        return false;
    }
    velocity = vector3df(result).normalize() * speed;
    m_avoidanceActive = true;
    return true;
}
