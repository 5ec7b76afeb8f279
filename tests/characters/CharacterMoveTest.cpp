// Controller moves on real Bullet over a ground made in code: falling and landing, slopes the
// character stands on or slides off, riding, pushing, the shared query filter, and a
// character that goes away in the middle of its own move.
#include "CharacterMoveSupport.h"
#include "CountingNew.h"

#include "physics/PhysicsManager.h"
#include "platform/physics/PxRigidActor.h"
#include "triggers/Expression.h"

#include <algorithm>
#include <cmath>

using namespace chartest;
using irr::core::vector3df;

namespace {

// Each test builds its ground from blocks, drops a character on it and advances time with steps(),
// which runs the character's motor step and then ticks the world once. Walking is not part of that
// step: the tests that need it call motorMove() first and steps() after it, once per frame.
// Results are read from the motor, the foot or controller position and the landing flag. That flag
// describes a single step, so landings() advances one step at a time and counts through all n of
// them, which makes a second landing show up as well.
class CharacterMoveTest : public CharacterMoveFixture
{
protected:
    // Steps until the motor has landed (at most n steps); the number of steps that reported
    // a landing.
    int landings(CharacterObject* c, int n)
    {
        int count = 0;
        for (int i = 0; i < n; ++i) {
            steps(c, 1);
            if (c->hasLandedThisStep())
                ++count;
        }
        return count;
    }
};

TEST_F(CharacterMoveTest, AFallLandsOnceOnTheGround)
{
    flatGround();
    TestCharacter* c = character({0, 5, 0});
    // A free fall of 5 units at 55 units/s² takes about 0.43 s, or 26 steps. The rest of the 120
    // steps would reveal a bounce or a repeated landing.
    EXPECT_EQ(landings(c, 120), 1);
    EXPECT_FALSE(c->getMotor().airborne);
    EXPECT_NEAR(c->getFootPosition().Y, 0.0f, 0.12f) << "the foot rests on the ground, within the contact offset";
    EXPECT_EQ(c->getStandingOnObject()->hasTag(TagRef("Ground").get("Ground")), true);
    EXPECT_NEAR(c->getGroundNormal().Y, 1.0f, 1e-3f);
    // Standing still keeps it there.
    const float y = c->getControllerPosition().Y;
    steps(c, 30);
    EXPECT_NEAR(c->getControllerPosition().Y, y, 0.02f);
    EXPECT_FALSE(c->getMotor().airborne);
}

TEST_F(CharacterMoveTest, ItStandsOnAWalkableRampAndSlidesOffASteepOne)
{
    struct Case
    {
        const char* name;
        float degrees;
        const char* tags;
        bool slides;
    };
    // The ramps differ in their tag as well as in their angle.
    const Case cases[] = {{"30 degree ground ramp", 30.0f, "Ground", false}, {"60 degree ramp", 60.0f, "", true}};
    // The first ramp lies at z 0 and the second at z 40. Each is 10 wide, so the earlier ramp and
    // character, which stay in the world, cannot touch the later pair.
    float z = -40.0f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        z += 40.0f;
        // Long ramps rising towards +X, the character dropped on their middle.
        block({0, 0, z}, {60, 1, 10}, k.degrees, k.tags);
        // Above x 0 the ramp's surface is at 0.5 / cos(angle): about 0.58 for 30 degrees and 1.0
        // for 60.
        TestCharacter* c = character({0, 2, z});
        steps(c, 40);
        // The ground normal is the ramp's surface normal, not the character's heading.
        const float rad = k.degrees * 3.14159265f / 180.0f;
        EXPECT_NEAR(c->getGroundNormal().Y, std::cos(rad), 0.05f);
        // The normal leans against the rise, towards -X, so only its size is compared: 0.5 at 30
        // degrees, 0.87 at 60.
        EXPECT_NEAR(std::fabs(c->getGroundNormal().X), std::sin(rad), 0.05f);
        EXPECT_EQ(c->isOnSteepSlope(), k.slides);
        const vector3df before = c->getControllerPosition();
        steps(c, 30);
        const float dropped = before.Y - c->getControllerPosition().Y;
        if (k.slides)
            EXPECT_GT(dropped, 0.5f);
        else
            EXPECT_LT(std::fabs(dropped), 0.05f);
    }
}

TEST_F(CharacterMoveTest, ItRidesARisingCanRidePlatform)
{
    PhysicsObject* platform = block({0, 0, 0}, {6, 1, 6}, 0.0f, "CanRide", "Kinematic");
    TestCharacter* c = character({0, 2, 0});
    steps(c, 60);
    ASSERT_EQ(c->getStandingOnObject(), platform);
    const float start = c->getFootPosition().Y;
    auto* body = static_cast<px::PxRigidDynamic*>(platform->getActor());
    // The platform climbs 2 units in 60 steps. Its target is set before steps() because the world
    // tick inside is what carries the body there.
    for (int i = 1; i <= 60; ++i) {
        px::PxTransform pose = body->getGlobalPose();
        pose.p.y = i * (2.0f / 60.0f);
        body->setKinematicTarget(pose);
        steps(c, 1);
    }
    // The motor step runs before the tick, so the character follows the platform's previous pose.
    // A few steps with the platform at rest let it catch up before the heights are compared.
    steps(c, 5);
    EXPECT_NEAR(c->getFootPosition().Y - start, 2.0f, 0.2f);
    EXPECT_FALSE(c->getMotor().airborne);
}

TEST_F(CharacterMoveTest, AWallStopsItAndACrateIsPushed)
{
    flatGround();
    block({3, 1, 0}, {1, 2, 10}); // a wall across +X
    PhysicsObject* crate = block({-5, 0.5f, 4}, {1, 1, 1}, 0.0f, "", "Dynamic");
    m_physics->setGravity({0, -55, 0});
    TestCharacter* c = character({0, 1.2f, 0});
    steps(c, 30);
    for (int i = 0; i < 60; ++i) {
        vector3df move(0.1f, 0, 0);
        c->motorMove(move, 0);
        steps(c, 1);
    }
    // Unhindered, 60 moves of 0.1 would end at x 6. The wall's near face is at 2.5 and the
    // character's half width is 0.5, so it should stop near 2.0, with 0.15 allowed for contact
    // distance.
    EXPECT_LT(c->getControllerPosition().X, 2.5f - 0.5f + 0.15f) << "the wall stops it";
    // The record starts free: the wall's normal is kept, and later hits wait until it is
    // handled.
    EXPECT_NEAR(c->getSideHitRecord().X, -1.0f, 0.05f);
    EXPECT_NEAR(c->getSideHitRecord().Y, 0.0f, 0.05f);

    const float crateZ = crate->getAbsolutePosition().Z;
    // The crate's near face is at z 3.5, so the pusher meets it at about z 3, halfway through its
    // 6 units of walking. The other half is left for pushing.
    TestCharacter* pusher = character({-5, 1.2f, 0});
    c = pusher;
    steps(c, 10);
    for (int i = 0; i < 60; ++i) {
        vector3df move(0, 0, 0.1f);
        c->motorMove(move, 0);
        steps(c, 1);
        crate->updateAbsolutePosition();
    }
    animate(1);
    EXPECT_GT(crate->getAbsolutePosition().Z, crateZ + 0.5f) << "the character pushes the crate";
}

TEST_F(CharacterMoveTest, APlayerHangingStillHasLanded)
{
    // No ground is built here, so a landing can come only from the time spent hanging in the air,
    // not from a contact.
    TestCharacter* c = character({0, 20, 0});
    c->m_playerControlled = true;
    CharacterMotor& motor = c->getMotor();
    motor.jumpGravity = 0.0f; // nothing pulls it down, nothing lifts it
    motor.jumpLaunchSpeed = 0.0f;
    motor.launch();
    motor.airTime = 0.4f;
    EXPECT_EQ(steps(c, 1) & CharacterObject::CollisionDown, 0u) << "not yet";
    motor.airTime = 0.6f;
    steps(c, 1);
    EXPECT_FALSE(motor.airborne);
    EXPECT_TRUE(c->hasLandedThisStep());

    // Not for a character the player does not control.
    TestCharacter* other = character({5, 20, 0});
    other->getMotor().jumpGravity = 0.0f;
    other->getMotor().jumpLaunchSpeed = 0.0f;
    other->getMotor().launch();
    other->getMotor().airTime = 0.6f;
    steps(other, 1);
    EXPECT_TRUE(other->getMotor().airborne);
}

TEST_F(CharacterMoveTest, EveryQueryLeavesTheSharedFilterAsItFoundIt)
{
    flatGround();
    TestCharacter* c = character({0, 1.2f, 0});
    PhysicsQueryFilter& shared = getDefaultQueryFilter();
    PhysicsQueryFilter own;
    struct Query
    {
        const char* name;
        std::function<void()> run;
    };
    const Query queries[] = {
        {"overlap", [&] { c->overlapTest(0, 0, px::PxQueryFlag::eSTATIC, nullptr, {}); }},
        {"overlap, own filter", [&] { c->overlapTest(0, 0, px::PxQueryFlag::eSTATIC, &own, {0, -0.5f, 0}); }},
        {"probe", [&] { c->moveAndProbe({0.1f, 0, 0}, CharacterObject::MoveGroundProbe); }},
        {"motor step", [&] { steps(c, 1); }},
    };
    // Both values of the flag are tried, because a query that reset it to a fixed value instead of
    // restoring it would pass one round and fail the other.
    for (bool rejecting : {false, true}) {
        for (const Query& q : queries) {
            shared.rejectRaycastOnly = rejecting;
            q.run();
            EXPECT_EQ(shared.ignoreObject, nullptr) << q.name;
            EXPECT_FALSE(shared.exclude) << q.name;
            EXPECT_EQ(shared.rejectRaycastOnly, rejecting) << q.name << " " << rejecting;
            EXPECT_EQ(own.ignoreObject, nullptr) << q.name;
            // Taking the filter again proves that the query released it. This scope ends with the
            // loop body, so the filter is free for the next query.
            QueryFilterScope next(nullptr, {}, {0, 1, 0}, 1.0f);
            EXPECT_TRUE(next.isValid()) << q.name << ": the shared filter was not given back";
        }
    }
    // The last round leaves the flag true, so it is cleared before anything else uses the shared
    // filter.
    shared.rejectRaycastOnly = false;
    EXPECT_TRUE(c->hasGroundProbeHit());
}

TEST_F(CharacterMoveTest, ACharacterRemovedDuringItsOwnMoveFinishesSafely)
{
    flatGround();
    TestCharacter* c = character({0, 3, 0});
    int hits = 0;
    // This replaces the fixture's hook, so the hit removes the character while its controller is
    // still moving and does not reach onControllerShapeHit().
    physicsServices().controllerShapeHit = [&](SceneObject* o, SceneObject*, bool, bool, const vector3df&,
                                               const vector3df&, px::PxShape*, unsigned) {
        ++hits;
        if (hits == 1)
            o->remove();
    };
    // Only the pointer's value is looked up in the list. The character may already be destroyed,
    // so it must not be dereferenced here.
    auto alive = [&] {
        const auto& all = CharacterObject::allCharacters();
        return std::find(all.begin(), all.end(), c) != all.end();
    };
    // One step per check matters: steps() with a larger count would use the character again after
    // its removal.
    for (int i = 0; i < 120 && alive(); ++i)
        steps(c, 1);
    EXPECT_FALSE(alive());
    // After the removal the rest of the move must report no further hits.
    EXPECT_EQ(hits, 1);
    tick(1);
    EXPECT_EQ(m_physics->getControllerManager()->getNbControllers(), 0u);
    EXPECT_TRUE(CharacterObject::allCharacters().empty());
}

TEST_F(CharacterMoveTest, ACharacterThatStandsStillTooLongIsStuckThenBlocked)
{
    TestCharacter* c = character({0, 3, 0});
    // The times are written directly and no step runs, so only the limits are tested: stuck begins
    // between 1.0 and 2.5 of stopped time, blocked between 4.0 and 5.5 of slow progress.
    c->m_stoppedTime = 1.0f;
    EXPECT_FALSE(c->isBlocked());
    EXPECT_FALSE(c->isStuckFlagSet());
    c->m_stoppedTime = 2.5f;
    EXPECT_FALSE(c->isBlocked());
    EXPECT_TRUE(c->isStuckFlagSet());
    c->m_slowProgressTime = 4.0f;
    EXPECT_FALSE(c->isBlocked());
    c->m_slowProgressTime = 5.5f;
    // A true answer from isBlocked() also clears the slow progress time, so asking again straight
    // away gives false.
    EXPECT_TRUE(c->isBlocked());
    EXPECT_EQ(c->m_slowProgressTime, 0.0f);
    EXPECT_FALSE(c->isBlocked());
}

} // namespace

namespace {

TEST_F(CharacterMoveTest, StandingIsNoLandingAndALaunchJumpsAndLandsAgain)
{
    flatGround();
    TestCharacter* c = character({0, 1.2f, 0});
    // The drop onto the ground ends within these steps, so its landing is not mistaken for one in
    // the loop below.
    steps(c, 30);
    const float standing = c->getFootPosition().Y;
    // The start flag lifts it into a fall each step; the ground takes it back at once.
    for (int i = 0; i < 20; ++i) {
        steps(c, 1);
        EXPECT_FALSE(c->hasLandedThisStep()) << i;
        EXPECT_NEAR(c->getFootPosition().Y, standing, 0.02f) << i;
    }
    // A launch from outside is a jump: it rises with the jump speed and lands again once.
    c->getMotor().launch();
    float highest = standing;
    int landed = 0;
    for (int i = 0; i < 90; ++i) {
        steps(c, 1);
        highest = std::max(highest, c->getFootPosition().Y);
        landed += c->hasLandedThisStep() ? 1 : 0;
    }
    // The jump follows 50 t - 100 t², which peaks at 0.25 s, or 15 steps: 12.5 - 6.25 = 6.25. The
    // 90 steps leave ample time to come down.
    EXPECT_NEAR(highest - standing, 6.25f, 0.3f);
    EXPECT_EQ(landed, 1);
    EXPECT_NEAR(c->getFootPosition().Y, standing, 0.02f);
}

} // namespace

namespace {

TEST_F(CharacterMoveTest, AKinematicObjectNamedInNoCollideDoesNotBlock)
{
    flatGround();
    for (const char* text : {"", "#Gate"}) {
        SCOPED_TRACE(text);
        // A gate reaches 2 units to either side in z, so with 10 between the rounds each character
        // meets only its own gate.
        const float z = text[0] ? 10.0f : 0.0f;
        block({2, 1, z}, {0.5f, 2, 4}, 0.0f, "Gate", "Kinematic");
        TestCharacter* c = character({0, 1.2f, z});
        c->m_noCollideExpression->setText(text);
        steps(c, 10);
        // The moves add up to 6 units. The gate spans x 1.75 to 2.25, so a blocked character of
        // half width 0.5 stops near 1.25, while one past x 4 has gone right through.
        for (int i = 0; i < 60; ++i) {
            vector3df move(0.1f, 0, 0);
            c->motorMove(move, 0);
            steps(c, 1);
        }
        if (text[0])
            EXPECT_GT(c->getControllerPosition().X, 4.0f) << "it walks through the gate";
        else
            EXPECT_LT(c->getControllerPosition().X, 1.5f) << "the gate stops it";
    }
}

} // namespace

namespace {

// A character resting against a dynamic crate on the ground keeps its contacts up to date at
// every pre-tick without allocating.
TEST_F(CharacterMoveTest, ContactBookkeepingOfAStandingCharacterAllocatesNothing)
{
    flatGround();
    TestCharacter* c = character({0, 1, 0});
    // The crate's near face is at x 0.4, inside the character's half width of 0.5, so the two are
    // in contact from the start.
    block({0.9f, 0.5f, 0}, {1, 1, 1}, 0.0f, "", "Dynamic");
    // These rounds let the contacts settle and their storage grow before counting begins.
    for (int i = 0; i < 60; ++i) {
        steps(c, 1);
        runState().preTick.fire();
    }
    // With no contacts to keep, a count of zero would prove nothing, so the test stops here if the
    // list is empty.
    ASSERT_FALSE(c->touchingList().empty()) << "the crate and the ground touch it";
    std::size_t counted = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int i = 0; i < 30; ++i) {
        steps(c, 1);
        // The count is read after the step, so allocations made by the motor or the world tick are
        // left out and only the pre-tick's own are added.
        const std::size_t before = countedAllocations();
        runState().preTick.fire();
        counted += countedAllocations() - before;
    }
    EXPECT_EQ(counted, 0u);
}

} // namespace
