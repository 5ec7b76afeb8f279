// Doors over the real layer: the hinge post, the stop and the joint a door builds from its
// mesh and layout, the target blocker's collision words, and the factory's type.
#include "PhysicsObjectFixture.h"

#include "physics/AdvancedPhysicsObject.h"
#include "platform/physics/PxJoint.h"
#include "platform/physics/PxRigidActor.h"
#include "scene/SceneObjectTypes.h"

#include <IMeshSceneNode.h>
#include <SMesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

class AdvancedPhysicsObjectTest : public phystest::PhysicsObjectFixture
{
protected:
    // A 2 x 4 x 0.2 door panel at the position, read from the filled set.
    AdvancedPhysicsObject* door(const std::function<void(io::IAttributes*)>& fill, bool withMesh = true)
    {
        auto* object = new AdvancedPhysicsObject(smgr()->getRootSceneNode(), smgr());
        object->drop();
        if (withMesh) {
            scene::SMesh* mesh = phystest::makeBoxMesh(core::vector3df(1.0f, 2.0f, 0.1f));
            scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(mesh, object);
            mesh->drop();
            node->setName("MeshNode");
        }
        io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addVector3d("BoxExtents", core::vector3df(1.0f, 2.0f, 0.1f));
        a->addVector3d("Position", core::vector3df(0, 2, 0));
        fill(a);
        object->deserializeAttributes(a);
        return object;
    }
};

TEST_F(AdvancedPhysicsObjectTest, TheFactoryMakesType2014)
{
    bool found = false;
    for (u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i) {
        const SceneObjectTypeInfo& info = creatableSceneObjectType(i);
        if (info.id != SOT_ADVANCED_PHYSICS)
            continue;
        found = true;
        ASSERT_NE(info.create, nullptr);
        scene::ISceneNode* node = info.create(smgr()->getRootSceneNode(), smgr());
        node->drop();
        auto* object = dynamic_cast<AdvancedPhysicsObject*>(node);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getPhysicsState(), PS_DYNAMIC);
        EXPECT_FALSE(object->isClipObject());
    }
    EXPECT_TRUE(found);
}

TEST_F(AdvancedPhysicsObjectTest, ALimitedDoorGetsAPostAStopAndAQuarterTurn)
{
    AdvancedPhysicsObject* object = door([](io::IAttributes*) {});
    ASSERT_NE(object->getDoorJoint(), nullptr);
    ASSERT_NE(object->getHingeBox(), nullptr);
    ASSERT_NE(object->getStopBox(), nullptr);
    EXPECT_TRUE(object->getHingeBox()->isKinematic());
    EXPECT_TRUE(object->getStopBox()->isKinematic());
    // The post stands beside the panel's right edge, half a unit out, its foot lowered.
    const px::PxVec3 post = object->getHingeBox()->getGlobalPose().p;
    EXPECT_NEAR(post.x, 1.5f, 1e-3f);
    EXPECT_NEAR(post.y, 0.0f, 1e-3f);
    EXPECT_EQ(object->getDoorJoint()->getMotion(px::PxD6Axis::eSWING1), px::PxD6Motion::eLIMITED);
    EXPECT_EQ(object->getDoorJoint()->getMotion(px::PxD6Axis::eTWIST), px::PxD6Motion::eLOCKED);
    EXPECT_NEAR(object->getDoorJoint()->getSwingLimit().yAngle, 0.7853982f, 1e-6f);
    EXPECT_EQ(m_physics->getActorFilterWord0(object->getHingeBox()), 32u);
    EXPECT_EQ(m_physics->getActorFilterWord0(object->getActor()), 4u);
    EXPECT_EQ(m_physics->getActorFilterWord1(object->getActor()), 447u);
}

// A door that opens both ways, pushed, swings on round its hinge past a quarter turn either way
// (its joint's frame is yawed by 45 degrees, which put the constraint's quarter-turn bound only
// 45 degrees from shut: there the door was thrown back against whoever pushed it), and its
// middle keeps to the circle round the hinge.
TEST_F(AdvancedPhysicsObjectTest, ADoorOpeningBothWaysSwingsRoundPastAQuarterTurn)
{
    for (const float way : {1.0f, -1.0f}) {
        // Each door well away from the other.
        AdvancedPhysicsObject* object = door([way](io::IAttributes* a) {
            a->setAttribute("Position", core::vector3df(10.0f * way, 2, 0));
            a->addBool("DoorOpensBothWays", true);
            a->addFloat("AngularDamping", 0.0f);
        });
        px::PxRigidDynamic* body = object->getRigidDynamic();
        ASSERT_NE(body, nullptr);
        ASSERT_NE(object->getDoorJoint(), nullptr);
        const px::PxVec3 hinge = body->getGlobalPose().p + px::PxVec3(1.0f, 0, 0); // a half width aside
        // Set turning about the hinge: the middle moves round it as it turns.
        body->setAngularVelocity(px::PxVec3(0, 2.5f * way, 0));
        body->setLinearVelocity(px::PxVec3(0, 0, 2.5f * way));
        float turned = 0.0f, slowest = 10.0f;
        px::PxQuat last = body->getGlobalPose().q;
        for (int i = 0; i < 90; ++i) {
            tick(1);
            const px::PxQuat now = body->getGlobalPose().q;
            const px::PxQuat delta = now * last.getConjugate();
            // The tick's turn, the short way round (a quaternion and its negative are one turn).
            turned += 2.0f * std::atan2(delta.w < 0 ? -delta.y : delta.y, std::fabs(delta.w)) * way;
            slowest = std::min(slowest, body->getAngularVelocity().y * way);
            last = now;
        }
        EXPECT_GT(turned, 2.0f) << way << ": well past a quarter turn";
        EXPECT_GT(slowest, 1.0f) << way << ": never thrown back";
        const px::PxVec3 arm = body->getGlobalPose().p - hinge;
        EXPECT_NEAR(std::sqrt(arm.x * arm.x + arm.z * arm.z), 1.0f, 0.05f) << way << ": round its hinge";
    }
}

TEST_F(AdvancedPhysicsObjectTest, LayoutDecidesStopAndJointYaw)
{
    AdvancedPhysicsObject* both = door([](io::IAttributes* a) { a->addBool("DoorOpensBothWays", true); });
    EXPECT_EQ(both->getStopBox(), nullptr);
    ASSERT_NE(both->getDoorJoint(), nullptr);
    EXPECT_EQ(both->getDoorJoint()->getMotion(px::PxD6Axis::eSWING1), px::PxD6Motion::eFREE);

    struct Layout
    {
        bool in, left;
        float yawSign;
    };
    for (const Layout& l : {Layout{true, true, 1.0f}, Layout{true, false, -1.0f}, Layout{false, true, -1.0f},
                            Layout{false, false, 1.0f}}) {
        AdvancedPhysicsObject* object = door([&](io::IAttributes* a) {
            a->addBool("DoorOpensIn", l.in);
            a->addBool("DoorOpensLeft", l.left);
        });
        core::vector3df euler;
        object->getJointRotation().toEuler(euler);
        EXPECT_NEAR(euler.Y * core::RADTODEG, 45.0f * l.yawSign, 1e-2f) << l.in << l.left;
    }
}

TEST_F(AdvancedPhysicsObjectTest, TargetBlockerAndMeshlessDoorMakeNoParts)
{
    AdvancedPhysicsObject* blocker =
        door([](io::IAttributes* a) { a->addEnum("AdvancedType", "TargetBlocker", advancedTypeLiterals); });
    EXPECT_EQ(blocker->getDoorJoint(), nullptr);
    EXPECT_EQ(blocker->getHingeBox(), nullptr);
    EXPECT_EQ(m_physics->getActorFilterWord0(blocker->getActor()), 4u);
    EXPECT_EQ(m_physics->getActorFilterWord1(blocker->getActor()), 399u);

    AdvancedPhysicsObject* bare = door([](io::IAttributes*) {}, false);
    bare->OnAnimate(0);
    EXPECT_EQ(bare->getDoorJoint(), nullptr);
    EXPECT_EQ(bare->getHingeBox(), nullptr);

    // A mesh node that comes after the attributes, as in a level file, is waited for.
    AdvancedPhysicsObject* late = door([](io::IAttributes*) {}, false);
    scene::SMesh* mesh = phystest::makeBoxMesh(core::vector3df(1.0f, 2.0f, 0.1f));
    smgr()->addMeshSceneNode(mesh, late)->setName("MeshNode");
    mesh->drop();
    late->OnAnimate(0);
    EXPECT_NE(late->getDoorJoint(), nullptr);
}

TEST_F(AdvancedPhysicsObjectTest, ACheckpointSaveKeepsTheStoredPoses)
{
    AdvancedPhysicsObject* object = door([](io::IAttributes*) {});
    io::IAttributes* saved = device()->getFileSystem()->createEmptyAttributes(driver());
    m_attributes.push_back(saved);
    object->serializeAttributes(saved);
    EXPECT_TRUE(saved->getAttributeAsBool("UseCheckpointPos"));
    const core::vector3df post = saved->getAttributeAsVector3d("Box1Position");
    // The door moved away; the restored door keeps its hinge where it was.
    saved->setAttribute("Position", core::vector3df(10, 2, 0));
    object->deserializeAttributes(saved);
    ASSERT_NE(object->getHingeBox(), nullptr);
    EXPECT_NEAR(object->getHingeBox()->getGlobalPose().p.x, post.X, 1e-3f);
}

TEST_F(AdvancedPhysicsObjectTest, ADoorBlocksVisionUnlessTheLevelSaysOtherwise)
{
    EXPECT_EQ(door([](io::IAttributes*) {})->getCharacterVisionBlock(), CVB_BLOCKS_VISION);
    AdvancedPhysicsObject* glass = door(
        [](io::IAttributes* a) { a->addEnum("CharacterVisionBlock", "Allows Vision", characterVisionBlockLiterals); });
    EXPECT_EQ(glass->getCharacterVisionBlock(), CVB_ALLOWS_VISION);
}

} // namespace
