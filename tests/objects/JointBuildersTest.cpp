// The joint builders over real Bullet: which limits, drives and flags each kind of joint gets
// from the joint object's settings, the automatic contact distances, and the solver
// iterations a D6 gives its bodies.
#include "JointTestSupport.h"

#include "objects/JointBuilders.h"
#include "platform/physics/PxRigidActor.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace irr;
using objtest::JointFixture;

namespace {

// Radians per degree, pi / 180. The settings are given in degrees while the joints report radians.
constexpr float kDeg = 0.017453292f;

// Gives the built joint as its concrete type. The cast is unchecked, so T must match the type name
// passed to built(). A joint that was not made stays null and is caught by the ASSERT that
// follows.
template <typename T>
T* as(JointObject* object)
{
    return static_cast<T*>(object->getJoint());
}

} // namespace

// Puts two boxes, ids 1 and 2, three units apart, as the bodies for the joints under test. The
// tests remove a joint object before building the next wherever several are made in a loop.
class JointBuildersTest : public JointFixture
{
protected:
    void SetUp() override
    {
        JointFixture::SetUp();
        m_a = box(1, core::vector3df(0, 0, 0));
        m_b = box(2, core::vector3df(3, 0, 0));
    }
    PhysicsObject* m_a = nullptr;
    PhysicsObject* m_b = nullptr;
};

// A limit is set only if its range leaves room for the contact distance. Otherwise the joint is
// still made, without the limit, and one error is logged.
TEST_F(JointBuildersTest, RevoluteLimitsNeedARangeWiderThanTheirContactDistance)
{
    struct Case
    {
        core::vector2df pair;
        float distance;
        bool limited;
        float contact;
    };
    // For -30..60 the range is 90 degrees or 1.571 rad, and 0.49 of it is 0.77, so the cap of 0.1
    // wins. For -5..5 it is 0.1745 rad, and 0.49 of that is 0.0855, which is below the cap and is
    // used.
    const Case cases[] = {
        {{45, 45}, 0.05f, false, 0},           // the default: an empty range cannot hold 0.05
        {{-30, 60}, 0.05f, true, 0.05f},       // given
        {{-30, 60}, -1.0f, true, 0.1f},        // automatic: min(0.1, 0.49 x range)
        {{-5, 5}, -1.0f, true, 0.49f * 10 * kDeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pair.X << ".." << c.pair.Y << " / " << c.distance);
        // The log keeps growing over the cases, so only the difference from this count belongs to
        // the current one.
        const int errorsBefore = logCount("ERROR: Joint limit invalid for JointObject: ");
        JointObject* object = built("Revolute", [&](io::IAttributes* a) {
            a->addVector2d("RevoluteLimitPair", c.pair);
            a->addFloat("RevoluteLimitDistance", c.distance);
        });
        auto* joint = as<px::PxRevoluteJoint>(object);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->getRevoluteJointFlags().isSet(px::PxRevoluteJointFlag::eLIMIT_ENABLED), c.limited);
        EXPECT_EQ(logCount("ERROR: Joint limit invalid for JointObject: ") - errorsBefore, c.limited ? 0 : 1);
        if (c.limited) {
            EXPECT_NEAR(joint->getLimit().contactDistance, c.contact, 1e-5f);
            EXPECT_NEAR(joint->getLimit().lower, c.pair.X * kDeg, 1e-5f);
            EXPECT_NEAR(joint->getLimit().upper, c.pair.Y * kDeg, 1e-5f);
        }
        // Checked outside the branch above: projection is set up whether or not the limit was
        // accepted.
        EXPECT_FLOAT_EQ(joint->getProjectionLinearTolerance(), 0.05f);
        EXPECT_TRUE(joint->getConstraintFlags().isSet(px::PxConstraintFlag::ePROJECTION));
        // Takes the joint away so that the next case does not build a second one between the same
        // two boxes.
        object->remove();
    }
}

// A limit takes effect only on axes whose motion is set to Limited. The parts cover the twist
// pair, a swing cone with a zero angle, and a swing cone together with a linear limit.
TEST_F(JointBuildersTest, D6LimitsFollowTheLimitedMotions)
{
    // Twist: the contact distance comes from the linear one, automatic when that is -1.
    for (float linearDistance : {0.05f, -1.0f}) {
        JointObject* object = built("D6", [&](io::IAttributes* a) {
            a->addEnum("Twist", "Limited", jointMotionLiterals);
            a->addVector2d("TwistLimitPair", core::vector2df(-30, 30));
            a->addFloat("LinearLimitDistance", linearDistance);
        });
        auto* joint = as<px::PxD6Joint>(object);
        ASSERT_NE(joint, nullptr);
        // The twist has no distance of its own here. A linear distance of 0.05 is passed on as it
        // is, while -1 gives the automatic 0.1.
        EXPECT_NEAR(joint->getTwistLimit().contactDistance, linearDistance == -1.0f ? 0.1f : 0.05f, 1e-6f);
        EXPECT_NEAR(joint->getTwistLimit().lower, -30 * kDeg, 1e-5f);
        EXPECT_EQ(joint->getMotion(px::PxD6Axis::eTWIST), px::PxD6Motion::eLIMITED);
        // X was given no motion, so it has to stay free although a linear distance was set.
        EXPECT_EQ(joint->getMotion(px::PxD6Axis::eX), px::PxD6Motion::eFREE);
        object->remove();
    }

    // A swing cone with a zero angle is no limit at all, and no error.
    JointObject* flat = built("D6", [](io::IAttributes* a) {
        a->addEnum("Swing1", "Limited", jointMotionLiterals);
        // One zero angle is enough to drop the whole cone, even though the other is 30. Unlike the
        // empty revolute range, this is not logged as an error.
        a->addVector2d("SwingLimitPair", core::vector2df(0, 30));
    });
    ASSERT_NE(as<px::PxD6Joint>(flat), nullptr);
    // The layer's own default cone stays.
    EXPECT_FLOAT_EQ(as<px::PxD6Joint>(flat)->getSwingLimit().yAngle, px::PxPi / 2);
    EXPECT_FALSE(logContains("ERROR: Joint limit invalid"));

    JointObject* cone = built("D6", [](io::IAttributes* a) {
        a->addEnum("Swing2", "Limited", jointMotionLiterals);
        a->addVector2d("SwingLimitPair", core::vector2df(20, 30));
        a->addFloat("SwingLimitDistance", -1.0f);
        a->addFloat("SwingSpring", 40.0f);
        a->addEnum("Y", "Limited", jointMotionLiterals);
        a->addFloat("LinearLimit", 0.5f);
        a->addFloat("LinearLimitDistance", -1.0f);
    });
    auto* joint = as<px::PxD6Joint>(cone);
    ASSERT_NE(joint, nullptr);
    // The pair maps in order: its first value, 20, is the y angle and its second, 30, the z angle,
    // both turned into radians.
    EXPECT_NEAR(joint->getSwingLimit().yAngle, 20 * kDeg, 1e-5f);
    EXPECT_NEAR(joint->getSwingLimit().zAngle, 30 * kDeg, 1e-5f);
    EXPECT_NEAR(joint->getSwingLimit().contactDistance, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(joint->getSwingLimit().stiffness, 40.0f);
    EXPECT_FLOAT_EQ(joint->getSwingLimit().bounceThreshold, 0.5f);
    EXPECT_FLOAT_EQ(joint->getLinearLimit().value, 0.5f);
    // Automatic: 1 % of the physics length scale.
    const float length = joint_builders::toleranceScale().length;
    // A linear limit is a length, so its automatic contact distance follows the length scale,
    // unlike the fixed 0.1 used for the angles.
    EXPECT_NEAR(joint->getLinearLimit().contactDistance, 0.01f * length, 1e-6f);
}

// Each drive setting is a vector whose X becomes the stiffness and whose Z becomes the force
// limit. The acceleration switch is a separate setting and applies to its own drive alone.
TEST_F(JointBuildersTest, D6DrivesGoToTheirSlotsAndZeroOnesAreLeftOut)
{
    JointObject* object = built("D6", [](io::IAttributes* a) {
        a->addVector3d("TwistDrive", core::vector3df(10, 2, 100));
        a->addBool("TwistAccel", true);
        a->addVector3d("SwingDrive", core::vector3df(5, 1, 50));
        // X is zero in all parts but has its acceleration switch on, so a drive set by mistake
        // would show up through its flag.
        a->addVector3d("XDrive", core::vector3df(0, 0, 0));
        a->addBool("XAccel", true);
        a->addVector3d("AngularDriveVelocity", core::vector3df(0, 1, 0));
    });
    auto* joint = as<px::PxD6Joint>(object);
    ASSERT_NE(joint, nullptr);
    const px::PxD6JointDrive twist = joint->getDrive(px::PxD6Drive::eTWIST);
    // Pins the numeric slots of twist and swing. A reordered enum would otherwise send a drive to
    // the wrong slot unnoticed.
    EXPECT_EQ(px::PxD6Drive::eTWIST, 4);
    EXPECT_FLOAT_EQ(twist.stiffness, 10.0f);
    EXPECT_FLOAT_EQ(twist.forceLimit, 100.0f);
    EXPECT_TRUE(twist.flags.isSet(px::PxD6JointDriveFlag::eACCELERATION));
    const px::PxD6JointDrive swing = joint->getDrive(px::PxD6Drive::eSWING);
    EXPECT_EQ(px::PxD6Drive::eSWING, 3);
    EXPECT_FLOAT_EQ(swing.stiffness, 5.0f);
    // Only the twist asked for acceleration, so the flag must not spill over to the swing.
    EXPECT_FALSE(swing.flags.isSet(px::PxD6JointDriveFlag::eACCELERATION));
    // A zero drive is not set, whatever its acceleration switch says.
    const px::PxD6JointDrive x = joint->getDrive(px::PxD6Drive::eX);
    EXPECT_FLOAT_EQ(x.stiffness, 0.0f);
    EXPECT_FALSE(x.flags.isSet(px::PxD6JointDriveFlag::eACCELERATION));
}

// Each end is judged on its own: the minimum needs a value above zero, and the maximum must not be
// less than the minimum. The spring does not depend on either.
TEST_F(JointBuildersTest, DistanceJointsEnableOnlyTheEndsThatMakeSense)
{
    struct Case
    {
        core::vector2df minMax;
        bool minimum, maximum;
    };
    // With 3, 2 the maximum lies below the minimum, so only the minimum holds. With 0, 2 only the
    // maximum is useful, 1, 4 enables both, and 0, 0 enables neither.
    const Case cases[] = {{{3, 2}, true, false}, {{0, 2}, false, true}, {{1, 4}, true, true}, {{0, 0}, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minMax.X << ", " << c.minMax.Y);
        JointObject* object = built("Distance", [&](io::IAttributes* a) {
            a->addVector2d("MinMaxDistance", c.minMax);
            a->addFloat("JointSpring", 7.0f);
        });
        auto* joint = as<px::PxDistanceJoint>(object);
        ASSERT_NE(joint, nullptr);
        const px::PxDistanceJointFlags flags = joint->getDistanceJointFlags();
        EXPECT_EQ(flags.isSet(px::PxDistanceJointFlag::eMIN_DISTANCE_ENABLED), c.minimum);
        EXPECT_EQ(flags.isSet(px::PxDistanceJointFlag::eMAX_DISTANCE_ENABLED), c.maximum);
        EXPECT_TRUE(flags.isSet(px::PxDistanceJointFlag::eSPRING_ENABLED));
        EXPECT_FLOAT_EQ(joint->getStiffness(), 7.0f);
        object->remove();
    }
}

TEST_F(JointBuildersTest, SphericalFixedAndPrismaticJointsGetTheirLimitsAndProjection)
{
    JointObject* ball = built("Spherical", [](io::IAttributes* a) {
        // Both cone angles are above zero, so the limit is enabled, and the distance of -1 asks
        // for the automatic 0.1.
        a->addVector2d("SphereLimitCone", core::vector2df(30, 40));
        a->addFloat("SphereLimitDistance", -1.0f);
    });
    auto* spherical = as<px::PxSphericalJoint>(ball);
    ASSERT_NE(spherical, nullptr);
    EXPECT_TRUE(spherical->getSphericalJointFlags().isSet(px::PxSphericalJointFlag::eLIMIT_ENABLED));
    EXPECT_NEAR(spherical->getLimitCone().contactDistance, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(spherical->getProjectionLinearTolerance(), 0.3f);
    ball->remove();

    // A cone of zero angles means an open ball joint: the joint is made, but its limit flag stays
    // off.
    JointObject* open = built("Spherical", [](io::IAttributes* a) {
        a->addVector2d("SphereLimitCone", core::vector2df(0, 0));
    });
    ASSERT_NE(as<px::PxSphericalJoint>(open), nullptr);
    EXPECT_FALSE(as<px::PxSphericalJoint>(open)->getSphericalJointFlags().isSet(px::PxSphericalJointFlag::eLIMIT_ENABLED));
    open->remove();

    // Built without any settings, so the tolerances and the projection flag come from the builder
    // alone.
    JointObject* weld = built("Fixed");
    auto* fixed = as<px::PxFixedJoint>(weld);
    ASSERT_NE(fixed, nullptr);
    EXPECT_FLOAT_EQ(fixed->getProjectionLinearTolerance(), 0.03f);
    EXPECT_FLOAT_EQ(fixed->getProjectionAngularTolerance(), 0.03f);
    EXPECT_TRUE(fixed->getConstraintFlags().isSet(px::PxConstraintFlag::ePROJECTION));
    weld->remove();

    JointObject* slider = built("Prismatic", [](io::IAttributes* a) {
        a->addVector2d("PrismaticLimitPair", core::vector2df(-1, 4));
        a->addFloat("PrismaticLimitDistance", -1.0f);
        a->addFloat("JointDamping", 3.0f);
    });
    auto* prismatic = as<px::PxPrismaticJoint>(slider);
    ASSERT_NE(prismatic, nullptr);
    EXPECT_TRUE(prismatic->getPrismaticJointFlags().isSet(px::PxPrismaticJointFlag::eLIMIT_ENABLED));
    const float length = joint_builders::toleranceScale().length;
    // The range is 4 - (-1) = 5, and 0.49 of it is 2.45. The smaller of that and 1 % of the length
    // scale is used, so a short range cannot be swallowed by its contact distance.
    EXPECT_NEAR(prismatic->getLimit().contactDistance, std::min(0.01f * length, 0.49f * 5), 1e-6f);
    EXPECT_FLOAT_EQ(prismatic->getLimit().bounceThreshold, 2.0f * length);
    EXPECT_FLOAT_EQ(prismatic->getLimit().damping, 3.0f);
    EXPECT_FLOAT_EQ(prismatic->getLimit().upper, 4.0f);
}

// Building a D6 first sets both of its bodies to 15 position and 1 velocity iterations. The
// joint's own numbers can then only raise them.
TEST_F(JointBuildersTest, D6BodiesGetFifteenAndOneIterationsThenTheJointsOwnMinimum)
{
    auto counts = [](PhysicsObject* object) {
        px::PxU32 position = 0, velocity = 0;
        object->getRigidDynamic()->getSolverIterationCounts(position, velocity);
        return std::pair<px::PxU32, px::PxU32>(position, velocity);
    };
    // Starts above the D6's numbers, so the 15 and 1 below show that the counts are overwritten
    // and not merely raised to a minimum.
    m_a->getRigidDynamic()->setSolverIterationCounts(30, 4);
    JointObject* plain = built("D6");
    ASSERT_NE(plain->getJoint(), nullptr);
    EXPECT_EQ(counts(m_a), std::make_pair(15u, 1u));
    EXPECT_EQ(counts(m_b), std::make_pair(15u, 1u));
    plain->remove();

    JointObject* raised = built("D6", [](io::IAttributes* a) {
        a->addBool("UseDefaultIterationCount", false);
        a->addInt("PositionSolverIteration", 20);
        a->addInt("VelocitySolverIteration", 3);
    });
    ASSERT_NE(raised->getJoint(), nullptr);
    // 20 and 3 are both above 15 and 1, so both are taken.
    EXPECT_EQ(counts(m_a), std::make_pair(20u, 3u));
    raised->remove();

    // Fewer than the D6's own leaves the D6's.
    JointObject* lower = built("D6", [](io::IAttributes* a) {
        a->addBool("UseDefaultIterationCount", false);
        a->addInt("PositionSolverIteration", 8);
    });
    ASSERT_NE(lower->getJoint(), nullptr);
    // The 8 asked for is below 15 and has no effect. The 20 and 3 of the previous joint are gone
    // too, because the new D6 set the counts afresh.
    EXPECT_EQ(counts(m_a), std::make_pair(15u, 1u));
}
