// The moving states on real Bullet ground: walking stops, turns and gets stuck as the planner
// and the controller say, flying keeps taking wall hits, and the player walks and jumps
// relative to the camera.
#include "CharacterSteeringSupport.h"

using namespace irr;
using core::vector3df;

namespace chartest {
namespace {

class CharacterMovingStatesTest : public SteeringFixture
{};

// The first case is decided by a single tick and leaves the loop early. The other three put a wall
// in front of the walker and are watched until it turns, leaves the walking state or uses up its
// ticks.
TEST_F(CharacterMovingStatesTest, WalkingStopsOnAZeroPlanAndTurnsOrGivesUpWhenBlocked)
{
    struct Case
    {
        const char* what;
        // Raw path behaviour numbers; going by the case labels, 4 seeks, 7 flees and 11 walks in a
        // direction.
        s32 pathBehavior;
        bool blocked; // a wall straight ahead
        bool turnsAQuarter;
        s32 finalState;
    };
    const Case cases[] = {
        {"nothing to go to: the planner answers zero", 4, false, false, CS_STOPPED_TEMPORARY},
        {"a blocked seeker turns a quarter", 4, true, true, CS_WALKING},
        {"a blocked fleer turns a quarter", 7, true, true, CS_WALKING},
        {"a blocked walker in a direction gives up", 11, true, false, CS_STOPPED_TEMPORARY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flatGround();
        PlanningCharacter* walker = planner({0, 1.1f, 0}, c.pathBehavior);
        settle(walker);
        // The wall is put up after settling, so the walker has come to rest on the ground before
        // anything stands in its way.
        if (c.blocked) {
            block({0, 3, -1.2f}, {20, 6, 1});
            // Seek the far side, flee from this side; a direction walker walks where it faces.
            if (c.pathBehavior == 4)
                walker->target(marker({0, 1, -10}), 0.5f);
            else if (c.pathBehavior == 7)
                walker->target(marker({0, 1, 10}), 0.5f);
            // The wall's hits go unrecorded, so that only the progress watch acts.
            walker->m_sideHitRecord = vector3df(1000, CharacterObject::NoSideHit, 0);
        }
        // The target and the side hit record are set before this, so that the walking state has
        // them from its first tick.
        walker->changeState(CS_WALKING);
        if (!c.blocked) {
            // One tick has to be enough for the planner's zero answer to end the walk.
            run(walker, 1);
            EXPECT_EQ(walker->getStateId(), c.finalState);
            EXPECT_FLOAT_EQ(walker->getStoppedTime(), 2.0f) << "the first retry probe runs at once";
            // The continue skips the clean-up at the end of the loop, so the scene has to be
            // emptied here as well; otherwise the next case would build its ground and walker
            // among these.
            smgr()->getRootSceneNode()->removeAll();
            continue;
        }
        bool turned = false;
        vector3df before;
        // The loop has three ways out: the turn was seen, the walker left the walking state, or
        // 120 ticks passed. A blocked walker that does neither fails the checks below.
        for (int i = 0; i < 120 && !turned && walker->getStateId() == CS_WALKING; ++i) {
            // Read before the tick, because the tick that turns the walker changes its heading.
            // When the loop ends on a turn, this still holds the old direction.
            before = walker->getHeading();
            // Also read before the tick, because the turn sets it to zero. A zero afterwards
            // proves nothing by itself, as a walker that was never blocked may show it too; only a
            // fall from above 0.4 to 0 marks the turn.
            const float blocked = walker->getBlockedTime();
            run(walker, 1);
            // Blocked for half a second, the turn restarts both clocks.
            turned = blocked > 0.4f && walker->getBlockedTime() == 0.0f && walker->getStoppedTime() == 0.0f;
        }
        EXPECT_EQ(turned, c.turnsAQuarter);
        if (turned) {
            // Two unit headings at a right angle have a dot product of 0, and 0.05 allows about 3
            // degrees of error. A turn to the left and one to the right both pass.
            EXPECT_NEAR(walker->getHeading().dotProduct(before), 0.0f, 0.05f) << "a quarter turn";
            EXPECT_NEAR(walker->getHeading().Y, 0.0f, 1e-4f);
            EXPECT_EQ(walker->getStoppedTime(), 0.0f) << "the next turn comes 2 s later at the earliest";
        }
        EXPECT_EQ(walker->getStateId(), c.finalState);
        smgr()->getRootSceneNode()->removeAll();
    }
}

TEST_F(CharacterMovingStatesTest, AFlyerThatHitsAWallIsFreeToRecordTheNextHit)
{
    flatGround();
    block({0, 3, -3}, {20, 6, 1});
    PlanningCharacter* flyer = planner({0, 2, 0}, 4);
    settle(flyer);
    flyer->setMovementMode(CMM_FLYING);
    flyer->target(marker({0, 2, -20}), 0.5f);
    flyer->changeState(CS_FLYING);
    // Counts ticks that end with a blocked time above zero, not separate hits. Without it the
    // record check in the loop would also pass for a flyer that never reached the wall.
    int hits = 0;
    for (int i = 0; i < 60; ++i) {
        run(flyer, 1);
        EXPECT_EQ(flyer->getSideHitRecord(), vector3df(0, CharacterObject::NoSideHit, 0)) << "tick " << i;
        // A hit during the next move is recorded again.
        hits += flyer->getBlockedTime() > 0.0f;
    }
    EXPECT_GT(hits, 0) << "it flew into the wall";
    // With the record empty, a hit given by hand must be stored just as it is. The direction +Z
    // points from the wall, at z -3, back towards the flyer's start.
    flyer->recordSideHit({0, 0, 1});
    EXPECT_EQ(flyer->getSideHitRecord(), vector3df(0, 0, 1));
}

TEST_F(CharacterMovingStatesTest, AFlyerWaitsWhileItsTargetIsAheadWithinStoppingDistance)
{
    flatGround();
    PlanningCharacter* flyer = planner({0, 3, 0}, 4);
    settle(flyer);
    flyer->setMovementMode(CMM_FLYING);
    flyer->changeState(CS_FLYING);
    // Cleared first, so that the 5 found at the end can only come from the ticks spent waiting.
    flyer->setCollisionSoundCooldown(0.0f);
    // Straight ahead (the character faces -Z), nearer than its stopping distance of 7.
    flyer->target(marker({0, 3, -5}), 2.0f);
    flyer->m_stoppingDistance = 7.0f;
    const vector3df before = flyer->getControllerPosition();
    run(flyer, 10);
    EXPECT_LT(flyer->getControllerPosition().getDistanceFrom(before), 0.01f);
    EXPECT_FLOAT_EQ(flyer->getCollisionSoundCooldown(), 5.0f);
}

TEST_F(CharacterMovingStatesTest, ThePlayerWalksByTheCameraAndStopsWithoutInput)
{
    struct Case
    {
        const char* what;
        vector3df cameraForward;
        bool firstPerson;
        float forward, right;
        // The zero vector of the last case is never compared, since a stopped player is checked by
        // distance alone.
        vector3df expectedMove; // direction
        s32 expectedState;
    };
    const Case cases[] = {
        {"forward along the camera", {1, 0, 0}, false, 1, 0, {1, 0, 0}, CS_PLAYER_WALKING},
        {"right of the camera", {1, 0, 0}, false, 0, 1, {0, 0, 1}, CS_PLAYER_WALKING},
        {"first person walks the same", {0, 0, -1}, true, 1, 0, {0, 0, -1}, CS_PLAYER_WALKING},
        {"no input stops", {1, 0, 0}, false, 0, 0, {0, 0, 0}, CS_PLAYER_STOPPED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flatGround();
        PlanningCharacter* player = planner({0, 1.1f, 0}, 1);
        settle(player);
        player->m_playerControlled = true;
        m_cameraForward = c.cameraForward;
        m_firstPerson = c.firstPerson;
        // Action 12 carries the forward amount and action 14 the sideways one, so the last case
        // has both actions present with the value 0.
        m_actions = {{12, c.forward}, {14, c.right}};
        const vector3df facingBefore = player->getForwardDirection();
        player->changeState(CS_PLAYER_WALKING);
        const vector3df before = player->getControllerPosition();
        run(player, 20);
        vector3df moved = player->getControllerPosition() - before;
        // Only the way along the ground counts, so height is taken out before the length and the
        // direction are measured.
        moved.Y = 0.0f;
        EXPECT_EQ(player->getStateId(), c.expectedState);
        if (c.expectedState == CS_PLAYER_WALKING) {
            // The length has to be checked first: normalize in the next check changes the vector
            // in place and leaves it with length 1.
            EXPECT_GT(moved.getLength(), 0.5f);
            EXPECT_GT(moved.normalize().dotProduct(c.expectedMove), 0.99f);
            if (c.firstPerson)
                EXPECT_TRUE(player->getForwardDirection().equals(facingBefore, 0.01f)) << "the camera turns it";
            else
                EXPECT_GT(player->getForwardDirection().dotProduct(c.expectedMove), 0.99f) << "faces its way";
        } else {
            EXPECT_LT(moved.getLength(), 0.01f);
        }
        smgr()->getRootSceneNode()->removeAll();
    }
}

TEST_F(CharacterMovingStatesTest, APlayerJumpAddsTheWalkInputOnceAndLands)
{
    flatGround();
    PlanningCharacter* player = planner({0, 1.1f, 0}, 1);
    settle(player);
    player->m_playerControlled = true;
    player->setWalkSpeed(6.0f);
    m_cameraForward = {0, 0, -1};
    m_actions = {{12, 1.0f}};
    // The input, the camera and the walk speed must be in place by now, because entering the jump
    // already builds the impulse: it is checked below before any tick has run.
    player->getMovementMachine().changeState(PlayerJumpState::getInstance());
    // A reference, so the loop sees the motor's live values, while the impulse below is copied as
    // it was at take-off.
    const CharacterMotor& motor = player->getMotor();
    ASSERT_TRUE(motor.airborne);
    ASSERT_TRUE(motor.hasMomentum);
    const vector3df impulse = motor.impulseVelocity;
    EXPECT_NEAR(vector3df(impulse.X, 0, impulse.Z).getLength(), 6.0f, 1e-4f) << "one walk speed";
    const vector3df start = player->getControllerPosition();
    bool landed = false;
    // The forward input stays held during the whole flight. If the jump added it again, the
    // horizontal speed would grow past 6, to 12 after a second time, so the length is compared on
    // every airborne tick.
    for (int i = 0; i < 240 && !landed; ++i) {
        run(player, 1);
        if (motor.airborne)
            EXPECT_NEAR(vector3df(motor.impulseVelocity.X, 0, motor.impulseVelocity.Z).getLength(), 6.0f, 1e-4f)
                << "nothing added at tick " << i;
        landed = player->getStateId() == CS_PLAYER_WALKING && !motor.airborne;
    }
    EXPECT_TRUE(landed);
    EXPECT_LT(player->getControllerPosition().Z, start.Z - 1.0f) << "it jumped the way the camera looks";
}

TEST_F(CharacterMovingStatesTest, AJumperGoesBackToItsStateOnLanding)
{
    flatGround();
    PlanningCharacter* jumper = planner({0, 1.1f, 0}, 1);
    settle(jumper);
    // This is the state the jumper has to come back to, so it is entered before the jump.
    jumper->changeState(CS_STOPPED);
    jumper->changeState(CS_JUMPING);
    ASSERT_TRUE(jumper->getMotor().airborne);
    bool back = false;
    for (int i = 0; i < 240 && !back; ++i) {
        run(jumper, 1);
        back = jumper->getStateId() == CS_STOPPED;
    }
    EXPECT_TRUE(back);
}

} // namespace
} // namespace chartest
