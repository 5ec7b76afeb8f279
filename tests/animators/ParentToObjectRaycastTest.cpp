/*
 * Drives an animator that places its node where a view ray meets the world, against a scripted
 * world of planes instead of real physics. The fixture fills the service hooks: the view comes
 * from a field, casts and box sweeps go to the scripted world, which records them, and the start
 * and end of the queries are counted. A test aims the ray, sets the animator's options and runs
 * one frame through a helper that clears the records first. It then checks both the resulting pose
 * and the casts and sweeps that led to it. The node keeps its pose between frames of one test, so
 * a later case starts from the earlier result.
 */
#include "animators/AnimatorServices.h"
#include "animators/AnimatorTypes.h"
#include "animators/ParentToObjectAnimator.h"

#include "AnimatorTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// A scripted world for the placement queries: a floor (a horizontal plane) and, optionally, a
// wall (the plane x = wallX, facing the ray start). Casts are answered from the planes and
// recorded; a cast whose index is listed in missing misses. Sweeps answer by a rule.
struct World
{
    f32 floorY = 0.f;
    bool wall = false;
    f32 wallX = 10.f;
    SceneObject* wallObject = nullptr;
    // The wall's top, a ledge at this height beyond it (none when below the floor).
    f32 ledgeY = -1000.f;
    // Indices count from 0 within one frame, because the recorded casts are cleared before each
    // placement.
    std::set<size_t> missing;
    struct Cast
    {
        vector3df origin, direction;
        f32 distance;
    };
    std::vector<Cast> casts;
    struct Sweep
    {
        PlacementBox box;
        vector3df direction;
        f32 distance;
        bool mtd;
    };
    std::vector<Sweep> sweeps;
    // The default answer is "no hit", so sweeps change nothing unless a test sets a rule.
    std::function<PlacementSweep(const Sweep&)> sweepRule = [](const Sweep&) { return PlacementSweep(); };

    // Solves each plane for t, the way along the ray, and keeps the nearest. The direction must
    // have unit length, or t would not be a distance comparable with the cast length. On a miss
    // the hit is left as it was passed in.
    bool cast(const vector3df& o, const vector3df& d, f32 distance, PlacementHit& hit)
    {
        // Recorded before the scripted miss is decided, so a missed cast still counts and its
        // index is the size less one.
        casts.push_back({o, d, distance});
        if (missing.count(casts.size() - 1))
            return false;
        // Starting from the cast length makes one comparison do two jobs: it rejects planes out of
        // reach and later ones that lie further away.
        f32 best = distance;
        bool found = false;
        // The floor answers only rays going down, which also keeps a level ray from dividing by
        // zero.
        if (d.Y < 0.f) {
            const f32 t = (floorY - o.Y) / d.Y;
            if (t >= 0.f && t <= best) {
                best = t;
                found = true;
                hit = PlacementHit();
                hit.normal = vector3df(0, 1, 0);
            }
        }
        // The ledge is tested by where the ray starts, not by where it lands: it must start at or
        // beyond the wall and not below the top. A probe dropped from beyond the wall finds it; a
        // ray from the viewer's side does not.
        if (d.Y < 0.f && o.X >= wallX && o.Y >= ledgeY) {
            const f32 t = (ledgeY - o.Y) / d.Y;
            if (t >= 0.f && t <= best) {
                best = t;
                found = true;
                // Each nearer plane starts from a fresh hit, so no fields of a farther one remain.
                hit = PlacementHit();
                hit.normal = vector3df(0, 1, 0);
            }
        }
        // Only the wall reports an object and a simple shape; floor and ledge hits keep the
        // defaults for both.
        if (wall && d.X > 0.f) {
            const f32 t = (wallX - o.X) / d.X;
            if (t >= 0.f && t <= best) {
                best = t;
                found = true;
                hit = PlacementHit();
                hit.normal = vector3df(-1, 0, 0);
                hit.object = wallObject;
                hit.simpleShape = true;
            }
        }
        if (found) {
            // The point is worked out once, after the nearest plane is known.
            hit.point = o + d * best;
            hit.hasActor = true;
        }
        return found;
    }
};

class ParentToObjectRaycastTest : public test::AnimatorTestLevel
{
protected:
    void SetUp() override
    {
        AnimatorTestLevel::SetUp();
        registerStandardAnimatorTypes();
        AnimatorServices& s = animatorServices();
        // The view is copied on each call, so a test can change the field between frames without
        // setting the hook again.
        s.getPlacementView = [this](PlacementView& out) {
            out = view;
            return true;
        };
        s.beginPlacementQueries = [this](SceneObject* player) {
            // Starts and ends are counted separately, so a test can tell that the filter was
            // cleared even when the frame placed nothing.
            ++begun;
            ignoredPlayer = player;
        };
        s.endPlacementQueries = [this] { ++ended; };
        // The ignored object and the filter text are not passed on: the planes answer alike for
        // any of them.
        s.placementCast = [this](const vector3df& o, const vector3df& d, f32 distance, SceneObject*, const c8*,
                                 PlacementHit& hit) { return world.cast(o, d, distance, hit); };
        s.placementSweep = [this](const PlacementBox& box, const vector3df& d, f32 distance, bool mtd,
                                  PlacementSweep& out) {
            // The sweep is recorded first and the rule is given the recorded entry, so both see
            // the same box, direction and distance.
            world.sweeps.push_back({box, d, distance, mtd});
            out = world.sweepRule(world.sweeps.back());
            return out.hit;
        };
        s.physicsQueriesSuspended = [this] { return suspended; };
        node = addObject(nullptr, 1);
        animator = attach(node, new ParentToObjectAnimator(node));
        animator->parentAction = ParentToObjectAnimator::FOLLOW_RAYCAST;
        // Looking 45 degrees down from two units above the floor, along +X.
        aim({0, 2, 0}, {1, -1, 0});
    }
    // The hooks capture the fixture, so they have to go before it does.
    void TearDown() override
    {
        animatorServices() = AnimatorServices();
        AnimatorTestLevel::TearDown();
    }
    // The ray's end is just one direction vector from its start. It sets the heading, not the
    // reach, which comes from the animator's maximum distance.
    void aim(const vector3df& start, const vector3df& direction)
    {
        view.rayStart = start;
        view.rayEnd = start + direction;
    }
    // Runs a single frame and returns where the node ended up. Clearing the records first makes
    // index 0 the first cast of this frame.
    vector3df place()
    {
        world.casts.clear();
        world.sweeps.clear();
        run(node, 1, 0.1f);
        return node->getAbsolutePosition();
    }
    // Counts the sweeps asked with the mtd flag, apart from the ordinary ones made in the same
    // frame.
    size_t mtdSweeps() const
    {
        size_t n = 0;
        for (const World::Sweep& s : world.sweeps)
            n += s.mtd ? 1 : 0;
        return n;
    }

    World world;
    PlacementView view;
    bool suspended = false;
    int begun = 0;
    int ended = 0;
    SceneObject* ignoredPlayer = nullptr;
    SceneObject* node = nullptr;
    ParentToObjectAnimator* animator = nullptr;
};

TEST_F(ParentToObjectRaycastTest, PlainFollowingTakesTheHoveredPointAndOtherwiseKeepsThePlace)
{
    node->setPosition({3, 4, 5});
    node->setRotation({0, 30, 0});
    animator->useParentRotation = true;
    EXPECT_TRUE(place().equals(vector3df(3, 4, 5))) << "nothing hovered: the node keeps its place";
    EXPECT_NEAR(node->getRotation().Y, 30.f, 1e-3f) << "and its rotation";
    EXPECT_TRUE(world.casts.empty()) << "plain following casts nothing";

    // The hovered object only has to be there; the node itself serves. The place comes from the
    // hovered point.
    view.hovered = node;
    view.hoveredPoint = {7, 0, 1};
    EXPECT_TRUE(place().equals(vector3df(7, 0, 1)));
    EXPECT_NEAR(node->getRotation().Y, 30.f, 1e-3f);

    // With no view hook the new point (9, 9, 9) must not be used, and the node stays at its last
    // place.
    animatorServices().getPlacementView = nullptr; // no node picker
    view.hoveredPoint = {9, 9, 9};
    EXPECT_TRUE(place().equals(vector3df(7, 0, 1)));
}

TEST_F(ParentToObjectRaycastTest, CastLengthAndTheSteepCastsHorizontalLimit)
{
    struct Case
    {
        const char* name;
        f32 maxDistance;
        vector3df start, direction;
        f32 floorY;
        f32 firstCast;
        vector3df placed;
    };
    // Steep hits are judged by horizontal distance: from height 10 at 45 degrees the floor is met
    // 10 away, within 20, but with the floor at -25 it is 35 away. The shallow ray ends 4.25 above
    // the floor. It is then taken 20 out on the level and dropped, ending 0.1 back and 0.1 up, at
    // (19.9, 0.1).
    const Case cases[] = {
        // 45 degrees down with a limit of 20 and no radius: a steep cast of 1000.
        {"steep, within 20", 20.f, {0, 10, 0}, {1, -1, 0}, 0.f, 1000.f, {10, 0, 0}},
        // The floor is hit 35 away: a miss, flattened, at the viewer's floor height (no floor below).
        {"steep, beyond 20", 20.f, {0, 10, 0}, {1, -1, 0}, -25.f, 1000.f, {1000, 10, 0}},
        // Shallow: cast only 20, miss, then dropped onto the floor below the end.
        {"shallow", 20.f, {0, 10, 0}, {1, -0.3f, 0}, 0.f, 20.f, {19.9f, 0.1f, 0}},
    };
    for (const Case& c : cases) {
        aim(c.start, c.direction);
        world.floorY = c.floorY;
        animator->raycastMaxDistance = c.maxDistance;
        const vector3df placed = place();
        ASSERT_FALSE(world.casts.empty()) << c.name;
        EXPECT_FLOAT_EQ(world.casts[0].distance, c.firstCast) << c.name;
        EXPECT_TRUE(placed.equals(c.placed, 1e-2f)) << c.name << ": " << placed.X << " " << placed.Y << " " << placed.Z;
    }
    // Each of the three cases runs one frame, so starts and ends must both come to three.
    EXPECT_EQ(begun, 3);
    EXPECT_EQ(ended, 3) << "the query filter is cleared after every step";
}

TEST_F(ParentToObjectRaycastTest, AStartObjectCastsFromItOverTheDefaultLength)
{
    SceneObject* start = addObject(nullptr, 7);
    // Only the start moves to the object; the aim stays the picker's ray end, (1, 1, 0). From (0,
    // 6, 0) the ray falls 5 for each 1 forward and meets the floor at x = 6 / 5 = 1.2.
    start->setPosition({0, 6, 0});
    start->updateAbsolutePosition();
    registerAll();
    animator->raycastStartId.parse("7");
    place();
    ASSERT_FALSE(world.casts.empty());
    EXPECT_FLOAT_EQ(world.casts[0].distance, 1000.f);
    EXPECT_TRUE(world.casts[0].origin.equals(vector3df(0, 6, 0)));
    EXPECT_TRUE(node->getAbsolutePosition().equals(vector3df(1.2f, 0, 0), 1e-3f)) << "towards the picker's ray end";
}

TEST_F(ParentToObjectRaycastTest, ANearHitIsPushedAwayFromThePlayer)
{
    // Radius 2.5 for a player of radius 0.5: nothing nearer than 5 horizontally.
    struct Case
    {
        bool secondMisses;
        f32 x;
    };
    // The first ray meets the floor at x = 2, too near, so a second is aimed at x = 5. If that
    // misses, the first hit stands. Either way the point is backed off by 0.1 along the 45 degree
    // view ray, which takes 0.0707 from x.
    const Case cases[] = {{false, 5.f - 0.0707f}, {true, 2.f - 0.0707f}};
    for (const Case& c : cases) {
        view.playerRadius = 0.5f;
        animator->raycastRadius = 2.5f;
        animator->raycastMaxDistance = 50.f;
        // Index 1 is the second cast, so only the pushed one can be made to miss.
        world.missing = c.secondMisses ? std::set<size_t>{1} : std::set<size_t>{};
        const vector3df placed = place();
        ASSERT_GE(world.casts.size(), 2u);
        // The second cast is shorter by 0.9 of the radius: 50 - 2.25 = 47.75.
        EXPECT_NEAR(world.casts[1].distance, 50.f - 0.9f * 2.5f, 1e-4f);
        const vector3df towards = world.casts[1].direction;
        // From height 2 to a point 5 out on the floor the ray goes 5 across for 2 down, hence 2.5.
        EXPECT_NEAR(towards.X / -towards.Y, 2.5f, 1e-3f) << "aimed 5 away at the hit's height";
        EXPECT_NEAR(placed.X, c.x, 1e-3f) << c.secondMisses;
        EXPECT_NEAR(placed.Y, 0.3f, 1e-3f) << "on the floor, lifted by 0.1 and by 0.2";
    }
}

TEST_F(ParentToObjectRaycastTest, DroppingToTheFloorStopsTwentyBelowTheViewer)
{
    struct Case
    {
        f32 height;
        vector3df current;
        vector3df placed;
    };
    // The level ray meets nothing and ends 10 out. From height 10 the floor is in reach, and the
    // point ends 0.1 back and 0.1 up.
    const Case cases[] = {
        {10.f, {0, 0, 0}, {9.9f, 0.1f, 0}},
        {30.f, {0, 0, 0}, {10, 30, 0}},   // the floor is 30 below: no floor, the viewer's height
        {10.f, {50, 10, 0}, {50, 10, 0}}, // already on the ray, far off: left alone
    };
    for (const Case& c : cases) {
        animator->raycastMoveToFloor = false;
        animator->dropToFloor = true;
        animator->raycastMaxDistance = 10.f;
        aim({0, c.height, 0}, {1, 0, 0});
        // The node's place before the frame is part of the case: the third expects it to be left
        // alone because it already lies on the ray.
        node->setPosition(c.current);
        node->updateAbsolutePosition();
        const vector3df placed = place();
        EXPECT_TRUE(placed.equals(c.placed, 1e-3f)) << c.height << ": " << placed.X << " " << placed.Y;
        EXPECT_FALSE(animator->hitAccepted);
    }
}

TEST_F(ParentToObjectRaycastTest, DepenetrationMakesABoundedNumberOfMoves)
{
    // Radius 1, no player: the hit at 2 is pushed to 3, dropped onto the floor at 2.93.
    struct Case
    {
        // The expected height adds up as 0.1 above the floor, six moves of 0.105, five of 0.2 and
        // the final lift of 0.2: 1.93 in all. Never stuck, only 0.1 and 0.2 remain.
        bool stuck;
        size_t sweeps;
        f32 y;
    };
    // Always stuck 0.1 deep: three moves of 0.105 in each of the first two passes, five of
    // 0.2 in the last; never stuck: one sweep per pass and one back in the last.
    const Case cases[] = {{true, 13, 0.1f + 0.63f + 1.0f + 0.2f}, {false, 4, 0.3f}};
    for (const Case& c : cases) {
        animator->raycastRadius = 1.f;
        animator->raycastMaxDistance = 50.f;
        animator->settleInGeometry = true;
        // The rule captures the current case by reference, so it is set anew in each round before
        // a frame uses it.
        world.sweepRule = [&](const World::Sweep& s) {
            PlacementSweep r;
            // Only mtd sweeps report being stuck, with a negative distance as the depth and the
            // normal as the way out. The ordinary landing sweep misses in both cases and so does
            // not disturb the height.
            if (s.mtd && c.stuck) {
                r.hit = true;
                r.distance = -0.1f;
                r.normal = {0, 1, 0};
            }
            return r;
        };
        const vector3df placed = place();
        EXPECT_EQ(mtdSweeps(), c.sweeps) << c.stuck;
        // The moves go straight up, so x stays at 3 less the 0.0707 back-off however often the box
        // is pushed.
        EXPECT_NEAR(placed.X, 2.9293f, 1e-3f);
        EXPECT_NEAR(placed.Y, c.y, 1e-3f) << c.stuck;
    }
}

TEST_F(ParentToObjectRaycastTest, LandingSetsTheThingDownWhereTheBoxStopped)
{
    // P0 = (2.93, 0.1, 0); the landing box starts 7.5 above it and sweeps 15 down.
    struct Case
    {
        const char* name;
        bool hit;
        f32 distance;
        f32 y;
    };
    // The box's underside ends at 7.6 - distance - 2.5, and the node goes 0.4 above that. Stopping
    // after 5 gives 0.1 + 0.4 = 0.5, after 6 gives -0.9 + 0.4 = -0.5. After 2 it would be 3.5,
    // which is refused, so the node keeps 0.3.
    const Case cases[] = {
        {"miss: stays", false, 0.f, 0.3f},
        {"stopped 5 down: 0.2 up", true, 5.f, 0.5f},
        {"stopped 6 down: 0.8 lower", true, 6.f, -0.5f},
        {"stopped 2 down: lifted too far", true, 2.f, 0.3f},
        {"starts touching: stays", true, 0.f, 0.3f},
    };
    for (const Case& c : cases) {
        animator->raycastRadius = 1.f;
        animator->raycastMaxDistance = 50.f;
        world.sweepRule = [&](const World::Sweep&) {
            PlacementSweep r;
            r.hit = c.hit;
            r.distance = c.distance;
            return r;
        };
        const vector3df placed = place();
        // Without settleInGeometry the landing sweep is the only one, so entry 0 must be it.
        ASSERT_EQ(world.sweeps.size(), 1u) << c.name;
        const World::Sweep& s = world.sweeps[0];
        EXPECT_TRUE(s.box.halfExtents.equals(vector3df(0.7f, 2.5f, 0.7f))) << c.name;
        // The centre is the point's 0.1 plus 7.5, three times the box's half height of 2.5.
        EXPECT_NEAR(s.box.center.Y, 7.6f, 1e-3f) << c.name;
        EXPECT_FLOAT_EQ(s.distance, 15.f);
        EXPECT_TRUE(s.direction.equals(vector3df(0, -1, 0)));
        EXPECT_NEAR(placed.Y, c.y, 1e-3f) << c.name;
    }
}

TEST_F(ParentToObjectRaycastTest, AStuckBoxComesBackTowardsTheViewerAndDrops)
{
    animator->raycastRadius = 1.f;
    animator->raycastMaxDistance = 50.f;
    animator->settleInGeometry = true;
    // The rule tells the sweeps apart by the box's half width: 0.99 for the wall check, 0.5 for
    // the drop, and the landing box for the rest. Changing one of these sizes in the animator
    // sends its sweep to the wrong answer here.
    world.sweepRule = [](const World::Sweep& s) {
        PlacementSweep r;
        // Nothing is reported as overlapping, so depenetration moves nothing and the result comes
        // from the three ordinary sweeps.
        if (s.mtd)
            return r;
        r.hit = true;
        if (std::fabs(s.box.halfExtents.X - 0.99f) < 1e-4f)
            r.distance = 1.f; // the wall check from the viewer stops after 1
        else if (std::fabs(s.box.halfExtents.X - 0.5f) < 1e-4f)
            r.distance = 2.625f; // the drop box lands on the floor
        else
            r.distance = 0.f; // the landing box starts inside something
        return r;
    };
    const vector3df placed = place();
    // One along the ray from (0, 2, 0) towards (2.93, 0.1, 0), then straight down.
    EXPECT_NEAR(placed.X, 0.839f, 1e-3f);
    EXPECT_NEAR(placed.Y, 0.4f, 1e-3f);
}

TEST_F(ParentToObjectRaycastTest, SuspendedQueriesApplyNothingButClearTheFilter)
{
    node->setPosition({-4, 1, 0});
    node->updateAbsolutePosition();
    // A player is set so the test can see that it is handed over as the object to ignore, even in
    // a frame that places nothing.
    view.player = addObject(nullptr, 9);
    animator->raycastRadius = 1.f;
    animator->raycastMaxDistance = 50.f;
    suspended = true;
    EXPECT_TRUE(place().equals(vector3df(-4, 1, 0)));
    EXPECT_TRUE(world.sweeps.empty());
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(ignoredPlayer, view.player);

    // With the same settings the node now moves, which shows that the suspension alone had held
    // it.
    suspended = false;
    EXPECT_FALSE(place().equals(vector3df(-4, 1, 0)));
}

TEST_F(ParentToObjectRaycastTest, TheNodeFacesTheViewerStandingOnTheSurface)
{
    animator->useParentRotation = true;
    animator->raycastMaxDistance = 50.f;
    view.forwardFlat = {0, 0, 1};
    place();
    // The test compares turned axes instead of angles, because different sets of Euler angles can
    // describe the same turn.
    core::matrix4 turn;
    turn.setRotationDegrees(node->getRotation());
    vector3df forward(0, 0, 1), up(0, 1, 0);
    turn.rotateVect(forward);
    turn.rotateVect(up);
    EXPECT_TRUE(forward.equals(vector3df(0, 0, -1), 1e-3f)) << "facing back along the view";
    EXPECT_TRUE(up.equals(vector3df(0, 1, 0), 1e-3f));
}

TEST_F(ParentToObjectRaycastTest, AWallHitLooksForTheNearerLedge)
{
    // A wall at x = 10 whose top, 4 high, is a ledge; looking straight at it.
    SceneObject* wallObject = addObject(nullptr, 8);
    wallObject->setPosition({10, 0, 0});
    wallObject->updateAbsolutePosition();
    // The box's size is not assumed: with the node at height 0 the top is measured, and the node
    // is then shifted so that the top comes to 4. The second update is needed before the box is
    // read again.
    wallObject->setPosition({10, 4.f - wallObject->getTransformedBoundingBox().MaxEdge.Y, 0});
    wallObject->updateAbsolutePosition();
    world.wall = true;
    world.wallObject = wallObject;
    world.ledgeY = wallObject->getTransformedBoundingBox().MaxEdge.Y;
    ASSERT_FLOAT_EQ(world.ledgeY, 4.f);
    struct Case
    {
        f32 height;
        f32 limit;
        vector3df placed;
    };
    // The probes land 2 before and 2 beyond the wall. From the hit at (10, 3) the ledge (12, 4) is
    // 2.24 away and the floor (8, 0) is 3.61, so the ledge wins unless the limit is 2. From (10,
    // 1) the distances swap and the floor wins. A limit of 0 means none.
    const Case cases[] = {
        {3.f, 0.f, {12, 4, 0}}, // the ledge beyond the wall is nearer than the floor before it
        {3.f, 2.f, {10, 3, 0}}, // but further than the limit: the wall hit stays
        {1.f, 0.f, {8, 0, 0}},  // the floor before the wall is nearer
    };
    for (const Case& c : cases) {
        aim({0, c.height, 0}, {1, 0, 0});
        animator->raycastMaxDistance = 50.f;
        animator->findNearestLedge = true;
        animator->ledgeMaxDistance = c.limit;
        const vector3df placed = place();
        EXPECT_EQ(world.casts.size(), 3u) << "one cast and two probes";
        EXPECT_TRUE(placed.equals(c.placed, 1e-3f))
            << c.height << " " << c.limit << ": " << placed.X << " " << placed.Y;
    }
}

TEST_F(ParentToObjectRaycastTest, AnUprightObjectLendsItsUpAxisAndAValidHitIsReported)
{
    SceneObject* wallObject = addObject(nullptr, 8);
    // Tilting the object 30 degrees around z turns its up axis to (-0.5, 0.866, 0), the value
    // expected for the node below.
    wallObject->setRotation({0, 0, 30});
    wallObject->updateAbsolutePosition();
    world.wall = true;
    world.wallObject = wallObject;
    // Both hooks accept one object with one text each, so a case switches the upright or the valid
    // test on or off by its text alone.
    animatorServices().objectMatches = [&](SceneObject* object, const c8* text) {
        return object == wallObject && std::string(text) == "Board";
    };
    animatorServices().testPlacementHit = [&](const PlacementHit& hit, const c8* text) {
        return hit.object == wallObject && std::string(text) == "Valid";
    };
    struct Case
    {
        const c8* upright;
        const c8* valid;
        vector3df up;
    };
    const vector3df tilted(-0.5f, 0.866025f, 0.f);
    // The two options are independent: the second case is accepted without standing upright, and
    // the third stands upright without being accepted.
    const Case cases[] = {{"Board", "Valid", tilted}, {"Other", "Valid", {-1, 0, 0}}, {"Board", "", tilted}};
    for (const Case& c : cases) {
        aim({0, 3, 0}, {1, 0, 0});
        animator->raycastMaxDistance = 50.f;
        animator->useParentRotation = true;
        animator->uprightAttachExpression = c.upright;
        animator->validHitExpression = c.valid;
        const vector3df placed = place();
        // An empty expression must leave the hit unaccepted, although the ray did meet the wall.
        EXPECT_EQ(animator->hitAccepted, *c.valid != 0) << c.upright << " " << c.valid;
        const bool upright = std::string(c.upright) == "Board";
        EXPECT_EQ(world.sweeps.size(), upright ? 1u : 0u) << "standing on an object settles, even without a radius";
        // The lift of 0.2 follows the borrowed up axis, not the world's, so the node moves to
        // about (9.9, 3.173). Without an upright object there is no lift and it stays at the hit
        // point.
        const vector3df expected = upright ? vector3df(10, 3, 0) + tilted * 0.2f : vector3df(10, 3, 0);
        EXPECT_TRUE(placed.equals(expected, 1e-3f)) << c.upright << ": " << placed.X << " " << placed.Y;
        if (upright) {
            core::matrix4 turn;
            turn.setRotationDegrees(node->getRotation());
            vector3df up(0, 1, 0);
            turn.rotateVect(up);
            EXPECT_TRUE(up.equals(c.up, 1e-3f)) << up.X << " " << up.Y << " " << up.Z;
        }
    }
}

} // namespace
