/*
 * Drives capsule and box controllers through short scripted walks in a small scene and checks
 * where they end up and what they report. The fixture builds the scene, the ground and the
 * controller manager; helper methods make a controller standing at a given foot position and move
 * it frame by frame. move() applies only the displacement it is given, so each test supplies its
 * own downward part in place of gravity. Shape and controller hits from the fixture's controllers
 * gather in one shared recorder, which keeps growing through a test unless the test clears it.
 */
#include "PhysicsTestWorld.h"

#include "platform/physics/PxController.h"

#include <limits>

namespace pxtest {
namespace {

struct Hits : PxUserControllerHitReport
{
    void onShapeHit(const PxControllerShapeHit& h) override { shapes.push_back(h.actor); }
    void onControllerHit(const PxControllersHit& h) override { controllers.push_back(h.other); }
    void onObstacleHit(const PxControllerObstacleHit&) override {}
    // Pointers in the order reported, so back() is the latest hit; they serve for identity checks
    // only.
    std::vector<PxRigidActor*> shapes;
    std::vector<PxController*> controllers;
};

// Without the ride flag for shapes a controller would not be carried by the platform it stands on.
// Other controllers are slid along, and obstacles get no flags.
struct RideAll : PxControllerBehaviorCallback
{
    PxControllerBehaviorFlags getBehaviorFlags(const PxShape&, const PxActor&) override
    {
        return PxControllerBehaviorFlag::eCCT_CAN_RIDE_ON_OBJECT;
    }
    PxControllerBehaviorFlags getBehaviorFlags(const PxController&) override
    {
        return PxControllerBehaviorFlag::eCCT_SLIDE;
    }
    PxControllerBehaviorFlags getBehaviorFlags(const PxObstacle&) override { return {}; }
};

class ControllerTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // The order matters: the ground goes into the scene made just before it, and the manager
        // is bound to that scene.
        PhysicsTest::SetUp();
        makeScene();
        addGround();
        m_manager = PxCreateControllerManager(*m_scene);
    }
    // The foot is the lowest point including the contact offset, so the centre ends up 0.05 + 0.4
    // + 0.5 = 0.95 above it. The foot is placed after creation because the description is left
    // without a position.
    PxController* capsule(const PxVec3& foot, PxReal stepOffset = 0.5f)
    {
        PxCapsuleControllerDesc d;
        d.radius = 0.4f;
        d.height = 1.0f;
        d.stepOffset = stepOffset;
        d.contactOffset = 0.05f;
        // The limit is the cosine of the steepest walkable angle: 0.785 rad is about 45 degrees,
        // giving about 0.707.
        d.slopeLimit = std::cos(0.785f);
        d.nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING_AND_FORCE_SLIDING;
        d.reportCallback = &m_hits;
        d.behaviorCallback = &m_behaviour;
        d.material = &material();
        PxController* c = m_manager->createController(d);
        c->setFootPosition(toExtended(foot));
        return c;
    }
    // Adds a fall of 0.2 to each frame's step, so a standing controller is pressed onto its
    // support. The flags returned are those of the last move alone, and empty when frames is 0.
    PxControllerCollisionFlags walk(PxController* c, const PxVec3& perFrame, int frames)
    {
        PxControllerCollisionFlags f;
        for (int i = 0; i < frames; ++i)
            f = c->move(perFrame + PxVec3(0, -0.2f, 0), 1e-4f, 1.0f / 60, PxControllerFilters());
        return f;
    }
    PxControllerManager* m_manager = nullptr;
    Hits m_hits;
    RideAll m_behaviour;
};

TEST_F(ControllerTest, StandsOnGroundWithFootAtContactOffset)
{
    // Starts 1 m up; at 0.2 per frame it lands after about five of the 20 frames, and the rest
    // check that it stays put.
    PxController* c = capsule({0, 1, 0});
    const PxControllerCollisionFlags f = walk(c, PxVec3(0), 20);
    EXPECT_TRUE(f.isSet(PxControllerCollisionFlag::eCOLLISION_DOWN));
    EXPECT_NEAR(c->getFootPosition().y, 0.0f, 0.02f);
    EXPECT_EQ(c->getActor()->getNbShapes(), 1u);
    PxShape* s;
    c->getActor()->getShapes(&s, 1);
    // userData holds a marker number here, not the address of an object, hence the comparison as
    // an integer.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s->userData.get()), kControllerShapeMarker);
}

TEST_F(ControllerTest, UpDirectionTurnsTheControllerAndItsPasses)
{
    addStaticBox({-0.5f, 5, 0}, {0.5f, 5, 5}); // a wall whose face at x = 0 becomes the floor
    PxController* c = capsule({3, 5, 0});
    c->setUpDirection(PxVec3(1, 0, 0));
    // The foot is measured along the up direction, so it has to be placed again after the turn;
    // the centre then lies 0.95 further along x, not y.
    c->setFootPosition(PxExtendedVec3(3, 5, 0));
    EXPECT_NEAR(c->getPosition().x, 3 + 0.4f + 0.5f + 0.05f, 1e-4);
    PxControllerCollisionFlags f;
    // walk() would not do here: its fall along -y would now be a sideways push. 30 steps of 0.2
    // cover 6 m, twice the distance to the wall, and y must stay at 5 throughout.
    for (int i = 0; i < 30; ++i)
        f = c->move(PxVec3(-0.2f, 0, 0), 1e-4f, 1.0f / 60, PxControllerFilters());
    EXPECT_TRUE(f.isSet(PxControllerCollisionFlag::eCOLLISION_DOWN));
    EXPECT_NEAR(c->getFootPosition().x, 0.0, 0.02);
    EXPECT_NEAR(c->getFootPosition().y, 5.0, 1e-3);
}

TEST_F(ControllerTest, ClimbsStepBelowStepOffsetAndStopsAtHigherOne)
{
    struct Case
    {
        PxReal stepHeight;
        // The two heights lie on either side of the default step offset of 0.5.
        bool climbs;
    } cases[] = {{0.3f, true}, {0.9f, false}};
    for (const Case& k : cases) {
        // The box spans x = 2 to 4 with its top at stepHeight. The walk asks for 80 * 0.05 = 4 m,
        // so a climbing controller gets well onto it, while a blocked one stops near 2 - 0.4 -
        // 0.05 = 1.55.
        PxRigidStatic* step = addStaticBox({3, k.stepHeight * 0.5f, 0}, {1, k.stepHeight * 0.5f, 2});
        PxController* c = capsule({0, 0, 0});
        walk(c, PxVec3(0.05f, 0, 0), 80);
        const PxExtendedVec3 foot = c->getFootPosition();
        if (k.climbs) {
            EXPECT_NEAR(foot.y, k.stepHeight, 0.05f) << k.stepHeight;
            EXPECT_GT(foot.x, 2.5) << k.stepHeight;
        } else {
            EXPECT_NEAR(foot.y, 0.0f, 0.05f) << k.stepHeight;
            EXPECT_LT(foot.x, 2.0) << k.stepHeight;
            EXPECT_NE(std::find(m_hits.shapes.begin(), m_hits.shapes.end(), step), m_hits.shapes.end());
        }
        // Both go before the next case, which starts from the same place with a box of its own.
        c->release();
        step->release();
    }
}

TEST_F(ControllerTest, SlidesDownSlopeSteeperThanItsLimit)
{
    // A positive turn about z lifts the +x end. The walk below has no sideways part, so all
    // movement along x has to come from sliding.
    const PxQuat tilt(0.9f, PxVec3(0, 0, 1)); // about 52 degrees, steeper than the 45 degree limit
    addStaticBox({0, 2, 0}, {4, 0.2f, 2}, tilt);
    PxController* c = capsule({-0.5f, 5, 0});
    walk(c, PxVec3(0), 120);
    // The slope falls towards -x; the controller ends lower and further down it.
    EXPECT_LT(c->getFootPosition().x, -1.5);
}

TEST_F(ControllerTest, RidesMovingPlatformAndReportsHits)
{
    PxRigidDynamic* platform = addBox({0, 0.5f, 0}, {2, 0.25f, 2});
    // As a kinematic body it follows its targets instead of falling, and setKinematicTarget()
    // below depends on this flag.
    platform->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxController* c = capsule({0, 0.8f, 0});
    walk(c, PxVec3(0), 5);
    // The platform's top is at 0.5 + 0.25 = 0.75, just under the starting foot height of 0.8.
    EXPECT_NEAR(c->getFootPosition().y, 0.75f, 0.05f);
    EXPECT_FALSE(m_hits.shapes.empty());
    EXPECT_EQ(m_hits.shapes.back(), platform);
    for (int i = 1; i <= 60; ++i) {
        platform->setKinematicTarget(PxTransform(PxVec3(i * 0.02f, 0.5f + i * 0.01f, 0)));
        // The step carries the platform to its target first; only then can the controller's move
        // pick up that displacement. At i = 60 the platform has gone 1.2 along x and its top is at
        // 1.1 + 0.25 = 1.35, which is where the foot is expected.
        step(1);
        walk(c, PxVec3(0), 1);
    }
    EXPECT_NEAR(c->getFootPosition().x, 1.2, 0.1);
    EXPECT_NEAR(c->getFootPosition().y, 1.35, 0.1);
}

TEST_F(ControllerTest, ControllersBlockEachOtherAndInteractionsSeparateThem)
{
    PxController* a = capsule({0, 0, 0});
    PxController* b = capsule({2, 0, 0});
    // Unhindered, a would travel 3 m and pass b at x = 2. The two radii alone keep the centres 0.8
    // apart, so it has to stop near 1.2.
    walk(a, PxVec3(0.05f, 0, 0), 60);
    EXPECT_LT(a->getPosition().x, 1.3);
    EXPECT_FALSE(m_hits.controllers.empty());
    // Puts the centres 0.3 apart, an overlap of 0.5 that no move() has had a chance to resolve.
    b->setPosition(toExtended(toVec3(a->getPosition()) + PxVec3(0.3f, 0, 0)));
    // Drops the hits from the walk, so that the count below covers computeInteractions() alone.
    m_hits.controllers.clear();
    m_manager->computeInteractions(1.0f / 60);
    EXPECT_GT(b->getPosition().x - a->getPosition().x, 0.79);
    EXPECT_EQ(m_hits.controllers.size(), 2u); // each hears of the other
}

TEST_F(ControllerTest, BoxControllerWithFilterIgnoresFilteredShapes)
{
    PxBoxControllerDesc d;
    d.halfHeight = 0.9f;
    d.halfSideExtent = 0.3f;
    d.halfForwardExtent = 0.3f;
    d.stepOffset = 0.2f;
    d.contactOffset = 0.05f;
    d.reportCallback = &m_hits;
    d.material = &material();
    PxController* c = m_manager->createController(d);
    ASSERT_NE(c, nullptr);
    c->setFootPosition(PxExtendedVec3(0, 0, 0));
    // Half height plus contact offset: 0.9 + 0.05.
    EXPECT_NEAR(c->getPosition().y, 0.95, 1e-5);
    PxRigidStatic* wall = addStaticBox({2, 1, 0}, {0.2f, 1, 2});
    // A local struct cannot use the function's local variables, so the wall is handed over through
    // a member. Everything else still blocks, which keeps the ground under the controller.
    struct IgnoreWall : PxQueryFilterCallback
    {
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor* a, PxHitFlags&) override
        {
            return a == wall ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override
        {
            return PxQueryHitType::eBLOCK;
        }
        PxRigidActor* wall = nullptr;
    } filter;
    filter.wall = wall;
    PxControllerFilters blocked, passing(nullptr, &filter);
    for (int i = 0; i < 40; ++i)
        c->move(PxVec3(0.05f, -0.1f, 0), 1e-4f, 1.0f / 60, blocked);
    // The wall's near face is at 1.8, so the box stops near 1.8 - 0.3 - 0.05 = 1.45, although 40
    // steps ask for 2 m. The second walk goes on from there, through the wall, to about 3.45.
    EXPECT_LT(c->getPosition().x, 1.6);
    for (int i = 0; i < 40; ++i)
        c->move(PxVec3(0.05f, -0.1f, 0), 1e-4f, 1.0f / 60, passing);
    EXPECT_GT(c->getPosition().x, 2.5);
    // A negative or zero size is refused.
    PxCapsuleControllerDesc bad;
    bad.radius = 0;
    EXPECT_EQ(m_manager->createController(bad), nullptr);
}

TEST_F(ControllerTest, SizesBeyondTheGeometryLimitsAreRefused)
{
    constexpr PxReal kInf = std::numeric_limits<PxReal>::infinity();
    PxCapsuleControllerDesc desc;
    desc.radius = kInf;
    EXPECT_EQ(m_manager->createController(desc), nullptr);
    // Back to a good radius, so that the contact offset is the only infinite value left.
    desc.radius = 0.4f;
    desc.contactOffset = kInf;
    EXPECT_EQ(m_manager->createController(desc), nullptr);
    PxBoxControllerDesc box;
    // Finite, yet still too large: the check is against a limit, not just for infinity.
    box.halfHeight = 2e5f;
    EXPECT_EQ(m_manager->createController(box), nullptr);
    // A live controller keeps its size and its shape when asked for one beyond the limits.
    auto* c = static_cast<PxCapsuleController*>(capsule({0, 1, 0}));
    // NaN compares false with everything, so a plain "greater than the limit" test would let it
    // through.
    for (PxReal r : {kInf, 1e30f, std::numeric_limits<PxReal>::quiet_NaN()})
        EXPECT_FALSE(c->setRadius(r)) << r;
    EXPECT_FALSE(c->setHeight(kInf));
    EXPECT_EQ(c->getRadius(), 0.4f);
    EXPECT_EQ(c->getActor()->getNbShapes(), 1u);
    // An accepted size must leave one shape on the actor too, not add a second beside the old one.
    EXPECT_TRUE(c->setRadius(0.5f));
    EXPECT_EQ(c->getActor()->getNbShapes(), 1u);
}

} // namespace
} // namespace pxtest

namespace pxtest {
namespace {

// The player's controller as the game builds it: no step offset of its own, a wide contact
// offset and every slope walkable.
class SeamWalkTest : public ControllerTest
{
protected:
    // Centre height above the foot is 0.1 + 0.5 + 1.1 = 1.7. No behaviour callback is set, unlike
    // in capsule().
    PxController* playerCapsule(const PxVec3& foot)
    {
        PxCapsuleControllerDesc d;
        d.radius = 0.5f;
        d.height = 2.2f;
        d.stepOffset = 0.0f;
        d.contactOffset = 0.1f;
        d.slopeLimit = 0.0f;
        d.nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING_AND_FORCE_SLIDING;
        d.reportCallback = &m_hits;
        d.material = &material();
        PxController* c = m_manager->createController(d);
        c->setFootPosition(toExtended(foot));
        return c;
    }
};

TEST_F(SeamWalkTest, WalkingOverTheSeamOfFlushBoxesKeepsMoving)
{
    // Ground boxes standing on the plane, their tops at y = 1: a wide one with a thin patch set
    // beside it, the patch's top flush with it, a hair above it or reaching over its edge.
    struct Case
    {
        const char* name;
        PxReal patchTop;
        PxReal patchStart;
        PxVec3 step;
    } cases[] = {
        {"flush", 1.0f, 2.0f, {0.4f, 0, 0}},
        {"flush, a short step", 1.0f, 2.0f, {0.13f, 0, 0}},
        {"flush, walked across at a slant", 1.0f, 2.0f, {0.3f, 0, 0.2f}},
        {"raised 2 mm", 1.002f, 2.0f, {0.4f, 0, 0}},
        {"overlapping", 1.0f, 1.5f, {0.4f, 0, 0}},
        {"slow", 1.0f, 2.0f, {0.01f, 0, 0}},
    };
    for (const Case& k : cases) {
        // Spans x = -28 to 2, so a patch starting at 2 meets it edge to edge and one starting at
        // 1.5 overlaps it by half a metre.
        PxRigidStatic* ground = addStaticBox({-13, 0.5f, 0}, {15, 0.5f, 15});
        PxRigidStatic* patch = addStaticBox({k.patchStart + 2, k.patchTop - 0.05f, 0}, {2, 0.05f, 5});
        // Set down as a teleport leaves it: its contact shell half sunk into the ground, where
        // the moves leave it (within the contact offset counts as touching).
        PxController* c = playerCapsule({0, 0.95f, 0});
        // As the character moves it: the walk and the fall as moves of their own.
        const int frames = static_cast<int>(4.0f / k.step.x) + 1;
        for (int i = 0; i < frames; ++i) {
            c->move(k.step, 1e-4f, 1.0f / 60, PxControllerFilters());
            c->move(PxVec3(0, -0.008f, 0), 1e-4f, 1.0f / 60, PxControllerFilters());
        }
        EXPECT_GT(c->getFootPosition().x, 3.5) << k.name;
        // On the patch (settling back from the lip it rode over), its contact shell no deeper in
        // it than at the start.
        EXPECT_GT(c->getFootPosition().y, k.patchTop - 0.05 - 1e-3) << k.name;
        EXPECT_LT(c->getFootPosition().y, k.patchTop + 0.01) << k.name;
        c->release();
        patch->release();
        ground->release();
    }
}

} // namespace
} // namespace pxtest
