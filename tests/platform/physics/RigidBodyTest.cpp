/*
 * Checks how rigid bodies behave over many steps: coming to rest, stacking, forces, kinematic
 * motion, sleep, continuous collision and the refusal of bad input. Each test makes its scene
 * before adding actors, steps it for a fixed number of steps and compares poses or velocities with
 * values worked out from sizes and masses. The error recorder is shared by the whole process, so
 * tests that count messages depend on what is already in it.
 */
#include "PhysicsTestWorld.h"

namespace pxtest {
namespace {

class RigidBodyTest : public PhysicsTest
{};

TEST_F(RigidBodyTest, BoxComesToRestOnGround)
{
    makeScene();
    addGround();
    PxRigidDynamic* box = addBox({0, 3, 0}, {0.5f, 0.5f, 0.5f});
    // Four seconds: the fall of 2.5 takes about 0.7, and the rest is for settling.
    step(240);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.03f);
    EXPECT_LT(box->getLinearVelocity().magnitude(), 0.05f);
}

TEST_F(RigidBodyTest, StackOfBoxesStaysStanding)
{
    makeScene();
    addGround();
    std::vector<PxRigidDynamic*> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back(addBox({0, 0.5f + i * 1.0f, 0}, {0.5f, 0.5f, 0.5f}));
    step(300);
    for (int i = 0; i < 6; ++i) {
        const PxVec3 p = boxes[i]->getGlobalPose().p;
        EXPECT_NEAR(p.y, 0.5f + i * 1.0f, 0.08f) << "box " << i;
        EXPECT_NEAR(p.x, 0, 0.05f) << "box " << i;
        EXPECT_NEAR(p.z, 0, 0.05f) << "box " << i;
    }
}

TEST_F(RigidBodyTest, BoxRestsOnCookedTriangleMeshGround)
{
    makeScene();
    PxTriangleMesh* mesh = cookGrid(4, 2.0f);
    ASSERT_NE(mesh, nullptr);
    PxRigidStatic* ground = physics().createRigidStatic(PxTransform(PxVec3(0)));
    ASSERT_NE(ground->createShape(PxTriangleMeshGeometry(mesh), material()), nullptr);
    mesh->release(); // the shape holds its own reference
    m_scene->addActor(*ground);
    PxRigidDynamic* box = addBox({0.3f, 2, 0.2f}, {0.25f, 0.25f, 0.25f});
    step(180);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.25f, 0.03f);
}

// Gravity and damping are off, so one step's change of speed comes from the push alone. The four
// modes give 0.05, 3, 6 and 0.1, far enough apart for a tolerance of 0.001 to tell them from each
// other.
TEST_F(RigidBodyTest, ForceModesChangeVelocityAsTheirUnitsSay)
{
    makeScene();
    m_scene->setGravity(PxVec3(0));
    struct Case
    {
        PxForceMode::Enum mode;
        PxReal expectedSpeed; // after one 1/60 s step, mass 2, vector (6, 0, 0)
    } cases[] = {
        {PxForceMode::eFORCE, 6.0f / 2.0f / 60.0f},
        {PxForceMode::eIMPULSE, 6.0f / 2.0f},
        {PxForceMode::eVELOCITY_CHANGE, 6.0f},
        {PxForceMode::eACCELERATION, 6.0f / 60.0f},
    };
    for (const Case& c : cases) {
        PxRigidDynamic* b = physics().createRigidDynamic(PxTransform(PxVec3(0, 10, 0)));
        b->createShape(PxSphereGeometry(0.5f), material());
        PxRigidBodyExt::setMassAndUpdateInertia(*b, 2.0f);
        b->setLinearDamping(0);
        m_scene->addActor(*b);
        EXPECT_FLOAT_EQ(b->getMass(), 2.0f);
        b->addForce(PxVec3(6, 0, 0), c.mode);
        step(1);
        EXPECT_NEAR(b->getLinearVelocity().x, c.expectedSpeed, 1e-3f) << "mode " << c.mode;
        // All the spheres are made at the same point, so each must go before the next arrives or
        // the two would collide.
        b->release();
    }
}

TEST_F(RigidBodyTest, KinematicBodyFollowsTargetAndPushesDynamicBody)
{
    makeScene();
    addGround();
    PxRigidDynamic* pusher = addBox({-2, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    pusher->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // Light, and smaller than the pusher. It starts 0.1 above the ground and has time to land
    // before the pusher arrives.
    PxRigidDynamic* crate = addBox({0, 0.5f, 0}, {0.4f, 0.4f, 0.4f}, 0.1f);
    for (int i = 1; i <= 60; ++i) {
        // A target holds for one step, so a new one is set before each. Sixty moves of 0.05 end at
        // x = -2 + 3 = 1, where the pusher's front face is at 1.5.
        pusher->setKinematicTarget(PxTransform(PxVec3(-2 + i * 0.05f, 0.5f, 0)));
        step(1);
    }
    EXPECT_NEAR(pusher->getGlobalPose().p.x, 1.0f, 1e-4f);
    EXPECT_GT(crate->getGlobalPose().p.x, 1.3f);
    // Kinematic bodies ignore forces and say so.
    Sdk::get().errors.messages.clear();
    pusher->addForce(PxVec3(1, 0, 0));
    EXPECT_EQ(Sdk::get().errors.messages.size(), 1u);
}

TEST_F(RigidBodyTest, MultiShapeBodyWithOffsetShapesTumblesOntoItsWideSide)
{
    makeScene();
    addGround();
    // A dumbbell: two spheres on a bar, dropped upright, must fall over and lie on both spheres.
    PxRigidDynamic* d = physics().createRigidDynamic(PxTransform(PxVec3(0, 3, 0)));
    PxShape* top = d->createShape(PxSphereGeometry(0.5f), material());
    PxShape* bottom = d->createShape(PxSphereGeometry(0.5f), material());
    // The small sideways offset breaks the symmetry. Without it the dumbbell could stay balanced
    // on its lower sphere.
    top->setLocalPose(PxTransform(PxVec3(0.05f, 1, 0)));
    bottom->setLocalPose(PxTransform(PxVec3(0, -1, 0)));
    PxRigidBodyExt::updateMassAndInertia(*d, 1);
    m_scene->addActor(*d);
    // Two equal spheres at y = 1 and y = -1 balance at 0, which shows that both local poses went
    // into the mass.
    EXPECT_NEAR(d->getCMassLocalPose().p.y, 0, 1e-3f);
    step(400);
    EXPECT_NEAR(PxShapeExt::getGlobalPose(*top, *d).p.y, 0.5f, 0.05f);
    EXPECT_NEAR(PxShapeExt::getGlobalPose(*bottom, *d).p.y, 0.5f, 0.05f);
}

TEST_F(RigidBodyTest, SleepAndWake)
{
    makeScene();
    addGround();
    PxRigidDynamic* box = addBox({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    step(300);
    EXPECT_TRUE(box->isSleeping());
    box->wakeUp();
    // Waking and putting to sleep take effect at once, with no step in between.
    EXPECT_FALSE(box->isSleeping());
    box->putToSleep();
    EXPECT_TRUE(box->isSleeping());
}

// Adds continuous collision to the default shader's answer when either shape carries the 0x800 bit
// in word1. The default shader runs first because it fills in flags, and a bit set before the call
// could be lost.
PxFilterFlags ccdShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                        PxPairFlags& flags, const void* data, PxU32 size)
{
    const PxFilterFlags f = PxDefaultSimulationFilterShader(a0, d0, a1, d1, flags, data, size);
    if ((d0.word1 | d1.word1) & 0x800)
        flags |= PxPairFlag::eDETECT_CCD_CONTACT;
    return f;
}

TEST_F(RigidBodyTest, ContinuousCollisionOnlyWhereThePairAsksForIt)
{
    // The body allows continuous collision in both runs, so the pair's flag alone decides the
    // result.
    for (bool asks : {true, false}) {
        makeScene(ccdShader);
        addStaticBox({0, 0, 0}, {5, 0.05f, 5});
        PxRigidDynamic* bullet = addBox({0, 3, 0}, {0.05f, 0.05f, 0.05f});
        PxShape* s;
        bullet->getShapes(&s, 1);
        s->setSimulationFilterData({1, asks ? 0x800u : 0u, 0, 0});
        bullet->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, true);
        // At 400 the bullet covers about 6.7 in one step, from y = 3 to about -3.7. The slab is
        // only 0.1 thick, so ordinary contact finding never sees the two overlap.
        bullet->setLinearVelocity(PxVec3(0, -400, 0));
        step(10);
        // Above zero means stopped by the slab, below means passed through. Both outcomes are
        // required, each in its own run.
        EXPECT_EQ(bullet->getGlobalPose().p.y > 0.0f, asks);
        m_scene->release();
        m_scene = nullptr;
    }
}

TEST_F(RigidBodyTest, InvalidInputIsReportedAndRefused)
{
    makeScene();
    PxRigidDynamic* b = physics().createRigidDynamic(PxTransform(PxVec3(0)));
    EXPECT_EQ(b->createShape(PxSphereGeometry(-1), material()), nullptr);
    EXPECT_EQ(b->createShape(PxPlaneGeometry(), material()), nullptr); // planes need a static actor
    EXPECT_EQ(physics().createMaterial(-1, 0, 0), nullptr);
    EXPECT_EQ(physics().createRigidStatic(PxTransform(PxVec3(NAN, 0, 0))), nullptr);
    // One message for each refused call, which also needs the list to be empty when the test
    // begins.
    EXPECT_EQ(Sdk::get().errors.messages.size(), 4u);
    b->release();
}

} // namespace
} // namespace pxtest
