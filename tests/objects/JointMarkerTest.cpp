// Joints placed at markers over real Bullet: a marker under a physics object stands for it
// and gives the joint's frame on it; one marker can place the joint on both objects; markers
// elsewhere joint nothing; a marker that goes leaves no dangling pointer behind.
#include "JointTestSupport.h"

#include "levels/LevelInfo.h"
#include "objects/MarkerObject.h"
#include "physics/PhysicsSoundHooks.h"

#include <gtest/gtest.h>

using namespace irr;
using objtest::JointFixture;

// Checks where the physics joint ends up when the ids a joint object names belong to markers. Each
// test places its boxes and markers first, because joint() registers the ids of what stands in the
// scene before it reads the attributes. The first OnAnimate(0) then looks up the references and
// builds the physics joint. The results are read back from that joint as local poses, one for each
// actor, and from the object's getters for what it resolved. The frame() helper here hides the
// fixture's frame(float), so time is moved by calling OnAnimate() directly.
class JointMarkerTest : public JointFixture
{
protected:
    MarkerObject* marker(scene::ISceneNode* parent, s32 id, const core::vector3df& at)
    {
        auto* object = new MarkerObject(parent, smgr(), id);
        // The parent took its own reference in the constructor, so the marker lives as long as it
        // stays in the scene.
        object->drop();
        object->setPosition(at);
        // A node's absolute transformation is not refreshed by setPosition(). Without this call
        // the marker's world point would be stale until the scene is next animated.
        object->updateAbsolutePosition();
        return object;
    }
    static px::PxTransform frame(JointObject* object, int index)
    {
        return object->getJoint()->getLocalPose(index == 0 ? px::PxJointActorIndex::eACTOR0
                                                           : px::PxJointActorIndex::eACTOR1);
    }
};

TEST_F(JointMarkerTest, AMarkerOnAScaledObjectPlacesTheJointOnItsBody)
{
    PhysicsObject* beam = box(1, core::vector3df(0, 5, 0));
    PhysicsObject* lamp = box(2, core::vector3df(4, 5, 0));
    beam->setScale(core::vector3df(2, 1, 1));
    // Has to come before marker(), which works out the marker's world point from the parent's
    // absolute transformation. With the scale in it, local (1, 1, 1) becomes (2, 1, 1) from the
    // beam's centre, which is (2, 6, 1) in the world.
    beam->updateAbsolutePosition();
    MarkerObject* hook = marker(beam, 10, core::vector3df(1, 1, 1));

    for (bool oneMarkerTwoObjects : {true, false}) {
        SCOPED_TRACE(oneMarkerTwoObjects);
        JointObject* object = joint([&](io::IAttributes* a) {
            // The first reference is the marker's id, not the beam's. The beam has to be found
            // through the marker's parent, which the checks of getObject1() and getMarker1() below
            // confirm.
            a->addString("ObjectID1", "10");
            a->addString("ObjectID2", "2");
            a->addEnum("JointType", "Spherical", jointTypeLiterals);
            a->addBool("AllowOneMarkerTwoObjects", oneMarkerTwoObjects);
        });
        object->OnAnimate(0);
        ASSERT_NE(object->getJoint(), nullptr);
        EXPECT_EQ(object->getObject1(), beam);
        EXPECT_EQ(object->getMarker1(), hook);
        const px::PxTransform f0 = frame(object, 0);
        // A body's pose carries no scale, so the frame has to hold the scaled offset: x is 1 * 2 =
        // 2, not the marker's own 1.
        EXPECT_NEAR(f0.p.x, 2.0f, 1e-4f);
        EXPECT_NEAR(f0.p.y, 1.0f, 1e-4f);
        EXPECT_NEAR(f0.p.z, 1.0f, 1e-4f);
        // On the lamp: the marker's world point, or the beam body's own pose.
        const px::PxTransform f1 = frame(object, 1);
        if (oneMarkerTwoObjects) {
            EXPECT_NEAR(f1.p.x, -2.0f, 1e-4f); // (2, 6, 1) seen from (4, 5, 0)
            EXPECT_NEAR(f1.p.y, 1.0f, 1e-4f);
            EXPECT_NEAR(f1.p.z, 1.0f, 1e-4f);
        } else {
            // The beam's body is at (0, 5, 0) and the lamp at (4, 5, 0), so the beam's origin seen
            // from the lamp is (-4, 0, 0). The marker plays no part on this side.
            EXPECT_NEAR(f1.p.x, -4.0f, 1e-4f);
            EXPECT_NEAR(f1.p.y, 0.0f, 1e-4f);
        }
        // Takes the joint out before the next pass makes another with the same id 100 between the
        // same two bodies. The pointer must not be used after this.
        object->remove();
    }
    (void)lamp;
}

TEST_F(JointMarkerTest, TwoMarkersGiveBothFrames)
{
    PhysicsObject* a = box(1, core::vector3df(0, 0, 0));
    PhysicsObject* b = box(2, core::vector3df(5, 0, 0));
    marker(a, 10, core::vector3df(0.5f, 0, 0));
    marker(b, 20, core::vector3df(-0.5f, 0, 0));
    JointObject* object = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "10");
        a->addString("ObjectID2", "20");
    });
    object->OnAnimate(0);
    ASSERT_NE(object->getJoint(), nullptr);
    EXPECT_EQ(object->getObject2(), b);
    // The two markers lie at world x 0.5 and 4.5. Each frame is kept relative to its own body, so
    // the markers need not meet in one point.
    EXPECT_NEAR(frame(object, 0).p.x, 0.5f, 1e-4f);
    EXPECT_NEAR(frame(object, 1).p.x, -0.5f, 1e-4f);

    // Following the markers: a moved marker moves the frame on the next frame.
    object->setContinuousUpdate(true);
    // The marker's absolute position is not refreshed here, so the joint's own OnAnimate() has to
    // arrive at the new place by itself.
    static_cast<MarkerObject*>(object->getMarker2())->setPosition(core::vector3df(-1, 0, 0));
    object->OnAnimate(0);
    EXPECT_NEAR(frame(object, 1).p.x, -1.0f, 1e-4f);
}

TEST_F(JointMarkerTest, MarkersAwayFromPhysicsObjectsJointNothing)
{
    // Under the level's LevelInfo a marker stands for player 0, and there is none here.
    auto* level = new LevelInfo(smgr()->getRootSceneNode(), smgr(), 50);
    level->drop();
    marker(level, 10, core::vector3df(0, 0, 0));
    auto* plain = new SceneObject(smgr()->getRootSceneNode(), smgr(), 60);
    plain->drop();
    marker(plain, 11, core::vector3df(0, 0, 0));
    // A good second object, so that what keeps the joint from being built is the first reference
    // alone.
    box(2, core::vector3df(5, 0, 0));
    for (const char* id : {"10", "11"}) {
        SCOPED_TRACE(id);
        JointObject* object = joint([&](io::IAttributes* a) {
            a->addString("ObjectID1", id);
            a->addString("ObjectID2", "2");
        });
        object->OnAnimate(0);
        EXPECT_EQ(object->getJoint(), nullptr);
        EXPECT_EQ(object->getObject1(), nullptr);
        // The marker itself is found and kept. This tells a marker that stands for no object from
        // an id that was not found at all.
        EXPECT_NE(object->getMarker1(), nullptr);
    }
}

TEST_F(JointMarkerTest, AMarkerUnderTheLevelJointsPlayerZero)
{
    auto* level = new LevelInfo(smgr()->getRootSceneNode(), smgr(), 50);
    level->drop();
    marker(level, 10, core::vector3df(0, 0, 0));
    PhysicsObject* player = box(1, core::vector3df(0, 0, 0));
    PhysicsObject* other = box(2, core::vector3df(5, 0, 0));
    // The joint names only the marker's id 10 and the other box. The player can be reached only
    // through this hook, although it has an id of its own.
    physicsGameplayHooks().firstPlayer = [player] { return static_cast<SceneObject*>(player); };
    JointObject* object = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "10");
        a->addString("ObjectID2", "2");
    });
    object->OnAnimate(0);
    // Cleared before the checks, since a failing ASSERT would leave the test early and the hook
    // would go on holding a pointer to this test's player.
    physicsGameplayHooks().firstPlayer = nullptr;
    EXPECT_EQ(object->getObject1(), player);
    EXPECT_EQ(object->getObject2(), other);
    ASSERT_NE(object->getJoint(), nullptr);
}

TEST_F(JointMarkerTest, AMarkerThatGoesLeavesTheJointWithoutIt)
{
    PhysicsObject* a = box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(5, 0, 0));
    MarkerObject* hook = marker(a, 10, core::vector3df(0.5f, 0, 0));
    JointObject* object = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "10");
        a->addString("ObjectID2", "2");
        // With continuous updating the joint looks at its markers on every frame, so the
        // OnAnimate() after the removal would run into a pointer that was left behind.
        a->addBool("ContinuousUpdate", true);
    });
    object->OnAnimate(0);
    ASSERT_NE(object->getJoint(), nullptr);
    hook->remove();
    // The pointer is gone as soon as the marker is removed, before another frame has run.
    EXPECT_EQ(object->getMarker1(), nullptr);
    object->OnAnimate(0);
    // A rebuild has to work without the marker as well, since the joint still has both of its
    // objects.
    object->recreateJoint();
    EXPECT_NE(object->getJoint(), nullptr);
}

TEST_F(JointMarkerTest, TheDrivePositionComesFromItsMarker)
{
    PhysicsObject* a = box(1, core::vector3df(0, 0, 0));
    box(2, core::vector3df(5, 0, 0));
    marker(a, 30, core::vector3df(0, 2, 0));
    JointObject* object = joint([](io::IAttributes* a) {
        a->addString("ObjectID1", "1");
        a->addString("ObjectID2", "2");
        a->addEnum("JointType", "D6", jointTypeLiterals);
        // This marker is named apart from the two objects, which are given here by their own ids.
        // It sets the drive's target and not a joint frame.
        a->addString("DrivePositionMarkerID", "30");
    });
    object->OnAnimate(0);
    // The cast holds only because the type is set to D6 above. A null joint stays null through it,
    // so the ASSERT that follows still catches it.
    auto* joint = static_cast<px::PxD6Joint*>(object->getJoint());
    ASSERT_NE(joint, nullptr);
    EXPECT_NE(object->getDrivePositionMarker(), nullptr);
    EXPECT_NEAR(joint->getDrivePosition().p.y, 2.0f, 1e-4f);
}
