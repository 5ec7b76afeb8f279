// Raycast mode of parentToObject: the node goes where the viewer looks, refined into a resting
// place on a surface. Every query goes through the placement hooks of AnimatorServices, and
// every loop is bounded, so one frame makes a fixed number of queries at most.

#include "animators/AnimatorServices.h"
#include "animators/ParentToObjectAnimator.h"
#include "core/RunState.h"
#include "core/util/TransformUtils.h"
#include "scene/SceneObject.h"
#include "scene/SceneSearch.h"

#include <ISceneNode.h>

using namespace irr;
using core::vector3df;

namespace {

// World up doubles as the fallback normal wherever a surface is too steep or no object gives an
// axis.
const vector3df kUp(0.f, 1.f, 0.f);
const vector3df kDown(0.f, -1.f, 0.f);
constexpr f32 kDefaultCastLength = 1000.f;
constexpr f32 kFloorCastLength = 100.f;
// A floor further below the ray start than this is no floor for the placed thing.
constexpr f32 kFloorReach = 20.f;
// Half the height of the box lowered onto a surface. landOn() subtracts it to get from the box
// centre to its underside, so the boxes passed there must use this value.
constexpr f32 kLandingHalfHeight = 2.5f;
// Upper bounds on the pushes in depenetrate(): the first counts for each reduced cube size, the
// last for the full size.
constexpr int kFirstPassMoves = 3;
constexpr int kLastPassMoves = 5;

// Keeps the heading only. A vertical vector has none and comes back as zero, since normalize()
// leaves a zero vector alone.
vector3df flat(const vector3df& v) { return vector3df(v.X, 0.f, v.Z).normalize(); }

f32 horizontalDistance(const vector3df& a, const vector3df& b)
{
    return vector3df(a.X - b.X, 0.f, a.Z - b.Z).getLength();
}

// The up direction of an object's world rotation, a unit vector free of its scale and position;
// without an object it is world up.
vector3df upAxisOf(SceneObject* object)
{
    if (!object)
        return kUp;
    core::matrix4 turn;
    turn.setRotationDegrees(object->getAbsoluteTransformation().getRotationDegrees());
    vector3df up = kUp;
    turn.rotateVect(up);
    return up.normalize();
}

// The sweep reported that the box starts inside something.
bool penetrates(const PlacementSweep& sweep) { return sweep.hit && sweep.distance < 0.f; }

// Clears the shared query filter however the step ends.
class QueryFilterGuard
{
public:
    QueryFilterGuard(const AnimatorServices& services, SceneObject* player) : m_services(services)
    {
        // Both hooks are optional. Begin and end must stay paired, because the filter is shared
        // with other queries.
        if (m_services.beginPlacementQueries)
            m_services.beginPlacementQueries(player);
    }
    ~QueryFilterGuard() { release(); }
    QueryFilterGuard(const QueryFilterGuard&) = delete;
    QueryFilterGuard& operator=(const QueryFilterGuard&) = delete;
    // Can be called early; the flag keeps the destructor from ending the queries a second time.
    void release()
    {
        if (!m_released && m_services.endPlacementQueries)
            m_services.endPlacementQueries();
        m_released = true;
    }

private:
    const AnimatorServices& m_services;
    bool m_released = false;
};

// One frame's search for a resting place, from the ray S + t D.
class Placement
{
public:
    // Keeps references to all three arguments, so they must outlive the search. Only the radius is
    // copied.
    Placement(ParentToObjectAnimator& animator, const AnimatorServices& services, const PlacementView& view)
        : a(animator), s(services), view(view), r(animator.raycastRadius)
    {}

    // Fills P and N; false when nothing may be applied this frame (the queries are suspended).
    bool run(scene::ISceneNode* node, const vector3df& currentPosition, bool& hitAccepted);

    vector3df P;
    vector3df N{kUp};
    // Stays false when run() is not called or when dropToFloor() decides that the node keeps its
    // place.
    bool applyPosition = false;

private:
    bool cast(const vector3df& origin, const vector3df& direction, f32 distance, PlacementHit& hit) const
    {
        // A radius larger than the reach makes the distance negative, and a ray whose ends
        // coincide has a zero direction; both count as a miss.
        if (!s.placementCast || distance <= 0.f || direction.getLengthSQ() == 0.f)
            return false;
        return s.placementCast(origin, direction, distance, view.player, a.ignoreTagExpression.c_str(), hit);
    }
    PlacementSweep sweep(const PlacementBox& box, const vector3df& direction, f32 distance, bool mtd) const
    {
        // The hook's return value decides whether there was a hit. When it returns false, whatever
        // it wrote is thrown away, so callers can test hit alone.
        PlacementSweep result;
        if (s.placementSweep && s.placementSweep(box, direction, distance, mtd, result))
            result.hit = true;
        else
            result = PlacementSweep();
        return result;
    }
    bool matches(SceneObject* object, const core::stringc& expression) const
    {
        // An empty expression matches nothing, unlike in acceptHit(), where the hook receives the
        // empty text and decides.
        return object && !expression.empty() && s.objectMatches && s.objectMatches(object, expression.c_str());
    }
    bool acceptHit(const PlacementHit& hit) const
    {
        return s.testPlacementHit && s.testPlacementHit(hit, a.validHitExpression.c_str());
    }
    bool tooSteep(const vector3df& normal) const
    {
        // A cosine of -1 means no limit. With a cosine of 0.5, a normal whose Y is 0.4 is too
        // steep and one with 0.6 is not.
        return a.getMaxSlopeCosine() > -1.f && normal.Y < a.getMaxSlopeCosine();
    }
    // The surface frame: U stands on the surface and the boxes face the viewer.
    void orient()
    {
        N.normalize();
        // N itself is replaced too, so the small lift at the end of run() follows the same axis as
        // the boxes.
        if (tooSteep(N))
            N = kUp;
        U = N;
        boxRotation = a.useParentRotation ? facingRotation(view.forwardFlat, U) : vector3df();
    }
    PlacementBox box(const vector3df& center, const vector3df& halfExtents) const
    {
        return PlacementBox{center, halfExtents, boxRotation};
    }
    // A sweep of zero length, used purely as an overlap test: a negative distance is the depth and
    // the normal is the way out. The centre sits 1.05 h along U, which leaves the underside 0.05 h
    // clear of the surface. Needs orient() first.
    PlacementSweep cube(f32 h, const vector3df& direction) const
    {
        return sweep(box(P + U * (1.05f * h), vector3df(h, h, h)), direction, 0.f, true);
    }

    void firstHit(const PlacementHit& hit, bool& hitAccepted);
    void findLedge(const PlacementHit& hit);
    void dropToFloor(const vector3df& currentPosition, bool& hitAccepted);
    void depenetrate();
    void landOn(const PlacementSweep& landing, const vector3df& startCenter, const vector3df& rest);
    bool checkWall(const vector3df& rest);
    void dropFrom(const vector3df& rest);

public:
    // The double cross product yields the forward direction projected onto the surface and
    // reversed, so the thing faces the viewer. Forward (0, 0, 1) with up (0, 1, 0) gives (0, 0,
    // -1). If forward runs along up nothing is left to face, and the rotation is zero.
    static vector3df facingRotation(const vector3df& forwardFlat, const vector3df& up)
    {
        vector3df forward = forwardFlat;
        forward.normalize();
        vector3df facing = forward.crossProduct(up).crossProduct(up).normalize();
        if (facing.getLengthSQ() == 0.f)
            return vector3df();
        return directionToRotation(facing, up);
    }

private:
    ParentToObjectAnimator& a;
    const AnimatorServices& s;
    const PlacementView& view;
    const f32 r;
    vector3df S, D, U{kUp};
    vector3df boxRotation;
    f32 L = 0.f;
    // The height given to the thing when no floor is found within reach.
    f32 floorY = 0.f;
    bool steep = false;
    // True until firstHit() accepts a point; while true, dropToFloor() works out P from the ray
    // alone.
    bool miss = true;
    // Set once a hit object satisfies uprightAttachExpression. N then comes from that object's
    // axis instead of the surface.
    bool upright = false;
    bool doneEarly = false;
};

// Order matters here: the ray is fixed first, then the hit or the floor gives P and N, and only
// then do the box tests refine P, because they rely on the frame orient() builds from N.
bool Placement::run(scene::ISceneNode* node, const vector3df& currentPosition, bool& hitAccepted)
{
    S = view.rayStart;
    vector3df E = view.rayEnd;
    // The camera replaces the default ray, and the start and end objects below can each replace
    // their own end of it.
    if (a.usePlayerCameraToCast && view.player && view.hasCamera) {
        S = view.cameraPosition;
        E = view.cameraTarget;
    }
    floorY = view.player && view.hasController ? view.controllerPosition.Y : S.Y;
    if (a.raycastStartId.isSet())
        if (SceneObject* start = resolveObjectReferenceQuiet(node, a.raycastStartId, 0)) {
            S = start->getAbsolutePosition();
            // With a start object the fallback floor is the bottom of its bounding box, not its
            // origin.
            floorY = start->getTransformedBoundingBox().MinEdge.Y;
        }
    if (a.raycastEndId.isSet())
        if (SceneObject* end = resolveObjectReferenceQuiet(node, a.raycastEndId, 0))
            E = end->getAbsolutePosition();
    D = (E - S).normalize();

    L = a.raycastMaxDistance;
    // Applies to a ray pointing more than 30 degrees below the horizontal (sin 30 = 0.5) for a
    // thing without radius. The cast then runs the full default length, and firstHit() measures
    // the maximum distance horizontally instead of along the ray.
    steep = L != 0.f && r == 0.f && -D.Y > 0.5f;
    if (L == 0.f || steep)
        L = kDefaultCastLength;

    PlacementHit hit;
    const bool hitSomething = cast(S, D, L - 0.9f * r, hit);
    if (hitSomething)
        firstHit(hit, hitAccepted);
    // With a radius and the floor rule, even a good hit goes on to the floor search, so a thing
    // aimed at a wall ends up below that point.
    if (!hitSomething || miss || (a.raycastMoveToFloor && r != 0.f))
        dropToFloor(currentPosition, hitAccepted);
    if (doneEarly)
        return true;

    if ((r != 0.f && a.raycastMoveToFloor) || upright) {
        // Returning false makes the caller skip position and rotation alike for this frame.
        if (s.physicsQueriesSuspended && s.physicsQueriesSuspended())
            return false;
        orient();
        if (a.settleInGeometry)
            depenetrate();
        // Taken after the pushes of depenetrate(): this is the place that the later steps fall
        // back on.
        const vector3df rest = P;
        // The box centre is 7.5 above P and its half height 2.5, so the underside starts 5 above
        // the surface, and the sweep of 15 can carry it to 10 below.
        const vector3df start = P + U * 7.5f;
        const PlacementSweep landing =
            sweep(box(start, vector3df(0.7f * r, kLandingHalfHeight, 0.7f * r)), -U, 15.f, false);
        // Without settling, the landing result is used as it is. With it, the box must also start
        // free: a sweep that begins in contact, or an overlap at the start, sends the thing to
        // checkWall().
        bool landed = !a.settleInGeometry;
        if (a.settleInGeometry && (!landing.hit || landing.distance > 0.f))
            landed = !(s.placementOverlap && s.placementOverlap(box(start, vector3df(0.7f * r, 2.5f, 0.7f * r))));
        if (landed)
            landOn(landing, start, rest);
        else if (checkWall(rest))
            dropFrom(rest);
        else
            P = rest;
        P += N * 0.2f;
    }
    return true;
}

void Placement::firstHit(const PlacementHit& hit, bool& hitAccepted)
{
    P = hit.point;
    N = hit.normal;
    SceneObject* object = hit.object;
    if (object) {
        hitAccepted = acceptHit(hit);
        upright = matches(object, a.uprightAttachExpression);
    }
    // Only wall-like surfaces qualify, those whose normal leans more than 60 degrees from
    // vertical.
    if (a.findNearestLedge && hit.hasActor && object && hit.normal.Y < 0.5f)
        findLedge(hit);
    // Moves the centre out from the wall by one radius, horizontally, so the body does not begin
    // inside it.
    if (a.settleInGeometry && tooSteep(N))
        P += flat(N) * r;
    // The cast reaches slightly beyond this limit. With L 100 and r 10 it can hit at 91, and the
    // point is drawn back to 90.
    if (r != 0.f && P.getDistanceFrom(S) > L - r)
        P = S + (P - S).normalize() * (L - r);
    if (a.raycastMoveToFloor && r != 0.f) {
        // Not so near that the player would stand in the placed thing.
        const f32 nearest = view.playerRadius + r + 2.f;
        if (horizontalDistance(S, P) < nearest) {
            vector3df away = vector3df(P.X - S.X, 0.f, P.Z - S.Z);
            // A hit straight above or below the start has no horizontal direction, so the heading
            // of the ray is used.
            away = away.getLengthSQ() > 0.f ? away.normalize() : flat(D);
            const vector3df aim(S.X + away.X * nearest, P.Y, S.Z + away.Z * nearest);
            PlacementHit further;
            // Casts again towards a point at the same height but far enough out. If nothing is
            // hit, the first point stays.
            if (cast(S, (aim - S).normalize(), L - 0.9f * r, further)) {
                P = further.point;
                N = further.normal;
            }
        }
    }
    applyPosition = true;
    // For a steep ray with a maximum of 50, a hit 60 away horizontally still counts as a miss.
    miss = steep && horizontalDistance(S, P) > a.raycastMaxDistance - r;
    // Done last, so that the normal of a ledge or of the second cast cannot replace the object's
    // axis.
    if (upright)
        N = upAxisOf(object);
}

// Looks for a standing place near a wall hit. One ray falls from just above the object's top, 2
// units further along the view; the other falls 2 units in front of the wall. Without a limit the
// nearer one wins: 3 above against 8 below picks the top. With a limit only the top can be chosen,
// and if it is too far P and N stay as they were.
void Placement::findLedge(const PlacementHit& hit)
{
    const vector3df H = hit.point;
    const f32 top = hit.object->getTransformedBoundingBox().MaxEdge.Y;
    PlacementHit over, under;
    const bool overHit = cast(vector3df(H.X + 2.f * D.X, top + 0.1f, H.Z + 2.f * D.Z), kDown, L, over);
    const bool underHit = cast(H - D * 2.f, kDown, L, under);
    const f32 overDistance = overHit ? H.getDistanceFrom(over.point) : 0.f;
    const f32 underDistance = underHit ? H.getDistanceFrom(under.point) : 0.f;
    const f32 limit = a.ledgeMaxDistance;
    if (overHit && (limit == 0.f || overDistance < limit) && (!underHit || overDistance < underDistance)) {
        P = over.point;
        N = over.normal;
    } else if (limit == 0.f && underHit) {
        P = under.point;
        N = under.normal;
    }
}

void Placement::dropToFloor(const vector3df& currentPosition, bool& hitAccepted)
{
    applyPosition = true;
    // True when the node already lies within about 2.6 degrees of the ray.
    const bool sameDirection = (currentPosition - S).normalize().dotProduct(D) >= 0.999f;
    vector3df along = D;
    if (miss) {
        if (r == 0.f && a.raycastMoveToFloor) {
            along = flat(D);
            P = S + along * (L - r);
            // This height only decides where the floor ray starts, as P.Y is overwritten with
            // floorY below.
            P.Y = S.Y + D.Y * L;
        } else {
            P = S + D * (L - r);
        }
    }
    if (a.raycastMoveToFloor || a.dropToFloor) {
        PlacementHit floor;
        // Starts 0.1 back and 0.1 up, so that the ray does not begin on the surface just hit.
        const bool found = cast(P - along * 0.1f + vector3df(0.f, 0.1f, 0.f), kDown, kFloorCastLength, floor);
        P.Y = floorY;
        // The answer for the first hit no longer counts; the floor has to be accepted on its own.
        hitAccepted = false;
        if (found && S.Y - floor.point.Y < kFloorReach) {
            // Tested before the floor's own match is added: a floor that matches still supplies
            // its point, while an earlier upright hit keeps P at floorY.
            if (!upright)
                P = floor.point;
            if (!floor.object) {
                N = upright ? kUp : floor.normal;
            } else {
                hitAccepted = acceptHit(floor);
                upright = upright || matches(floor.object, a.uprightAttachExpression);
                N = upright ? upAxisOf(floor.object) : floor.normal;
            }
            P += N * 0.1f;
        }
    }
    // Without the floor rules a thing far from the ray it already sits on is left alone.
    if (!a.raycastMoveToFloor && sameDirection && currentPosition.getDistanceFrom(P) > 5.f) {
        // The position is left alone, but run() still returns true, so the rotation is updated.
        applyPosition = false;
        doneEarly = true;
    }
}

// Pushes P out of whatever surrounds it, first with cubes of 0.5 and 0.75 of the radius, then at
// full size. It makes at most 20 sweeps and may end while still overlapping, which the landing
// test in run() then deals with.
void Placement::depenetrate()
{
    vector3df towardsViewer = (S - P).normalize();
    PlacementSweep last;
    for (const f32 scale : {0.5f, 0.75f}) {
        const f32 h = scale * r;
        last = cube(h, towardsViewer);
        for (int i = 0; i < kFirstPassMoves && penetrates(last); ++i) {
            // Slightly more than the depth, so that the next test starts clear: a distance of -2
            // moves P by 2.1.
            P += last.normal * (1.05f * -last.distance);
            last = cube(h, towardsViewer);
        }
    }
    if (!last.hit)
        last = cube(r, towardsViewer);
    // No overlap reported in one direction is not taken as final; the opposite one is tested as
    // well.
    if (!penetrates(last))
        last = cube(r, -towardsViewer);
    for (int i = 0; i < kLastPassMoves && penetrates(last); ++i) {
        P += last.normal * (-last.distance + 0.1f);
        towardsViewer = vector3df(S.X - P.X, 0.f, S.Z - P.Z).normalize();
        last = cube(r, towardsViewer);
        if (!penetrates(last))
            last = cube(r, -towardsViewer);
    }
}

// Sets the thing down where a box of the landing height stopped, unless that lifts it too far.
void Placement::landOn(const PlacementSweep& landing, const vector3df& startCenter, const vector3df& rest)
{
    if (!landing.hit) {
        P = rest;
        return;
    }
    // With the start 7.5 above P and a distance of 5, the underside has come down to P, and the
    // result is 0.2 above it. A distance of zero or less leaves P unchanged.
    if (landing.distance > 0.f)
        P = startCenter - U * (kLandingHalfHeight + landing.distance) + U * 0.2f;
    // With r 2, a rise of more than 3 is refused; with r 0, any rise is.
    if (P.Y - rest.Y > 1.5f * r)
        P = rest;
}

// The thing is stuck in something: bring it back towards the viewer, or onto the surface the
// viewer sees above it. True when a drop onto the floor should follow.
bool Placement::checkWall(const vector3df& rest)
{
    const vector3df W = P - S;
    const vector3df along = vector3df(W).normalize();
    // Follows the way from the viewer with a slightly narrower box, raised so that its underside
    // clears the start by 0.125.
    const PlacementSweep wall =
        sweep(box(S + U * 2.625f, vector3df(0.99f * r, 2.5f, 0.99f * r)), along, 2.f * W.getLength(), false);
    if (wall.hit && wall.distance > 0.f) {
        P = S + along * wall.distance;
        return true;
    }
    // Runs only with a slope limit set and a surface within it; otherwise the thing goes back to
    // its rest position.
    if (a.getMaxSlopeCosine() > -1.f && !tooSteep(N)) {
        const vector3df above = P + vector3df(0.f, 5.f, 0.f) - S;
        const vector3df direction = vector3df(above).normalize();
        PlacementHit hit;
        if (cast(S, direction, above.getLength() + r, hit)) {
            // The point may only move nearer to the viewer, while the normal is taken over in
            // either case.
            if (hit.point.getDistanceFrom(S) < P.getDistanceFrom(S))
                P = hit.point;
            N = hit.normal;
            if (tooSteep(N)) {
                // Backs off by a little over one radius, along the flattened normal for a simple
                // shape and back along the ray for others.
                P += hit.simpleShape ? flat(N) * (1.05f * r) : -direction * (1.05f * r);
                N = kUp;
            }
        }
        return true;
    }
    P = rest;
    return false;
}

void Placement::dropFrom(const vector3df& rest)
{
    PlacementHit floor;
    if (!cast(P, kDown, kFloorCastLength, floor)) {
        P = rest;
        return;
    }
    P = floor.point;
    N = floor.normal;
    // N has changed, so U and the box rotation must be rebuilt before the next sweep.
    orient();
    const vector3df start = P + U * 5.125f;
    // The rise is still judged against the original rest position, not against the floor just
    // found.
    landOn(sweep(box(start, vector3df(0.5f * r, kLandingHalfHeight, 0.5f * r)), -U, 20.f, false), start, rest);
}

} // namespace

void ParentToObjectAnimator::followRaycast(scene::ISceneNode* node)
{
    const AnimatorServices& services = animatorServices();
    PlacementView view;
    if (!runState().runtimeActive || !services.getPlacementView || !services.getPlacementView(view))
        return;
    const vector3df currentPosition = node->getAbsolutePosition();
    // Read before the position is written, and only when a rotation will be applied.
    const vector3df currentRotation =
        useParentRotation ? node->getAbsoluteTransformation().getRotationDegrees() : vector3df();
    // Cleared each frame, so plain following never reports an accepted hit.
    hitAccepted = false;

    const bool plain =
        raycastMaxDistance == 0.f && !raycastStartId.isSet() && !raycastEndId.isSet() && ignoreTagExpression.empty();
    if (plain) {
        // Plain following: the hovered point, if any. With nothing hovered the node keeps its
        // place, and its rotation is left as it is.
        if (useParentPosition && view.hovered)
            applyPosition(node, view.hoveredPoint, currentPosition);
        return;
    }

    Placement placement(*this, services, view);
    // Without position following no search runs: N stays world up, and the node merely turns to
    // face the viewer.
    if (useParentPosition) {
        // Lives only as long as the search, so the filter is ended on the early return too, and
        // before the node is moved.
        QueryFilterGuard filter(services, view.player);
        if (!placement.run(node, currentPosition, hitAccepted))
            return;
    }
    if (placement.applyPosition)
        applyPosition(node, placement.P, currentPosition);
    if (useParentRotation) {
        vector3df up = placement.N;
        // run() may leave N as a query delivered it, since orient() is not reached on each path.
        // Hence the normalizing and the slope test again.
        up.normalize();
        if (getMaxSlopeCosine() > -1.f && up.Y < getMaxSlopeCosine())
            up = kUp;
        applyWorldRotation(node, Placement::facingRotation(view.forwardFlat, up), currentRotation);
    }
}
