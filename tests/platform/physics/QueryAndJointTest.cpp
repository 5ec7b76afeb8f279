/*
 * Checks scene queries, stand-alone geometry queries and joints against distances worked out by
 * hand. The query tests share one layout, built anew for each test and not stepped, so every ray,
 * sweep or overlap meets shapes exactly where they were created. The joint tests build a scene,
 * hang or pair bodies in it, step it and then read poses, constraint flags and callback counts.
 * Tests that loop over cases release the joint before the scene and clear m_scene, so each case
 * starts in a scene of its own.
 */
#include "PhysicsTestWorld.h"

#include "platform/physics/PxGeometryQuery.h"
#include "platform/physics/PxJoint.h"

#include <algorithm>
#include <cmath>

namespace pxtest {
namespace {

// Lays out a row along +x. The crate fills x 1.5 to 2.5 and y 0 to 1, and the wall behind it fills
// x 4.5 to 5.5 and y 0 to 2. A ray from the origin at y = 0.5 therefore meets the crate at 1.5 and
// the wall at 4.5, and the expected values below follow from these numbers.
class QueryTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, and makeScene must come before the add calls, which place
        // their actors in m_scene.
        PhysicsTest::SetUp();
        makeScene();
        addGround();
        m_wall = addStaticBox({5, 1, 0}, {0.5f, 1, 2});
        m_crate = addBox({2, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    }
    PxRigidStatic* m_wall = nullptr;
    PxRigidDynamic* m_crate = nullptr;
};

TEST_F(QueryTest, RaycastFindsClosestBlockingHitAndHonoursQueryFlags)
{
    PxRaycastBuffer hit;
    ASSERT_TRUE(m_scene->raycast({0, 0.5f, 0}, {1, 0, 0}, 10, hit));
    EXPECT_EQ(hit.block.actor, m_crate);
    EXPECT_NEAR(hit.block.distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hit.block.normal.x, -1.0f, 1e-3f);
    // With dynamic actors left out, the same ray passes the crate and reaches the wall's near face
    // at 5 - 0.5 = 4.5.
    ASSERT_TRUE(m_scene->raycast({0, 0.5f, 0}, {1, 0, 0}, 10, hit, PxHitFlag::eDEFAULT,
                                 PxQueryFilterData(PxQueryFlag::eSTATIC)));
    EXPECT_EQ(hit.block.actor, m_wall);
    EXPECT_NEAR(hit.block.distance, 4.5f, 1e-3f);
    // The crate's face is 1.5 away, so a ray of length 1 ends short of it.
    EXPECT_FALSE(m_scene->raycast({0, 0.5f, 0}, {1, 0, 0}, 1.0f, hit));
    EXPECT_FALSE(m_scene->raycast({0, 0.5f, 0}, {0, 0, 0}, 10, hit)); // no direction: nothing
}

TEST_F(QueryTest, RaycastAllCollectsTouchesThroughPreFilter)
{
    // Turns every candidate into a touch, so no hit ends the ray and both the crate and the wall
    // are gathered.
    struct AllTouch : PxQueryFilterCallback
    {
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
        {
            ++pre;
            return PxQueryHitType::eTOUCH;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override
        {
            return PxQueryHitType::eTOUCH;
        }
        int pre = 0;
    } filter;
    PxRaycastHit touches[8];
    // The buffer writes into the caller's array, so touches must outlive it. Eight slots leave
    // room to spare for the two hits expected.
    PxRaycastBuffer all(touches, 8);
    // The callback is consulted only when its flag is set. Without ePREFILTER the hits would be
    // blocking by default and the ray would give one closest block and no touches.
    const PxQueryFilterData fd(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER);
    ASSERT_TRUE(m_scene->raycast({0, 0.5f, 0}, {1, 0, 0}, 10, all, PxHitFlag::eDEFAULT, fd, &filter));
    EXPECT_FALSE(all.hasBlock);
    ASSERT_EQ(all.getNbTouches(), 2u);
    // The nearer touch is expected first: crate at 1.5, then wall at 4.5.
    EXPECT_EQ(all.getTouch(0).actor, m_crate);
    EXPECT_EQ(all.getTouch(1).actor, m_wall);
    // Only a lower bound, as the pre-filter runs before the exact ray test and may also see shapes
    // that the ray then misses.
    EXPECT_GE(filter.pre, 2);
}

TEST_F(QueryTest, PostFilterCanDropAHit)
{
    // Accepts each shape beforehand and rejects the crate only once its hit is known, which tells
    // the post-filter's effect from the pre-filter's.
    struct SkipCrate : PxQueryFilterCallback
    {
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
        {
            return PxQueryHitType::eBLOCK;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
        {
            // Dropping the crate's hit must not end the search: the wall behind it has to become
            // the closest block.
            return hit.actor == crate ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
        }
        PxRigidActor* crate = nullptr;
    } filter;
    filter.crate = m_crate;
    PxRaycastBuffer hit;
    const PxQueryFilterData fd(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER
                               | PxQueryFlag::ePOSTFILTER);
    ASSERT_TRUE(m_scene->raycast({0, 0.5f, 0}, {1, 0, 0}, 10, hit, PxHitFlag::eDEFAULT, fd, &filter));
    EXPECT_EQ(hit.block.actor, m_wall);
    // Query words: a shape whose query words share no bit with the query's is skipped.
    PxShape* crateShape;
    m_crate->getShapes(&crateShape, 1);
    // Only the first word is set. Query word 4 shares a bit with it (4 & 4 = 4) and finds the
    // crate, while query word 8 does not (8 & 4 = 0). Both queries look at dynamic actors alone,
    // so the wall cannot answer in the crate's place.
    crateShape->setQueryFilterData({4, 0, 0, 0});
    ASSERT_TRUE(m_scene->raycast({0, 0.5f, 0}, {1, 0, 0}, 10, hit, PxHitFlag::eDEFAULT,
                                 PxQueryFilterData({4, 0, 0, 0}, PxQueryFlag::eDYNAMIC)));
    EXPECT_EQ(hit.block.actor, m_crate);
    EXPECT_FALSE(m_scene->raycast({0, 0.5f, 0}, {1, 0, 0}, 10, hit, PxHitFlag::eDEFAULT,
                                  PxQueryFilterData({8, 0, 0, 0}, PxQueryFlag::eDYNAMIC)));
}

TEST_F(QueryTest, SweepHitsAndReportsInitialOverlapDepth)
{
    PxSweepBuffer hit;
    ASSERT_TRUE(m_scene->sweep(PxSphereGeometry(0.25f), PxTransform(PxVec3(0, 3, 0)), {0, -1, 0}, 10, hit));
    // The sphere's lowest point starts at 3 - 0.25 = 2.75 above the ground, and that is how far it
    // can travel.
    EXPECT_NEAR(hit.block.distance, 2.75f, 0.02f);
    EXPECT_NEAR(hit.block.normal.y, 1.0f, 1e-2f);
    // Starting inside the crate: distance 0, or with MTD the push-out direction and depth.
    ASSERT_TRUE(m_scene->sweep(PxSphereGeometry(0.25f), PxTransform(PxVec3(2, 0.8f, 0)), {1, 0, 0}, 1, hit,
                               PxHitFlag::eDEFAULT, PxQueryFilterData(PxQueryFlag::eDYNAMIC)));
    // Compared exactly, because an initial overlap is reported as distance zero and not as a
    // measured length.
    EXPECT_EQ(hit.block.distance, 0.0f);
    EXPECT_TRUE(hit.block.flags.isSet(PxHitFlag::eINITIAL_OVERLAP));
    ASSERT_TRUE(m_scene->sweep(PxSphereGeometry(0.25f), PxTransform(PxVec3(2, 0.8f, 0)), {1, 0, 0}, 1, hit,
                               PxHitFlag::eDEFAULT | PxHitFlag::eMTD, PxQueryFilterData(PxQueryFlag::eDYNAMIC)));
    // The sphere's centre is 0.2 below the crate's top at y = 1 and 0.5 from its nearest sides, so
    // up is the shortest way out. Clearing the top takes 0.2 plus the radius 0.25, and the depth
    // comes back as a negative distance, -0.45.
    EXPECT_NEAR(hit.block.normal.y, 1.0f, 0.05f);
    EXPECT_NEAR(hit.block.distance, -(0.25f + 0.2f), 0.03f);
    // A negative sweep length is refused, although the same sweep with length 10 hit the ground
    // above.
    EXPECT_FALSE(m_scene->sweep(PxSphereGeometry(0.25f), PxTransform(PxVec3(0, 3, 0)), {0, -1, 0}, -1, hit));
}

TEST_F(QueryTest, OverlapAnyAndAll)
{
    PxOverlapHit buf[8];
    PxOverlapBuffer all(buf, 8);
    // eNO_BLOCK makes each overlap a touch. Without it a default query would give a single
    // blocking result and leave the touch list empty.
    const PxQueryFilterData touchAll(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK);
    // The box spans x 1.5 to 5.5 and y -0.1 to 1.1, so it takes in the crate and the wall and dips
    // 0.1 into the ground.
    ASSERT_TRUE(m_scene->overlap(PxBoxGeometry(2, 0.6f, 0.5f), PxTransform(PxVec3(3.5f, 0.5f, 0)), all, touchAll));
    EXPECT_EQ(all.getNbTouches(), 3u); // ground, wall and crate
    // This buffer has no touch array. An any-hit query stops at the first overlap it finds and
    // returns it in block.
    PxOverlapBuffer any;
    ASSERT_TRUE(m_scene->overlap(PxSphereGeometry(0.2f), PxTransform(PxVec3(2, 0.5f, 0)), any,
                                 PxQueryFilterData(PxQueryFlag::eDYNAMIC | PxQueryFlag::eANY_HIT)));
    EXPECT_EQ(any.block.actor, m_crate);
    EXPECT_FALSE(m_scene->overlap(PxSphereGeometry(0.2f), PxTransform(PxVec3(-3, 2, 0)), any));
}

TEST_F(QueryTest, GeometryQueriesWithoutScene)
{
    // The box's near face is at 1.9 - 1 = 0.9, inside the unit sphere. In the next check it is at
    // 2.1 - 1 = 1.1, just outside.
    EXPECT_TRUE(PxGeometryQuery::overlap(PxSphereGeometry(1), PxTransform(PxVec3(0)), PxBoxGeometry(1, 1, 1),
                                         PxTransform(PxVec3(1.9f, 0, 0))));
    EXPECT_FALSE(PxGeometryQuery::overlap(PxSphereGeometry(1), PxTransform(PxVec3(0)), PxBoxGeometry(1, 1, 1),
                                          PxTransform(PxVec3(2.1f, 0, 0))));
    PxSweepHit hit;
    ASSERT_TRUE(PxGeometryQuery::sweep({1, 0, 0}, 10, PxCapsuleGeometry(0.5f, 1), PxTransform(PxVec3(0)),
                                       PxBoxGeometry(1, 1, 1), PxTransform(PxVec3(5, 0, 0)), hit));
    EXPECT_NEAR(hit.distance, 2.5f, 0.02f); // capsule tip at x = 1.5, box face at x = 4
    // The last argument scales the bounds. At 1.0 they stay tight: centre 1 and radius 2 give x
    // from -1 to 3.
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(PxSphereGeometry(2), PxTransform(PxVec3(1, 0, 0)), 1.0f);
    EXPECT_NEAR(b.minimum.x, -1.0f, 0.05f);
    EXPECT_NEAR(b.maximum.x, 3.0f, 0.05f);
}

// Joint tests add no ground, so a body stays up only by its joint or by having gravity switched
// off.
class JointTest : public PhysicsTest
{
protected:
    // Makes a small box of exactly the given mass. The shape is attached before the mass is set,
    // since the inertia is worked out from the shapes, and the body joins m_scene last. makeScene
    // must therefore have run first.
    PxRigidDynamic* weight(const PxVec3& p, PxReal mass)
    {
        PxRigidDynamic* b = physics().createRigidDynamic(PxTransform(p));
        b->createShape(PxBoxGeometry(0.2f, 0.2f, 0.2f), material());
        PxRigidBodyExt::setMassAndUpdateInertia(*b, mass);
        m_scene->addActor(*b);
        return b;
    }
};

// Adds up broken constraints. One callback may report several, so it adds n and does not count
// calls.
struct BreakRecorder : PxSimulationEventCallback
{
    void onContact(const PxContactPairHeader&, const PxContactPair*, PxU32) override {}
    void onTrigger(PxTriggerPair*, PxU32) override {}
    void onConstraintBreak(PxConstraintInfo*, PxU32 n) override { breaks += int(n); }
    int breaks = 0;
};

// Hangs a weight from a world anchor at y = 10 by each kind of joint, loads it for two seconds
// within the break force, then overloads it. The first half shows that the joint holds its limit
// while carrying a real force, the second that it breaks exactly once and lets go.
TEST_F(JointTest, EachJointKindHoldsItsLimitUnderLoadAndBreaksAboveItsForce)
{
    struct Case
    {
        const char* name;
        PxJoint* (*make)(PxPhysics&, PxRigidActor*);
        // The joint's own reach plus 0.05 for solver give. The distance joint allows 1.5, for
        // example, so its case has 1.55.
        PxReal maxDrop; // how far below the anchor the weight may hang
        PxReal startY;
    };
    const Case cases[] = {
        {"fixed",
         [](PxPhysics& p, PxRigidActor* b) -> PxJoint* {
             // A null first actor stands for the world, so the first frame is a fixed point in
             // world space.
             return PxFixedJointCreate(p, nullptr, PxTransform(PxVec3(0, 10, 0)), b, PxTransform(PxVec3(0)));
         },
         0.05f, 10.0f},
        {"spherical with cone",
         [](PxPhysics& p, PxRigidActor* b) -> PxJoint* {
             // The body's frame is 1 above its centre, so the centre hangs at y = 9 when the joint
             // is satisfied, which is also where this case starts.
             auto* j =
                 PxSphericalJointCreate(p, nullptr, PxTransform(PxVec3(0, 10, 0)), b, PxTransform(PxVec3(0, 1, 0)));
             j->setLimitCone(PxJointLimitCone(0.5f, 0.5f));
             j->setSphericalJointFlag(PxSphericalJointFlag::eLIMIT_ENABLED, true);
             return j;
         },
         1.05f, 9.0f},
        {"revolute",
         [](PxPhysics& p, PxRigidActor* b) -> PxJoint* {
             auto* j =
                 PxRevoluteJointCreate(p, nullptr, PxTransform(PxVec3(0, 10, 0)), b, PxTransform(PxVec3(0, 1, 0)));
             j->setLimit(PxJointAngularLimitPair(-0.3f, 0.3f));
             j->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
             return j;
         },
         1.05f, 9.0f},
        {"prismatic along y",
         [](PxPhysics& p, PxRigidActor* b) -> PxJoint* {
             // A prismatic joint slides along its frame's x axis. Turning both frames by -90
             // degrees about z points that axis straight down, so a positive travel is a drop and
             // the limit 0 to 2 lets the weight sink to y = 8.
             const PxQuat xToMinusY(-PxHalfPi, PxVec3(0, 0, 1));
             auto* j = PxPrismaticJointCreate(p, nullptr, PxTransform(PxVec3(0, 10, 0), xToMinusY), b,
                                              PxTransform(PxVec3(0), xToMinusY));
             j->setLimit(PxJointLinearLimitPair(PxTolerancesScale(), 0, 2));
             j->setPrismaticJointFlag(PxPrismaticJointFlag::eLIMIT_ENABLED, true);
             return j;
         },
         2.05f, 9.0f},
        {"distance",
         [](PxPhysics& p, PxRigidActor* b) -> PxJoint* {
             auto* j = PxDistanceJointCreate(p, nullptr, PxTransform(PxVec3(0, 10, 0)), b, PxTransform(PxVec3(0)));
             j->setMaxDistance(1.5f);
             j->setDistanceJointFlag(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED, true);
             return j;
         },
         1.55f, 8.52f},
        {"D6 with linear limit on y",
         [](PxPhysics& p, PxRigidActor* b) -> PxJoint* {
             // A new D6 joint has all its axes locked. Only y is opened here, and its limit of 1
             // lets the weight settle at y = 9.
             auto* j = PxD6JointCreate(p, nullptr, PxTransform(PxVec3(0, 10, 0)), b, PxTransform(PxVec3(0)));
             j->setMotion(PxD6Axis::eY, PxD6Motion::eLIMITED);
             j->setLinearLimit(PxJointLinearLimit(PxTolerancesScale(), 1.0f));
             return j;
         },
         1.05f, 9.5f},
    };
    for (const Case& c : cases) {
        // Made anew for each kind so that the count starts at zero. The scene is released before
        // it goes out of scope.
        BreakRecorder rec;
        makeScene(nullptr, &rec);
        PxRigidDynamic* w = weight({0, c.startY, 0}, 10);
        PxJoint* j = c.make(physics(), w);
        ASSERT_NE(j, nullptr) << c.name;
        // With the extra 200 added below, the steady load is about 298, well under 1000.
        j->setBreakForce(1000, 1000); // the weight is about 98
        for (int i = 0; i < 120; ++i) {
            step(1);
            // A force lasts for one step only, so it is added again each time round.
            w->addForce(PxVec3(0, -200, 0)); // extra load
        }
        EXPECT_GT(w->getGlobalPose().p.y, 10 - c.maxDrop) << c.name;
        EXPECT_FALSE(j->getConstraintFlags().isSet(PxConstraintFlag::eBROKEN)) << c.name;
        PxVec3 f, t;
        j->getConstraint()->getForce(f, t);
        // Shows that the joint really bears the load and that the weight is not merely still on
        // its way down.
        EXPECT_GT(f.magnitude(), 50.0f) << c.name;
        // Well above the break force: the joint breaks once and the weight falls free.
        w->addForce(PxVec3(0, -200000, 0));
        step(1);
        EXPECT_TRUE(j->getConstraintFlags().isSet(PxConstraintFlag::eBROKEN)) << c.name;
        // Half a second of free fall is already about 1.2 under gravity alone, and the shove adds
        // to it, so the weight must end more than 1 below its deepest held position.
        step(30);
        EXPECT_LT(w->getGlobalPose().p.y, 10 - c.maxDrop - 1) << c.name;
        EXPECT_EQ(rec.breaks, 1) << c.name;
        j->release();
        m_scene->release();
        m_scene = nullptr;
    }
}

// A D6 joint free about its swing1 (y) axis alone is a hinge: the body turns on round it past a
// quarter turn either way, however its frame is set about the axis (a door's frame is yawed by 45
// degrees), without being thrown back, and stays on the axis.
TEST_F(JointTest, AD6FreeOnlyAboutItsSwingAxisTurnsRoundPastAQuarterTurn)
{
    for (int k = 0; k < 6; ++k) {
        // Six runs: k % 3 picks a yaw of -45, 0 or 45 degrees and k < 3 picks the direction. For k
        // = 5 the yaw is 45 degrees and the turn is negative.
        const PxReal frameYaw = (k % 3 - 1) * PxPi / 4, way = k < 3 ? 1.0f : -1.0f;
        makeScene();
        PxRigidDynamic* w = weight({0, 10, 0}, 10);
        // Only the body's frame is yawed, so the joint starts at an angle of up to 45 degrees
        // while the body itself is unturned.
        auto* j = PxD6JointCreate(physics(), nullptr, PxTransform(PxVec3(0, 10, 0)), w,
                                  PxTransform(PxVec3(0), PxQuat(frameYaw, PxVec3(0, 1, 0))));
        ASSERT_NE(j, nullptr);
        for (PxD6Axis::Enum axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ, PxD6Axis::eTWIST, PxD6Axis::eSWING2})
            j->setMotion(axis, PxD6Motion::eLOCKED);
        j->setMotion(PxD6Axis::eSWING1, PxD6Motion::eFREE);
        // Damping would slow the spin by itself and blur the check on the slowest speed.
        w->setAngularDamping(0);
        w->setAngularVelocity(PxVec3(0, 1.5f * way, 0));
        // Two seconds at 1.5 rad/s: nearly 172 degrees, the turn added up step by step.
        PxReal turned = 0, slowest = 10;
        PxQuat last = w->getGlobalPose().q;
        for (int i = 0; i < 120; ++i) {
            step(1);
            const PxQuat now = w->getGlobalPose().q;
            // The turn from the last pose to this one, in world space. A step at 1.5 rad/s is
            // 0.025 rad, far from the half turn where the short way round becomes ambiguous, so
            // the sum keeps growing where a single angle could wrap.
            const PxQuat delta = now * last.getConjugate();
            // The step's turn, the short way round (a quaternion and its negative are one turn).
            turned += 2.0f * std::atan2(delta.w < 0 ? -delta.y : delta.y, std::fabs(delta.w)) * way;
            slowest = std::min(slowest, w->getAngularVelocity().y * way);
            last = now;
        }
        EXPECT_GT(turned, 2.6f) << "frame yaw " << frameYaw << ", way " << way
                                << ": round past a quarter turn, not thrown back";
        EXPECT_GT(slowest, 1.2f) << "frame yaw " << frameYaw << ", way " << way << ": nothing turns it back";
        EXPECT_LT((w->getGlobalPose().p - PxVec3(0, 10, 0)).magnitude(), 0.05f) << "on its axis";
        // The body's up axis may lean by no more than about 2.6 degrees, as cos 2.6° is about
        // 0.999.
        const PxVec3 up = w->getGlobalPose().q.rotate(PxVec3(0, 1, 0));
        EXPECT_GT(up.y, 0.999f) << "upright: the locked axes hold";
        j->release();
        m_scene->release();
        m_scene = nullptr;
    }
}

// Reports every touch between shapes, found or persisting.
PxFilterFlags touchShader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                          PxPairFlags& flags, const void*, PxU32)
{
    // onContact is called only for pairs that ask for it. Asking for persisting touches as well
    // gives a report on each step of contact, not just on the first.
    flags = PxPairFlag::eCONTACT_DEFAULT | PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
    return PxFilterFlag::eDEFAULT;
}

// Counts touch reports for one pair of actors, whichever of the two comes first in the header.
// Until both pointers are set no pair matches.
struct TouchCounter : PxSimulationEventCallback
{
    void onContact(const PxContactPairHeader& h, const PxContactPair* pairs, PxU32 n) override
    {
        if ((h.actors[0] != a || h.actors[1] != b) && (h.actors[0] != b || h.actors[1] != a))
            return;
        for (PxU32 i = 0; i < n; ++i)
            if (pairs[i].events & (PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS))
                ++touches;
    }
    void onTrigger(PxTriggerPair*, PxU32) override {}
    const PxRigidActor* a = nullptr;
    const PxRigidActor* b = nullptr;
    int touches = 0;
};

// Steps one overlapping pair through four states: joint with collision off, switched on, switched
// off again, and joint released. Each state is judged twice, by the touch count and by whether the
// boxes were pushed apart, for a static, a kinematic and a dynamic partner.
TEST_F(JointTest, ClearedCollisionFlagKeepsJointedActorsApartWhateverTheirKinds)
{
    enum Kind
    {
        kStatic,
        kKinematic,
        kDynamic
    };
    const struct
    {
        const char* name;
        Kind partner;
    } cases[] = {{"static", kStatic}, {"kinematic", kKinematic}, {"dynamic", kDynamic}};
    for (const auto& c : cases) {
        TouchCounter touches;
        makeScene(touchShader, &touches);
        // Two unit boxes sunk 0.3 into each other, free of gravity: only contact moves them.
        PxRigidActor* partner = nullptr;
        if (c.partner == kStatic) {
            partner = addStaticBox(PxVec3(0), PxVec3(0.5f));
        } else {
            PxRigidDynamic* d = addBox(PxVec3(0), PxVec3(0.5f));
            d->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
            d->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, c.partner == kKinematic);
            partner = d;
        }
        PxRigidDynamic* mover = addBox(PxVec3(0, 0.7f, 0), PxVec3(0.5f));
        mover->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        touches.a = partner;
        touches.b = mover;
        // Measured between the two centres, since a dynamic partner is pushed away as well.
        const auto gap = [&] { return mover->getGlobalPose().p.y - partner->getGlobalPose().p.y; };
        // Restores the starting overlap relative to where the partner is now. Velocities left from
        // the last separation must go too, or the boxes would drift apart with no contact. Only a
        // dynamic partner has such a velocity to clear, and the cast is valid in that case.
        const auto sinkAgain = [&] {
            mover->setGlobalPose(PxTransform(partner->getGlobalPose().p + PxVec3(0, 0.7f, 0)));
            mover->setLinearVelocity(PxVec3(0));
            mover->setAngularVelocity(PxVec3(0));
            if (c.partner == kDynamic) {
                static_cast<PxRigidDynamic*>(partner)->setLinearVelocity(PxVec3(0));
                static_cast<PxRigidDynamic*>(partner)->setAngularVelocity(PxVec3(0));
            }
        };
        // A loose tether: it never pulls within the distances here.
        PxDistanceJoint* j =
            PxDistanceJointCreate(physics(), partner, PxTransform(PxVec3(0)), mover, PxTransform(PxVec3(0)));
        ASSERT_NE(j, nullptr) << c.name;
        j->setMaxDistance(5);
        j->setDistanceJointFlag(PxDistanceJointFlag::eMAX_DISTANCE_ENABLED, true);
        // Collision between jointed actors is off unless asked for, and the first phase relies on
        // that default.
        ASSERT_FALSE(j->getConstraintFlags().isSet(PxConstraintFlag::eCOLLISION_ENABLED)) << c.name;

        step(60);
        EXPECT_EQ(touches.touches, 0) << c.name;
        EXPECT_NEAR(gap(), 0.7f, 0.01f) << c.name << ": collision off, yet pushed apart";

        // Collision on: the boxes touch and part, even though nothing moved to find the pair.
        j->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, true);
        step(60);
        EXPECT_GT(touches.touches, 0) << c.name;
        // Boxes of half size 0.5 are clear of each other at a gap of 1.0, so 0.95 allows a little
        // remaining overlap.
        EXPECT_GT(gap(), 0.95f) << c.name << ": collision on, yet still sunk";

        // Off again while touching: the touch ends at once.
        sinkAgain();
        j->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, false);
        step(2);
        // Reports from the two steps around the switch are dropped. From here on a single one
        // fails the test.
        touches.touches = 0;
        step(60);
        EXPECT_EQ(touches.touches, 0) << c.name;
        EXPECT_NEAR(gap(), 0.7f, 0.01f) << c.name << ": collision off again, yet pushed apart";

        // Without the joint they collide.
        j->release();
        // The boxes are still 0.7 apart from the phase before, so they need no resetting, and the
        // count is still zero.
        step(60);
        EXPECT_GT(touches.touches, 0) << c.name;
        EXPECT_GT(gap(), 0.95f) << c.name << ": joint released, yet still sunk";
        m_scene->release();
        m_scene = nullptr;
    }
}

TEST_F(JointTest, InvalidLimitsAreRefused)
{
    makeScene();
    PxRigidDynamic* w = weight({0, 1, 0}, 1);
    PxRevoluteJoint* j =
        PxRevoluteJointCreate(physics(), nullptr, PxTransform(PxVec3(0, 2, 0)), w, PxTransform(PxVec3(0, 1, 0)));
    ASSERT_NE(j, nullptr);
    // An empty range with a positive contact distance is not a valid limit.
    const PxJointAngularLimitPair empty(0.785f, 0.785f, 0.05f);
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(PxJointLimitCone(0, 0.5f).isValid());
    // No contact distance is passed, so this checks the default, 0.1 for a range of about 1.05
    // rad.
    EXPECT_NEAR(PxJointAngularLimitPair(-0.5236f, 0.5236f).contactDistance, 0.1f, 1e-6f);
    // One null actor means the world, as in the joint above, but two leave nothing to hold and
    // give no joint.
    EXPECT_EQ(PxD6JointCreate(physics(), nullptr, PxTransform(), nullptr, PxTransform()), nullptr);
    j->release();
}

} // namespace
} // namespace pxtest
