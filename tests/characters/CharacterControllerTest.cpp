// The character's controller on real Bullet: its creation and sizes, the foot marker, the
// behaviour callback, the switch to a simulated body and back, and forces.
#include "CharacterMoveSupport.h"

#include "physics/PhysicsManager.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxShape.h"

#include <cmath>

using namespace chartest;
using irr::core::vector3df;

namespace {

// Checks what a character's controller is built from, what it reports to physics and how it gives
// way to a simulated body and returns. Controllers are made by the fixture's character() helper
// from a shape and extents, and the tests compare the resulting sizes, user data and behaviour
// flags. In the switching tests the foot marker links the two states: it moves with the node while
// the body is simulated, and the controller is put back on its feet from the marker's absolute
// position. That position is cached by the scene node, so it is refreshed before each reading.
class CharacterControllerTest : public CharacterMoveFixture
{};

TEST_F(CharacterControllerTest, TheControllerIsSizedFromTheExtentsAndClamped)
{
    struct Case
    {
        const char* name;
        irr::s32 shape;
        vector3df extents;
        // The meaning depends on the shape: radius and full cylinder height for a capsule, half
        // sizes for a box. halfForward is compared for boxes only.
        float radiusOrHalfSide, heightOrHalfHeight, halfForward, stepOffset;
    };
    // Extents are full sizes. The capsule of 1 x 2 x 1 gets radius 1 / 2 = 0.5 and height 2 - 1 =
    // 1, the box simply halves each side. For the tiny capsule half the width is 0.005, which is
    // raised to the minimum of 0.01, and its height ends at 0.01 too.
    const Case cases[] = {
        {"capsule", CCS_CAPSULE, {1, 2, 1}, 0.5f, 1.0f, 0.0f, 0.0f},
        {"box", CCS_BOX, {1, 2, 1}, 0.5f, 1.0f, 0.5f, 0.8f},
        {"tiny capsule", CCS_CAPSULE, {0.01f, 0.015f, 0.01f}, 0.01f, 0.01f, 0.0f, 0.0f},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stands 5 further along X, so the earlier characters, still in the scene,
        // cannot touch it.
        TestCharacter* ch = character({x += 5.0f, 3, 0}, c.shape, c.extents);
        px::PxController* controller = ch->getController();
        ASSERT_NE(controller, nullptr);
        EXPECT_FLOAT_EQ(controller->getStepOffset(), c.stepOffset);
        // The static_cast is not checked at run time, so the branch must follow the shape that was
        // asked for.
        if (c.shape == CCS_CAPSULE) {
            auto* capsule = static_cast<px::PxCapsuleController*>(controller);
            EXPECT_FLOAT_EQ(capsule->getRadius(), c.radiusOrHalfSide);
            EXPECT_FLOAT_EQ(capsule->getHeight(), c.heightOrHalfHeight);
        } else {
            auto* box = static_cast<px::PxBoxController*>(controller);
            EXPECT_FLOAT_EQ(box->getHalfSideExtent(), c.radiusOrHalfSide);
            EXPECT_FLOAT_EQ(box->getHalfHeight(), c.heightOrHalfHeight);
            EXPECT_FLOAT_EQ(box->getHalfForwardExtent(), c.halfForward);
        }
        // The controller has no slope limit of its own; steepness is judged in getBehaviorFlags
        // against m_climbLimitCosine.
        EXPECT_FLOAT_EQ(controller->getSlopeLimit(), 0.0f);
        EXPECT_EQ(controller->getUpDirection(), px::PxVec3(0, 1, 0));
        EXPECT_TRUE(ch->isControllerActive());
        // The foot marker hangs under the node at the controller's foot.
        SceneObject* marker = ch->getFootMarker();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->getParent(), ch);
        EXPECT_STREQ(marker->getName(), "FootMarker");
        // Relative to the node here, in world space on the next line: the same foot distance,
        // measured first from 0 and then from the character's Y of 3.
        EXPECT_NEAR(marker->getPosition().Y, -ch->getFootDistance(), 1e-5f);
        EXPECT_NEAR(ch->getFootPosition().Y, 3.0f - ch->getFootDistance(), 1e-4f);
    }
}

TEST_F(CharacterControllerTest, NoControllerWithoutWaypointsAndAFlatScaleKeepsTheMarkerFinite)
{
    // The last argument leaves out the waypoints, and with them both the controller and its
    // marker.
    TestCharacter* still = character({0, 3, 0}, CCS_CAPSULE, {1, 2, 1}, false);
    EXPECT_EQ(still->getController(), nullptr);
    EXPECT_EQ(still->getFootMarker(), nullptr);
    for (irr::scene::ISceneNode* child : still->getChildren())
        EXPECT_STRNE(child->getName(), "FootMarker");

    // A child's offset is stretched by its parent's scale, and undoing a Y scale of 0 by division
    // would give infinity. Counted as 1, it leaves the plain foot distance.
    TestCharacter* flat = character({4, 3, 0}, CCS_CAPSULE, {1, 2, 1}, true, {1, 0, 1});
    ASSERT_NE(flat->getFootMarker(), nullptr);
    const vector3df p = flat->getFootMarker()->getPosition();
    EXPECT_TRUE(std::isfinite(p.Y));
    EXPECT_NEAR(p.Y, -flat->getFootDistance(), 1e-5f) << "a Y scale of 0 counts as 1";
}

TEST_F(CharacterControllerTest, TheControllersActorAndShapesCarryTheCharacterUntilReleased)
{
    TestCharacter* ch = character({0, 3, 0});
    px::PxController* controller = ch->getController();
    ASSERT_NE(controller, nullptr);
    px::PxRigidDynamic* actor = controller->getActor();
    // One record is shared by the controller, its actor and every shape, so whichever of them
    // physics hands back leads to the same character.
    PhysicsUserData* record = ch->getPhysicsUserData();
    EXPECT_EQ(controller->getUserData(), record);
    EXPECT_EQ(actor->userData, record);
    // Guards the loop, which would pass without checking anything on an empty list, and the access
    // to the first shape after it.
    ASSERT_FALSE(actor->shapes().empty());
    for (px::PxShape* shape : actor->shapes())
        EXPECT_EQ(shape->userData, record);
    EXPECT_EQ(PhysicsManager::getPhysicsObject(actor->shapes()[0]), ch);

    ch->releaseController();
    EXPECT_EQ(ch->getController(), nullptr);
    EXPECT_FALSE(ch->isControllerActive());
    // Counted at the manager as well, since a cleared pointer alone would not show that the
    // controller is gone there.
    EXPECT_EQ(m_physics->getControllerManager()->getNbControllers(), 0u);
}

TEST_F(CharacterControllerTest, TheBehaviourCallbackSlidesOffSteepFixedGroundAndRidesCanRide)
{
    TestCharacter* ch = character({0, 3, 0});
    PhysicsObject* rock = block({10, 0, 0}, {1, 1, 1});
    PhysicsObject* lift = block({14, 0, 0}, {1, 1, 1}, 0.0f, "CanRide", "Kinematic");
    PhysicsObject* crate = block({18, 0, 0}, {1, 1, 1}, 0.0f, "", "Dynamic");
    const vector3df flat(0, 1, 0);
    // Normalized, its Y is 0.5 / 1.03 = 0.486, the cosine of the slope angle. That is below 0.707,
    // the cosine of 45 degrees used as the climb limit, so the ground is too steep.
    const vector3df steep = vector3df(0.9f, 0.5f, 0).normalize(); // about 60 degrees
    struct Case
    {
        const char* name;
        PhysicsObject* object;
        vector3df groundNormal;
        float climbCosine;
        px::PxU8 expected;
    };
    // Steepness is decided before riding: the lift slides on steep ground although it is tagged
    // CanRide. Dynamic objects are exempt from sliding. With a limit of 0 the cosine 0.486 is no
    // longer below it, so the tag counts again. A normal with negative Y is below the limit as
    // well, yet is not treated as a slope.
    const Case cases[] = {
        {"steep static", rock, steep, 0.70710677f, px::PxControllerBehaviorFlag::eCCT_SLIDE},
        {"steep kinematic", lift, steep, 0.70710677f, px::PxControllerBehaviorFlag::eCCT_SLIDE},
        {"steep dynamic", crate, steep, 0.70710677f, px::PxControllerBehaviorFlag::eCCT_USER_DEFINED_RIDE},
        {"flat can-ride", lift, flat, 0.70710677f, px::PxControllerBehaviorFlag::eCCT_CAN_RIDE_ON_OBJECT},
        {"flat plain", rock, flat, 0.70710677f, px::PxControllerBehaviorFlag::eCCT_USER_DEFINED_RIDE},
        {"steep, no climb limit", lift, steep, 0.0f, px::PxControllerBehaviorFlag::eCCT_CAN_RIDE_ON_OBJECT},
        {"upside down is no slope", rock, vector3df(0, -1, 0), 0.7f, px::PxControllerBehaviorFlag::eCCT_USER_DEFINED_RIDE},
    };
    for (const Case& c : cases) {
        // The callback reads the last ground normal and the limit from the character, so both are
        // stored directly and no move is needed.
        ch->m_lastGroundNormal = c.groundNormal;
        ch->m_climbLimitCosine = c.climbCosine;
        const px::PxRigidActor* actor = c.object->getActor();
        ASSERT_NE(actor, nullptr) << c.name;
        const px::PxShape& shape = *actor->shapes()[0];
        EXPECT_EQ(ch->getBehaviorFlags(shape, *actor).bits(), c.expected) << c.name;
    }
    // The other two overloads answer without looking at the slope: another controller is slid off,
    // and an obstacle gets the user-defined ride.
    EXPECT_EQ(ch->getBehaviorFlags(*ch->getController()).bits(), px::PxControllerBehaviorFlag::eCCT_SLIDE);
    EXPECT_EQ(ch->getBehaviorFlags(px::PxObstacle()).bits(), px::PxControllerBehaviorFlag::eCCT_USER_DEFINED_RIDE);
}

TEST_F(CharacterControllerTest, TurningDynamicAndBackPutsTheControllerOnItsFeet)
{
    flatGround();
    TestCharacter* ch = character({0, 1.2f, 0});
    ASSERT_TRUE(ch->isControllerActive());

    ch->setKinematic(false, true);
    EXPECT_EQ(ch->getPhysicsState(), PS_DYNAMIC);
    EXPECT_FALSE(ch->isControllerActive()) << "a simulated character's controller stands aside";
    EXPECT_FALSE(ch->hasSimulationShape() && ch->isControllerActive());
    // The controller still exists while the body is simulated, but its shapes must leave scene
    // queries, or rays and overlaps would find the character at the controller as well as at its
    // body.
    for (px::PxShape* shape : ch->getController()->getActor()->shapes())
        EXPECT_FALSE(shape->getFlags().isSet(px::PxShapeFlag::eSCENE_QUERY_SHAPE));

    // The body falls a little; the controller comes back where the foot marker is.
    animate(20);
    ch->setKinematic(true, true);
    EXPECT_EQ(ch->getPhysicsState(), PS_KINEMATIC);
    EXPECT_TRUE(ch->isControllerActive());
    // The controller was placed from the marker, so the marker is read again after the switch to
    // compare the two where they are now.
    ch->getFootMarker()->updateAbsolutePosition();
    const float markerY = ch->getFootMarker()->getAbsolutePosition().Y;
    // The controller comes back 0.01 above the marker. The tolerance accepts a foot from 0.001
    // below the marker to 0.021 above it.
    EXPECT_NEAR(ch->getFootPosition().Y, markerY + 0.01f, 0.011f);
    // The small lift matters here: standing on the ground must not count as overlapping it.
    EXPECT_FALSE(ch->overlapTest(0, 0, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, nullptr, {}));
}

TEST_F(CharacterControllerTest, ForcesBecomeOneQueuedPushAndAMotorImpulse)
{
    TestCharacter* ch = character({0, 3, 0});
    ch->setMass(2.0f);
    ch->applyForce({0, 0, 10}, {}, 1); // an impulse: 10 / 2
    ch->applyForce({0, 0, 20}, {}, 1);
    // The queue and the motor treat the two pushes differently. The queue keeps just the second,
    // with its vector undivided (20), while the motor adds both after dividing by the mass: 10 / 2
    // + 20 / 2 = 15.
    EXPECT_EQ(ch->getQueuedPushCount(), 1u) << "only the latest push stays";
    EXPECT_EQ(ch->m_queuedPushes[0].velocity, vector3df(0, 0, 20));
    EXPECT_EQ(ch->m_queuedPushes[0].position, vector3df(0, 3, 0)) << "where it stood when pushed";
    EXPECT_NEAR(ch->getMotor().impulseVelocity.Z, 15.0f, 1e-4f);
    EXPECT_EQ(ch->getMotor().impulseKind, 1);
    EXPECT_TRUE(ch->getMotor().hasMomentum);

    // A massless character never divides by its mass.
    TestCharacter* light = character({5, 3, 0});
    light->setMass(0.0f);
    // Dividing by a mass of 0 would give infinity, which the next check rules out. The one after
    // it makes sure the force still has an effect and is not simply dropped.
    light->applyForce({0, 0, 10}, {}, 0);
    EXPECT_TRUE(std::isfinite(light->getMotor().impulseVelocity.Z));
    EXPECT_GT(light->getMotor().impulseVelocity.Z, 0.0f);

    // Mesh control ignores forces.
    TestCharacter* held = character({10, 3, 0});
    held->setMeshControlled(true);
    held->applyForce({0, 0, 10}, {}, 2);
    EXPECT_EQ(held->getQueuedPushCount(), 0u);
}

} // namespace

namespace {

TEST_F(CharacterControllerTest, BackOnItsFeetTheControllerIsRaisedOutOfWhatItWouldOverlap)
{
    flatGround();
    TestCharacter* ch = character({0, 1.2f, 0});
    // Turned dynamic and back without animating in between, so the body has no time to fall and
    // the marker height read here still holds when the controller returns.
    ch->setKinematic(false, true);
    ch->getFootMarker()->updateAbsolutePosition();
    const float markerY = ch->getFootMarker()->getAbsolutePosition().Y;
    // A slab appears where the controller would stand: 1.2 above the foot, 0.4 thick.
    block({0, markerY + 1.4f, 0}, {4, 0.4f, 4});
    ch->setKinematic(true, true);
    // The usual lift of 0.01 is taken off, leaving only the extra steps. The 1e-3 added before
    // fmod keeps a value such as 1.4999 from giving a remainder near 0.5 instead of near 0.
    const float raised = ch->getFootPosition().Y - (markerY + 0.01f);
    // Raised in steps of 0.5 until clear of the slab (its top is 1.6 above the marker).
    EXPECT_NEAR(std::fmod(raised + 1e-3f, 0.5f), 0.0f, 0.01f) << raised;
    // Two steps leave the controller inside the slab, which reaches from 1.2 to 1.6 above the
    // marker. Three put the foot at 1.51, and the shape starts 0.1 above the foot, at 1.61, just
    // clear of the top.
    EXPECT_GE(raised, 1.5f - 0.01f);
    EXPECT_LE(raised, 5.0f);
    EXPECT_FALSE(ch->overlapTest(0, 0, px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, nullptr, {}));
}

} // namespace

namespace {

TEST_F(CharacterControllerTest, AStateAttributeTurnsItDynamicAndBack)
{
    flatGround();
    TestCharacter* ch = character({0, 1.2f, 0});
    // The other way to switch: the state is set as an attribute instead of through setKinematic.
    // It is read only after some animation, so the test also holds if the change is carried out
    // during an update.
    ch->setPhysicsState(PS_DYNAMIC);
    animate(10);
    EXPECT_EQ(ch->getPhysicsState(), PS_DYNAMIC);
    EXPECT_FALSE(ch->isControllerActive());
    // Requested once the body has been simulated for a while, so the return starts from wherever
    // it has settled and must still leave the controller active.
    ch->setPhysicsState(PS_KINEMATIC);
    animate(10);
    EXPECT_EQ(ch->getPhysicsState(), PS_KINEMATIC);
    EXPECT_TRUE(ch->isControllerActive());
}

} // namespace
