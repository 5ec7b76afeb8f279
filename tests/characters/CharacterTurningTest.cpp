#include "CharacterMoveSupport.h"
#include "CharacterTestSupport.h"

#include "characters/CharacterServices.h"
#include "characters/CharacterStates.h"
#include "common/FrameClock.h"
#include "core/RunState.h"
#include "physics/PhysicsFilter.h"

#include <ISceneNodeAnimator.h>

#include <cmath>
#include <map>

using namespace irr;
using core::vector3df;

namespace {

// A character whose turning settings the test sets directly.
class TurningCharacter : public CharacterObject
{
public:
    using CharacterObject::CharacterObject;
    using CharacterObject::m_acceleration;
    using CharacterObject::m_facingTurn;
    using CharacterObject::m_pushImpulse;
    using CharacterObject::m_rotationFacing;
    using CharacterObject::m_turnAngularSpeed;
    using CharacterObject::m_walkSpeed;
};

class CharacterTurningTest : public chartest::CharacterFixture
{
protected:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        m_clock.setFrameDelta(globalPhysicsStep);
    }
    TurningCharacter* make()
    {
        auto* character = new TurningCharacter(smgr()->getRootSceneNode(), smgr(), -1);
        character->drop();
        character->updateAbsolutePosition();
        return character;
    }
    // The signed angle from a to b about the axis.
    static f32 angleAbout(const vector3df& a, const vector3df& b, const vector3df& axis)
    {
        return std::atan2(axis.dotProduct(a.crossProduct(b)), a.dotProduct(b));
    }
    test::FrameClock m_clock;
};

const vector3df kUp(0, 1, 0);
const vector3df kAhead(0, 0, 1);

vector3df directionAt(f32 angle)
{
    // Turning kAhead by the angle about kUp, as the integrator measures it.
    return vector3df(std::sin(angle), 0.0f, std::cos(angle));
}

TEST_F(CharacterTurningTest, ANewFacingTurnPicksItsDirectionOutsideTheDeadBand)
{
    struct Case
    {
        f32 angle;
        s32 direction; // 1 clockwise, 0 counter-clockwise, 2 none
    };
    // One physics step per frame: the dead band is 0.01 rad.
    const Case cases[] = {{0.005f, 2}, {-0.005f, 2}, {0.02f, 0}, {-0.02f, 1}, {1.0f, 0}, {-1.0f, 1}};
    for (const Case& c : cases) {
        TurningCharacter* character = make();
        character->m_turnAngularSpeed = 2.0f;
        vector3df wanted = directionAt(c.angle);
        character->turnTowards(wanted, kAhead, kUp, character->m_facingTurn, character->m_turnAngularSpeed, 0.0f);
        EXPECT_EQ(character->getTurnDirection(), c.direction) << c.angle;
        EXPECT_NEAR(character->m_facingTurn.angle, c.angle, 1e-5f);
        // A turn that changes direction starts from rest; one inside the band stops.
        EXPECT_LT(character->m_turnAngularSpeed, 1.0f);
        character->remove();
    }

    // A step length of 0 has no dead band and divides by nothing.
    const f32 step = globalPhysicsStep;
    globalPhysicsStep = 0.0f;
    TurningCharacter* character = make();
    vector3df wanted = directionAt(0.005f);
    character->turnTowards(wanted, kAhead, kUp, character->m_facingTurn, character->m_turnAngularSpeed, 0.0f);
    globalPhysicsStep = step;
    EXPECT_EQ(character->getTurnDirection(), 0);
    EXPECT_TRUE(std::isfinite(wanted.X) && std::isfinite(wanted.Z));
}

TEST_F(CharacterTurningTest, TheLargestTurnSpeedFollowsTheAlignment)
{
    struct Case
    {
        f32 alignment;
        f32 largest;
    };
    // Walk speed 3: the up turns move faster the further the wanted up is; at 90 degrees
    // (alignment 0) the turn is a facing turn, limited by RotateSpeed (4).
    const Case cases[] = {{0.5f, 3.0f}, {-1.0f, 7.5f}, {0.0f, 4.0f}};
    for (const Case& c : cases) {
        TurningCharacter* character = make();
        CharacterObject::TurnRecord record;
        f32 speed = 0.0f;
        // A remaining angle below dt * dt * k: the speed jumps to its largest value.
        vector3df wanted = directionAt(0.0002f);
        character->turnTowards(wanted, kAhead, kUp, record, speed, c.alignment);
        EXPECT_FLOAT_EQ(speed, c.largest) << c.alignment;
        character->remove();
    }
}

TEST_F(CharacterTurningTest, ATurnEasesInArrivesAndSettles)
{
    TurningCharacter* character = make();
    CharacterObject::TurnRecord& record = character->m_facingTurn;
    const f32 angle = 1.2f;
    const vector3df target = directionAt(angle);
    vector3df current = kAhead;
    f32 lastCovered = 0.0f;
    f32 firstStep = -1.0f;
    bool arrived = false;
    for (int frame = 0; frame < 400; ++frame) {
        vector3df wanted = target;
        character->turnTowards(wanted, current, kUp, record, character->m_turnAngularSpeed, 0.0f);
        const f32 covered = angleAbout(kAhead, wanted, kUp);
        if (record.remaining > 0.0f) {
            // The direction covers sin(p pi / 2) of the angle, p the share of the turn done.
            const f32 p = 1.0f - record.remaining / angle;
            EXPECT_NEAR(covered, angle * std::sin(p * core::PI / 2.0f), 2e-3f) << frame;
            if (firstStep < 0.0f)
                firstStep = covered;
            EXPECT_GE(covered, lastCovered - 1e-5f);
        } else {
            arrived = true;
            EXPECT_TRUE(wanted.equals(target, 1e-5f));
        }
        lastCovered = covered;
        // The wanted direction stays the same: the turn goes on, it does not start again.
        EXPECT_NEAR(record.angle, angle, 1e-5f);
    }
    EXPECT_TRUE(arrived);
    EXPECT_GT(firstStep, 0.0f);
    // Well past the arrival the speed is reset and the record rests at -0.6.
    EXPECT_FLOAT_EQ(record.remaining, -0.6f);
    EXPECT_EQ(character->m_turnAngularSpeed, 0.0f);
    EXPECT_EQ(character->getTurnDirection(), 2);
}

TEST_F(CharacterTurningTest, TurnStepTurnsTheNodeTowardsTheMoveThroughTheQueuedRotation)
{
    TurningCharacter* character = make();
    // The character faces -Z; it is asked to walk along +X.
    EXPECT_TRUE(character->getForwardDirection().equals(vector3df(0, 0, -1), 1e-6f));
    const vector3df goal(1, 0, 0);
    for (int frame = 0; frame < 300; ++frame) {
        vector3df move = goal, up = kUp;
        character->turnStep(move, up);
        if (character->isRotationPending())
            character->setRotation(character->getQueuedRotation());
        character->updateAbsolutePosition();
    }
    EXPECT_TRUE(character->getForwardDirection().equals(goal, 1e-3f)) << character->getForwardDirection().X;
    EXPECT_TRUE(character->getNodeUpDirection().equals(kUp, 1e-4f));

    // Once facing the move, the step answers the alignment 1 and queues nothing new.
    vector3df move = goal, up = kUp;
    EXPECT_NEAR(character->turnStep(move, up), 1.0f, 1e-3f);
}

TEST_F(CharacterTurningTest, StrafingKeepsTheFacingAndPicksTheStrafeSide)
{
    struct Case
    {
        vector3df move;
        s32 strafeKind; // 1 left, 0 right
    };
    const Case cases[] = {{vector3df(1, 0, 0), 1}, {vector3df(-1, 0, 0), 0}};
    for (const Case& c : cases) {
        TurningCharacter* character = make();
        character->m_rotationFacing = 3; // Strafe
        vector3df move = c.move, up = kUp;
        character->turnStep(move, up);
        EXPECT_EQ(character->getStrafeKind(), c.strafeKind);
        EXPECT_FALSE(character->isRotationPending());
        character->remove();
    }
}

TEST_F(CharacterTurningTest, AnAnimatorThatMovesTheCharacterStopsItTurning)
{
    TurningCharacter* character = make();
    scene::ISceneNodeAnimator* spin = smgr()->createRotationAnimator(vector3df(0, 1, 0));
    character->addAnimator(spin);
    spin->drop();
    character->m_turnAngularSpeed = 3.0f;
    vector3df move(1, 0, 0), up = kUp;
    EXPECT_EQ(character->turnStep(move, up), 1.0f);
    EXPECT_FALSE(character->isRotationPending());
    EXPECT_EQ(character->getTurnDirection(), 2);
    EXPECT_EQ(character->m_turnAngularSpeed, 0.0f);
}

TEST_F(CharacterTurningTest, AFigureLyingAnyWayTurnsBackUpright)
{
    // Poses a tumbled body comes to rest in, among them ones whose forward points up or down,
    // where the facing has nothing left once flattened, and the pose a rolled capsule left.
    const vector3df poses[] = {{90, 0, 0},
                               {-90, 0, 0},
                               {0, 0, 90},
                               {0, 0, -90},
                               {80, 40, 0},
                               {-85, 0, 30},
                               {150, 20, 10},
                               {20, 30, 62},
                               {0, 180, 90},
                               {179, 0, 0},
                               {61, -15, 68},
                               {-30, 120, -75},
                               {97.867f, 5.088f, -122.593f}};
    // Short frames as well as whole physics steps: a turn that takes many frames passes
    // through many more intermediate poses.
    for (const f32 frameDelta : {globalPhysicsStep, 0.0045f})
        for (const vector3df& pose : poses) {
            m_clock.setFrameDelta(frameDelta);
            TurningCharacter* character = make();
            character->setRotation(pose);
            character->updateAbsolutePosition();
            int frame = 0;
            for (; frame < 2000 && character->getNodeUpDirection().Y < 0.999f; ++frame) {
                // Updates may come twice before the queued rotation is taken (two fetches between
                // pre-ticks); the second sees the node as the first did.
                for (int call = 0; call < 1 + frame % 2; ++call) {
                    vector3df move(0, 0, 0), up = kUp;
                    character->turnStep(move, up);
                }
                if (character->isRotationPending())
                    character->setRotation(character->getQueuedRotation());
                character->updateAbsolutePosition();
            }
            EXPECT_GT(character->getNodeUpDirection().Y, 0.999f)
                << "from " << pose.X << " " << pose.Y << " " << pose.Z << " in frames of " << frameDelta << " s";
            character->remove();
        }
}

TEST_F(CharacterTurningTest, UpAndBackGiveTheRotationBack)
{
    const vector3df rotations[] = {{0, 0, 0}, {0, 90, 0}, {0, -135, 0}, {30, 45, 0}, {-20, 170, 10}, {0, 0, 60}};
    for (const vector3df& degrees : rotations) {
        core::matrix4 m;
        m.setRotationDegrees(degrees);
        vector3df up(0, 1, 0), back(0, 0, 1);
        m.rotateVect(up);
        m.rotateVect(back);
        core::matrix4 again;
        again.setRotationDegrees(CharacterObject::rotationFromUpAndBack(up, back));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(again[i], m[i], 1e-4f) << degrees.X << " " << degrees.Y << " " << degrees.Z;
    }
}

TEST_F(CharacterTurningTest, AccelerationReachesWalkSpeedInOneFrameByDefault)
{
    struct Case
    {
        f32 acceleration;
        f32 frame;
        f32 expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f / 60.0f, 90.0f}, // a share of walk speed per frame
        {5.0f, 1.0f / 60.0f, 5.0f},  // above 1: units per second squared
        {-1.0f, 1.0f / 60.0f, 180.0f},
        {0.5f, 0.0f, 0.0f}, // no time: no acceleration, no division
    };
    for (const Case& c : cases) {
        TurningCharacter* character = make();
        character->m_acceleration = c.acceleration;
        character->m_walkSpeed = 3.0f;
        m_clock.setFrameDelta(c.frame);
        EXPECT_NEAR(character->getAcceleration(), c.expected, 0.01f) << c.acceleration << " " << c.frame;
        character->remove();
    }
}

TEST_F(CharacterTurningTest, WalkInputReadsThePlayersWalkActions)
{
    std::map<s32, f32> actions;
    characterServices().playerActionValue = [&actions](s32 action) { return actions[action]; };
    TurningCharacter* character = make();
    struct Case
    {
        f32 forward, backward, right, left;
        f32 forwardInput, sideInput;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}, // both ways at once cancel
        {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, -1.0f},
        {0.0f, 0.5f, 2.0f, 0.0f, -0.5f, 1.0f}, // each action is clamped to 1
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        actions[12] = c.forward;
        actions[13] = c.backward;
        actions[14] = c.right;
        actions[15] = c.left;
        EXPECT_FLOAT_EQ(character->getForwardInput(), c.forwardInput);
        EXPECT_FLOAT_EQ(character->getSideInput(), c.sideInput);
        EXPECT_FLOAT_EQ(character->getInputMagnitude(), std::max(std::fabs(c.forwardInput), std::fabs(c.sideInput)));
    }
    actions[16] = 1.0f;
    EXPECT_EQ(character->getJumpInput(), 1.0f);
    // A push adds to the forward input while the way ahead is free.
    character->m_pushImpulse = 0.25f;
    EXPECT_FLOAT_EQ(character->getForwardInput(), 0.25f);
    characterServices().playerActionValue = nullptr;
    // Without a player's map there is no input.
    character->m_pushImpulse = 0.0f;
    EXPECT_EQ(character->getForwardInput(), 0.0f);
}

} // namespace

namespace {

using CharacterTurningGroundTest = chartest::CharacterMoveFixture;

// Tipping the controller's up direction: only a character that stands on the floor's normal
// takes its controller along; kept in the open, undone where it would put the capsule into a wall.
TEST_F(CharacterTurningGroundTest, TurningTheUpIntoAWallRestoresTheUpAndTheFoot)
{
    flatGround();
    struct Case
    {
        bool floorNormal;
        bool wall;
        bool tipped;
    };
    for (const Case& k : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        PhysicsObject* wall = k.wall ? block({1.6f, 2.0f, 0}, {1, 4, 6}) : nullptr;
        chartest::TestCharacter* c = character({0, 1.1f, 0});
        ASSERT_NE(c->getController(), nullptr);
        c->m_rotateToFloorNormal = k.floorNormal;
        const vector3df foot = c->getFootPosition();
        vector3df move(0, 0, 0), up(1, 0, 0);
        c->turnStep(move, up);
        if (k.tipped) {
            EXPECT_TRUE(c->getUpDirection().equals(vector3df(1, 0, 0), 1e-4f));
        } else {
            EXPECT_TRUE(c->getUpDirection().equals(vector3df(0, 1, 0), 1e-4f)) << k.floorNormal;
            EXPECT_TRUE(c->getFootPosition().equals(foot, 1e-3f));
        }
        c->remove();
        if (wall)
            wall->remove();
    }
}

} // namespace

namespace {

TEST_F(CharacterTurningGroundTest, PredictionStandsStillFliesAndStopsAtWhatIsInTheWay)
{
    flatGround();
    block({5, 2, 0}, {1, 4, 6});
    chartest::TestCharacter* c = character({0, 1.1f, 0});
    const vector3df at = c->getAbsolutePosition();
    // Standing: where it stands.
    c->setState(CS_STOPPED, false);
    EXPECT_EQ(c->predictPosition(2.0f, vector3df()), at);
    // Moving without a push: along its velocity (none yet).
    c->setState(CS_WALKING, false);
    EXPECT_TRUE(c->predictPosition(2.0f, vector3df()).equals(at, 1e-4f));
    // Pushed at the wall: the prediction ends on the wall's face.
    c->applyForce(vector3df(3000, 0, 0), vector3df(), 1);
    const vector3df p = c->predictPosition(2.0f, vector3df());
    EXPECT_NEAR(p.X, 4.5f, 0.05f);
    EXPECT_GT(p.Y, 0.0f);
    // The shared filter is left as it was.
    EXPECT_FALSE(getDefaultQueryFilter().acceptDynamic);
    EXPECT_FALSE(getDefaultQueryFilter().acceptCharacters);
}

} // namespace
