// The joint object over real Bullet: its attributes as files give them, building between
// the objects it names, switching off and on, breaking only after its first half second, and
// going away without leaving itself behind in its objects.
#include "JointTestSupport.h"

#include "objects/ObjectTypes.h"
#include "physics/PhysicsManager.h"
#include "platform/physics/PxScene.h"
#include "platform/physics/PxSceneInternals.h"
#include "platform/physics/PxTask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

using namespace irr;
using objtest::JointFixture;

namespace {

// Drives the joint object through its whole life and compares its own state with the physics joint
// it holds. Most tests place boxes 1 and 2 and call built(), which reads the attributes and runs
// one OnAnimate(0) to find the objects and make the joint. From then on getJoint() is null
// whenever no physics joint exists, while the ids, settings and enabled state stay in the object.
// A joint that is on also stands in the joint list of both its objects, which this helper
// searches. Failures are recognised by the captured log, which adds up over the whole test.
bool listed(PhysicsObject* object, JointObject* joint)
{
    for (AttachedJoint* attached : object->getJoints())
        if (attached == joint)
            return true;
    return false;
}

// Asks the physics joint and not the object's setting, since the two differ until the limits are
// applied. The joint must exist, because it is used without a check.
float breakForceOf(JointObject* joint)
{
    float force = 0, torque = 0;
    joint->getJoint()->getBreakForce(force, torque);
    return force;
}

} // namespace

TEST_F(JointFixture, JointTypeMapsToThePhysicsKindsAndBack)
{
    struct Case
    {
        const char* literal;
        s32 index;
        s32 kind;
    };
    // The two numberings run against each other: kind = 261 - index, so Revolute with index 4 is
    // 261 - 4 = 257. Files give the literal, the physics layer takes the kind.
    const Case cases[] = {{"D6", 0, 261},        {"Distance", 1, 260},  {"Fixed", 2, 259},
                          {"Prismatic", 3, 258}, {"Revolute", 4, 257}, {"Spherical", 5, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        JointObject* object = joint([&](io::IAttributes* a) { a->addEnum("JointType", c.literal, jointTypeLiterals); });
        EXPECT_EQ(object->getJointKind(), c.kind);
        EXPECT_EQ(object->getJointTypeIndex(), c.index);
        EXPECT_EQ(JointObject::indexToJointKind(c.index), c.kind);
    }
    // Anything unknown is a fixed joint.
    EXPECT_EQ(JointObject::indexToJointKind(9), JK_FIXED);
    // 300 lies outside the kinds 256 to 261, and 2 is the index of Fixed.
    EXPECT_EQ(JointObject::jointKindToIndex(300), 2);
}

TEST_F(JointFixture, OlderFilesReadAsToday)
{
    JointObject* object = joint([](io::IAttributes* a) {
        a->addVector2d("TwistLimitPair", core::vector2df(-30, 30));
        a->addFloat("TwistLimitDistance", 0.1f);
        a->addVector2d("SwingLimitPair", core::vector2df(20, 20));
        a->addFloat("PrismaticLimitDistance", 0.0f);
        a->addFloat("RevoluteLimitDistance", 0.0f);
        a->addFloat("LinearLimitDistance", 0.0f);
        // Equal ends mean that there is no revolute limit, which is why the zero distance above is
        // left alone when the others are raised to 0.05.
        a->addVector2d("RevoluteLimitPair", core::vector2df(0, 0));
    });
    const JointSettings& s = object->settings();
    // The older distance is in radians and the threshold in degrees: 0.1 * 180 / pi = 5.7295776.
    EXPECT_FLOAT_EQ(s.twistLimitThreshold, 5.7295776f);
    // Without "SwingLimitDistance" the swing limit's distance is 0, mended as every zero one.
    EXPECT_FLOAT_EQ(s.swingLimitDistance, 0.05f);
    EXPECT_FLOAT_EQ(s.prismaticLimitDistance, 0.05f);
    EXPECT_FLOAT_EQ(s.linearLimitDistance, 0.05f);
    // No limit, nothing to mend.
    EXPECT_FLOAT_EQ(s.revoluteLimitDistance, 0.0f);
    // A file that does not mention the switch reads as false, although a joint made in code starts
    // with true. Files written before the switch existed keep their placement that way.
    EXPECT_FALSE(object->getAllowOneMarkerTwoObjects());
    // A file without references names no object.
    EXPECT_STREQ(object->getObjectId1().getText(), "0");
    EXPECT_STREQ(object->getObjectId2().getText(), "0");

    // A threshold written as such wins over the older distance.
    JointObject* newer = joint([](io::IAttributes* a) {
        a->addVector2d("TwistLimitPair", core::vector2df(-30, 30));
        a->addFloat("TwistLimitDistance", 0.1f);
        // Both names are given, and the result must be 2.0 and not the 5.73 that the distance
        // would turn into.
        a->addFloat("TwistLimitThreshold", 2.0f);
        a->addBool("AllowOneMarkerTwoObjects", true);
    });
    EXPECT_FLOAT_EQ(newer->settings().twistLimitThreshold, 2.0f);
    EXPECT_TRUE(newer->getAllowOneMarkerTwoObjects());

    // One placed new allows one marker for two objects.
    auto* fresh = new JointObject(smgr()->getRootSceneNode(), smgr(), 7);
    fresh->drop();
    EXPECT_TRUE(fresh->getAllowOneMarkerTwoObjects());
}

TEST_F(JointFixture, WrittenAndReadBackTheSettingsSurvive)
{
    box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* source = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "1");
        a->addString("ObjectID2", "2");
        a->addEnum("JointType", "D6", jointTypeLiterals);
        a->addEnum("Twist", "Limited", jointMotionLiterals);
        a->addEnum("X", "Limited", jointMotionLiterals);
        a->addVector3d("TwistDrive", core::vector3df(10, 2, 100));
        a->addBool("TwistAccel", true);
        a->addVector2d("TwistLimitPair", core::vector2df(-20, 40));
        a->addFloat("TwistLimitThreshold", 4.0f);
        a->addFloat("LinearLimit", 2.5f);
        a->addFloat("BreakForce", 50.0f);
        // A count of its own goes with this switch turned off. The fixed joint further down, which
        // never turned it off, writes no "PositionSolverIteration".
        a->addBool("UseDefaultIterationCount", false);
        a->addInt("PositionSolverIteration", 9);
        a->addBool("AllowOneMarkerTwoObjects", true);
    });
    JointObject* copy = static_cast<JointObject*>(source->clone());
    EXPECT_EQ(copy->getJointKind(), JK_D6);
    EXPECT_STREQ(copy->getObjectId2().getText(), "2");
    // Motions and drives are indexed alike: 3 is the twist, in getMotion() as in
    // settings().drives. Motion 1 was not given, so it has to come back free.
    EXPECT_EQ(copy->getMotion(3), JM_LIMITED);
    EXPECT_EQ(copy->getMotion(1), JM_FREE);
    EXPECT_EQ(copy->settings().drives[3].values, core::vector3df(10, 2, 100));
    EXPECT_TRUE(copy->settings().drives[3].acceleration);
    EXPECT_EQ(copy->settings().twistLimitPair, core::vector2df(-20, 40));
    EXPECT_FLOAT_EQ(copy->settings().twistLimitThreshold, 4.0f);
    EXPECT_FLOAT_EQ(copy->settings().linearLimit, 2.5f);
    EXPECT_FLOAT_EQ(copy->getBreakForce(), 50.0f);
    EXPECT_EQ(copy->getPositionSolverIteration(), 9u);
    EXPECT_TRUE(copy->getAllowOneMarkerTwoObjects());

    // Kinds that do not use them leave out the motions and the sphere cone.
    io::IAttributes* out = attributes();
    // Read from an empty set, so what it writes shows the plain defaults of a joint that names no
    // type.
    JointObject* fixed = joint([](io::IAttributes*) {});
    fixed->serializeAttributes(out);
    EXPECT_FALSE(out->existsAttribute("X"));
    EXPECT_FALSE(out->existsAttribute("SphereLimitCone"));
    EXPECT_FALSE(out->existsAttribute("PositionSolverIteration"));
    EXPECT_TRUE(out->existsAttribute("AllowOneMarkerTwoObjects"));
}

TEST_F(JointFixture, BadNumbersKeepTheOldValueAndSayWhich)
{
    JointObject* object = joint([](io::IAttributes* a) {
        a->addFloat("BreakForce", 20.0f);
        a->addFloat("BreakTorque", 30.0f);
        a->addFloat("LinearLimit", 2.0f);
    });
    // The second set is read over the first, so every refused number has a known earlier value to
    // fall back to.
    io::IAttributes* bad = attributes();
    bad->addFloat("BreakForce", -5.0f);
    bad->addFloat("BreakTorque", std::numeric_limits<float>::quiet_NaN());
    bad->addFloat("LinearLimit", std::numeric_limits<float>::infinity());
    // One bad component refuses the whole vector. The drive stays at (0, 0, 0) and does not take
    // over the two good ones.
    bad->addVector3d("XDrive", core::vector3df(1, std::numeric_limits<float>::quiet_NaN(), 1));
    bad->addVector2d("SphereLimitCone", core::vector2df(std::numeric_limits<float>::infinity(), 1));
    // Iteration counts are brought into range instead of being refused: 100000 becomes 255 and -3
    // becomes 1.
    bad->addInt("PositionSolverIteration", 100000);
    bad->addInt("VelocitySolverIteration", -3);
    object->deserializeAttributes(bad);
    EXPECT_FLOAT_EQ(object->getBreakForce(), 20.0f);
    EXPECT_FLOAT_EQ(object->getBreakTorque(), 30.0f);
    EXPECT_FLOAT_EQ(object->settings().linearLimit, 2.0f);
    EXPECT_EQ(object->settings().drives[0].values, core::vector3df(0, 0, 0));
    EXPECT_EQ(object->getSphereLimitCone(), core::vector2df(45, 45));
    EXPECT_EQ(object->getPositionSolverIteration(), 255u);
    EXPECT_EQ(object->getVelocitySolverIteration(), 1u);
    // The quotes belong to the search, so that a name matches only as a whole. The two iteration
    // counts are not in the list, since they are clamped and not refused.
    for (const char* name : {"\"BreakForce\"", "\"BreakTorque\"", "\"LinearLimit\"", "\"XDrive\"", "\"SphereLimitCone\""})
        EXPECT_TRUE(logContains(name)) << name << "\n" << logged();

    // The operation of the logic keeps the old value of a negative one and takes the other.
    EXPECT_TRUE(object->setBreakLimits(-1.0f, 7.0f));
    EXPECT_FLOAT_EQ(object->getBreakForce(), 20.0f);
    EXPECT_FLOAT_EQ(object->getBreakTorque(), 7.0f);
    // The result is false only when neither number could be used. One good number was enough for
    // true above.
    EXPECT_FALSE(object->setBreakLimits(-1.0f, std::numeric_limits<float>::quiet_NaN()));
}

// Two different refusals are told apart by their log lines: the object's own check of two static
// bodies, and the physics layer returning no joint.
TEST_F(JointFixture, TwoStaticBodiesAreRefusedAStaticOneToTheWorldIsNot)
{
    box(1, core::vector3df(0, 0, 0), "Static");
    box(2, core::vector3df(3, 0, 0), "Static");
    JointObject* both = built("Fixed");
    EXPECT_EQ(both->getJoint(), nullptr);
    EXPECT_TRUE(logContains("ERROR: JointObject cannot joint 2 static bodies: ")) << logged();

    // A static body alone passes the check; the physics then makes no joint to the world.
    JointObject* toWorld = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "1");
        a->addBool("UseJointAsMarker", true);
    });
    toWorld->OnAnimate(0);
    EXPECT_EQ(toWorld->getJoint(), nullptr);
    // The log covers the whole test, so a count of 1 is the line from the first joint, and the
    // second one added none.
    EXPECT_EQ(logCount("ERROR: JointObject cannot joint 2 static bodies: "), 1);
    EXPECT_TRUE(logContains("ERROR: JointObject could not make its joint: "));
    // A failed build has to turn the flag off, or the object would claim a joint it does not have.
    EXPECT_FALSE(toWorld->getJointEnabledFlag());
}

TEST_F(JointFixture, OneObjectWithTheJointAsMarkerHangsItInTheWorldAtTheJoint)
{
    PhysicsObject* lamp = box(1, core::vector3df(0, 0, 0));
    JointObject* object = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "1");
        a->addBool("UseJointAsMarker", true);
        a->addEnum("JointType", "Spherical", jointTypeLiterals);
        a->addVector3d("Position", core::vector3df(0, 2, 0));
    });
    // Reading "Position" sets only the relative position. The joint serves as its own marker, so
    // its world point must be up to date before OnAnimate() builds from it.
    object->updateAbsolutePosition();
    object->OnAnimate(0);
    ASSERT_NE(object->getJoint(), nullptr);
    px::PxRigidActor *a0 = nullptr, *a1 = nullptr;
    object->getJoint()->getActors(a0, a1);
    EXPECT_EQ(a0, lamp->getActor());
    // A null actor stands for the world, so the second frame is in world coordinates.
    EXPECT_EQ(a1, nullptr);
    const px::PxTransform frame0 = object->getJoint()->getLocalPose(px::PxJointActorIndex::eACTOR0);
    const px::PxTransform frame1 = object->getJoint()->getLocalPose(px::PxJointActorIndex::eACTOR1);
    // The lamp stands at the origin, so the joint's world point (0, 2, 0) is the same seen from
    // the body and from the world.
    EXPECT_NEAR(frame0.p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(frame1.p.y, 2.0f, 1e-4f);
    EXPECT_FALSE(logContains("ERROR")) << logged();
    EXPECT_TRUE(listed(lamp, object));
    EXPECT_TRUE(object->getJointEnabled());
    EXPECT_EQ(object->getEditorState(), 0);
}

// The real limits are held back for a while after each build, and until then the physics joint has
// the largest float as its break force, which no load reaches.
TEST_F(JointFixture, BreakLimitsApplyAfterHalfASecondNeverEarlier)
{
    box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed", [](io::IAttributes* a) { a->addFloat("BreakForce", 5.0f); });
    ASSERT_NE(object->getJoint(), nullptr);
    const float never = std::numeric_limits<float>::max();
    // Checked after each of five frames, from 0.1 up to 0.5 seconds. Reaching the half second is
    // not enough, it has to be passed.
    for (int i = 0; i < 5; ++i) {
        frame(0.1f);
        EXPECT_EQ(breakForceOf(object), never) << "frame " << i;
    }
    frame(0.1f);
    // A second frame brings the time to 0.7 seconds, so the result does not hang on how five or
    // six times 0.1f is rounded.
    frame(0.1f);
    EXPECT_FLOAT_EQ(breakForceOf(object), 5.0f);

    // A rebuild starts the half second again; a change meanwhile waits for it too.
    object->recreateJoint();
    // Set during the new waiting time, so 8 is only stored, and the physics joint keeps the
    // unbreakable value until the seven frames below have run.
    object->setBreakForce(8.0f);
    EXPECT_EQ(breakForceOf(object), never);
    for (int i = 0; i < 7; ++i)
        frame(0.1f);
    EXPECT_FLOAT_EQ(breakForceOf(object), 8.0f);
    // Once applied, a change takes effect at once; 0 means never.
    object->setBreakForce(0.0f);
    EXPECT_EQ(breakForceOf(object), never);
}

TEST_F(JointFixture, SwitchedBackOnItTakesFreshFramesRecreatedItKeepsTheOldOnes)
{
    PhysicsObject* a = box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed");
    ASSERT_NE(object->getJoint(), nullptr);
    const float built1 = object->getJoint()->getLocalPose(px::PxJointActorIndex::eACTOR1).p.x;
    // The joint is built at the first body, and its frame on the second is that point seen from x
    // = 3: 0 - 3 = -3.
    EXPECT_NEAR(built1, -3.0f, 1e-4f);

    // The first object moves; the joint is made again two ways.
    a->getActor()->setGlobalPose(px::PxTransform(px::PxVec3(1, 0, 0)));
    object->recreateJoint();
    ASSERT_NE(object->getJoint(), nullptr);
    // recreateJoint() uses the frames stored at the first build, so the body's move to x = 1 does
    // not show.
    EXPECT_NEAR(object->getJoint()->getLocalPose(px::PxJointActorIndex::eACTOR1).p.x, -3.0f, 1e-4f);

    object->setJointEnabled(false);
    EXPECT_EQ(object->getJoint(), nullptr);
    EXPECT_FALSE(object->getJointEnabledFlag());
    EXPECT_EQ(object->getEditorState(), 1);
    EXPECT_FALSE(listed(a, object));
    object->setJointEnabled(true);
    ASSERT_NE(object->getJoint(), nullptr);
    // Switching on measures anew from where the bodies are now: 1 - 3 = -2. Only the actor was
    // moved, so the value must come from the body's pose and not from the scene node.
    EXPECT_NEAR(object->getJoint()->getLocalPose(px::PxJointActorIndex::eACTOR1).p.x, -2.0f, 1e-4f);
    EXPECT_TRUE(listed(a, object));
}

TEST_F(JointFixture, JointEnabledOnlyStoresWhileTheLevelIsNotRunning)
{
    box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed");
    ASSERT_NE(object->getJoint(), nullptr);
    // While the level is not running, setJointEnabled() may change only the stored wish. The
    // physics joint stays, and getJointEnabled() already gives the new value.
    runState().runtimeActive = false;
    object->setJointEnabled(false);
    EXPECT_NE(object->getJoint(), nullptr);
    EXPECT_FALSE(object->getJointEnabled());
    // Put back so that the teardown runs as in the other tests. Only EXPECTs stand in between, so
    // this line is reached even when one of them fails.
    runState().runtimeActive = true;
}

TEST_F(JointFixture, APhysicsObjectSwitchesItsJointsOffAndTheBrokenOnesBackOn)
{
    PhysicsObject* a = box(1, core::vector3df(0, 0, 0));
    PhysicsObject* b = box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed");
    ASSERT_NE(object->getJoint(), nullptr);
    // Sets the flag the physics would set on a break, so no force has to be built up. The joint
    // object still holds the broken joint at this point.
    object->getJoint()->setConstraintFlag(px::PxConstraintFlag::eBROKEN, true);
    EXPECT_TRUE(object->isBrokenOrDisabled());
    EXPECT_FALSE(object->isJointActive());
    // Switching on through one body is enough to have the broken joint replaced by a working one.
    a->setJointsEnabled(true);
    ASSERT_NE(object->getJoint(), nullptr);
    EXPECT_FALSE(object->isBrokenOrDisabled());

    a->setJointsEnabled(false);
    EXPECT_EQ(object->getJoint(), nullptr);
    EXPECT_FALSE(listed(a, object));
    // The second body did not ask for the switch, but it must lose its entry too, since both lists
    // point to the same joint.
    EXPECT_FALSE(listed(b, object));
}

TEST_F(JointFixture, AStateSwitchOfABodyKeepsItsJointOn)
{
    PhysicsObject* a = box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed");
    ASSERT_NE(object->getJoint(), nullptr);
    warmUp();
    a->setKinematic(true, true);
    // Whether this is still the same physics joint is left open. What counts is that one exists,
    // that it is flagged as on and that the body still lists it.
    ASSERT_NE(object->getJoint(), nullptr);
    EXPECT_TRUE(object->getJointEnabledFlag());
    EXPECT_TRUE(listed(a, object));
}

// ---- faults mended ----------------------------------------------------------------------------

TEST_F(JointFixture, ADestroyedJointLeavesBothObjectsJointLists)
{
    PhysicsObject* a = box(1, core::vector3df(0, 0, 0));
    PhysicsObject* b = box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed");
    ASSERT_TRUE(listed(a, object) && listed(b, object));
    // Destroys the joint object while both bodies live on, so it has to take its entries out of
    // their lists itself.
    object->remove();
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
    // The objects live on without it.
    a->setJointsEnabled(false);
    // With no joint left to lead to the other box, the group is down to a single entry.
    EXPECT_EQ(a->getJointGroup().size(), 1u);
}

TEST_F(JointFixture, AnObjectThatGoesFirstLeavesNoDanglingObject)
{
    PhysicsObject* a = box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed");
    ASSERT_NE(object->getJoint(), nullptr);
    a->remove();
    EXPECT_EQ(object->getObject1(), nullptr);
    // Taking the joint down has to work with only one of its two objects left, first by switching
    // it off and then by removing it.
    object->disableJoint();
    object->remove();
}

TEST_F(JointFixture, WhenThePhysicsMakesNoJointItSaysSoAndStaysOff)
{
    box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* object = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "1");
        a->addString("ObjectID2", "2");
    });
    // Finds both objects while everything is still in place, so that createJoint() fails at making
    // the joint and not for want of its objects.
    object->resolveObjects();
    // The joint layer is out of reach: no joint can be made.
    setObjectPhysicsManager(nullptr);
    EXPECT_FALSE(object->createJoint());
    // Put back before the remaining checks and the teardown. The check above is an EXPECT, so a
    // failure there does not skip this.
    setObjectPhysicsManager(m_physics.get());
    EXPECT_EQ(object->getJoint(), nullptr);
    EXPECT_FALSE(object->getJointEnabledFlag());
    EXPECT_TRUE(logContains("ERROR: JointObject could not make its joint: ")) << logged();
}

TEST_F(JointFixture, WithoutTwoBodiesTheReferencesStayAndItSaysSoOnce)
{
    box(1, core::vector3df(0, 0, 0));
    PhysicsObject* b = box(2, core::vector3df(3, 0, 0));
    // The object stays in the scene and can be found by its id, but it has no body to joint.
    b->releaseActor();
    JointObject* object = built("Fixed");
    EXPECT_EQ(object->getJoint(), nullptr);
    object->resolveObjects();
    // Together with the frame inside built() this tries again without success, and the message may
    // still appear only once in the log.
    object->createJoint();
    EXPECT_STREQ(object->getObjectId1().getText(), "1");
    EXPECT_STREQ(object->getObjectId2().getText(), "2");
    EXPECT_EQ(logCount("ERROR: JointObject does not have two collision bodies: "), 1) << logged();
    // The references are kept so that saving the level now does not lose them. The written set
    // must still name object 2.
    io::IAttributes* out = attributes();
    object->serializeAttributes(out);
    EXPECT_EQ(out->getAttributeAsString("ObjectID2"), "2");
}

// The scene steps on a worker while the frame goes on; a gate holds the worker so that the
// step is surely still under way when the joint goes.
class SteppingJointFixture : public JointFixture
{
protected:
    // With exactly one worker the gate blocks everything queued behind it. A second worker could
    // finish the step while the test is still looking.
    int threads() const override { return 1; }

    struct Gate : px::PxBaseTask
    {
        // Holds the worker until the test sets the promise. The future can be fetched only once,
        // so a gate serves for a single run.
        void run() override { open.get_future().wait(); }
        const char* getName() const override { return "gate"; }
        // The gate lives on the test's stack, so there is nothing to free when the task is done.
        void release() override {}
        std::promise<void> open;
    };
};

// A joint that a running step may be using cannot be taken out of the scene at once. It leaves the
// object immediately but stays in the scene's list until the step has been fetched.
TEST_F(SteppingJointFixture, AJointTakenDownWhileTheSceneStepsGoesAfterTheStep)
{
    box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed");
    ASSERT_NE(object->getJoint(), nullptr);
    warmUp();
    Gate gate;
    // Has to be queued before the simulation begins, so that the only worker is already taken when
    // the step's own work arrives.
    m_physics->getDispatcher()->submitTask(gate);
    m_physics->accumulateStep(step());
    m_physics->beginSimulation();
    ASSERT_TRUE(m_physics->isSimulating());
    // Building again lets the old joint wait for the step too; so does switching off.
    ASSERT_TRUE(object->createJoint());
    // The new joint is added at once while the replaced one still waits, which makes two.
    EXPECT_EQ(m_physics->getScene()->internals().joints.size(), 2u);
    object->disableJoint();
    // The object lets go of its joint right away, although the scene still counts both.
    EXPECT_EQ(object->getJoint(), nullptr);
    EXPECT_EQ(m_physics->getScene()->internals().joints.size(), 2u);
    // Must come before the fetch, which waits for the step and would never return while the gate
    // is shut.
    gate.open.set_value();
    m_physics->fetchSimulation(true);
    EXPECT_EQ(m_physics->getScene()->internals().joints.size(), 0u);
}

TEST_F(JointFixture, AnObjectIsNotJointedToItself)
{
    box(1, core::vector3df(0, 0, 0));
    JointObject* object = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "1");
        a->addString("ObjectID2", "1");
    });
    object->OnAnimate(0);
    EXPECT_EQ(object->getJoint(), nullptr);
    // The second reference is reset to "0", the value for no object, while the error names the
    // cause.
    EXPECT_STREQ(object->getObjectId2().getText(), "0");
    EXPECT_TRUE(logContains("ERROR: JointObject attempting to joint the same object to itself: ")) << logged();
}

TEST_F(JointFixture, TheLinearForceIsMeasuredOnlyOnAnActiveJoint)
{
    box(1, core::vector3df(0, 0, 0));
    PhysicsObject* b = box(2, core::vector3df(3, 0, 0));
    JointObject* object = built("Fixed");
    ASSERT_NE(object->getJoint(), nullptr);
    warmUp();
    // A kick on one body only, so that the fixed joint has to pull against it during the next
    // frame and a force can be measured.
    b->getRigidDynamic()->setLinearVelocity(px::PxVec3(0, 50, 0));
    animate(1);
    EXPECT_FALSE(object->isLinearForceWithin(1e-6f));
    EXPECT_TRUE(object->isLinearForceWithin(1e20f));
    object->disableJoint();
    // Without an active joint there is no force to measure, so even a limit of 0 counts as kept.
    EXPECT_TRUE(object->isLinearForceWithin(0.0f));
}

TEST_F(JointFixture, TheFactoryMakesJointObjects)
{
    // Has to run before the list is searched, since the entry for joints needs its create
    // function.
    registerObjectTypes();
    bool found = false;
    for (u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i) {
        const SceneObjectTypeInfo& info = creatableSceneObjectType(i);
        if (info.id != SOT_JOINT)
            continue;
        found = true;
        ASSERT_NE(info.create, nullptr);
        scene::ISceneNode* node = info.create(smgr()->getRootSceneNode(), smgr());
        EXPECT_EQ(static_cast<s32>(node->getType()), 2005);
        EXPECT_NE(dynamic_cast<JointObject*>(node), nullptr);
        // create() hands over a reference of its own. The root node holds another, so the node
        // stays in the scene.
        node->drop();
    }
    // The checks in the loop run only for a matching entry. Without this one the test would pass
    // even if joints were missing from the list.
    EXPECT_TRUE(found);
}
