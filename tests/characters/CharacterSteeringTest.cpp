// Steering over the navigation demo's mesh (real Detour) and the avoidance of neighbours
// (Detour's obstacle-avoidance query) on real Bullet.
#include "CharacterSteeringSupport.h"

#include <DetourObstacleAvoidance.h>

using namespace irr;
using core::vector3df;

namespace chartest {
namespace {

// Each test places characters with planner(), lets them land with settle(), then calls one
// steering or avoidance step directly and checks the vector it writes. No update runs between that
// call and the checks, so the results come from the single step.
class CharacterSteeringTest : public SteeringFixture
{};

// Values planner() stores in m_pathBehavior once the character's attributes are read; the
// avoidance tests pass 1 instead.
constexpr s32 kSeek = 4, kFlee = 7, kWander = 10;

TEST_F(CharacterSteeringTest, ASeekerGoesRoundTheWallAndStaysPutForTheIsland)
{
    NavMeshObject* nav = loadNavDemo();
    // loadNavDemo() gives null when the level, its NavMesh node or the baked mesh is absent, and
    // the rest of the test needs all three.
    ASSERT_NE(nav, nullptr);
    struct Case
    {
        const char* what;
        vector3df target;
        const char* tags;
        bool moves;
    };
    const Case cases[] = {
        {"round the wall", {25, 0.5f, 10}, "", true},
        {"the island cannot be reached", {74, 0.5f, 10}, "", false},
        {"across the gap by the link", {50, 0.5f, 20}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlanningCharacter* seeker = planner({15, 1.1f, 10}, kSeek, nav);
        settle(seeker);
        SceneObject* aim = marker(c.target, c.tags);
        // The aim must be both the gathered target and the argument of steerOnNavMesh().
        seeker->target(aim);
        // A fresh zero vector for each case, so a steer that finds no way reads as no movement.
        vector3df move;
        seeker->steerOnNavMesh(aim, move);
        EXPECT_EQ(move != vector3df(0, 0, 0), c.moves) << move.X << " " << move.Z;
        // Seeker and first target share Z = 10, so a straight move would have Z = 0; a sideways
        // part above 0.1 shows the detour.
        if (c.moves && std::string(c.tags).empty())
            EXPECT_GT(std::fabs(move.Z - 0.0f), 0.1f) << "round the wall's end, not through it";
        seeker->remove();
        aim->remove();
    }
}

TEST_F(CharacterSteeringTest, FleeingProbesTheMeshAndTurnsAsideAtItsEdge)
{
    NavMeshObject* nav = loadNavDemo();
    ASSERT_NE(nav, nullptr);
    // Near the ground's west edge, fleeing west from a target to the east.
    PlanningCharacter* fleer = planner({2, 1.1f, 25}, kFlee, nav);
    settle(fleer);
    SceneObject* threat = marker({8, 0.5f, 25});

    vector3df move;
    // Runs before target() has gathered anything, so there is neither a target nor a threat
    // argument.
    fleer->steerOnNavMesh(nullptr, move);
    EXPECT_EQ(move, vector3df(0, 0, 0)) << "nothing to flee from";

    fleer->target(threat);
    // The stopped time doubles as the age of the last side probe. At 2 seconds a new probe is due,
    // and its reset to 0 is how the test sees that it ran.
    fleer->setStoppedTime(2.0f);
    fleer->steerOnNavMesh(threat, move);
    EXPECT_EQ(fleer->getStoppedTime(), 0.0f) << "the probe left the mesh: the side probes ran";
    // Fleeing west leaves +Z and -Z as the sides. From Z = 25, -Z leads towards the origin, so it
    // wins. The later call at 0.5 seconds depends on this stored direction.
    const vector3df side = fleer->getFleeProbeDirection();
    // Of the two sides, the one nearer the world's origin is tried first, and it is on the mesh.
    EXPECT_TRUE(side.equals(vector3df(0, 0, -1), 1e-4f)) << side.X << " " << side.Z;
    EXPECT_GT(move.getLength(), 0.1f);
    // The dot product with a unit vector is the length along it, so 0.9 of the full length allows
    // about 26 degrees off.
    EXPECT_GT(move.dotProduct(side), 0.9f * move.getLength()) << "it runs along the edge";

    // Half a second later the side probe still holds: the straight way is square to it.
    fleer->setStoppedTime(0.5f);
    fleer->steerOnNavMesh(threat, move);
    EXPECT_GT(move.dotProduct(side), 0.9f * move.getLength());

    // In open ground the way straight away stands.
    PlanningCharacter* open = planner({10, 1.1f, 15}, kFlee, nav);
    settle(open);
    // The threat is 6 units away towards -Z, so straight away is +Z. The stopped time matches the
    // edge case, leaving the position to make the difference.
    SceneObject* near = marker({10, 0.5f, 9});
    open->target(near);
    open->setStoppedTime(2.0f);
    open->steerOnNavMesh(near, move);
    EXPECT_GT(move.Z, 0.9f * move.getLength());
}

TEST_F(CharacterSteeringTest, AWandererWithoutAGoalFollowsItsMoveOverTheMesh)
{
    NavMeshObject* nav = loadNavDemo();
    ASSERT_NE(nav, nullptr);
    PlanningCharacter* wanderer = planner({5, 1.1f, 25}, kWander, nav);
    settle(wanderer);
    wanderer->setStoppedTime(3.0f);
    // Here the vector is input as well as output: with no target, its +X heading is what the
    // wanderer follows. The check allows about 18 degrees of drift.
    vector3df move(1, 0, 0);
    wanderer->steerOnNavMesh(nullptr, move);
    EXPECT_GT(move.X, 0.95f * move.getLength()) << move.X << " " << move.Y << " " << move.Z;
}

// The circles the avoidance query holds after collecting.
std::vector<std::pair<vector3df, float>> circlesOf(CharacterObject* c)
{
    std::vector<std::pair<vector3df, float>> out;
    // Call this after collectAvoidanceCircles(). Centres and radii are copied out, so the list
    // does not depend on the query's own circles afterwards.
    dtObstacleAvoidanceQuery* q = c->getAvoidanceQuery();
    for (int i = 0; i < q->getObstacleCircleCount(); ++i) {
        const dtObstacleCircle* circle = q->getObstacleCircle(i);
        out.emplace_back(vector3df(circle->p[0], circle->p[1], circle->p[2]), circle->rad);
    }
    return out;
}

TEST_F(CharacterSteeringTest, NeighboursBecomeCirclesByDistanceAndHeight)
{
    flatGround();
    PlanningCharacter* me = planner({0, 1.1f, 0}, 1);
    settle(me);
    struct Case
    {
        const char* what;
        vector3df at;
        bool walkingCharacter;
        int circles;
    };
    const Case cases[] = {
        {"a standing box 1 beyond contact", {3, 0.5f, 0}, false, 1},
        {"a walking neighbour adds a circle ahead of it", {3, 1.1f, 0}, true, 2},
        {"more than 30 beyond contact", {32, 0.5f, 0}, false, 0},
        {"more than 10 above the feet", {3, 12.0f, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* neighbour = nullptr;
        if (c.walkingCharacter) {
            PlanningCharacter* other = planner(c.at, 1);
            settle(other);
            // Set after settling, because settle() puts the character in the stopped state, and a
            // standing neighbour would not show the extra circle.
            other->changeState(CS_WALKING);
            neighbour = other;
        } else {
            neighbour = block(c.at, {1, 1, 1}, 0.0f, "Obstacle", "Kinematic");
        }
        const std::vector<SceneObject*> candidates{neighbour};
        EXPECT_EQ(me->collectAvoidanceCircles(candidates), c.circles);
        // Only the walking case expects two circles, which keeps the cast to CharacterObject
        // valid. Circle 0 is the neighbour itself and circle 1 the one ahead.
        if (c.circles == 2) {
            const auto circles = circlesOf(me);
            const float r = static_cast<CharacterObject*>(neighbour)->getRadius();
            EXPECT_NEAR(circles[1].first.getDistanceFrom(vector3df(circles[0].first)), 2.0f * r, 0.05f)
                << "two radii ahead of it";
        }
        neighbour->remove();
    }
}

TEST_F(CharacterSteeringTest, ACrowdKeepsTheNearestSixCirclesNearestFirst)
{
    flatGround();
    PlanningCharacter* me = planner({0, 1.1f, 0}, 1);
    settle(me);
    // Seven boxes, the nearest listed last: the query takes six.
    std::vector<SceneObject*> candidates;
    // Counting down gives X = 15, 13, 11, 9, 7, 5, 3, so keeping the first six candidates in list
    // order would lose the nearest box.
    for (int i = 6; i >= 0; --i)
        candidates.push_back(block({3.0f + 2.0f * i, 0.5f, 0}, {1, 1, 1}, 0.0f, "Obstacle", "Kinematic"));
    ASSERT_EQ(me->collectAvoidanceCircles(candidates), 6);
    const auto circles = circlesOf(me);
    EXPECT_NEAR(circles.front().first.X, 3.0f, 1e-4f) << "the nearest first";
    // The limit of 14 falls between the two farthest boxes, at 13 and 15.
    for (const auto& circle : circles)
        EXPECT_LT(circle.first.X, 14.0f) << "the farthest was dropped";
    EXPECT_NEAR(me->getNearestNeighbourRadius(), circles.front().second, 1e-5f);
}

TEST_F(CharacterSteeringTest, AvoidanceBendsTheVelocityRoundANeighbourAndPushesOutOfOverlaps)
{
    flatGround();
    PlanningCharacter* me = planner({0, 1.1f, 0}, 1);
    settle(me);
    struct Case
    {
        const char* what;
        vector3df neighbour;
    };
    const Case cases[] = {
        {"straight ahead", {0, 0.5f, -2.5f}},
        {"overlapping by 0.1 to the right", {0.1f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vector3df at = c.neighbour;
        // For the second case X holds an overlap depth, turned here into a centre distance: with a
        // radius of 0.5 it would be 0.5 + 1.414 - 0.1 = 1.814.
        if (at.X > 0.0f)
            at.X = me->getRadius() + std::sqrt(2.0f) - at.X; // the box's circle: half its diagonal
        SceneObject* box = block(at, {1, 1, 1}, 0.0f, "Obstacle", "Kinematic");
        // The wanted velocity goes in and the adjusted one comes out, so it is set anew for each
        // case.
        vector3df velocity(0, 0, -3);
        const std::vector<SceneObject*> candidates{box};
        EXPECT_TRUE(me->computeAvoidanceVelocity(velocity, candidates));
        EXPECT_TRUE(me->isAvoidanceActive());
        EXPECT_GT(std::fabs(velocity.X), 0.1f) << "bent aside";
        // Tests the case's own X, since the box lies on the +X side and the push must go towards
        // -X.
        if (c.neighbour.X > 0.0f)
            EXPECT_LT(velocity.X, 0.0f) << "away from the overlap";
        EXPECT_LE(velocity.getLength(), me->getWalkSpeed() + 1e-3f);
        box->remove();
    }
    vector3df velocity(0, 0, -3);
    // The same character has just avoided a box, so this also shows that earlier circles do not
    // carry over into a call without candidates.
    EXPECT_FALSE(me->computeAvoidanceVelocity(velocity, {})) << "no circle, no change";
    EXPECT_EQ(velocity, vector3df(0, 0, -3));
}

} // namespace
} // namespace chartest
