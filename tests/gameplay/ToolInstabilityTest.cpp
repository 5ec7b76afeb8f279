// A snap trap's joints overloaded in real Bullet break the trap, after the settle second.
#include "PhysicsObjectFixture.h"

#include "common/FrameClock.h"
#include "gameplay/ToolSystem.h"
#include "objects/JointObject.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/ClassObject.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>

#include <gtest/gtest.h>

using namespace irr;

namespace {

// Pulls a jointed tool apart in a running physics world and checks when ToolSystem turns the load
// on its joint into a break. jointedTool builds the parts, yank supplies one frame of load, and
// the tests call checkPhysicsInstability themselves after each yank because no level is running
// the tool for them. The settle and overload times follow the frame delta set in m_clock, so the
// number of yanks decides what has elapsed.
class ToolInstabilityTest : public phystest::PhysicsObjectFixture
{
protected:
    // A tool class holding two boxes held together by a fixed joint.
    ClassObject* jointedTool(const char* fileName, JointObject*& joint, PhysicsObject*& loose)
    {
        auto* owner = new ClassObject(smgr()->getRootSceneNode(), smgr(), 50);
        owner->drop();
        // The class path is what differs between the tests that expect a break and the one that
        // does not: SnapTrap watches its joints, Launchpad does not.
        owner->setFileName(fileName);
        // The kinematic box is not moved by forces, so it anchors the joint while the other box is
        // pulled. Ids 1 and 2 are the ones the joint's attributes name.
        dynamicBox({0.f, 0.f, 0.f}, owner, "Kinematic")->setID(1);
        loose = dynamicBox({3.f, 0.f, 0.f}, owner);
        loose->setID(2);
        joint = new JointObject(owner, smgr(), 100);
        joint->drop();
        io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        a->addString("ObjectID1", "1");
        a->addString("ObjectID2", "2");
        a->addEnum("JointType", "Fixed", jointTypeLiterals);
        // The joint knows its bodies by id alone, so the ids are registered before it reads its
        // attributes and is animated.
        registerIds();
        owner->rebuildRegistry();
        joint->deserializeAttributes(a);
        joint->OnAnimate(0);
        warmUp();
        return owner;
    }
    // One frame in which the loose box is yanked hard away from its joint.
    void yank(PhysicsObject* loose)
    {
        // Set afresh in each yank, because the joint brakes the box again during the step.
        loose->getRigidDynamic()->setLinearVelocity(px::PxVec3(0.f, 5000.f, 0.f));
        m_clock.setFrameDelta(0.05f);
        animate(1);
    }

    test::FrameClock m_clock;
};

TEST_F(ToolInstabilityTest, OverloadedJointsBreakASnapTrapOnlyAfterTheSettleSecond)
{
    JointObject* joint = nullptr;
    PhysicsObject* loose = nullptr;
    ClassObject* owner = jointedTool("Content/Classes/Tools/SnapTrap.irr", joint, loose);
    ASSERT_NE(joint->getJoint(), nullptr);
    ToolSystem trap(owner, true);
    ASSERT_EQ(trap.getJointCount(), 1u);
    // The first second after loading tests no joint, however hard it is pulled.
    for (int i = 0; i < 20; ++i) {
        // Twenty frames of 0.05 s make up the whole settle second.
        yank(loose);
        EXPECT_FALSE(trap.checkPhysicsInstability()) << "frame " << i;
    }
    // Proves that the loop stayed quiet because of the settle time and not because the pull was
    // too weak.
    ASSERT_FALSE(joint->isLinearForceWithin(ToolSystem::kOverloadSquared)) << "the pull overloads the joint";
    // Then 0.1 s of overload breaks it, with the short break time.
    testing::internal::CaptureStdout();
    // Two yanks of 0.05 s reach the 0.1 s limit: the first check must still say no, the second
    // yes.
    yank(loose);
    EXPECT_FALSE(trap.checkPhysicsInstability()) << "0.05 s of overload";
    yank(loose);
    EXPECT_TRUE(trap.checkPhysicsInstability());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Breaking tool due to physics instability."), std::string::npos) << log;
    EXPECT_EQ(trap.getBreakDuration(), 1.f);

    // A calm joint sets the overload time back.
    m_clock.setFrameDelta(0.05f);
    // Removes the pull and lets the joint settle for three frames, so the next check finds it
    // within its limit.
    loose->getRigidDynamic()->setLinearVelocity(px::PxVec3(0.f, 0.f, 0.f));
    animate(3);
    EXPECT_FALSE(trap.checkPhysicsInstability());
    EXPECT_EQ(trap.getUnstableTime(), 0.f);
    // A reload settles again.
    trap.reset();
    EXPECT_EQ(trap.getJointCount(), 0u);
    EXPECT_EQ(trap.getSettleTime(), 0.f);
}

TEST_F(ToolInstabilityTest, OnlySnapTrapsWatchTheirJoints)
{
    JointObject* joint = nullptr;
    PhysicsObject* loose = nullptr;
    ToolSystem pad(jointedTool("Content/Classes/Tools/Launchpad.irr", joint, loose), true);
    // Thirty frames are 1.5 s, past the 1.1 s in which a snap trap under the same pull would have
    // broken.
    for (int i = 0; i < 30; ++i) {
        yank(loose);
        EXPECT_FALSE(pad.checkPhysicsInstability()) << "frame " << i;
    }
}

TEST_F(ToolInstabilityTest, ABurningToolBreaksWithoutThePushes)
{
    // The case that is not burning is the control: it shows that breaking normally does push the
    // parts, so zero speed in the other case means something.
    for (bool burning : {false, true}) {
        SCOPED_TRACE(burning ? "burning" : "not burning");
        JointObject* joint = nullptr;
        PhysicsObject* loose = nullptr;
        ClassObject* owner = jointedTool("Content/Classes/Tools/SnapTrap.irr", joint, loose);
        loose->setTags(burning ? "Tool, OnFire" : "Tool");
        ToolSystem trap(owner, true);
        EXPECT_EQ(trap.isOnFire(), burning);
        trap.breakTool();
        EXPECT_TRUE(trap.isBreakingStarted());
        EXPECT_EQ(joint->getJoint(), nullptr) << "the parts let go of each other";
        m_clock.setFrameDelta(0.05f);
        // Two frames are enough for a push to show up as speed.
        animate(2);
        const px::PxVec3 velocity = loose->getRigidDynamic()->getLinearVelocity();
        if (burning)
            EXPECT_EQ(velocity.magnitude(), 0.f);
        else
            EXPECT_GT(velocity.magnitude(), 1.f);
        // Removes this pass's tool, so the next pass can use ids 1 and 2 again.
        smgr()->getRootSceneNode()->removeAll();
    }
}

} // namespace
