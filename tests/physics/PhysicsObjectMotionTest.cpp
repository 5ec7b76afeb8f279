// Physics objects moving over the real layer: physics parenting into one shared body and its
// refusals, teleports, forces, turning towards a rotation, continuous collision for fast
// small things, joint groups and the transformation of a body that moves in world space.
#include "PhysicsObjectFixture.h"

#include "animators/AnimatorRoot.h"
#include "physics/AttachedJoint.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace irr;

namespace {

// A locked joint between two physics objects, as the joint objects will make them.
class LockedJoint : public AttachedJoint
{
public:
    // The joint is made before it registers with the two objects, so a fresh instance already
    // counts one creation when both have a body. The objects must outlive the joint, because the
    // destructor calls back into both.
    LockedJoint(PhysicsManager& physics, PhysicsObject* a, PhysicsObject* b) : m_physics(physics), m_a(a), m_b(b)
    {
        createJoint();
        a->addJoint(this);
        b->addJoint(this);
    }
    ~LockedJoint() override
    {
        // The joint goes first, while both objects still know about it, and only then are the
        // registrations undone. If the joint was already let go, this call does nothing and the
        // release count stays right.
        disableJoint();
        m_a->removeJoint(this);
        m_b->removeJoint(this);
    }
    PhysicsObject* getJointObject(int index) const override { return index == 0 ? m_a : m_b; }
    // Reports the flag alone, not whether a joint exists. The group test clears the flag to split
    // the group while the joint itself is still there.
    bool isJointActive() const override { return m_enabled; }
    bool isBrokenOrDisabled() const override { return m_joint == nullptr; }
    void enableJoint() override { createJoint(); }
    // Can be called repeatedly: an existing joint is kept and reported as success, and a missing
    // body on either side gives false without counting a creation.
    bool createJoint() override
    {
        if (m_joint || !m_a->getActor() || !m_b->getActor())
            return m_joint != nullptr;
        // The pose of the first body expressed in the space of the second. With a at x 0 and b at
        // x 3, both unrotated, this is x -3, so the joint holds the bodies at their present
        // distance instead of pulling them together.
        const px::PxTransform frame = m_b->getActor()->getGlobalPose().getInverse() * m_a->getActor()->getGlobalPose();
        m_joint =
            px::PxD6JointCreate(*m_physics.getPhysics(), m_a->getActor(), px::PxTransform(), m_b->getActor(), frame);
        ++creates;
        return m_joint != nullptr;
    }
    void disableJoint() override
    {
        // A second call returns here, so the release count grows only when a joint was really let
        // go.
        if (!m_joint)
            return;
        m_physics.releaseJoint(m_joint);
        // createJoint and isBrokenOrDisabled both judge by this pointer, so it has to be cleared
        // together with the release. A stale value would stop the joint from being made again.
        m_joint = nullptr;
        ++releases;
    }

    // The counts let a test tell a joint that was rebuilt from one that was left alone, which the
    // pointer could not show.
    int creates = 0, releases = 0;
    bool m_enabled = true;

private:
    PhysicsManager& m_physics;
    PhysicsObject* m_a;
    PhysicsObject* m_b;
    px::PxD6Joint* m_joint = nullptr;
};

// A game animator that would move its node along a straight line.
class MoveStraightStandIn : public AnimatorRoot
{
public:
    // Empty on purpose: the test asks only whether the animator is still attached and enabled, so
    // it need not move anything.
    void animateNode(scene::ISceneNode*, u32) override {}
    scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
    scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override
    {
        return static_cast<scene::ESCENE_NODE_ANIMATOR_TYPE>(1000);
    }
};

class PhysicsObjectMotionTest : public phystest::PhysicsObjectFixture
{
protected:
    // Counts the shapes of the whole body, so for a member of a shared body it includes those of
    // the root and the other members. An object without a body gives 0.
    static px::PxU32 shapeCount(PhysicsObject* object)
    {
        return object->getActor() ? object->getActor()->getNbShapes() : 0;
    }
    // Turns a rotation into the direction that +Z ends up in, so tests compare directions instead
    // of Euler angles, which can differ for the same rotation. A turn of (0, 90, 0) gives about
    // (1, 0, 0).
    static core::vector3df forwardOf(const core::vector3df& degrees)
    {
        core::matrix4 m;
        m.setRotationDegrees(degrees);
        core::vector3df forward(0, 0, 1);
        m.rotateVect(forward);
        return forward;
    }
};

TEST_F(PhysicsObjectMotionTest, ChildrenShareTheRootsBodyAndFollowIt)
{
    PhysicsObject* root = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
        a->addVector3d("Position", core::vector3df(0, 5, 0));
    });
    // The id is what the reference "5" further down resolves to.
    root->setID(5);
    // The position is relative to the root, which stands at height 5. The local pose of the
    // child's shape is therefore expected at x 2, whatever the root's place in the world.
    PhysicsObject* child = dynamicBox(core::vector3df(2, 0, 0), root);
    ASSERT_NE(root->getActor(), nullptr);
    EXPECT_EQ(child->getActor(), root->getActor());
    EXPECT_EQ(child->getPhysicsParent(), root);
    EXPECT_EQ(child->getPhysicsRoot(), root);
    // Has to stop the test on failure, since the next step takes the shape at index 1: the root's
    // own shape comes first and the child's behind it.
    ASSERT_EQ(shapeCount(root), 2u);
    px::PxShape* childShape = root->getActor()->shapes()[1];
    EXPECT_EQ(childShape->userData, child->getPhysicsUserData());
    EXPECT_NEAR(childShape->getLocalPose().p.x, 2.0f, 1e-4f);
    EXPECT_EQ(childShape->getSimulationFilterData().word0, 1u);
    // The same word that the plain pebble gets in the continuous collision test, so being part of
    // a shared body does not change it.
    EXPECT_EQ(childShape->getSimulationFilterData().word1, 399u);
    EXPECT_EQ(child->getPhysicsUserData()->physicsParent, root->getPhysicsUserData());
    ASSERT_EQ(root->getPhysicsUserData()->physicsChildren.size(), 1u);

    // A child by reference: the object stays where it is in the scene.
    PhysicsObject* rider = dynamicBox(core::vector3df(10, 5, 0));
    // The reference is only text at this point. The ids are registered and a frame is run before
    // the link is expected.
    rider->setPhysicsParentId(ObjectReference("5"));
    registerIds();
    warmUp();
    animate(1);
    EXPECT_EQ(rider->getPhysicsParent(), root);
    EXPECT_EQ(shapeCount(root), 3u);
    EXPECT_EQ(rider->getParent(), smgr()->getRootSceneNode());
    // The root stands at x 0, so the rider's shape sits 10 away inside the shared body and its
    // world place does not change.
    EXPECT_NEAR(rider->getAbsolutePosition().X, 10.0f, 1e-3f);

    animate(20);
    const float fallen = root->getAbsolutePosition().Y;
    // The root started at height 5, so this proves a drop of more than half a unit. Without it the
    // comparison below could pass on a body that never moved.
    ASSERT_LT(fallen, 4.5f);
    // Each node stands where its shapes are in the falling body.
    auto shapeAt = [&](PhysicsObject* owner) {
        // Shapes are told apart by the user data of the object they belong to. The body's world
        // pose applied to the shape's local position gives the place where the node should be.
        for (px::PxShape* shape : root->getActor()->shapes())
            if (shape->userData == owner->getPhysicsUserData())
                return root->getActor()->getGlobalPose().transform(shape->getLocalPose().p);
        // A missing shape yields a far away point, so the comparison fails instead of passing by
        // accident.
        return px::PxVec3(1e9f, 0, 0);
    };
    for (PhysicsObject* member : {child, rider}) {
        const px::PxVec3 at = shapeAt(member);
        EXPECT_TRUE(member->getAbsolutePosition().equals(core::vector3df(at.x, at.y, at.z), 1e-3f));
    }
    // Taken after the fall, as the reference for two checks: that the ignored moves change
    // nothing, and that the separated body starts from here and not from the original height.
    const core::vector3df riderAt = rider->getAbsolutePosition();

    // A child's own moves are its root's business.
    rider->teleport(core::vector3df(0, 50, 0));
    // Neither the jump to height 50 nor the force may reach the shared body, so the force queue
    // stays empty and the rider stays put.
    rider->applyForce(core::vector3df(0, 1000, 0), core::vector3df(), 1);
    EXPECT_EQ(m_physics->getQueuedForceCount(), 0u);
    EXPECT_TRUE(rider->getAbsolutePosition().equals(riderAt, 1e-4f));

    // Unparented, the rider has a body of its own again where it was; a second parent while
    // parented is not taken.
    PhysicsObject* other = dynamicBox(core::vector3df(-10, 0, 0));
    child->setPhysicsParentObject(other);
    EXPECT_EQ(child->getPhysicsParent(), root);
    // Passing null is the way out of a shared body. The rider's shape leaves the root, which drops
    // from 3 shapes to 2, and a new body is made at the rider's current world position.
    rider->setPhysicsParentObject(nullptr);
    EXPECT_EQ(rider->getPhysicsParent(), nullptr);
    ASSERT_NE(rider->getActor(), nullptr);
    EXPECT_NE(rider->getActor(), root->getActor());
    EXPECT_EQ(shapeCount(root), 2u);
    EXPECT_NEAR(rider->getActor()->getGlobalPose().p.x, riderAt.X, 1e-3f);
    EXPECT_NEAR(rider->getActor()->getGlobalPose().p.y, riderAt.Y, 1e-3f);
    EXPECT_TRUE(root->getPhysicsUserData()->physicsChildren.size() == 1u);
}

TEST_F(PhysicsObjectMotionTest, APhysicsParentThatIsTheObjectOrADescendantIsRefused)
{
    PhysicsObject* root = dynamicBox(core::vector3df(0, 0, 0));
    root->setID(5);
    PhysicsObject* child = dynamicBox(core::vector3df(2, 0, 0), root);
    child->setID(7);
    PhysicsObject* grandchild = dynamicBox(core::vector3df(2, 0, 0), child);
    registerIds();
    // The physics root is the top of the chain and not the direct parent, so all three boxes are
    // shapes of one body.
    ASSERT_EQ(grandchild->getPhysicsRoot(), root);
    EXPECT_EQ(shapeCount(root), 3u);

    testing::internal::CaptureStdout();
    root->setPhysicsParentObject(root);
    // Accepting this would close a ring of root, child, grandchild and root again, and the chain
    // would no longer have a top.
    root->setPhysicsParentObject(grandchild);
    // The object's own id is turned down as soon as it is set, so the reference reads as unset
    // before any frame runs.
    root->setPhysicsParentId(ObjectReference("5"));
    EXPECT_FALSE(root->getPhysicsParentId().isSet());
    // This id names the child, which only shows once the reference is looked up. The outcome is
    // therefore checked after the frames below.
    root->setPhysicsParentId(ObjectReference("7"));
    warmUp();
    animate(2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(root->getPhysicsParent(), nullptr);
    EXPECT_FALSE(root->getPhysicsParentId().isSet());
    EXPECT_EQ(shapeCount(root), 3u);
    std::size_t lines = 0;
    // One error is expected for each of the four attempts: itself and a descendant given as
    // objects, then itself and a descendant given as ids.
    for (std::size_t at = out.find("ERROR:"); at != std::string::npos; at = out.find("ERROR:", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u) << out;
    EXPECT_NE(out.find("PhysicsParentID"), std::string::npos) << out;
}

TEST_F(PhysicsObjectMotionTest, ARunModeCloneDropsThePhysicsParentAndKeepsTheCollideList)
{
    PhysicsObject* crate = dynamicBox(core::vector3df(0, 0, 0));
    crate->setPhysicsParentId(ObjectReference("5"));
    crate->setCollideMode(CM_COLLIDE_ONLY);
    crate->setCollideIDsTags("Ghost");
    crate->setCollidable(false);
    // Cloned while the run state is active, as the switch further down shows. The parent reference
    // is dropped but the collision settings come along.
    auto* copy = dynamic_cast<PhysicsObject*>(crate->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->getPhysicsParentId().isSet());
    EXPECT_STREQ(copy->getCollideIDsTags(), "Ghost");
    EXPECT_EQ(copy->getCollideMode(), CM_COLLIDE_ONLY);
    // The crate was made non-collidable before cloning. The copy shows it twice: it has no
    // simulation shape, and bit 64 is set in its filter word.
    EXPECT_FALSE(copy->hasSimulationShape());
    EXPECT_EQ(m_physics->getActorFilterWord1(copy->getActor()) & 64u, 64u);

    runState().runtimeActive = false;
    auto* edited = dynamic_cast<PhysicsObject*>(crate->clone());
    // Restored before the assertion, because a failed ASSERT leaves the test at once and would
    // otherwise leave the run state switched off.
    runState().runtimeActive = true;
    ASSERT_NE(edited, nullptr);
    EXPECT_STREQ(edited->getPhysicsParentId().getText(), "5");
}

TEST_F(PhysicsObjectMotionTest, DestroyingAChildOrTheRootLeavesNoSharedBodyBehind)
{
    PhysicsObject* root = dynamicBox(core::vector3df(0, 0, 0));
    root->setID(5);
    PhysicsObject* child = dynamicBox(core::vector3df(2, 0, 0), root);
    PhysicsObject* rider = dynamicBox(core::vector3df(-3, 0, 0));
    rider->setPhysicsParentObject(root);
    ASSERT_EQ(shapeCount(root), 3u);
    // Removing one member takes only its own shape out of the body: 3 shapes become 2, and the
    // rider is the one physics child left.
    child->remove();
    EXPECT_EQ(shapeCount(root), 2u);
    EXPECT_EQ(root->getPhysicsUserData()->physicsChildren.size(), 1u);

    // The raw pointer is kept because the root cannot be asked for its body once it is removed. It
    // is read before any tick runs, and its user data must no longer point to the destroyed root.
    px::PxRigidActor* shared = root->getActor();
    root->remove();
    EXPECT_EQ(shared->userData, nullptr);
    // Losing the root is not the same as being unparented: the rider is left without a body
    // instead of getting one of its own.
    EXPECT_EQ(rider->getActor(), nullptr);
    EXPECT_EQ(rider->getPhysicsParent(), nullptr);
    EXPECT_EQ(rider->getPhysicsUserData()->physicsParent, nullptr);
    warmUp();
    animate(2); // the bodiless rider neither reaches the freed body nor crashes
    rider->remove();
    // One tick is enough to work off the releases that the removals queued, so the count below has
    // to be zero.
    tick(1);
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
}

TEST_F(PhysicsObjectMotionTest, TeleportsFollowTheState)
{
    // No physics state is given, and the error expected below shows that such an object is static.
    PhysicsObject* wall = load([](io::IAttributes* a) { a->addVector3d("Position", core::vector3df(0, 0, 0)); });
    testing::internal::CaptureStdout();
    wall->teleport(core::vector3df(5, 5, 5));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: Trying to teleport static PhysicsObject."), std::string::npos) << out;
    EXPECT_NEAR(wall->getActor()->getGlobalPose().p.x, 0.0f, 1e-5f);

    PhysicsObject* crate = dynamicBox(core::vector3df(0, 0, 0));
    // The crate gets a speed first, so that the zero measured after the teleport proves that
    // teleporting stops the body.
    crate->getRigidDynamic()->setLinearVelocity(px::PxVec3(3, 0, 0));
    crate->teleport(core::vector3df(4, 2, 0));
    EXPECT_NEAR(crate->getActor()->getGlobalPose().p.x, 4.0f, 1e-5f);
    EXPECT_EQ(crate->getRigidDynamic()->getLinearVelocity().magnitude(), 0.0f);
    const px::PxQuat before = crate->getActor()->getGlobalPose().q;
    // A rotation that is not a number must leave the pose untouched. Comparing w is enough, since
    // a NaN that got through would not compare equal to anything.
    crate->teleportRotation(core::vector3df(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    EXPECT_EQ(crate->getActor()->getGlobalPose().q.w, before.w);
    crate->teleportRotation(core::vector3df(0, 90, 0));
    EXPECT_GT(forwardOf(crate->getPhysicsRotation()).X, 0.99f);

    PhysicsObject* lift = dynamicBox(core::vector3df(0, 0, 0), nullptr, "Kinematic");
    warmUp();
    lift->teleport(core::vector3df(0, 3, 0));
    // For a kinematic object the node moves at once, while the pose of the body is checked only
    // after the next tick has carried it there.
    EXPECT_NEAR(lift->getAbsolutePosition().Y, 3.0f, 1e-5f);
    tick(1);
    EXPECT_NEAR(lift->getActor()->getGlobalPose().p.y, 3.0f, 1e-4f);
}

TEST_F(PhysicsObjectMotionTest, ForcesGoToFreeBodiesOnlyAndTheLiftFlagLiftsTheSpeedLimit)
{
    PhysicsObject* crate = dynamicBox(core::vector3df(0, 0, 0));
    PhysicsObject* lift = dynamicBox(core::vector3df(5, 0, 0), nullptr, "Kinematic");
    warmUp();
    lift->applyForce(core::vector3df(0, 0, 10), core::vector3df(), 2);
    // Two refusals share the check below: a kinematic body takes no force, and a force that is not
    // finite is dropped even for a free body.
    crate->applyForce(core::vector3df(0, 0, std::numeric_limits<float>::infinity()), core::vector3df(), 2);
    EXPECT_EQ(m_physics->getQueuedForceCount(), 0u);
    // With mode 2 for both, the values act directly as velocities: 10 along Z and 2 around Y are
    // the speeds expected after a single tick.
    crate->applyForce(core::vector3df(0, 0, 10), core::vector3df(0, 2, 0), 2, 2);
    tick(1);
    EXPECT_NEAR(crate->getRigidDynamic()->getLinearVelocity().z, 10.0f, 0.1f);
    EXPECT_NEAR(crate->getRigidDynamic()->getAngularVelocity().y, 2.0f, 0.1f);

    crate->setLinearVelocity(core::vector3df(0, 0, 160));
    // Both vectors are zero, so this call adds no motion and serves only to pass the last flag,
    // which lets the speed of 160 survive the tick that follows.
    crate->applyForce(core::vector3df(), core::vector3df(), 0, 0, false, true);
    crate->physicsTick(step());
    EXPECT_NEAR(crate->getLinearVelocity().Z, 160.0f, 1e-3f);
}

TEST_F(PhysicsObjectMotionTest, RotateTowardsTurnsTheBodyAndAZeroStepGivesNoVelocity)
{
    PhysicsObject* crate = dynamicBox(core::vector3df(0, 0, 0));
    warmUp();
    const core::vector3df target(0, 90, 0);
    // An unturned box looks along +Z, where X is 0, so even the first step has to turn it.
    float lastX = 0.0f;
    for (int i = 0; i < 10; ++i) {
        crate->rotateTowards(target);
        animate(1);
        // Read from the node and not from the body, so the check also covers the way the rotation
        // gets from one to the other.
        const float x = forwardOf(crate->getAbsoluteTransformation().getRotationDegrees()).X;
        EXPECT_GT(x, lastX); // every step turns it further towards +X
        lastX = x;
    }

    // With a step length of zero, a speed worked out as angle over time would be infinite or not a
    // number. The manager is reset so that it uses the new value.
    globalPhysicsStep = 0.0f;
    m_physics->resetStepLength();
    // The target lies on the other side of the starting direction, so the zero spin comes from the
    // zero step and not from having arrived.
    crate->rotateTowards(core::vector3df(0, -90, 0));
    const px::PxVec3 spin = crate->getRigidDynamic()->getAngularVelocity();
    EXPECT_TRUE(spin.isFinite());
    EXPECT_EQ(spin.magnitude(), 0.0f);
    EXPECT_TRUE(std::isfinite(crate->getRigidDynamic()->getAngularDamping()));
}

TEST_F(PhysicsObjectMotionTest, ProjectilesAndLuresGetContinuousCollisionWhileDynamic)
{
    auto thrown = [&](const char* tags, const char* state) {
        return load([&](io::IAttributes* a) {
            a->addEnum("BoundType", "Sphere", boundTypeLiterals);
            a->addEnum("PhysicsState", state, physicsStateLiterals);
            a->addFloat("Radius", 0.1f);
            a->addString("Tags", tags);
        });
    };
    auto ccd = [](PhysicsObject* o) {
        return o->getRigidDynamic()->getRigidBodyFlags().isSet(px::PxRigidBodyFlag::eENABLE_CCD);
    };
    PhysicsObject* dart = thrown("Projectile", "Dynamic");
    EXPECT_TRUE(ccd(dart));
    // Compared with the pebble's plain 399, the dart has the one extra bit 2048, which makes 2447.
    EXPECT_EQ(m_physics->getActorFilterWord1(dart->getActor()), 399u | 2048u);
    PhysicsObject* pebble = thrown("Stone", "Dynamic");
    EXPECT_FALSE(ccd(pebble));
    EXPECT_EQ(m_physics->getActorFilterWord1(pebble->getActor()), 399u);

    PhysicsObject* lure = thrown("Lure", "Kinematic");
    EXPECT_FALSE(ccd(lure));
    // The tag alone is not enough: the flag has to follow the state, coming on when the lure turns
    // dynamic and going off when it turns kinematic again.
    lure->setKinematic(false, true);
    EXPECT_TRUE(ccd(lure));
    lure->setKinematic(true, true);
    EXPECT_FALSE(ccd(lure));
}

TEST_F(PhysicsObjectMotionTest, AJointGroupTeleportsTogetherAndJointsSurviveAStateSwitch)
{
    PhysicsObject* a = dynamicBox(core::vector3df(0, 0, 0));
    PhysicsObject* b = dynamicBox(core::vector3df(3, 0, 0));
    PhysicsObject* loner = dynamicBox(core::vector3df(-5, 0, 0));
    // Declared after the objects and local to the test, so it is destroyed and unregistered at the
    // end of the body, before the fixture's teardown.
    LockedJoint joint(*m_physics, a, b);
    EXPECT_EQ(a->getJointGroup().size(), 2u);
    EXPECT_EQ(b->getJointGroup().size(), 2u);
    // An object without joints still counts as a group of one, itself.
    EXPECT_EQ(loner->getJointGroup().size(), 1u);
    warmUp();

    const core::vector3df to(10, 1, 0);
    // The null rotation means that only the position is given. The group moves as one: a goes from
    // x 0 to 10, so b goes from 3 to 13, and both rise to height 1.
    a->teleportGroup(&to, nullptr);
    EXPECT_EQ(a->getPhysicsState(), PS_KINEMATIC);
    EXPECT_NEAR(a->getAbsolutePosition().X, 10.0f, 1e-4f);
    EXPECT_NEAR(b->getActor()->getGlobalPose().p.x, 13.0f, 1e-4f);
    EXPECT_NEAR(b->getAbsolutePosition().Y, 1.0f, 1e-4f);
    // The switch let the joint go and made it again on the new kind of body.
    EXPECT_EQ(joint.releases, 1);
    // One creation from the constructor and one from the switch to kinematic.
    EXPECT_EQ(joint.creates, 2);

    a->setJointsEnabled(false);
    EXPECT_EQ(joint.releases, 2);
    a->setJointsEnabled(true);
    EXPECT_EQ(joint.creates, 3);
    // Only the flag changes and the joint itself still exists, yet a is alone in its group: the
    // group follows active joints.
    joint.m_enabled = false;
    EXPECT_EQ(a->getJointGroup().size(), 1u);
}

TEST_F(PhysicsObjectMotionTest, TurningDynamicStopsTheAnimatorsThatMoveTheNode)
{
    PhysicsObject* platform = dynamicBox(core::vector3df(0, 0, 0), nullptr, "Kinematic");
    auto* mover = new MoveStraightStandIn;
    platform->addAnimator(mover);
    // The node keeps its own reference, so the creator's is given up here. The pointer stays
    // usable below because the animator is still attached.
    mover->drop();
    scene::ISceneNodeAnimator* spin = smgr()->createRotationAnimator(core::vector3df(0, 1, 0));
    platform->addAnimator(spin);
    spin->drop();
    // It does not move the node, so it must survive the switch. The long delay keeps it from
    // deleting the platform during the test.
    scene::ISceneNodeAnimator* fade = smgr()->createDeleteAnimator(100000);
    platform->addAnimator(fade);
    fade->drop();
    platform->setKinematic(false, true);
    EXPECT_FALSE(mover->isEnabled());
    std::vector<scene::ISceneNodeAnimator*> left;
    for (scene::ISceneNodeAnimator* animator : platform->getAnimators())
        left.push_back(animator);
    // The rotation animator is taken off, while the game animator is only disabled and stays
    // attached, in its old place in the list.
    EXPECT_EQ(left, (std::vector<scene::ISceneNodeAnimator*>{mover, fade}));
}

TEST_F(PhysicsObjectMotionTest, ABodyTurningDynamicUnderAMovedParentKeepsItsWorldPose)
{
    auto* holder = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    holder->drop();
    holder->setPosition(core::vector3df(0, 10, 0));
    holder->setRotation(core::vector3df(0, 90, 0));
    holder->updateAbsolutePosition();
    PhysicsObject* crate = dynamicBox(core::vector3df(1, 0, 0), holder, "Kinematic");
    // The holder's turn of 90 degrees carries the local x of 1 to z -1, so this is about (0, 10,
    // -1). Using the local position (1, 0, 0) as the world pose by mistake would show at once.
    const core::vector3df world = crate->getAbsolutePosition();
    EXPECT_NEAR(world.Y, 10.0f, 1e-4f);
    warmUp();
    crate->setKinematic(false, true);
    // While this flag is set, the node takes its world transformation from the body and no longer
    // from its parent.
    EXPECT_TRUE(crate->getPropagatedFlag());
    EXPECT_TRUE(crate->getAbsolutePosition().equals(world, 1e-3f));
    animate(5);
    EXPECT_TRUE(crate->getAbsolutePosition().equals(world, 1e-2f));
    EXPECT_TRUE(crate->getActor()->getGlobalPose().p.isFinite());
    // Moving the parent no longer moves the free body's node.
    holder->setPosition(core::vector3df(0, 20, 0));
    holder->updateAbsolutePosition();
    crate->updateAbsolutePosition();
    EXPECT_TRUE(crate->getAbsolutePosition().equals(world, 1e-2f));
    crate->setPropagatedFlag(false);
    crate->updateAbsolutePosition();
    // With the flag cleared, the parent counts again. It now stands at height 20, so the node
    // leaves its old height of 10.
    EXPECT_GT(crate->getAbsolutePosition().Y, 15.0f);
}

} // namespace
