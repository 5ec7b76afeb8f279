// The filter words' pair rules, the shared query filter and the scene queries.
#include "PhysicsTestSupport.h"

#include "physics/PhysicsFilter.h"
#include "scene/SceneObject.h"

#include <IImage.h>
#include <IVideoDriver.h>

#include <set>
#include <string>

using namespace phystest;
using irr::core::vector3df;
using px::PxFilterData;
using px::PxVec3;

namespace {

// One row of the pair table: the words of two shapes and the expected verdict. Only shape a can be
// a trigger, and solved is checked only for pairs that are kept.
struct Pair
{
    const char* name;
    PxFilterData a, b;
    bool triggerA;
    bool kept;
    bool solved;
};

} // namespace

TEST(PhysicsFilterShaderTest, PairsCollideByTheirWords)
{
    // In these rows word0 says what a shape is and word1 what it takes. Moving meets static
    // because 1 is in 397 and 2 is in 399; two static bodies part because 2 is not in 397. For
    // layer 2 a match in one direction is enough: its own word1 is 0. A trigger's word1 must take
    // the other shape: 8 is in 397, yet the pair is dropped since 2 is not in 901. The group rows
    // have no word1 at all, so word2 alone decides them.
    const Pair cases[] = {
        {"moving and static", {1, 399, 0, 0}, {2, 397, 0, 0}, false, true, true},
        {"two static bodies", {2, 397, 0, 0}, {2, 397, 0, 0}, false, false, false},
        {"player-only and player", {16, 264, 0, 0}, {258, 415, 0, 0}, false, true, true},
        {"player-only and moving", {16, 264, 0, 0}, {1, 399, 0, 0}, false, false, false},
        {"player-only and static", {16, 264, 0, 0}, {2, 397, 0, 0}, false, false, false},
        {"layer 2 and a moving body that takes it",
         {0x20000000, 0, 0, 0},
         {1, 0x20000000 | 399, 0, 0},
         false,
         true,
         true},
        {"layer 2 and a moving body that does not", {0x20000000, 0, 0, 0}, {1, 399, 0, 0}, false, false, false},
        {"different groups", {1, 0, 3, 0}, {1, 0, 4, 0}, false, true, true},
        {"the same group", {1, 0, 3, 0}, {1, 0, 3, 0}, false, false, false},
        {"trigger volume and moving body", {8, 903, 0, 0}, {1, 399, 0, 0}, true, true, false},
        {"trigger volume and triggers-only", {8, 903, 0, 0}, {512, 8, 0, 0}, true, true, false},
        {"trigger volume and static, ignoring static", {8, 901, 0, 0}, {2, 397, 0, 0}, true, false, false},
        {"trigger words on a simulation shape only report", {8, 903, 0, 0}, {1, 399, 0, 0}, false, true, false},
        {"raycast-only", {0, 0, 0, 0}, {1, 399, 0, 0}, false, false, false},
    };
    for (const Pair& c : cases) {
        px::PxPairFlags flags;
        const px::PxFilterObjectAttributes a = c.triggerA ? px::PxFilterObjectFlag::eTRIGGER : 0;
        const px::PxFilterFlags result = physicsFilterShader(a, c.a, 0, c.b, flags, nullptr, 0);
        EXPECT_EQ(!result.isSet(px::PxFilterFlag::eKILL), c.kept) << c.name;
        if (c.kept)
            EXPECT_EQ(flags.isSet(px::PxPairFlag::eSOLVE_CONTACT), c.solved) << c.name;
        // The order of the two shapes does not matter.
        px::PxPairFlags swapped;
        // The attributes move together with their words, so the trigger is now the second shape.
        // Fresh flags keep the first call's result out of this one.
        const px::PxFilterFlags back = physicsFilterShader(0, c.b, a, c.a, swapped, nullptr, 0);
        EXPECT_EQ(!back.isSet(px::PxFilterFlag::eKILL), c.kept) << c.name << " (swapped)";
    }
}

TEST(PhysicsFilterShaderTest, CharactersAndOptionBitsAddReports)
{
    px::PxPairFlags flags;
    // A character (static body word) against a moving body that characters cannot push.
    px::PxFilterFlags r = physicsFilterShader(0, {128 | 1, 399, 0, 0}, 0, {1, 399 | 1024, 0, 0}, flags, nullptr, 0);
    EXPECT_FALSE(r.isSet(px::PxFilterFlag::eKILL));
    EXPECT_TRUE(flags.isSet(px::PxPairFlag::eNOTIFY_TOUCH_PERSISTS));
    EXPECT_TRUE(flags.isSet(px::PxPairFlag::eMODIFY_CONTACTS));

    // The same flags variable is passed again on purpose: the contact modification set by the
    // first call must be gone afterwards, so the shader has to overwrite the flags and not add to
    // them.
    r = physicsFilterShader(0, {1, 399 | 64 | 0x800, 0, 0}, 0, {2, 397, 0, 0}, flags, nullptr, 0);
    EXPECT_TRUE(r.isSet(px::PxFilterFlag::eCALLBACK));
    EXPECT_TRUE(flags.isSet(px::PxPairFlag::eDETECT_CCD_CONTACT));
    EXPECT_TRUE(flags.isSet(px::PxPairFlag::eNOTIFY_TOUCH_FOUND));
    EXPECT_FALSE(flags.isSet(px::PxPairFlag::eMODIFY_CONTACTS));
}

// Starts a manager and wires the services to the members below. The lambdas read settings, refuses
// and refused at query time, so a test can change them between two casts without wiring anything
// again.
class PhysicsQueryTest : public PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start();
        // An object without an entry gets one with the value 0, which means no special raycast
        // setting.
        physicsServices().raycastSettings = [this](SceneObject* o) { return settings[o]; };
        physicsServices().shouldCollideWith = [this](SceneObject* o, SceneObject* other) {
            // Refusal has a direction: refuses turns down refused, while the question asked the
            // other way round is still answered with yes.
            return !(o == refuses && other == refused);
        };
        // The query filter is shared by the whole program and the base SetUp does not touch it, so
        // its switches are set here to keep tests independent of their order.
        getDefaultQueryFilter().acceptDynamic = false;
        getDefaultQueryFilter().acceptCharacters = false;
        getDefaultQueryFilter().rejectRaycastOnly = false;
        getDefaultQueryFilter().postFilterOn = false;
    }
    // A static wall of an object at x, words (2, 397).
    SceneObject* wall(float x, int typeId = 2013, PxFilterData words = {2, 397, 0, 0})
    {
        PhysicsUserData* record = nullptr;
        SceneObject* object = makeObject(typeId, &record);
        // The wall is really a ball of radius 0.5 centred on the X axis, which is why a ray along
        // that axis meets it 0.5 before x.
        px::PxRigidActor* a =
            m_physics->createActor(px::PxTransform(PxVec3(x, 0, 0)), px::PxTransform(), 0.5f, 1, 0, 0.5f, true, false);
        m_physics->setActorFilterData(a, words.word0, words.word1);
        own(a, record);
        return object;
    }
    SceneObject* hitObject(SceneObject* ignore = nullptr, const std::function<bool(SceneObject*)>& exclude = {})
    {
        // The ray runs along the X axis from -10 to 90, so the visible object with the lowest x in
        // that range wins. Null stands both for a miss and for a query that was refused. The
        // object is found through the shape, so the body must have gone through own().
        px::PxRaycastHit hit;
        if (!m_physics->raycastFiltered({-10, 0, 0}, {1, 0, 0}, 100,
                                        px::PxQueryFlag::eSTATIC | px::PxQueryFlag::eDYNAMIC, hit, ignore, exclude))
            return nullptr;
        return PhysicsManager::getPhysicsObject(hit.shape);
    }
    std::map<SceneObject*, unsigned> settings;
    SceneObject* refuses = nullptr;
    SceneObject* refused = nullptr;
};

TEST_F(PhysicsQueryTest, AFilteredRaycastPassesWhatItMayNotSee)
{
    SceneObject* near = wall(0);
    SceneObject* far = wall(5);
    // This one lies behind the ray's start at -10 and can never be hit; it serves only as the
    // object to ignore.
    SceneObject* me = wall(-20, 2013, {1, 399, 0, 0});
    EXPECT_EQ(hitObject(), near);
    EXPECT_EQ(hitObject(nullptr, [&](SceneObject* o) { return o == near; }), far);
    settings[near] = RaycastIgnored;
    EXPECT_EQ(hitObject(), far);
    // A raycast-only object still blocks until the filter is told to reject such objects.
    settings[near] = RaycastOnly;
    EXPECT_EQ(hitObject(), near);
    getDefaultQueryFilter().rejectRaycastOnly = true;
    EXPECT_EQ(hitObject(), far);
    getDefaultQueryFilter().rejectRaycastOnly = false;
    settings[near] = 0;

    // With an object to ignore the words and both objects' consent decide.
    EXPECT_EQ(hitObject(me), near);
    // One refusal is enough: near turns me down, though me would accept near. The cast without an
    // ignored object has nobody to ask about, so near blocks there again.
    refuses = near;
    refused = me;
    EXPECT_EQ(hitObject(me), far);
    EXPECT_EQ(hitObject(), near);
    // The filter keeps nothing of the query once it is over.
    EXPECT_EQ(getDefaultQueryFilter().ignoreObject, nullptr);
    EXPECT_FALSE(getDefaultQueryFilter().exclude);
}

TEST_F(PhysicsQueryTest, APickableObjectBlocksWhenNothingIsIgnored)
{
    SceneObject* me = wall(-20, 2013, {1, 399, 0, 0});
    // Words that meet nothing: (0x100, 0) against the ray's.
    SceneObject* pickable = wall(0, 2013, {0x100, 0, 0, 0});
    SceneObject* behind = wall(5);
    settings[pickable] = RaycastPickable;
    EXPECT_EQ(hitObject(), pickable);
    // With an object to ignore it blocks like any other: the filtered ray's words (all 0)
    // meet every shape, and both objects' consent decides.
    EXPECT_EQ(hitObject(me), pickable);
    // Here the ignored object is the one that refuses, the reverse of the previous test, so
    // consent is covered in both directions.
    refuses = me;
    refused = pickable;
    EXPECT_EQ(hitObject(me), behind);
    EXPECT_EQ(hitObject(), pickable);
}

TEST_F(PhysicsQueryTest, DynamicObjectsAndCharactersAreSeenOnlyWhenAsked)
{
    PhysicsUserData* record = nullptr;
    SceneObject* ball = makeObject(2013, &record);
    record->physicsState = 2;
    own(addBall(PxVec3(0, 0, 0)), record);
    // The character is the same static body as the wall behind it; only the type id sets it apart.
    // The three objects stand at 0, 3 and 6, so each switch turned on below brings a nearer one
    // into view.
    SceneObject* character = wall(3, 2030);
    SceneObject* far = wall(6);
    EXPECT_EQ(hitObject(), far);
    getDefaultQueryFilter().acceptCharacters = true;
    EXPECT_EQ(hitObject(), character);
    getDefaultQueryFilter().acceptDynamic = true;
    EXPECT_EQ(hitObject(), ball);
    // Shapes of objects that are not physics objects are never hit.
    SceneObject* plain = wall(-5, 2001);
    (void)plain;
    EXPECT_EQ(hitObject(), ball);
}

TEST_F(PhysicsQueryTest, ThePostFilterAsksTheMesh)
{
    SceneObject* near = wall(0);
    SceneObject* far = wall(5);
    irr::core::line3df seen;
    // Saying no for near makes the ray go on to the wall behind it, although the ray did meet
    // near's shape.
    physicsServices().segmentHitsMesh = [&](SceneObject* o, const irr::core::line3df& segment) {
        seen = segment;
        return o != near;
    };
    getDefaultQueryFilter().postFilterOn = true;
    EXPECT_EQ(hitObject(), far);
    EXPECT_EQ(seen.start, vector3df(-10, 0, 0));
    // The mesh is asked about the whole ray, not the part up to the hit: -10 + 100 = 90.
    EXPECT_EQ(seen.end, vector3df(90, 0, 0));
}

TEST_F(PhysicsQueryTest, TheSharedFilterRefusesANestedQuery)
{
    wall(0);
    // This scope holds the shared filter until the test ends. The cast below therefore finds
    // nothing, even with a wall in its path.
    QueryFilterScope outer(nullptr, {0, 0, 0}, {1, 0, 0}, 1);
    ASSERT_TRUE(outer.isValid());
    EXPECT_EQ(hitObject(), nullptr);
    // The cast that failed in between must not have released the outer claim, so a further scope
    // is refused as well.
    QueryFilterScope inner(nullptr, {0, 0, 0}, {1, 0, 0}, 1);
    EXPECT_FALSE(inner.isValid());
}

TEST_F(PhysicsQueryTest, QueriesOfEveryKind)
{
    SceneObject* near = wall(0);
    wall(5);
    px::PxRaycastHit ray;
    EXPECT_TRUE(m_physics->raycast(PxVec3(-10, 0, 0), PxVec3(1, 0, 0), 100, px::PxHitFlag::eDEFAULT, ray));
    // The ray starts 10 away from the centre of a ball with radius 0.5, which leaves 9.5.
    EXPECT_NEAR(ray.distance, 9.5f, 1e-3f);
    EXPECT_EQ(PhysicsManager::getPhysicsObject(ray.actor), near);

    EXPECT_TRUE(m_physics->raycastAll(PxVec3(-10, 0, 0), PxVec3(1, 0, 0), 100, px::PxQueryFilterData()));
    EXPECT_EQ(m_physics->getRaycastTouches().size(), 2u);

    px::PxSweepHit sweep;
    EXPECT_TRUE(m_physics->sweep(px::PxSphereGeometry(0.5f), px::PxTransform(PxVec3(-10, 0, 0)), PxVec3(1, 0, 0), 100,
                                 px::PxHitFlag::eDEFAULT, sweep));
    // Both the moving sphere and the wall have a radius of 0.5, so they touch after 10 - 0.5 - 0.5
    // = 9. A negative length is refused, as the next check shows.
    EXPECT_NEAR(sweep.distance, 9.0f, 1e-2f);
    EXPECT_FALSE(m_physics->sweep(px::PxSphereGeometry(0.5f), px::PxTransform(PxVec3(-10, 0, 0)), PxVec3(1, 0, 0), -1,
                                  px::PxHitFlag::eDEFAULT, sweep));

    px::PxOverlapHit overlap;
    // The half extent of 10 covers x from -10 to 10 and so takes in both walls, at 0 and at 5.
    EXPECT_TRUE(m_physics->overlapAny(px::PxBoxGeometry(10, 1, 1), px::PxTransform(), overlap));
    EXPECT_TRUE(m_physics->overlapAll(px::PxBoxGeometry(10, 1, 1), px::PxTransform()));
    EXPECT_EQ(m_physics->getOverlapTouches().size(), 2u);
    EXPECT_FALSE(m_physics->overlapAny(px::PxBoxGeometry(1, 1, 1), px::PxTransform(PxVec3(0, 50, 0)), overlap));

    // Nothing answers while the game quits.
    physicsServices().isQuitting = [] { return true; };
    // The same raycast and overlap succeeded above, so only the quitting service can make them
    // fail.
    EXPECT_FALSE(m_physics->raycast(PxVec3(-10, 0, 0), PxVec3(1, 0, 0), 100, px::PxHitFlag::eDEFAULT, ray));
    EXPECT_FALSE(m_physics->overlapAll(px::PxBoxGeometry(10, 1, 1), px::PxTransform()));
    EXPECT_EQ(hitObject(), nullptr);
}

TEST_F(PhysicsQueryTest, AHitExpressionLearnsTheMaterialUnderTheHit)
{
    // A splat-mapped ground: the left half red (key 1), the right half green (key 2).
    irr::video::IImage* image = driver()->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(2, 1));
    // The image stretches over the 4-unit grid, so x = 1 falls at u = 0.25 on the red pixel and x
    // = 3 at u = 0.75 on the green one.
    image->setPixel(0, 0, irr::video::SColor(255, 200, 0, 0));
    image->setPixel(1, 0, irr::video::SColor(255, 0, 200, 0));
    irr::scene::SMesh* grid = makeGridMesh(4, 4.0f);
    px::PxRigidActor* ground =
        m_physics->createTriangleMeshActor(px::PxTransform(), grid, {1, 1, 1}, 1, 0, 0.5f, true, image);
    PhysicsUserData* record = nullptr;
    SceneObject* terrain = makeObject(2013, &record);
    own(ground, record);
    // The test gives up its image and mesh before any query, so the material lookups below have to
    // work without these references.
    image->drop();
    grid->drop();

    std::vector<std::pair<std::string, int>> asked;
    physicsServices().evaluateHitExpression = [&](SceneObject* o, const char* text, int key) {
        EXPECT_EQ(o, terrain);
        asked.emplace_back(text, key);
        // Only the green key satisfies the expression, so the result shows which pixel was looked
        // up.
        return key == 2;
    };
    auto hitAt = [&](float x) {
        px::PxRaycastHit hit;
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(m_physics->raycast(PxVec3(x, 5, 2), PxVec3(0, -1, 0), 10, px::PxHitFlag::eDEFAULT, hit));
        return hit;
    };
    EXPECT_FALSE(m_physics->testHitExpression(hitAt(1), "MaterialGrass"));
    EXPECT_TRUE(m_physics->testHitExpression(hitAt(3), "MaterialGrass"));
    EXPECT_FALSE(m_physics->testHitExpression(hitAt(3), "Tag Wood"));
    EXPECT_FALSE(m_physics->testHitExpression(hitAt(3), ""));
    // Four expressions give three calls, as the last is turned down without asking the service.
    // ASSERT stops the test here, because the lines below would otherwise index past the end.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].second, 1);
    EXPECT_EQ(asked[1].second, 2);
    EXPECT_EQ(asked[2].second, -1); // no material asked for
}

TEST_F(PhysicsQueryTest, ControllersMeetOnlyWhenBothCharactersAreReadyAndAccept)
{
    PhysicsUserData* ra = nullptr;
    PhysicsUserData* rb = nullptr;
    SceneObject* a = makeObject(2030, &ra);
    SceneObject* b = makeObject(2030, &rb);
    px::PxController* ca = m_physics->createController(ra, {0, 5, 0}, {1, 2, 1}, 1);
    px::PxController* cb = m_physics->createController(rb, {3, 5, 0}, {1, 2, 1}, 1);
    ASSERT_TRUE(ca && cb);
    // Both records must have their shapes enabled, both characters must be ready and both must
    // accept. The test first meets all of these, then breaks one at a time.
    ra->shapesEnabled = rb->shapesEnabled = true;
    std::set<SceneObject*> ready{a, b};
    physicsServices().characterReady = [&](SceneObject* c) { return ready.count(c) > 0; };
    PhysicsFilterCallback& filter = getPhysicsFilterCallback();

    EXPECT_TRUE(filter.filter(*ca, *cb));
    ready.erase(b);
    EXPECT_FALSE(filter.filter(*ca, *cb)) << "a character whose controller is off passes through";
    // The character that is not ready is now the first argument; the answer must not depend on the
    // order.
    EXPECT_FALSE(filter.filter(*cb, *ca));
    ready.insert(b);
    refuses = a;
    refused = b;
    EXPECT_FALSE(filter.filter(*ca, *cb)) << "each must accept the other";
    // Consent is restored first, so the disabled shapes of b are the only reason left for the
    // refusal.
    refuses = nullptr;
    rb->shapesEnabled = false;
    EXPECT_FALSE(filter.filter(*ca, *cb));
    // A controller without a character record always blocks.
    cb->setUserData(nullptr);
    EXPECT_TRUE(filter.filter(*ca, *cb));
}
