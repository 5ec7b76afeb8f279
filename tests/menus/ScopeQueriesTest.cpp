// What the scope sees: its query filter's answer for each kind of object, and the combined
// line-of-sight query (two rays and the widening sphere sweeps) over real bodies.
#include "menus/ScopeQueries.h"

#include "PhysicsObjectFixture.h"

#include "gameplay/PlayerObject.h"
#include "scene/ClassObject.h"

#include <gtest/gtest.h>

#include <limits>

using irr::core::vector3df;

namespace {

// A cast that meets nothing leaves exactly this distance in its record, so the tests below compare
// it with equality instead of a tolerance.
constexpr float kNoHit = std::numeric_limits<float>::max();

class ScopeQueriesTest : public phystest::PhysicsObjectFixture
{
protected:
    // The filter is one shared instance that outlives each test, so its tag is set up again here,
    // after the base fixture has done its own set-up.
    void SetUp() override
    {
        PhysicsObjectFixture::SetUp();
        ScopeQueryFilter::instance().initTag();
    }
    // Player 0 is cleared first, so the run state holds no pointer to a player of this scene while
    // the base fixture takes the scene down.
    void TearDown() override
    {
        runState().setPlayer(nullptr, 0);
        PhysicsObjectFixture::TearDown();
    }

    // A box of the full size given.
    PhysicsObject* body(const vector3df& at, const vector3df& size, const char* state, bool pickable,
                        irr::scene::ISceneNode* parent = nullptr)
    {
        // Gravity is off, so a Dynamic body is not pulled from the position that the expected
        // distances are worked out from.
        return load(
            [&](irr::io::IAttributes* a) {
                a->addEnum("PhysicsState", state, physicsStateLiterals);
                a->addVector3d("BoxExtents", size);
                a->addVector3d("Position", at);
                a->addBool("IsPickable", pickable);
                a->addBool("DisableGravity", true);
            },
            parent);
    }
    // `half` is half an edge and is doubled for the box. With the default 0.5 the cube is 1 unit
    // wide, so a creature at z 20 has its front face at z 19.5.
    PhysicsObject* creature(const vector3df& at, float half = 0.5f)
    {
        return body(at, vector3df(half, half, half) * 2.0f, "Dynamic", true);
    }

    // Asks the filter directly, with no scene query. The filter data is empty and the actor is
    // null, so the answer has to come from the shape and the record behind it.
    px::PxQueryHitType::Enum answerFor(px::PxShape* shape)
    {
        px::PxHitFlags flags;
        return ScopeQueryFilter::instance().preFilter(px::PxFilterData(), shape, nullptr, flags);
    }
    px::PxQueryHitType::Enum answerFor(PhysicsObject* object)
    {
        // ADD_FAILURE does not leave the function, so a value must still be returned. No test here
        // expects eTOUCH, so the caller's own comparison fails as well.
        if (!object->getActor()) {
            ADD_FAILURE() << "no body for " << object->getName();
            return px::PxQueryHitType::eTOUCH;
        }
        return answerFor(object->getActor()->shapes().front());
    }
};

TEST_F(ScopeQueriesTest, TheFilterLetsTheWorldAndPickableObjectsStopTheRays)
{
    using px::PxQueryHitType;
    // One row per combination of state, flags and tags. `hidden` is the only setting that is not
    // passed as an attribute; it is applied after loading.
    struct Case
    {
        const char* name;
        const char* state;
        bool pickable;
        bool raycastOnly, ignoreRaycast, triggersOnly, hidden;
        const char* tags;
        PxQueryHitType::Enum expected;
    };
    // The rows fix which rule wins. An unpickable object blocks only if it is static, kinematic or
    // ray-only. Ray-only also overrides trigger-only, but ray-ignoring beats ray-only. The ball
    // entrance tag lets the ray through only together with ray-only: the same tag without that
    // flag still blocks.
    const Case cases[] = {
        {"pickable dynamic", "Dynamic", true, false, false, false, false, "", PxQueryHitType::eBLOCK},
        {"unpickable dynamic", "Dynamic", false, false, false, false, false, "", PxQueryHitType::eNONE},
        {"unpickable static", "Static", false, false, false, false, false, "", PxQueryHitType::eBLOCK},
        {"unpickable kinematic", "Kinematic", false, false, false, false, false, "", PxQueryHitType::eBLOCK},
        {"hidden pickable", "Dynamic", true, false, false, false, true, "", PxQueryHitType::eNONE},
        {"trigger-only pickable", "Dynamic", true, false, false, true, false, "", PxQueryHitType::eNONE},
        {"ray-ignoring pickable", "Dynamic", true, false, true, false, false, "", PxQueryHitType::eNONE},
        {"ray-ignoring static", "Static", false, false, true, false, false, "", PxQueryHitType::eNONE},
        {"ray-only unpickable dynamic", "Dynamic", false, true, false, false, false, "", PxQueryHitType::eBLOCK},
        {"ray-only trigger-only", "Dynamic", false, true, false, true, false, "", PxQueryHitType::eBLOCK},
        {"ray-only pickable ball entrance", "Dynamic", true, true, false, false, false, "Door, SpindletBallEntrance",
         PxQueryHitType::eNONE},
        {"ball entrance without ray-only", "Dynamic", true, false, false, false, false, "SpindletBallEntrance",
         PxQueryHitType::eBLOCK},
        {"ray-only and ray-ignoring static", "Static", false, true, true, false, false, "", PxQueryHitType::eNONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsObject* object = load([&](irr::io::IAttributes* a) {
            a->addEnum("PhysicsState", c.state, physicsStateLiterals);
            a->addVector3d("BoxExtents", vector3df(1, 1, 1));
            a->addVector3d("Position", vector3df(0, 0, 10));
            a->addBool("DisableGravity", true);
            a->addBool("IsPickable", c.pickable);
            a->addBool("RaycastOnlyCollision", c.raycastOnly);
            a->addBool("IgnoreRaycastCollision", c.ignoreRaycast);
            a->addBool("CollideOnlyTriggers", c.triggersOnly);
            a->addString("Tags", c.tags);
        });
        if (c.hidden)
            object->setVisible(false);
        EXPECT_EQ(answerFor(object), c.expected);
        // The rows all load at the same place, so each object goes before the next is made.
        object->remove();
    }
}

TEST_F(ScopeQueriesTest, TheFilterPassesHiddenClassesThePlayerAndShapesOfNoObject)
{
    // The root scene node keeps the reference, so the local one can be dropped at once and the
    // pointer used while the node stays in the scene.
    auto* owner = new ClassObject(smgr()->getRootSceneNode(), smgr(), 40);
    owner->drop();
    PhysicsObject* inside = body(vector3df(0, 0, 10), vector3df(1, 1, 1), "Dynamic", true, owner);
    EXPECT_EQ(answerFor(inside), px::PxQueryHitType::eBLOCK) << "shown class";
    // Only the owner is hidden; the body's own flag is untouched. The change from eBLOCK to eNONE
    // therefore shows that the filter looks at the owning class too.
    owner->setVisible(false);
    EXPECT_EQ(answerFor(inside), px::PxQueryHitType::eNONE) << "hidden class";

    // A body whose record names player 0.
    auto* player = new PlayerObject(smgr()->getRootSceneNode(), smgr());
    player->drop();
    // The ball is dynamic, and an unpickable dynamic object gets eNONE anyway. Without this line
    // the first check would fail, and the second would prove nothing about player 0.
    player->setIsPickable(true);
    runState().setPlayer(nullptr, 0); // a new player makes itself player 0
    // The list owns the record and the ball is given only the raw pointer, so the record has to
    // stay in the list for as long as the ball's shape is asked about.
    m_records.push_back(std::make_unique<PhysicsUserData>(player));
    px::PxRigidDynamic* ball = addBall(px::PxVec3(0, 0, 20));
    own(ball, m_records.back().get());
    EXPECT_EQ(answerFor(ball->shapes().front()), px::PxQueryHitType::eBLOCK) << "not yet player 0";
    runState().setPlayer(player, 0);
    EXPECT_EQ(answerFor(ball->shapes().front()), px::PxQueryHitType::eNONE) << "player 0";

    EXPECT_EQ(answerFor(addBall(px::PxVec3(0, 0, 30))->shapes().front()), px::PxQueryHitType::eNONE)
        << "a shape without a record";
}

// A creature at z 20 on the line from the origin to z 100, with a static wall or an unpickable
// prop somewhere on the line, with and without sweeps, for both object kinds.
TEST_F(ScopeQueriesTest, TheLineOfSightStopsAtTheWorldAndPassesLooseProps)
{
    // `creatureSeen` and `distance` are separate because a cast can return null and still fill the
    // record, as it does for a wall.
    struct Case
    {
        const char* name;
        const char* blocker; // state of a box at blockerZ; null for none
        bool blockerPickable;
        float blockerZ;
        bool creatureSeen;
        float distance; // of the record
    };
    // The distances are front faces. The creature is 1 unit deep at z 20, which gives 20 - 0.5 =
    // 19.5; a blocker 1 unit deep at z 10 gives 9.5. The unpickable dynamic prop leaves 19.5
    // because the filter drops it, while the static and kinematic boxes stop the line though they
    // cannot be picked.
    const Case cases[] = {
        {"nothing in between", nullptr, false, 0, true, 19.5f},
        {"wall in front", "Static", false, 10, false, 9.5f},
        {"wall behind", "Static", false, 30, true, 19.5f},
        {"unpickable prop in front", "Dynamic", false, 10, true, 19.5f},
        {"kinematic block in front", "Kinematic", false, 10, false, 9.5f},
    };
    // Each row runs four times, and the expected values do not depend on kinds or sweeps: on the
    // line itself, the spheres must not change what the rays find.
    for (const Case& c : cases)
        for (int kinds : {ScopeDynamic, ScopeStaticAndDynamic})
            for (bool sweeps : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", kinds " << kinds << ", sweeps " << sweeps);
                PhysicsObject* target = creature(vector3df(0, 0, 20));
                PhysicsObject* blocker =
                    c.blocker ? body(vector3df(0, 0, c.blockerZ), vector3df(10, 10, 1), c.blocker, c.blockerPickable)
                              : nullptr;
                ScopeHit hit;
                EXPECT_EQ(castScopeRay(kinds, vector3df(0, 0, 0), vector3df(0, 0, 100), hit, sweeps),
                          c.creatureSeen ? target : nullptr);
                EXPECT_NEAR(hit.distance, c.distance, 0.05f);
                // The segment starts at the origin and runs along z, so the hit's z equals its
                // distance. The normal points back at the viewer, hence -1.
                EXPECT_NEAR(hit.position.Z, c.distance, 0.05f);
                EXPECT_NEAR(hit.normal.Z, -1.0f, 1e-3f);
                // Both boxes go before the next combination, or a leftover wall would stop the
                // following casts.
                target->remove();
                if (blocker)
                    blocker->remove();
            }
}

TEST_F(ScopeQueriesTest, ABallEntranceInFrontIsSeenThrough)
{
    // Static and pickable would each be enough to stop the line at 9.5. Only the tag together with
    // the ray-only flag makes the cast reach the creature at 19.5.
    PhysicsObject* entrance = load([](irr::io::IAttributes* a) {
        a->addEnum("PhysicsState", "Static", physicsStateLiterals);
        a->addVector3d("BoxExtents", vector3df(10, 10, 1));
        a->addVector3d("Position", vector3df(0, 0, 10));
        a->addBool("IsPickable", true);
        a->addBool("RaycastOnlyCollision", true);
        a->addString("Tags", "SpindletBallEntrance");
    });
    // Checked first, because an entrance loaded without its tag would block the line and make the
    // cast below fail for a different reason.
    ASSERT_TRUE(entrance->hasTag(getTagId("SpindletBallEntrance")));
    PhysicsObject* target = creature(vector3df(0, 0, 20));
    ScopeHit hit;
    EXPECT_EQ(castScopeRay(ScopeStaticAndDynamic, vector3df(0, 0, 0), vector3df(0, 0, 100), hit, true), target);
    EXPECT_NEAR(hit.distance, 19.5f, 0.05f);
}

// Small creatures beside the line: the plain rays miss them, the spheres (radius 2 from 27
// units out, radius 3 from 54) meet them; a segment under 60 units has no third sphere.
TEST_F(ScopeQueriesTest, SweepsFindSmallCreaturesBesideTheLine)
{
    // The distance is a range because a sphere touches a box beside the line at a point that
    // depends on its radius. A row that finds nothing has kNoHit at both ends, which pins the
    // distance to exactly that value.
    struct Case
    {
        const char* name;
        vector3df at;
        float length;
        bool found;
        float minDistance, maxDistance;
        int queries; // two rays, then the spheres until one meets something
    };
    // What counts is the gap between the line and the creature's near side, x - 0.3. At x 2.0 the
    // gap is 1.7, within radius 2. At x 2.6 it is 2.3, too far for radius 2 but within radius 3.
    // At x 3.5 it is 3.2, beyond both.
    const Case cases[] = {
        {"near, inside the first sphere", {0.9f, 0, 10}, 100, true, 8.0f, 11.0f, 3},
        {"middle, inside the second sphere", {2.0f, 0, 45}, 100, true, 40.0f, 50.0f, 4},
        {"far, inside the third sphere", {2.6f, 0, 80}, 100, true, 75.0f, 90.0f, 5},
        {"far, beyond every sphere", {3.5f, 0, 80}, 100, false, kNoHit, kNoHit, 5},
        {"second sphere's reach on a short segment", {2.0f, 0, 45}, 50, true, 40.0f, 50.0f, 4},
        {"third sphere's reach on a short segment", {2.6f, 0, 40}, 50, false, kNoHit, kNoHit, 5},
        {"third sphere on a segment of 70", {2.6f, 0, 62}, 70, true, 60.0f, 70.0f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsObject* target = creature(c.at, 0.3f);
        const vector3df end(0, 0, c.length);
        ScopeHit hit;
        // The plain cast comes first to prove that the rays alone miss. Otherwise a ray hit could
        // make a row pass without any sphere.
        EXPECT_EQ(castScopeRay(ScopeDynamic, vector3df(0, 0, 0), end, hit, false), nullptr) << "the ray misses";
        EXPECT_EQ(hit.distance, kNoHit);
        // The counter is a running total, so it is read after the plain cast and only the
        // difference is compared.
        const unsigned long long before = scopeQueryCount();
        EXPECT_EQ(castScopeRay(ScopeDynamic, vector3df(0, 0, 0), end, hit, true), c.found ? target : nullptr);
        EXPECT_EQ(scopeQueryCount() - before, static_cast<unsigned long long>(c.queries));
        EXPECT_GE(hit.distance, c.minDistance);
        EXPECT_LE(hit.distance, c.maxDistance);
        target->remove();
    }
}

// Whatever a sphere meets beyond a static blocker loses to it, so the spheres whose band lies
// behind the blocker are not cast.
TEST_F(ScopeQueriesTest, BehindAWallTheSpheresStopAtIt)
{
    // The wall's front face is at 39.5. The bands starting at 0 and 27 lie before it and the one
    // from 54 behind it, so two rays and two spheres make 4 queries.
    body(vector3df(0, 0, 40), vector3df(10, 10, 1), "Static", false);
    creature(vector3df(2.6f, 0, 80), 0.3f);
    ScopeHit hit;
    const unsigned long long before = scopeQueryCount();
    EXPECT_EQ(castScopeRay(ScopeDynamic, vector3df(0, 0, 0), vector3df(0, 0, 100), hit, true), nullptr);
    EXPECT_EQ(scopeQueryCount() - before, 4u) << "two rays and the spheres in front of the wall";
    EXPECT_NEAR(hit.distance, 39.5f, 0.05f) << "the record keeps the wall";
}

// The nearer of the ray's and the sweeps' answers is taken before asking whether it can be
// picked: a fixed post met by the first sphere beside the line hides the creature on it.
TEST_F(ScopeQueriesTest, TheNearerSweepHitWinsTheChoice)
{
    // The post spans x 0.9 to 1.5, so the rays along x 0 pass it and only a sphere can meet it. It
    // is kinematic because the filter would drop an unpickable dynamic one.
    body(vector3df(1.2f, 0, 5), vector3df(0.6f, 0.6f, 0.6f), "Kinematic", false);
    PhysicsObject* target = creature(vector3df(0, 0, 20));
    ScopeHit hit;
    EXPECT_EQ(castScopeRay(ScopeDynamic, vector3df(0, 0, 0), vector3df(0, 0, 100), hit, true), nullptr);
    // The post stands around z 5 and the creature's face is at 19.5, so a distance under 6 shows
    // that the record holds the post.
    EXPECT_LT(hit.distance, 6.0f);
    // The same scene without sweeps finds the creature, which proves that the post alone hid it.
    EXPECT_EQ(castScopeRay(ScopeDynamic, vector3df(0, 0, 0), vector3df(0, 0, 100), hit, false), target);
    EXPECT_NEAR(hit.distance, 19.5f, 0.05f);
}

TEST_F(ScopeQueriesTest, DegenerateSegmentsAndAMissingSceneFindNothing)
{
    PhysicsObject* target = creature(vector3df(0, 0, 20));
    ScopeHit hit;
    for (bool sweeps : {false, true}) {
        SCOPED_TRACE(sweeps);
        // A value other than kNoHit is put in first, so a cast that returned without resetting the
        // record would be noticed.
        hit.distance = 1.0f;
        EXPECT_EQ(castScopeRay(ScopeStaticAndDynamic, vector3df(0, 0, 20), vector3df(0, 0, 20), hit, sweeps), nullptr)
            << "a zero-length segment inside the creature";
        EXPECT_EQ(hit.distance, kNoHit);
    }

    // Without a physics manager the record must stay as it was, unlike the zero-length segment,
    // which resets the distance. Distinct values in all three fields show any write.
    ScopeHit untouched;
    untouched.position = vector3df(1, 2, 3);
    untouched.normal = vector3df(0, 1, 0);
    untouched.distance = 7.0f;
    setObjectPhysicsManager(nullptr);
    EXPECT_EQ(castScopeRay(ScopeDynamic, vector3df(0, 0, 0), vector3df(0, 0, 100), untouched, true), nullptr);
    // The manager is put back before the checks, so the last cast can find the creature. That cast
    // also shows that the null above came from the missing manager and not from the scene.
    setObjectPhysicsManager(m_physics.get());
    EXPECT_EQ(untouched.position, vector3df(1, 2, 3));
    EXPECT_EQ(untouched.normal, vector3df(0, 1, 0));
    EXPECT_EQ(untouched.distance, 7.0f);
    EXPECT_EQ(castScopeRay(ScopeDynamic, vector3df(0, 0, 0), vector3df(0, 0, 100), untouched, true), target);
}

} // namespace
