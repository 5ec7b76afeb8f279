// The movement planner and the velocity step on real Bullet (and the navigation demo's mesh
// where the steering matters): following, fleeing, reaching the goal, braking.
#include "CharacterSteeringSupport.h"

#include <limits>

using namespace irr;
using core::vector3df;

namespace chartest {
namespace {

class CharacterPlannerTest : public SteeringFixture
{};

constexpr s32 kSeek = 4, kFollow = 6, kFlee = 7;

TEST_F(CharacterPlannerTest, AFollowerMatchesItsLeaderNearAndHurriesFarUntilItIsClose)
{
    flatGround();
    PlanningCharacter* leader = planner({0, 1.1f, 0}, 1);
    leader->setWalkSpeed(4.0f);
    PlanningCharacter* follower = planner({0, 1.1f, 20}, kFollow);
    settle(leader);
    settle(follower);
    follower->target(leader, 2.0f);
    follower->changeState(CS_WALKING);
    // Remaining lateral distance beyond the stopping distance (2) -> speed and factor; the
    // rows run in order, as the follower closes in.
    struct Case
    {
        float remaining;
        float speed;
        float factor;
    };
    const Case cases[] = {
        {3.0f, 4.0f, 1.0f}, {5.0f, 4.8f, 1.2f}, {2.0f, 4.8f, 1.2f}, {0.5f, 4.0f, 1.0f}, {3.0f, 4.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remaining);
        follower->teleport(vector3df(0, 1.1f, 2.0f + c.remaining));
        follower->updateAbsolutePosition();
        vector3df desired;
        follower->planMovement(desired, false);
        EXPECT_NEAR(follower->getWalkSpeed(), c.speed, 1e-4f);
        EXPECT_FLOAT_EQ(follower->getFollowFactor(), c.factor);
        EXPECT_EQ(follower->getPathBehaviorOverride(), kFollow) << "the follow is a detour of a seek";
        EXPECT_EQ(follower->getPathBehavior(), kSeek);
    }
}

TEST_F(CharacterPlannerTest, WhatTheSeekerAndTheFleerPlan)
{
    flatGround();
    struct Case
    {
        const char* what;
        s32 behavior;
        vector3df target;
        float stoppingDistance;
        vector3df expected; // direction, or zero
        bool reached;
    };
    // The character stands at the origin and faces -Z.
    const Case cases[] = {
        {"seek far: towards the target", kSeek, {6, 1.1f, 0}, 2.0f, {1, 0, 0}, false},
        {"seek at the stopping distance: arrived", kSeek, {2, 1.1f, 0}, 2.0f, {0, 0, 0}, true},
        {"flee: away from the target", kFlee, {0, 1.1f, 5}, 2.0f, {0, 0, -1}, false},
        {"flee standing on the target: forward", kFlee, {0, 1.1f, 0}, 2.0f, {0, 0, -1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlanningCharacter* ch = planner({0, 1.1f, 0}, c.behavior);
        settle(ch);
        ch->changeState(CS_WALKING);
        ch->updateAbsolutePosition();
        // The target at the character's own height: no vertical distance left.
        vector3df at = c.target;
        at.Y = ch->getAbsolutePosition().Y;
        ch->target(marker(at), c.stoppingDistance);
        ch->m_timeInState = 0.0f;
        vector3df desired(9, 9, 9);
        ch->planMovement(desired, false);
        if (c.expected == vector3df(0, 0, 0)) {
            EXPECT_EQ(desired, vector3df(0, 0, 0));
        } else {
            vector3df flat(desired.X, 0, desired.Z);
            EXPECT_GT(flat.normalize().dotProduct(c.expected), 0.99f) << desired.X << " " << desired.Z;
            // A short flee is stretched to one frame's walk.
            EXPECT_GE(desired.getLength(), ch->getWalkSpeed() * ch->getCharacterFrameDelta() - 1e-5f);
        }
        EXPECT_EQ(ch->getTimeInState() == 2.0f, c.reached);
        smgr()->getRootSceneNode()->removeAll();
        flatGround();
    }
}

TEST_F(CharacterPlannerTest, BrakingStartsVSquaredOverABeforeTheStoppingDistance)
{
    flatGround();
    PlanningCharacter* ch = planner({0, 1.1f, 0}, kSeek);
    settle(ch);
    ch->changeState(CS_WALKING);
    ch->setWalkSpeed(5.0f);
    ch->setAcceleration(10.0f);
    ch->m_stoppingDistance = 2.0f;
    // Full speed 5 and acceleration 10: braking begins 25 / 10 = 2.5 before the stop.
    struct Case
    {
        float beyondStop;
        float speed;
    };
    const Case cases[] = {{5.0f, 5.0f}, {2.5f, 5.0f}, {1.25f, 2.5f}, {0.5f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyondStop);
        ch->m_steeringVelocity = vector3df(5, 0, 0);
        ch->m_plannedOffset = vector3df(2.0f + c.beyondStop, 0, 0);
        vector3df displacement;
        ch->velocityStep(vector3df(1, 0, 0), vector3df(0, 1, 0), displacement, 0.5f);
        EXPECT_NEAR(ch->getSteeringVelocity().getLength(), c.speed, 1e-3f);
    }
}

TEST_F(CharacterPlannerTest, ANonFiniteSpeedIsRefusedAndLoggedOnce)
{
    flatGround();
    PlanningCharacter* ch = planner({0, 1.1f, 0}, kSeek);
    settle(ch);
    ch->changeState(CS_WALKING);
    // The log prints to the standard output.
    testing::internal::CaptureStdout();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 3; ++i) {
        ch->m_plannedOffset = vector3df(10, 0, 0);
        vector3df displacement(1, 1, 1);
        ch->velocityStep(vector3df(nan, 0, 0), vector3df(0, 1, 0), displacement, 0.5f);
        EXPECT_EQ(ch->getSteeringVelocity(), vector3df(0, 0, 0));
        EXPECT_EQ(displacement, vector3df(0, 0, 0));
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    int lines = 0;
    for (std::size_t at = printed.find("non-finite speed"); at != std::string::npos;
         at = printed.find("non-finite speed", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1) << printed;
    // It walks on once its direction is sound again.
    vector3df displacement;
    ch->velocityStep(vector3df(0, 0, -1), vector3df(0, 1, 0), displacement, 0.5f);
    EXPECT_GT(displacement.getLength(), 0.0f);
}

TEST_F(CharacterPlannerTest, OverTheMeshTheSeekerIsSteeredOnlyAfterHalfASecond)
{
    NavMeshObject* nav = loadNavDemo();
    ASSERT_NE(nav, nullptr);
    PlanningCharacter* seeker = planner({15, 1.1f, 10}, kSeek, nav);
    settle(seeker);
    seeker->target(marker({25, 0.5f, 10}), 1.0f);
    seeker->changeState(CS_WALKING);
    int unsteered = 0;
    for (int i = 0; i < 60; ++i) {
        vector3df desired;
        seeker->planMovement(desired, false);
        if (seeker->isSteeringActive())
            break;
        ++unsteered;
        m_clock->setFrameDelta(kDt);
    }
    EXPECT_NEAR(unsteered * kDt, 0.5f, 2.5f * kDt);
    // Steered, it walks round the wall: the next corner is off the straight line.
    vector3df desired;
    seeker->planMovement(desired, false);
    EXPECT_TRUE(seeker->isSteeringActive());
    EXPECT_GT(std::fabs(desired.Z), 0.5f) << desired.X << " " << desired.Z;
    // And it gets there.
    run(seeker, 60 * 20);
    EXPECT_LT(vector3df(seeker->getAbsolutePosition().X - 25, 0, seeker->getAbsolutePosition().Z - 10).getLength(),
              3.0f);
}

} // namespace
} // namespace chartest
