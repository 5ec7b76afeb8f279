// Pushing objects from a trigger: the launch solver, random cones, lingering and one-shot
// durations, reflection, buoyancy, older files and bad numbers, and objects that leave the
// scene while a push still holds them.
#include "gameplay/AddForceAction.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "triggers/ForceVolume.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include "CountingNew.h"
#include "triggers/MotionTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

// One recorded call of applyForce. The launched flag holds the liftLimit argument, and the torque
// mode is not kept.
struct Push
{
    vector3df force;
    vector3df torque;
    int forceMode = 0;
    bool persistent = false;
    bool launched = false;
};

// A dynamic box that records what it is pushed with, then passes the push on.
class RecordingBody : public PhysicsObject
{
public:
    RecordingBody(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id) : PhysicsObject(parent, manager, id)
    {}
    void applyForce(const vector3df& force, const vector3df& torque, int forceMode, int torqueMode, bool persistent,
                    bool liftLimit) override
    {
        // Recorded before the base class sees the values, so a test reads exactly what the action
        // sent. The push is still passed on, so the body moves in the simulation as well.
        pushes.push_back({force, torque, forceMode, persistent, liftLimit});
        PhysicsObject::applyForce(force, torque, forceMode, torqueMode, persistent, liftLimit);
    }
    std::vector<Push> pushes;
};

// Owns one action at a time in m_action, while bodies, markers and triggers belong to the scene.
// The raw pointers handed out by the helpers last until the object is removed or the next action
// is made.
class AddForceActionTest : public test::MotionTestLevel
{
protected:
    void SetUp() override
    {
        MotionTestLevel::SetUp();
        registerAddForceAction();
        // The expected values below are worked out with this gravity, so changing 55 here means
        // changing them too.
        m_physics->setGravity(vector3df(0.f, -55.f, 0.f));
        // A fixed seed makes the random cone test draw the same numbers in each run.
        seedRandom(7);
    }
    void TearDown() override
    {
        // The action was created for an owner in the scene, so it goes first, while the level
        // still stands.
        m_action.reset();
        MotionTestLevel::TearDown();
    }

    RecordingBody* body(s32 id, const vector3df& at, const char* state = "Dynamic")
    {
        auto* object = new RecordingBody(root(), smgr(), id);
        // The scene parent keeps its own reference, so the one from new is given up here. The
        // caller gets a borrowed pointer.
        object->drop();
        test::AttributeSetPtr in(createAttributeSet());
        in->addEnum("PhysicsState", state, physicsStateLiterals);
        in->addVector3d("BoxExtents", vector3df(0.5f, 0.5f, 0.5f));
        in->addVector3d("Position", at);
        object->deserializeAttributes(in.get());
        return object;
    }
    SceneObject* marker(s32 id, const vector3df& at)
    {
        SceneObject* o = addObject(nullptr, id);
        o->setPosition(at);
        // Brings the absolute position up to date at once, without waiting for a scene update,
        // since aiming needs the marker's place in the world.
        o->updateAbsolutePosition();
        return o;
    }
    // The default condition is manual activation, so nothing but the test sets it off.
    TriggerObject* owningTrigger(const vector3df& at = vector3df(), s32 condition = CT_MANUAL_ACTIVATION_ONLY)
    {
        auto* trigger = new TriggerObject(root(), smgr(), 60);
        trigger->drop();
        trigger->setName("Pusher");
        trigger->setTriggerCondition(condition);
        trigger->setPosition(at);
        trigger->updateAbsolutePosition();
        return trigger;
    }
    // Read as a level file gives them: "x, y, z" as a vector, "x, y" as a pair, the numbers
    // as numbers and the rest as text.
    template <typename Pairs>
    AddForceAction* makeFrom(SceneObject* owner, const Pairs& attributes)
    {
        test::AttributeSetPtr in(createAttributeSet());
        for (const auto& [name, value] : attributes) {
            const std::string n = name;
            const std::string text = value;
            f32 a = 0.f, b = 0.f, c = 0.f;
            // The count of numbers read decides the type: "0, 10, 0" gives 3 and becomes a vector,
            // "5, 6" gives 2 and becomes a pair, "2" gives 1 and becomes a float, and "true" gives
            // 0 and stays text. %f also accepts "nan" and "inf", so bad numbers arrive as real
            // floats.
            const int numbers = std::sscanf(text.c_str(), "%f , %f , %f", &a, &b, &c);
            // Object references can begin with digits, as the id list "7" does, so they are kept
            // as text by attribute name or by the '@' in them.
            const bool numeric = numbers > 0 && text.find('@') == std::string::npos && n != "ObjectIDs"
                                 && n != "TargetID" && n != "TrajectoryEndObjectID";
            if (numeric && numbers == 3)
                in->addVector3d(name, vector3df(a, b, c));
            else if (numeric && numbers == 2)
                in->addVector2d(name, core::vector2df(a, b));
            else if (numeric && numbers == 1)
                in->addFloat(name, a);
            else
                in->addString(name, text.c_str());
        }
        // Frees the action made before, so a pointer from an earlier call must not be used
        // afterwards.
        m_action.reset(createAction(AT_ADD_FORCE, owner));
        // Objects named in the attributes are registered before the attributes are read, so a test
        // creates its bodies and markers first.
        registerAll();
        m_action->deserializeAttributes(in.get(), nullptr);
        // Gives null if the factory returned another type of action.
        auto* action = dynamic_cast<AddForceAction*>(m_action.get());
        return action;
    }
    AddForceAction* make(SceneObject* owner, test::TextAttributes attributes) { return makeFrom(owner, attributes); }
    // Sets up an action of the Target source without executing it, so that solveTargetVelocity can
    // be called directly. The extra attributes are appended to the three basic ones.
    AddForceAction* solverFor(SceneObject* target, const char* force, test::TextAttributes more = {})
    {
        std::vector<std::pair<const char*, std::string>> pairs = {
            {"ForceSource", "Target"}, {"TargetID", test::referenceText(target)}, {"LinearForce", force}};
        pairs.insert(pairs.end(), more.begin(), more.end());
        // The owner is made once and kept, because a test may ask for several solvers and a second
        // object with id 900 would be a duplicate.
        if (!m_owner)
            m_owner = addObject(nullptr, 900);
        AddForceAction* action = makeFrom(m_owner, pairs);
        // Resolves the target, which otherwise would happen during execution. The solver needs it
        // to know where to aim.
        action->collectTargets(TriggerEventInfo());
        return action;
    }
    // Where a body launched from the origin with the velocity is after t seconds of gravity.
    static vector3df flight(const vector3df& origin, const vector3df& v, f32 t, const vector3df& g)
    {
        // Under a gravity of -55, one second of flight takes 27.5 units off the height that the
        // launch velocity alone would reach.
        return origin + v * t + g * (0.5f * t * t);
    }

    std::unique_ptr<Action> m_action;
    SceneObject* m_owner = nullptr;
};

// Compares the components one by one, so a failure shows which axis is off.
void expectNear(const vector3df& actual, const vector3df& expected, f32 tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// ---- the launch solver ---------------------------------------------------------------------

TEST_F(AddForceActionTest, TheSolverTakesTheLowerArcOntoAReachableTarget)
{
    const vector3df g(0.f, -55.f, 0.f);
    SceneObject* target = marker(5, vector3df(10.f, 0.f, 0.f));
    // The length of the force, 30, is the launch speed. Its direction is not used for aiming: it
    // points along Z while the target lies on X.
    AddForceAction* action = solverFor(target, "0, 0, 30");
    vector3df v = action->getLinearForce();
    action->solveTargetVelocity(v, vector3df(), false);

    // The launch condition is 100 + (55² / 4)t⁴ = 30²t², a quadratic in t² with two positive
    // roots. The minus sign takes the smaller one, t² = 2(900 - 712.4) / 3025 = 0.124, hence 0.352
    // seconds. The plus sign would give the high arc of about 1.03 seconds.
    const f32 t = std::sqrt(2.f * (900.f - std::sqrt(810000.f - 302500.f)) / 3025.f);
    EXPECT_NEAR(t, 0.352f, 0.005f);
    expectNear(flight(vector3df(), v, t, g), vector3df(10.f, 0.f, 0.f), 1e-2f);
    EXPECT_LE(v.getLength(), 30.f + 1e-3f);
    // The solved vector is a velocity, so the Target source has to apply it as a velocity change,
    // whatever the mass.
    EXPECT_EQ(action->getLinearForceMode(), FM_VELOCITY_CHANGE);
}

TEST_F(AddForceActionTest, TheSolverAimsOutOfReachAtTheFarthestPointAndAtTheOriginStraightUp)
{
    const vector3df g(0.f, -55.f, 0.f);
    SceneObject* far = marker(5, vector3df(10.f, 0.f, 0.f));
    AddForceAction* action = solverFor(far, "0, 0, 20");
    vector3df v = action->getLinearForce();
    action->solveTargetVelocity(v, vector3df(), false);
    // 20^4 < 100 * 55^2: it lands at the range 20^2 / 55 on the line to the target.
    const f32 range = 400.f / 55.f;
    // The landing point is level with the launch, so the flight time is twice the climb. At 45
    // degrees v.Y is about 14.1 and t about 0.51, which covers 7.27 units.
    const f32 t = 2.f * v.Y / 55.f;
    expectNear(flight(vector3df(), v, t, g), vector3df(range, 0.f, 0.f), 2e-2f);

    // This target lies exactly at the launch point, so there is no sideways direction to aim
    // along. The solver must return a finite upward velocity and no division by a zero distance.
    SceneObject* above = marker(6, vector3df(0.f, 0.f, 0.f));
    action = solverFor(above, "0, 10, 30");
    v = action->getLinearForce();
    action->solveTargetVelocity(v, vector3df(), false);
    EXPECT_NEAR(v.X, 0.f, 1e-4f);
    EXPECT_NEAR(v.Z, 0.f, 1e-4f);
    EXPECT_GT(v.Y, 0.f);
}

TEST_F(AddForceActionTest, MaxTargetDistancePullsTheAimInAndZeroGravityAimsStraight)
{
    SceneObject* target = marker(5, vector3df(30.f, 0.f, 0.f));
    AddForceAction* action = solverFor(target, "0, 0, 30", {{"MaxTargetDistance", "10"}});
    vector3df v = action->getLinearForce();
    action->solveTargetVelocity(v, vector3df(), false);
    // The target is 30 away but the limit is 10, so the aim point moves along the same line to X =
    // 10.
    expectNear(action->getAimPoint(), vector3df(10.f, 0.f, 0.f));

    // Without gravity the old solve divided by zero: now the object flies at the target at
    // the launch speed.
    m_physics->setGravity(vector3df());
    action = solverFor(target, "0, 0, 30");
    v = action->getLinearForce();
    action->solveTargetVelocity(v, vector3df(0.f, 0.f, 0.f), false);
    expectNear(v, vector3df(30.f, 0.f, 0.f));
}

TEST_F(AddForceActionTest, ATargetExecutionLaunchesAtTheNextRunningTickAndLandsOnTheTarget)
{
    floor();
    RecordingBody* ball = body(7, vector3df(0.f, 0.5f, 0.f));
    SceneObject* target = marker(5, vector3df(10.f, 0.5f, 0.f));
    AddForceAction* action = make(addObject(nullptr, 900), {{"ForceSource", "Target"},
                                                            {"TargetID", test::referenceText(target)},
                                                            {"ObjectIDs", test::referenceText(ball)},
                                                            {"LinearForce", "0, 0, 30"}});
    TriggerEventInfo event;
    // Executing with a Target source just marks the launch as pending. The push reaches the body
    // when runningTick fires, which is why the record is still empty here.
    action->execute(event);
    EXPECT_TRUE(action->isPendingApply());
    EXPECT_TRUE(ball->pushes.empty());
    runState().runningTick.fire();
    EXPECT_FALSE(action->isPendingApply());
    ASSERT_EQ(ball->pushes.size(), 1u);
    EXPECT_TRUE(ball->pushes[0].launched);
    EXPECT_EQ(ball->pushes[0].forceMode, FM_VELOCITY_CHANGE);

    // Flown for the solved time, it comes down on the target.
    const vector3df v = ball->pushes[0].force;
    // Ball and target start at the same height, so the arc ends when the ball is back at its
    // launch level.
    const f32 t = 2.f * v.Y / 55.f;
    // Adding half a step rounds the flight time to the nearest whole number of ticks. With a step
    // of 1/60, a time of 0.352 would run 21 ticks.
    for (f32 flown = 0.f; flown + globalPhysicsStep * 0.5f < t; flown += globalPhysicsStep)
        tick();
    EXPECT_NEAR(ball->getPhysicsPosition().X, 10.f, 0.6f);
}

// ---- random cones, durations, reflection, buoyancy ------------------------------------------

TEST_F(AddForceActionTest, ARangePushIsBetweenItsMagnitudesInsideItsCone)
{
    RecordingBody* crate = body(7, vector3df(0.f, 3.f, 0.f));
    AddForceAction* action = make(addObject(nullptr, 900), {{"ForceSource", "Range"},
                                                            {"ObjectIDs", test::referenceText(crate)},
                                                            {"LinearForce", "0, 0, 5"},
                                                            {"LinearConeDegrees", "20, 20, 20"}});
    // A Range force with a magnitude is kept as its direction.
    expectNear(action->getLinearForce(), vector3df(0.f, 0.f, 1.f));
    TriggerEventInfo event;
    // With no duration set, an execution pushes once and at once, so fifty runs give fifty
    // samples.
    for (int i = 0; i < 50; ++i)
        action->execute(event);
    ASSERT_EQ(crate->pushes.size(), 50u);
    f32 shortest = 100.f, longest = 0.f;
    for (const Push& push : crate->pushes) {
        const f32 length = push.force.getLength();
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
        // The turns about X and Y can each tilt the Z direction by up to 20 degrees, so the cosine
        // of 40 is a loose lower bound on the Z share.
        EXPECT_GT(push.force.Z / length, std::cos(40.f * core::DEGTORAD)); // two 20-degree turns at most
    }
    // No magnitude range was given, so the default of 30 to 50 applies. The 5 in LinearForce has
    // no effect on the length.
    EXPECT_GE(shortest, 30.f);
    EXPECT_LE(longest, 50.f);
    // Rules out a constant magnitude, which would satisfy the two limits above.
    EXPECT_GT(longest - shortest, 5.f);
}

TEST_F(AddForceActionTest, AContinuousPushLingersForceDurationAfterTheConditionStops)
{
    struct Case
    {
        const char* duration;
        std::size_t expectedAfterStop; // pushes in the 60 frames after the condition stops
    };
    for (const Case& c : {Case{"0", 0}, Case{"2", 60}}) {
        SCOPED_TRACE(c.duration);
        TriggerObject* trigger = owningTrigger();
        RecordingBody* crate = body(7, vector3df(0.f, 3.f, 0.f));
        AddForceAction* action = make(trigger, {{"ObjectIDs", test::referenceText(crate)},
                                                {"LinearForce", "0, 10, 0"},
                                                {"AddContinuously", "true"},
                                                {"ForceDuration", c.duration}});
        // At 60 frames a second the 60 frames after the stop last one second. That lies within a
        // duration of 2, so all of them push, and with a duration of 0 none do.
        setFrameDelta(1.f / 60.f);
        trigger->setConditionMet(true);
        for (int i = 0; i < 10; ++i)
            action->update();
        EXPECT_EQ(crate->pushes.size(), 10u);
        EXPECT_TRUE(crate->pushes[0].persistent);
        trigger->setConditionMet(false);
        for (int i = 0; i < 60; ++i)
            action->update();
        EXPECT_EQ(crate->pushes.size() - 10u, c.expectedAfterStop);
        // Past the duration it stops for good.
        for (int i = 0; i < 90; ++i)
            action->update();
        // Two seconds are 120 frames, and one more is allowed for rounding in the summed frame
        // times.
        EXPECT_LE(crate->pushes.size() - 10u, 121u);
        const std::size_t settled = crate->pushes.size();
        action->update();
        EXPECT_EQ(crate->pushes.size(), settled);
        // The action is freed before the objects it refers to, and the scene is emptied so that
        // the next case can use ids 7 and 60 again.
        m_action.reset();
        root()->removeAll();
    }
}

TEST_F(AddForceActionTest, ASteadyContinuousPushAllocatesNothing)
{
    floor();
    TriggerObject* trigger = owningTrigger();
    std::string ids;
    // Joins the references with "|", the separator of ObjectIDs, and puts none before the first.
    for (s32 i = 0; i < 8; ++i)
        ids += (i ? "|" : "") + test::referenceText(crate(float(i) * 2.f - 8.f, 1.f, 10 + i));
    AddForceAction* action =
        make(trigger, {{"ObjectIDs", ids}, {"LinearForce", "0, 0, 5"}, {"AddContinuously", "true"}});
    trigger->setConditionMet(true);
    // Ten frames of warm-up let buffers grow to their working size, so that the count below covers
    // the steady state.
    for (int i = 0; i < 10; ++i) {
        action->update();
        tick();
    }
    std::size_t allocations = 0;
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    for (int i = 0; i < 30; ++i) {
        // The count is taken around update() alone. The physics tick may allocate for its own
        // purposes and stays outside.
        const std::size_t before = countedAllocations();
        action->update();
        allocations += countedAllocations() - before;
        tick();
    }
    EXPECT_EQ(allocations, 0u);
}

TEST_F(AddForceActionTest, AOneShotWithADurationPushesEachFrameAndForgetsARemovedObject)
{
    RecordingBody* crate = body(7, vector3df(0.f, 3.f, 0.f));
    RecordingBody* other = body(8, vector3df(3.f, 3.f, 0.f));
    AddForceAction* action =
        make(addObject(nullptr, 900), {{"ObjectIDs", test::referenceText(crate) + "|" + test::referenceText(other)},
                                       {"LinearForce", "0, 10, 0"},
                                       {"ForceDuration", "1"}});
    TriggerEventInfo event;
    action->execute(event);
    action->execute(event); // the same objects again: two records each
    EXPECT_EQ(crate->pushes.size(), 2u);
    // Two executions for two objects make four records. Nothing is merged when the same object is
    // pushed again.
    ASSERT_EQ(action->getDurations().size(), 4u);

    // Two live records still refer to this body, so the updates that follow show whether removal
    // is noticed.
    other->remove();
    setFrameDelta(0.25f);
    // Four frames of 0.25 use up the duration of 1, so the crate gets 2 × 4 = 8 pushes on top of
    // the 2 from the executions.
    for (int i = 0; i < 4; ++i)
        action->update();
    // Two records, four frames each; the removed object's records are freed, never touched.
    EXPECT_EQ(crate->pushes.size(), 2u + 8u);
    // A negative remaining time marks a record as free. The list keeps its length, and later
    // executions fill the free places.
    for (const AddForceAction::DurationRecord& record : action->getDurations())
        EXPECT_LT(record.remaining, 0.f);
    action->execute(event);
    EXPECT_EQ(action->getDurations().size(), 4u); // free records are reused
}

TEST_F(AddForceActionTest, ReflectionBouncesABodyMovingIntoTheSurfaceOnly)
{
    floor();
    struct Case
    {
        f32 vx;
        f32 expected;
    };
    // The normal points to +X. A velocity of -6 runs into the surface and is turned to +6, while
    // +6 is already leaving and must stay as it is.
    for (const Case& c : {Case{-6.f, 6.f}, Case{6.f, 6.f}}) {
        SCOPED_TRACE(c.vx);
        PhysicsObject* ball = crate(0.f, 3.f, 7);
        tick();
        ball->setLinearVelocity(vector3df(c.vx, 0.f, 0.f));
        TriggerObject* trigger = owningTrigger();
        AddForceAction* action = make(trigger, {{"ReflectObject", "true"}});
        // No ObjectIDs are set, so the body to reflect comes from the event, as does the surface
        // normal.
        TriggerEventInfo event(ball);
        event.normal = vector3df(1.f, 0.f, 0.f);
        action->execute(event);
        EXPECT_NEAR(ball->getLinearVelocity().X, c.expected, 1e-3f);
        m_action.reset();
        ball->remove();
        trigger->remove();
    }
}

TEST_F(AddForceActionTest, BuoyancyLiftsFullyFromDepthAndLittleAtTheTop)
{
    struct Case
    {
        f32 belowTop;
        f32 share;
    };
    // At 4.7 under the top the crate gets the full lift, and with its bottom level with the top it
    // gets a share of 0.06.
    for (const Case& c : {Case{4.7f, 1.f}, Case{0.f, 0.06f}}) {
        SCOPED_TRACE(c.belowTop);
        TriggerObject* water = owningTrigger(vector3df(0.f, 10.f, 0.f));
        water->setScale(vector3df(10.f, 5.f, 10.f));
        water->updateAbsolutePosition();
        // With the centre at 10 and a scale of 5 the top lies at 15.05, so a depth of 4.7 puts the
        // crate's bottom at 10.35.
        const f32 top = 10.f + 5.f * 1.01f;
        // Serves only to measure the box, whose half height is needed before the crate can be
        // placed. It stands at X = 30, away from the water.
        RecordingBody* probe = body(8, vector3df(30.f, 0.f, 0.f));
        const f32 halfHeight = probe->getBoundingBox().getExtent().Y * 0.5f;
        // The box's bottom lies belowTop under the water's top.
        RecordingBody* crate = body(7, vector3df(0.f, top - c.belowTop + halfHeight, 0.f));
        AddForceAction* action = make(water, {{"ObjectIDs", test::referenceText(crate)},
                                              {"AddContinuously", "true"},
                                              {"ApplyBuoyancy", "true"},
                                              {"ObjectDensity", "250"}});
        water->setConditionMet(true);
        setFrameDelta(1.f / 60.f);
        action->update();
        ASSERT_EQ(crate->pushes.size(), 2u); // the configured push, then the lift
        const f32 m = crate->getMass();
        // The full lift is 55 × 1000 / 250 = 220 times the mass, four times the crate's weight.
        // The two minus signs make it point up. At the share of 0.06 it is 13.2 times the mass.
        EXPECT_NEAR(crate->pushes[1].force.Y, c.share * -55.f * -1000.f * m / 250.f, 1.f);
        m_action.reset();
        root()->removeAll();
    }
}

// Repelling keeps the length of LinearForce, here 10, and replaces its direction.
TEST_F(AddForceActionTest, RepelPushesAwayFromTheContactOrElseFromTheOwner)
{
    struct Case
    {
        s32 condition;
        vector3df normal;
        const char* force;
        vector3df expected;
    };
    // The crate stands at (4, 3, 0); the contact is at (4, 3, -3) and the trigger at (0, 3, 0).
    for (const Case& c : {Case{CT_OBJECT_COLLISION, vector3df(0.f, 0.f, 1.f), "10, 0, 0", vector3df(0.f, 0.f, 10.f)},
                          Case{CT_MANUAL_ACTIVATION_ONLY, vector3df(), "10, 0, 0", vector3df(10.f, 0.f, 0.f)}}) {
        SCOPED_TRACE(c.force);
        TriggerObject* trigger = owningTrigger(vector3df(0.f, 3.f, 0.f), c.condition);
        RecordingBody* crate = body(7, vector3df(4.f, 3.f, 0.f));
        AddForceAction* action = make(
            trigger, {{"ObjectIDs", test::referenceText(crate)}, {"LinearForce", c.force}, {"RepelObjects", "true"}});
        TriggerEventInfo event;
        // In the collision case both the normal and the line from the contact to the crate point
        // to +Z, so the push is (0, 0, 10). In the manual case the contact is ignored and the line
        // from the trigger to the crate, +X, is used.
        event.normal = c.normal;
        event.position = vector3df(4.f, 3.f, -3.f);
        action->execute(event);
        ASSERT_EQ(crate->pushes.size(), 1u);
        expectNear(crate->pushes[0].force, c.expected, 0.05f);
        m_action.reset();
        root()->removeAll();
    }
}

// ---- attributes -------------------------------------------------------------------------------

TEST_F(AddForceActionTest, OlderVelocitiesLoadAsVelocityChangesAndBadNumbersAreRefused)
{
    SceneObject* owner = addObject(nullptr, 900);
    owner->setName("Fan");
    AddForceAction* action = make(owner, {{"LinearVelocity", "0, 5, 0"}});
    expectNear(action->getLinearForce(), vector3df(0.f, 5.f, 0.f));
    // The older attribute held a velocity, so its value moves into the linear force and the mode
    // has to change with it. Otherwise the same numbers would be applied as a force.
    EXPECT_EQ(action->getLinearForceMode(), FM_VELOCITY_CHANGE);

    struct Case
    {
        const char* attribute;
        const char* value;
    };
    // A case breaks one attribute, yet all the values are checked each time. A refused number must
    // leave its default in place and must not disturb the others; one bad component, as in "nan,
    // 1, 0", refuses the whole vector.
    for (const Case& c : {Case{"ForceDuration", "nan"}, Case{"ObjectDensity", "0"}, Case{"ObjectDensity", "inf"},
                          Case{"LinearForce", "nan, 1, 0"}, Case{"LinearConeDegrees", "inf, 0, 0"},
                          Case{"LinearMagnitudeRange", "nan, 40"}, Case{"MaxTargetDistance", "inf"}}) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.value);
        testing::internal::CaptureStdout();
        action = make(owner, {{"ForceSource", "Range"}, {"ApplyBuoyancy", "true"}, {c.attribute, c.value}});
        const std::string out = testing::internal::GetCapturedStdout();
        // The message must name the attribute in quotes and also the owner, so that the faulty
        // entry can be found in a level.
        EXPECT_NE(out.find(std::string("\"") + c.attribute + "\""), std::string::npos) << out;
        EXPECT_NE(out.find("Fan"), std::string::npos) << out;
        EXPECT_EQ(action->getForceDuration(), 0.f);
        EXPECT_EQ(action->getObjectDensity(), 500.f);
        expectNear(action->getLinearForce(), vector3df());
        expectNear(action->getLinearConeDegrees(), vector3df());
        EXPECT_EQ(action->getLinearMagnitudeRange(), core::vector2df(30.f, 50.f));
        EXPECT_EQ(action->getMaxTargetDistance(), 0.f);
    }
}

// All three sources receive the same full set of attributes, so whatever is absent from the output
// was left out because of the source.
TEST_F(AddForceActionTest, EachSourceWritesItsOwnAttributesAndReadsThemBack)
{
    struct Case
    {
        const char* source;
        std::vector<const char*> written;
        std::vector<const char*> left;
    };
    SceneObject* target = marker(5, vector3df(10.f, 0.f, 0.f));
    TriggerObject* trigger = owningTrigger();
    for (const Case& c :
         {Case{"Default", {"ObjectIDs", "ForceDuration"}, {"TargetID", "MaxTargetDistance", "LinearConeDegrees"}},
          Case{"Range", {"LinearConeDegrees", "LinearMagnitudeRange"}, {"TargetID", "MaxTargetDistance"}},
          Case{"Target", {"TargetID", "MaxTargetDistance"}, {"LinearConeDegrees", "LinearMagnitudeRange"}}}) {
        SCOPED_TRACE(c.source);
        AddForceAction* action = make(trigger, {{"ForceSource", c.source},
                                                {"ObjectIDs", "7"},
                                                {"TargetID", test::referenceText(target)},
                                                {"MaxTargetDistance", "12"},
                                                {"LinearForce", "0, 3, 4"},
                                                {"LinearConeDegrees", "10, 20, 30"},
                                                {"LinearMagnitudeRange", "5, 6"},
                                                {"ForceDuration", "1.5"}});
        test::AttributeSetPtr out(createAttributeSet());
        action->serializeAttributes(out.get(), nullptr);
        for (const char* name : c.written)
            EXPECT_TRUE(out->existsAttribute(name)) << name;
        for (const char* name : c.left)
            EXPECT_FALSE(out->existsAttribute(name)) << name;

        std::unique_ptr<Action> copy(action->clone(trigger));
        auto* read = dynamic_cast<AddForceAction*>(copy.get());
        ASSERT_NE(read, nullptr);
        // Compared with the loaded action and not with the input text: for the Range source "0, 3,
        // 4" is held as the direction (0, 0.6, 0.8).
        expectNear(read->getLinearForce(), action->getLinearForce());
        EXPECT_EQ(read->getForceSource(), action->getForceSource());
        EXPECT_EQ(read->getForceDuration(), 1.5f);
        EXPECT_EQ(read->getLinearForceMode(), action->getLinearForceMode());
        // The limit of 12 survives a copy for the Target source. The others do not write it, so
        // their copies have the default of 0.
        EXPECT_EQ(read->getMaxTargetDistance(), std::string(c.source) == "Target" ? 12.f : 0.f);
        expectNear(read->getLinearConeDegrees(), action->getLinearConeDegrees());
    }
}

// The volume creates its own action and switches it to continuous and local pushing, with no
// attributes read beforehand.
TEST_F(AddForceActionTest, AForceVolumesOwnPushIsContinuousLocalAndWritesNoObjectIds)
{
    auto* fan = static_cast<ForceVolume*>(createForceVolume(root(), smgr()));
    fan->drop();
    auto* action = dynamic_cast<AddForceAction*>(fan->getAction());
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->getAddContinuously());
    EXPECT_TRUE(action->getApplyLocally());

    test::AttributeSetPtr out(createAttributeSet());
    fan->serializeAttributes(out.get());
    EXPECT_FALSE(out->existsAttribute("ObjectIDs"));
    EXPECT_TRUE(out->getAttributeAsBool("AddContinuously"));

    // A file that leaves the switches out keeps the volume continuous.
    test::AttributeSetPtr in(createAttributeSet());
    in->addVector3d("LinearForce", vector3df(0.f, 0.f, 40.f));
    fan->deserializeAttributes(in.get());
    // The action is fetched again after loading, so the test does not depend on the volume keeping
    // the same object.
    action = dynamic_cast<AddForceAction*>(fan->getAction());
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->getAddContinuously());
    expectNear(action->getLinearForce(), vector3df(0.f, 0.f, 40.f));
}

TEST_F(AddForceActionTest, APendingLaunchSkipsAnObjectRemovedBeforeTheTick)
{
    RecordingBody* ball = body(7, vector3df(0.f, 3.f, 0.f));
    SceneObject* target = marker(5, vector3df(10.f, 0.f, 0.f));
    AddForceAction* action = make(addObject(nullptr, 900), {{"ForceSource", "Target"},
                                                            {"TargetID", test::referenceText(target)},
                                                            {"ObjectIDs", test::referenceText(ball)},
                                                            {"LinearForce", "0, 0, 30"}});
    TriggerEventInfo event;
    action->execute(event);
    // Both objects go between the execution and the tick. The pending launch must then find
    // nothing to push, clear its flag all the same and report no target. The two pointers are not
    // used after this point.
    ball->remove();
    target->remove();
    runState().runningTick.fire();
    EXPECT_FALSE(action->isPendingApply());
    EXPECT_EQ(action->getTarget(), nullptr);
}

} // namespace
