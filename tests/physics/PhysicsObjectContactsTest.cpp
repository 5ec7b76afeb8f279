// What physics objects collide with and what they keep of their contacts: the collide list's
// pair test, the collidable switch and counter, the contact lists and their query, temporary
// joints, and partners destroyed while touching or during a threaded step.
#include "CountingNew.h"
#include "PhysicsObjectFixture.h"

#include "platform/physics/PxShape.h"
#include "scene/ClassObject.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"

#include <gtest/gtest.h>

#include <string>

using namespace irr;

namespace {

// The tests here hand contacts to the objects directly instead of letting bodies collide, so each
// strength is an exact number and no physics step is needed. Tests about falling, joints or
// deletion during a step run the real simulation.
class PhysicsObjectContactsTest : public phystest::PhysicsObjectFixture
{
protected:
    // Makes a dynamic box with sides of 1. Gravity is disabled so that the box stays where it was
    // put when a test does step the world. Without a position the boxes all stand at the origin,
    // which is harmless as long as the test only uses touch() and never steps.
    PhysicsObject* tagged(const char* tags, const core::vector3df& at = core::vector3df())
    {
        return load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            a->addVector3d("Position", at);
            a->addBool("DisableGravity", true);
            a->addString("Tags", tags);
        });
    }
    // Reports one contact to both objects, because each keeps its own lists and the calls below
    // address one receiver at a time. With touching false it reports the end of the touch instead.
    void touch(PhysicsObject* a, PhysicsObject* b, float strength, bool touching = true)
    {
        CollisionInfo info;
        info.touching = touching;
        info.strength = strength;
        physicsServices().dispatchContact(a, b, info);
        physicsServices().dispatchContact(b, a, info);
    }
};

TEST_F(PhysicsObjectContactsTest, TheCollideListDecidesThePairTest)
{
    // Has an id but no tag, so only the "12" entries can match it. The other two partners can be
    // matched only by tag.
    PhysicsObject* listed = tagged("");
    listed->setID(12);
    PhysicsObject* ghost = tagged("Ghost");
    PhysicsObject* plain = tagged("Stone");
    // Comes after setID, so that the id 12 is already on the object when ids are registered.
    registerIds();
    struct Case
    {
        const char* list;
        CollideMode mode;
        PhysicsObject* other;
        bool expected;
    };
    // The mode inverts the test only if the list holds at least one tag. Take "12, Ghost" with
    // "Collide Only": listed matches by id and ghost by tag, so both collide, while plain matches
    // nothing and is refused. With "12" alone the same mode lets plain through. An empty list
    // accepts everybody whatever the mode.
    const Case cases[] = {
        {"", CM_COLLIDE_ONLY, ghost, true},
        {"Ghost", CM_IGNORE_COLLISION, ghost, false},
        {"Ghost", CM_IGNORE_COLLISION, plain, true},
        {"Ghost", CM_COLLIDE_ONLY, ghost, true},
        {"Ghost", CM_COLLIDE_ONLY, plain, false},
        // Ids only: "Collide Only" has no tag to invert on and still ignores the listed object.
        {"12", CM_COLLIDE_ONLY, listed, false},
        {"12", CM_COLLIDE_ONLY, plain, true},
        {"12", CM_IGNORE_COLLISION, listed, false},
        {"12, Ghost", CM_COLLIDE_ONLY, listed, true},
        {"12, Ghost", CM_COLLIDE_ONLY, ghost, true},
        {"12, Ghost", CM_COLLIDE_ONLY, plain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.mode));
        PhysicsObject* object = tagged("");
        object->setCollideMode(c.mode);
        object->setCollideIDsTags(c.list);
        EXPECT_EQ(object->shouldCollideWith(c.other), c.expected);
        // The physics services must give the same answer as the object itself, since they are
        // asked about pairs as well.
        EXPECT_EQ(physicsServices().accepts(object, c.other), c.expected);
        // A list asks the layer for the pair test (bit 64).
        EXPECT_EQ((m_physics->getActorFilterWord1(object->getActor()) & 64u) != 0, std::string(c.list) != "");
        object->remove();
    }
}

TEST_F(PhysicsObjectContactsTest, AFloorThatIgnoresATagLetsThoseBodiesFallThrough)
{
    // The floor is 1 thick and centred at y -0.5, so its top is at y 0. Only the floor carries a
    // list; the balls have none, which shows that a refusal by one side is enough to let a pair
    // through.
    load([](io::IAttributes* a) {
        a->addVector3d("BoxExtents", core::vector3df(20, 1, 20));
        a->addVector3d("Position", core::vector3df(0, -0.5f, 0));
        a->addString("CollideIDsTags", "Ghost");
    });
    auto ball = [&](const char* tags, float x) {
        return load([&](io::IAttributes* a) {
            a->addEnum("BoundType", "Sphere", boundTypeLiterals);
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addFloat("Radius", 0.5f);
            a->addVector3d("Position", core::vector3df(x, 2, 0));
            a->addString("Tags", tags);
        });
    };
    PhysicsObject* ghost = ball("Ghost", -3);
    PhysicsObject* stone = ball("Stone", 3);
    warmUp();
    animate(90);
    EXPECT_LT(ghost->getAbsolutePosition().Y, -2.0f);
    // Resting on the top at y 0, a ball of radius 0.5 has its centre at y 0.5.
    EXPECT_NEAR(stone->getAbsolutePosition().Y, 0.5f, 0.1f);
}

TEST_F(PhysicsObjectContactsTest, TheCollidableCounterAndSwitchTurnTheShapesOffAndOn)
{
    PhysicsObject* crate = tagged("");
    px::PxRigidDynamic* body = crate->getRigidDynamic();
    ASSERT_TRUE(crate->hasSimulationShape());
    // The switch is a counter, so nested requests must balance: two calls with false need two with
    // true before the shapes return. One true after two false leaves the body still off.
    crate->changeCollidableCount(false);
    crate->changeCollidableCount(false);
    EXPECT_FALSE(crate->hasSimulationShape());
    crate->changeCollidableCount(true);
    EXPECT_FALSE(crate->hasSimulationShape());
    crate->changeCollidableCount(true);
    EXPECT_TRUE(crate->hasSimulationShape());
    EXPECT_TRUE(crate->getPhysicsUserData()->shapesEnabled);
    crate->setName("Crate3");
    testing::internal::CaptureStdout();
    // One true too many is reported under the object's name, and the counter is left at -1 rather
    // than being put back to 0.
    crate->changeCollidableCount(true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Crate3 collidableCounter uneven."), std::string::npos) << out;
    EXPECT_EQ(crate->getCollidableCounter(), -1);

    // Off: no gravity and asleep; on again: its own gravity setting and awake.
    PhysicsObject* ball = load([](io::IAttributes* a) {
        a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
        a->addBool("IsCollidable", false);
    });
    // A body loaded with IsCollidable false still exists, so it can be switched on later without
    // being rebuilt; only its shapes are out of the simulation.
    EXPECT_FALSE(ball->hasSimulationShape());
    EXPECT_FALSE(ball->getIsCollidable());
    EXPECT_TRUE(ball->getRigidDynamic()->getActorFlags().isSet(px::PxActorFlag::eDISABLE_GRAVITY));
    EXPECT_TRUE(ball->getRigidDynamic()->isSleeping());
    // Setting the live attribute has to act on the body at once, not just store the value.
    ball->getAttribute("IsCollidable").set(true);
    EXPECT_TRUE(ball->hasSimulationShape());
    EXPECT_FALSE(ball->getRigidDynamic()->getActorFlags().isSet(px::PxActorFlag::eDISABLE_GRAVITY));
    EXPECT_FALSE(ball->getRigidDynamic()->isSleeping());
    (void)body;
}

TEST_F(PhysicsObjectContactsTest, ContactsAreKeptPerTickAndWhileTouching)
{
    PhysicsObject* crate = tagged("");
    PhysicsObject* ball = tagged("");
    EXPECT_EQ(crate->getCollisionReportMode(), 3);
    touch(crate, ball, 3.0f);
    // The first contact moves the report mode from 3 to 2 without any call from the test.
    EXPECT_EQ(crate->getCollisionReportMode(), 2);
    EXPECT_EQ(crate->getLastContactObject(), ball);
    EXPECT_FLOAT_EQ(crate->getMaxImpactThisTick(), 3.0f);
    EXPECT_EQ(crate->getContactsThisTick(), std::vector<SceneObject*>{ball});
    EXPECT_TRUE(crate->isTouching(ball));
    // A second contact with the same partner in one tick adds no second entry, but raises the
    // strongest impact from 3 to 7.
    touch(crate, ball, 7.0f);
    EXPECT_EQ(crate->getContactsThisTick().size(), 1u);
    EXPECT_FLOAT_EQ(crate->getMaxImpactThisTick(), 7.0f);

    // The running tick empties this tick's lists; the touch lasts until it is lost.
    runState().runningTick.fire();
    EXPECT_TRUE(crate->getContactsThisTick().empty());
    EXPECT_FLOAT_EQ(crate->getMaxImpactThisTick(), 0.0f);
    EXPECT_TRUE(crate->isTouching(ball));
    touch(crate, ball, 0.0f, false);
    EXPECT_FALSE(crate->isTouching(ball));
    EXPECT_FALSE(ball->isTouching(crate));

    // Switching the collision off drops the pair on both sides.
    touch(crate, ball, 1.0f);
    ASSERT_TRUE(ball->isTouching(crate));
    // Only the crate is switched off, yet the ball must forget the pair too, or it would go on
    // touching something that can no longer collide.
    crate->setCollidable(false);
    EXPECT_FALSE(crate->isTouching(ball));
    EXPECT_FALSE(ball->isTouching(crate));
}

// Bodies made while the level runs (a spawned feather landing on a tree) are ready for their
// first touch: it and the ticks after it allocate nothing, and reporting still starts with it.
TEST_F(PhysicsObjectContactsTest, AFirstTouchWhileTheLevelRunsAllocatesNothing)
{
    PhysicsObject* feather = tagged("");
    PhysicsObject* tree = tagged("", core::vector3df(0, 5, 0));
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    // The count starts after both bodies are loaded, because creating them may allocate. What
    // follows covers the first touch, the tick that empties the lists, and a touch that fills them
    // again.
    const std::size_t before = countedAllocations();
    touch(feather, tree, 0.5f);
    runState().runningTick.fire();
    touch(feather, tree, 0.1f);
    // Compared before the list checks below, since the vector built for the expected value
    // allocates as well.
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_EQ(feather->getCollisionReportMode(), 2);
    EXPECT_TRUE(tree->isTouching(feather));
    EXPECT_EQ(feather->getContactsThisTick(), std::vector<SceneObject*>{tree});
}

TEST_F(PhysicsObjectContactsTest, CollectContactsFiltersByCandidateTagImpactAndExclusion)
{
    PhysicsObject* crate = tagged("");
    PhysicsObject* soft = tagged("Soft");
    PhysicsObject* hard = tagged("Hard");
    touch(crate, soft, 1.0f);
    touch(crate, hard, 9.0f);
    struct Case
    {
        const char* name;
        std::function<void(ContactQuery&)> set;
        std::vector<SceneObject*> expected;
    };
    // Static so that the lambdas in the table can use it without capturing it.
    static TagRef hardTag("Hard");
    // Expected lists follow the order of the touches, soft before hard. The impact case asks for
    // at least 5, which lies between the two strengths 1 and 9, so only hard passes.
    const Case cases[] = {
        {"all", [](ContactQuery&) {}, {soft, hard}},
        {"candidate", [&](ContactQuery& q) { q.candidates = {hard}; }, {hard}},
        {"tag",
         [](ContactQuery& q) { q.accepts = [](SceneObject* o) { return o->hasTag(hardTag.get("Hard")); }; },
         {hard}},
        {"impact", [](ContactQuery& q) { q.minimumImpact = 5.0f; }, {hard}},
        {"excluded", [&](ContactQuery& q) { q.excluded = {soft}; }, {hard}},
        {"touching", [](ContactQuery& q) { q.touchingLists = true; }, {soft, hard}},
        {"second list", [](ContactQuery& q) { q.mode = 1; }, {soft, hard}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SceneObject*> found;
        ContactQuery query;
        query.output = &found;
        c.set(query);
        // The query gives its result twice: all matches go into output, and the first of them is
        // returned.
        SceneObject* first = crate->collectContacts(query);
        EXPECT_EQ(found, c.expected);
        EXPECT_EQ(first, c.expected.empty() ? nullptr : c.expected.front());
    }
}

TEST_F(PhysicsObjectContactsTest, APartnerDestroyedWhileTouchingDropsOutOfEveryList)
{
    PhysicsObject* crate = tagged("");
    PhysicsObject* doomed = tagged("", core::vector3df(2, 0, 0));
    PhysicsObject* other = tagged("", core::vector3df(-2, 0, 0));
    touch(crate, other, 2.0f);
    // Touched last on purpose, so that the crate's last contact is the object about to go.
    touch(crate, doomed, 4.0f);
    crate->tempJointWithObject(doomed);
    ASSERT_EQ(crate->getTempJointCount(), 1u);
    ASSERT_EQ(crate->getLastContactObject(), doomed);
    doomed->remove();
    // The last contact becomes null; it does not fall back to the earlier partner.
    EXPECT_EQ(crate->getLastContactObject(), nullptr);
    EXPECT_EQ(crate->getTempJointCount(), 0u);
    for (bool touchingLists : {false, true}) {
        std::vector<SceneObject*> found;
        ContactQuery query;
        query.touchingLists = touchingLists;
        // The remaining partner was hit with 2, so it passes this limit only if its strength is
        // still stored with it after the other entry has been taken out.
        query.minimumImpact = 1.0f;
        query.output = &found;
        EXPECT_EQ(crate->collectContacts(query), other);
        EXPECT_EQ(found, std::vector<SceneObject*>{other});
    }
    runState().runningTick.fire();
    // After the tick only the lasting touch list still has entries, and it must hold the survivor
    // alone.
    EXPECT_EQ(crate->getTouching(), std::vector<SceneObject*>{other});
}

TEST_F(PhysicsObjectContactsTest, TemporaryJointsHoldTwoBodiesTogetherUntilReleased)
{
    PhysicsObject* crate = tagged("");
    PhysicsObject* lid = tagged("", core::vector3df(0, 1, 0));
    lid->setID(9);
    PhysicsObject* wall = load([](io::IAttributes* a) { a->addVector3d("Position", core::vector3df(5, 0, 0)); });
    PhysicsObject* post = load([](io::IAttributes* a) { a->addVector3d("Position", core::vector3df(-5, 0, 0)); });
    registerIds();
    // The partner is named by its id. The joint is entered on both objects, so the lid lists the
    // crate although only the crate was asked.
    crate->tempJointWith("9");
    ASSERT_EQ(crate->getTempJointCount(), 1u);
    EXPECT_EQ(lid->getTempJointPartners(), std::vector<PhysicsObject*>{crate});
    crate->tempJointWith("9"); // already connected
    crate->tempJointWith("");  // names nothing
    crate->tempJointWithObject(crate);
    wall->tempJointWithObject(post); // two static bodies
    EXPECT_EQ(crate->getTempJointCount(), 1u);
    EXPECT_EQ(wall->getTempJointCount(), 0u);

    warmUp();
    // The push acts on the crate alone; the lid can move sideways only because the joint pulls it.
    crate->setLinearVelocity(core::vector3df(3, 0, 0));
    animate(20);
    // The pair turns about its common centre, the lid dragged along at its distance.
    EXPECT_GT(crate->getAbsolutePosition().X, 0.3f);
    EXPECT_GT(lid->getAbsolutePosition().X, 0.1f);
    EXPECT_NEAR(lid->getAbsolutePosition().getDistanceFrom(crate->getAbsolutePosition()), 1.0f, 0.02f);

    const std::function<bool(SceneObject*)> none = [](SceneObject*) { return false; };
    // "0" releases joints, but the function passed along chooses the partners. This one refuses
    // everybody, so the joint stays; the same call without a function releases it.
    crate->tempJointWith("0", &none);
    EXPECT_EQ(crate->getTempJointCount(), 1u);
    crate->tempJointWith("0");
    EXPECT_EQ(crate->getTempJointCount(), 0u);
    EXPECT_EQ(lid->getTempJointCount(), 0u);
}

TEST_F(PhysicsObjectContactsTest, AClassInstanceCountsItsTemporaryJointsAndSwitchesItsCollision)
{
    auto* cls = new ClassObject(smgr()->getRootSceneNode(), smgr());
    // The root scene node holds the object as its parent, so the creation reference can be given
    // up here.
    cls->drop();
    PhysicsObject* inside = dynamicBox(core::vector3df(0, 0, 0), cls);
    PhysicsObject* hook = tagged("Hook", core::vector3df(0, 1, 0));
    PhysicsObject* rope = tagged("Rope", core::vector3df(0, -1, 0));
    ASSERT_EQ(inside->getEnclosingClassObject(), cls);
    // One joint is made from inside the class and the next one from outside. Both must count for
    // the class, whichever side asked for them.
    inside->tempJointWithObject(hook);
    rope->tempJointWithObject(inside);
    EXPECT_EQ(cls->getTempJointCount(), 2);
    core::stringc tags;
    sceneServices().getTempJointTags(cls, tags);
    // The partners' tags are joined by a comma without a space, and their order is left open.
    EXPECT_TRUE(tags == "Hook,Rope" || tags == "Rope,Hook") << tags.c_str();
    // The class's release by tag, then all of them through its count command.
    sceneServices().releaseTempJoints(cls, "Rope");
    EXPECT_EQ(inside->getTempJointPartners(), std::vector<PhysicsObject*>{hook});
    EXPECT_EQ(cls->getTempJointCount(), 1);
    // A count of 0 releases what is left, and the partner outside the class loses its entry too.
    cls->setTempJointCountCommand(0);
    EXPECT_EQ(inside->getTempJointCount(), 0u);
    EXPECT_EQ(hook->getTempJointCount(), 0u);
    EXPECT_EQ(cls->getTempJointCount(), 0);

    // The switch reaches the bodies inside the class only; the hook, which had been joined to one
    // of them, keeps its shapes.
    cls->setClassCollision(false);
    EXPECT_FALSE(inside->hasSimulationShape());
    EXPECT_TRUE(hook->hasSimulationShape());
    cls->setClassCollision(true);
    EXPECT_TRUE(inside->hasSimulationShape());
}

// Inherits the helpers and changes only the thread count. The tests of the base fixture are not
// repeated under it, since each belongs to the fixture it names.
class PhysicsObjectThreadedTest : public PhysicsObjectContactsTest
{
protected:
    int threads() const override { return 2; }
};

TEST_F(PhysicsObjectThreadedTest, ObjectsDeletedDuringAThreadedStepLeaveNothingDangling)
{
    // No crate has the tag Ghost, so all of them land on the floor, but the list makes each pair
    // with the floor go through the pair test while worker threads run.
    PhysicsObject* floor = load([](io::IAttributes* a) {
        a->addVector3d("BoxExtents", core::vector3df(20, 1, 20));
        a->addVector3d("Position", core::vector3df(0, -0.5f, 0));
        a->addString("CollideIDsTags", "Ghost");
    });
    std::vector<PhysicsObject*> crates;
    for (int i = 0; i < 6; ++i) {
        PhysicsObject* crate = load([&](io::IAttributes* a) {
            a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
            a->addVector3d("BoxExtents", core::vector3df(1, 1, 1));
            // The crates stand 1.5 apart, from x -4 to 3.5, which leaves gaps of 0.5 between them.
            // Their undersides start at y 0.1, so they soon touch the floor at y 0.
            a->addVector3d("Position", core::vector3df(static_cast<float>(i) * 1.5f - 4.0f, 0.6f, 0));
        });
        crates.push_back(crate);
    }
    // A child shares the body of its parent, so deleting crate 0 concerns a body that two objects
    // use.
    PhysicsObject* child = dynamicBox(core::vector3df(0, 1, 0), crates[0]);
    crates[2]->tempJointWithObject(crates[3]);
    ASSERT_EQ(child->getActor(), crates[0]->getActor());
    warmUp();
    animate(10);
    // The floor must really hold touches before the deletions, or the check of its list at the end
    // would have nothing to show.
    ASSERT_FALSE(floor->getTouching().empty());

    // Three different situations: crate 0 shares its body with a child, crate 3 holds a joint to
    // crate 2, and crate 5 stands alone.
    for (PhysicsObject* doomed : {crates[0], crates[3], crates[5]}) {
        // The order matters: time is added so that there is a step to run, the step begins, the
        // object goes while it may still be running, and only then is the result waited for.
        m_physics->accumulateStep(step());
        m_physics->beginSimulation();
        doomed->remove();
        m_physics->fetchSimulation(true);
        smgr()->getRootSceneNode()->OnAnimate(0);
    }
    animate(10);
    // Deleted crates appear here only as addresses to compare with, never to be followed. The
    // survivors are 1, 2 and 4.
    for (SceneObject* touching : floor->getTouching())
        EXPECT_TRUE(touching == crates[1] || touching == crates[2] || touching == crates[4]);
    EXPECT_EQ(crates[2]->getTempJointCount(), 0u);
    // Bodies given up during a step are kept back until it is over; none may be left waiting.
    EXPECT_EQ(m_physics->getDeferredCount(), 0u);
}

} // namespace
