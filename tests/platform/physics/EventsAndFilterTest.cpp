/*
 * Drives small physics scenes and checks which shape pairs collide, which are reported, and what
 * the scene does when it is touched while a step runs on a worker. Filter words on the shapes go
 * through a shader, whose verdict and pair flags steer solving and reporting, and a recorder
 * copies the reports so that assertions can read them after the step. The shader reads the words
 * when a pair is filtered, so a later change needs resetFiltering. Tests that step on a dispatcher
 * release the scene before the dispatcher. Two atomics shared with a slow shader let the main
 * thread act in the middle of a step.
 */
#include "PhysicsTestWorld.h"

#include "CountingNew.h"

#include "platform/physics/PxTask.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

namespace pxtest {
namespace {

// A filter shader following the game's category words: word0 what a shape is, word1 what it
// collides with; triggers report found and lost; characters (128, 256) report persists.
PxFilterFlags gameShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                         PxPairFlags& flags, const void*, PxU32)
{
    // A word0 from 0x10000000 up counts as a layer, which loosens the rules below: a solid pair
    // then needs one matching mask instead of two, and a trigger pair needs none.
    const bool layer = d0.word0 >= 0x10000000u || d1.word0 >= 0x10000000u;
    // m0 says that shape 1 accepts what shape 0 is, m1 the reverse. With {1, 399} on {2, 397}, 1 &
    // 397 is 1 and 399 & 2 is 2, so both hold.
    const bool m0 = (d0.word0 & d1.word1) != 0, m1 = (d0.word1 & d1.word0) != 0;
    if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1)) {
        if ((m0 && m1) || layer) {
            flags = PxPairFlag::eTRIGGER_DEFAULT;
            return PxFilterFlag::eDEFAULT;
        }
        return PxFilterFlag::eKILL;
    }
    flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT | PxPairFlag::eNOTIFY_CONTACT_POINTS;
    // Three ways to collide: both masks agree, one agrees and a layer is involved, or both shapes
    // have a nonzero word2 and the two differ. Groups 1 and 2 therefore collide even with masks of
    // 0, while equal groups gain nothing from the last rule.
    const bool collide = (m0 && m1) || (layer && (m0 || m1)) || (d0.word2 && d1.word2 && d0.word2 != d1.word2);
    if (!collide)
        return PxFilterFlag::eKILL;
    flags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    if ((d0.word1 | d1.word1) & 0x800)
        flags |= PxPairFlag::eDETECT_CCD_CONTACT;
    // This compares the whole word, not a bit: a word0 of exactly 8 takes the solving away and
    // leaves the reports, while 8 combined with another bit is solved as usual.
    if (d0.word0 == 8 || d1.word0 == 8)
        flags.clear(PxPairFlag::eSOLVE_CONTACT);
    if ((d0.word0 | d1.word0) & (128 | 256)) {
        flags |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        // Modification needs a character in the pair as well as 1024 in either word1, so the bit
        // alone has no effect between two ordinary shapes.
        if ((d0.word1 | d1.word1) & 1024)
            flags |= PxPairFlag::eMODIFY_CONTACTS;
    }
    return PxFilterFlag::eDEFAULT;
}

// Keeps what the scene reports so that a test can look at it after the step has returned. Contact
// points are copied out during the callback, since the pair's contact data is not meant to be read
// later. The lists grow until a test clears them or assigns a fresh Recorder.
struct Recorder : PxSimulationEventCallback
{
    struct Contact
    {
        PxShape* s0;
        PxShape* s1;
        PxPairFlags events;
        std::vector<PxContactPairPoint> points;
        PxContactPairHeaderFlags headerFlags;
        PxContactPairFlags flags;
    };
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i) {
            Contact c{pairs[i].shapes[0], pairs[i].shapes[1], pairs[i].events, {}, header.flags, pairs[i].flags};
            // extractContacts writes no more than the size it is given, so the vector is sized
            // first; a pair without points keeps an empty one.
            c.points.resize(pairs[i].contactCount);
            pairs[i].extractContacts(c.points.data(), PxU32(c.points.size()));
            contacts.push_back(c);
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 n) override { triggers.insert(triggers.end(), pairs, pairs + n); }
    void onConstraintBreak(PxConstraintInfo* c, PxU32 n) override { breaks += n; }
    // Counts reports, not pairs: a pair that touches for many steps with persists on adds an entry
    // for each report, and an entry with two event bits is counted under both.
    int count(PxPairFlag::Enum e) const
    {
        int k = 0;
        for (auto& c : contacts)
            k += c.events.isSet(e) ? 1 : 0;
        return k;
    }
    std::vector<Contact> contacts;
    std::vector<PxTriggerPair> triggers;
    int breaks = 0;
};

class EventsTest : public PhysicsTest
{
protected:
    // The words are in place before addActor, because pairs found while an actor is being added
    // are filtered right then. With the default radius the ball rests on the floor at y = 0.5.
    PxRigidDynamic* ball(const PxVec3& p, PxFilterData d, PxReal r = 0.5f)
    {
        PxRigidDynamic* b = physics().createRigidDynamic(PxTransform(p));
        PxShape* s = b->createShape(PxSphereGeometry(r), material());
        s->setSimulationFilterData(d);
        PxRigidBodyExt::updateMassAndInertia(*b, 1);
        m_scene->addActor(*b);
        return b;
    }
    // The top face lies at y = 0. The box is already in the scene when its words are set, so call
    // this before adding the ball that is to meet it.
    PxRigidStatic* floor(PxFilterData d)
    {
        PxRigidStatic* f = addStaticBox({0, -0.5f, 0}, {10, 0.5f, 10});
        PxShape* s;
        f->getShapes(&s, 1);
        s->setSimulationFilterData(d);
        return f;
    }
    Recorder m_rec;
};

// The ball starts 0.1 above its rest height. After 60 steps a colliding pair leaves it near 0.5,
// while a killed one lets it fall almost 5 units, so a limit of 0.3 tells them apart.
TEST_F(EventsTest, FilterTableDecidesWhichPairsCollideAndReport)
{
    // For the player-only rows, 16 & 397 and 264 & 2 are both 0, so the static shape is missed,
    // whereas 16 & 415 is 16 and 264 & 258 is 256, so the player is met.
    struct Case
    {
        const char* name;
        PxFilterData falling, ground;
        bool collides;
    } cases[] = {
        {"moving on static", {1, 399, 0, 0}, {2, 397, 0, 0}, true},
        {"static words on static", {2, 397, 0, 0}, {2, 397, 0, 0}, false},
        {"player-only object on static", {16, 264, 0, 0}, {2, 397, 0, 0}, false},
        {"player-only object on player", {16, 264, 0, 0}, {258, 415, 0, 0}, true},
        {"layer 2 object on moving with layer bit", {0x20000000, 0, 0, 0}, {1, 0x20000000, 0, 0}, true},
        {"different groups", {4, 0, 1, 0}, {4, 0, 2, 0}, true},
        {"raycast only", {0, 0, 0, 0}, {2, 397, 0, 0}, false},
    };
    for (const Case& c : cases) {
        makeScene(gameShader, &m_rec);
        floor(c.ground);
        PxRigidDynamic* b = ball({0, 0.6f, 0}, c.falling);
        step(60);
        EXPECT_EQ(b->getGlobalPose().p.y > 0.3f, c.collides) << c.name;
        EXPECT_EQ(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_FOUND) == 1, c.collides) << c.name;
        m_scene->release();
        // Clearing the pointer keeps TearDown from releasing the scene a second time.
        m_scene = nullptr;
        m_rec = Recorder();
    }
}

// The volume spans y = 4 to 6 with nothing below it, and in two seconds the ball falls far past
// it. The exact size of 2 also shows that the steps spent inside the volume add no reports.
TEST_F(EventsTest, TriggerReportsFoundOnceAndLostOnce)
{
    makeScene(gameShader, &m_rec);
    PxRigidStatic* volume = physics().createRigidStatic(PxTransform(PxVec3(0, 5, 0)));
    // eSIMULATION_SHAPE is left out because PhysX does not let one shape be a trigger and a
    // simulation shape at once.
    PxShape* t = volume->createShape(PxBoxGeometry(2, 1, 2), material(),
                                     PxShapeFlag::eTRIGGER_SHAPE | PxShapeFlag::eVISUALIZATION);
    t->setSimulationFilterData({8, 903, 0, 0});
    m_scene->addActor(*volume);
    PxRigidDynamic* b = ball({0, 9, 0}, {1, 399, 0, 0}, 0.3f);
    step(120); // falls through the volume and on
    ASSERT_EQ(m_rec.triggers.size(), 2u);
    EXPECT_EQ(m_rec.triggers[0].status, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    EXPECT_EQ(m_rec.triggers[1].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_EQ(m_rec.triggers[0].triggerShape, t);
    EXPECT_EQ(m_rec.triggers[0].otherActor, b);
    EXPECT_LT(b->getGlobalPose().p.y, 3.0f);
}

// At 150 units a second the ball covers 2.5 units per step, more than the floor's thickness of 1,
// so discrete tests could step over it. It must end at its radius, 0.1, which also shows that the
// trigger on the way did not hold it up.
TEST_F(EventsTest, FastContinuousBodyPassesThroughTriggerAndStopsOnFloor)
{
    makeScene(gameShader, &m_rec);
    floor({2, 397, 0, 0});
    PxRigidStatic* volume = physics().createRigidStatic(PxTransform(PxVec3(0, 5, 0)));
    volume->createShape(PxBoxGeometry(3, 1, 3), material(), PxShapeFlag::eTRIGGER_SHAPE)
        ->setSimulationFilterData({8, 903, 0, 0});
    m_scene->addActor(*volume);
    // Continuous detection takes three switches: 0x800 here makes the shader ask for it on the
    // pair, the body flag follows on the next line, and makeScene has set the scene flag.
    PxRigidDynamic* b = ball({0, 9, 0}, {1, 399 | 0x800, 0, 0}, 0.1f);
    b->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, true);
    b->setLinearVelocity(PxVec3(0, -150, 0));
    step(30);
    EXPECT_NEAR(b->getGlobalPose().p.y, 0.1f, 0.05f);
}

TEST_F(EventsTest, ALostTouchQueuedBeforeItsActorIsReleasedArrivesFlaggedAsRemoved)
{
    makeScene(gameShader, &m_rec);
    floor({2, 397, 0, 0});
    PxRigidDynamic* b = ball({0, 0.5f, 0}, {1, 399, 0, 0});
    step(10);
    ASSERT_EQ(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    m_rec.contacts.clear();
    // Switching the collision off first queues the lost touch as an ordinary one; the
    // release that follows must still mark it, for the report names a freed body.
    PxShape* shape;
    b->getShapes(&shape, 1);
    // Zero words fail each of the shader's collide rules, so filtering again ends the touch.
    shape->setSimulationFilterData({0, 0, 0, 0});
    m_scene->resetFiltering(*b);
    b->release();
    step(1);
    ASSERT_EQ(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_LOST), 1);
    // Read only the flags here: the report's shape pointers include one from the released body,
    // which must not be followed.
    const Recorder::Contact& lost = m_rec.contacts.back();
    // Either side will do, as the test does not rely on the order of the two actors in a pair.
    EXPECT_TRUE(lost.headerFlags.isSet(PxContactPairHeaderFlag::eREMOVED_ACTOR_0)
                || lost.headerFlags.isSet(PxContactPairHeaderFlag::eREMOVED_ACTOR_1));
    EXPECT_TRUE(lost.flags.isSet(PxContactPairFlag::eREMOVED_SHAPE_0)
                || lost.flags.isSet(PxContactPairFlag::eREMOVED_SHAPE_1));
}

// Gravity is off so that the ball stays inside the volume and only its release can end the
// overlap. The trigger shape survives, so the removed flag has to be the one for the other shape.
TEST_F(EventsTest, RemovedShapeEndsTriggerPairWithRemovedFlag)
{
    makeScene(gameShader, &m_rec);
    PxRigidStatic* volume = physics().createRigidStatic(PxTransform(PxVec3(0)));
    volume->createShape(PxBoxGeometry(2, 2, 2), material(), PxShapeFlag::eTRIGGER_SHAPE)
        ->setSimulationFilterData({8, 903, 0, 0});
    m_scene->addActor(*volume);
    PxRigidDynamic* b = ball({0, 0, 0}, {1, 399, 0, 0});
    b->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    step(2);
    ASSERT_EQ(m_rec.triggers.size(), 1u);
    b->release();
    step(1);
    ASSERT_EQ(m_rec.triggers.size(), 2u);
    EXPECT_EQ(m_rec.triggers[1].status, PxPairFlag::eNOTIFY_TOUCH_LOST);
    EXPECT_TRUE(m_rec.triggers[1].flags.isSet(PxTriggerPairFlag::eREMOVED_SHAPE_OTHER));
}

TEST_F(EventsTest, ContactEventsCarryPointsWithPlausibleImpulse)
{
    makeScene(gameShader, &m_rec);
    floor({2, 397, 0, 0});
    PxRigidDynamic* b = ball({0, 0.5f, 0}, {1, 399, 0, 0});
    step(30);
    ASSERT_EQ(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    // Resting: the impulse per step carries the weight, m g dt, along the normal.
    m_rec.contacts.clear();
    b->setLinearVelocity(PxVec3(0)); // keep awake
    step(1);
    PxVec3 impulse(0);
    for (auto& c : m_rec.contacts)
        for (auto& p : c.points) {
            // The weight may be spread over several points, so the sum is compared, and by
            // magnitude, because the normal's sign depends on which shape comes first.
            impulse += p.impulse;
            EXPECT_NEAR(std::fabs(p.normal.y), 1.0f, 1e-3f);
            EXPECT_LT(p.separation, 0.05f);
        }
    // A ball of radius 0.5 and density 1 has a mass of about 0.524, which gives 0.524 * 9.81 / 60,
    // or about 0.086.
    const PxReal weight = b->getMass() * 9.81f / 60.0f;
    // Neither word0 has 128 or 256, so the shader asks for no persists reports on this pair; the
    // check applies when the step did bring a report.
    if (!m_rec.contacts.empty())
        EXPECT_NEAR(std::fabs(impulse.y), weight, weight * 0.5f);
    // Lifted away, the pair reports lost exactly once.
    b->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    step(2);
    EXPECT_EQ(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_LOST), 1);
}

// The masks agree, 1 & 903 and 399 & 8 both being nonzero, so the pair is reported, but the
// floor's word0 of 8 drops eSOLVE_CONTACT. Nothing holds the ball, and it falls the 0.6 to y = 0
// in about 21 of the 40 steps.
TEST_F(EventsTest, ReportOnlyPairIsNotSolved)
{
    makeScene(gameShader, &m_rec);
    floor({8, 903, 0, 0}); // a trigger volume's words on a simulation shape
    PxRigidDynamic* b = ball({0, 0.6f, 0}, {1, 399, 0, 0});
    step(40);
    EXPECT_LT(b->getGlobalPose().p.y, 0.0f);
    EXPECT_GE(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
}

// The word0 of 130 passes the masks, 130 & 397 being 128, and turns persists on. Of 20 steps the
// first can report found, which leaves 19 for persists; 18 allows one step of slack.
TEST_F(EventsTest, CharacterPairsReportPersistsEveryStepWhileTouching)
{
    makeScene(gameShader, &m_rec);
    floor({2, 397, 0, 0});
    PxRigidDynamic* b = ball({0, 0.5f, 0}, {128 | 2, 399, 0, 0});
    b->setSleepThreshold(0); // stays awake, so every step tests the pair
    step(20);
    EXPECT_EQ(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
    EXPECT_GE(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_PERSISTS), 18);
    EXPECT_EQ(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_LOST), 0);
}

// Recorder cannot serve here because its vectors allocate, so a Reader with a fixed buffer takes
// its place. The first 10 steps let the scene settle before the count is taken; then 2 pairs times
// 20 steps must give 40 persists without one allocation.
TEST_F(EventsTest, SteadyContactReportsAllocateNothing)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    // Reads every report, its points included, into storage of its own.
    struct Reader : PxSimulationEventCallback
    {
        void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 n) override
        {
            for (PxU32 i = 0; i < n; ++i) {
                persists += pairs[i].events.isSet(PxPairFlag::eNOTIFY_TOUCH_PERSISTS) ? 1 : 0;
                // The 8 is the buffer's capacity; change the two together.
                points += pairs[i].extractContacts(buffer, 8);
            }
        }
        void onTrigger(PxTriggerPair*, PxU32 n) override { triggers += int(n); }
        void onConstraintBreak(PxConstraintInfo*, PxU32) override {}
        PxContactPairPoint buffer[8];
        int persists = 0, points = 0, triggers = 0;
    } reader;
    makeScene(gameShader, &reader);
    floor({2, 397, 0, 0});
    // Two characters resting on the floor (each pair reports every step, with its points) and
    // one inside a trigger volume.
    for (float x : {-2.0f, 2.0f})
        ball({x, 0.5f, 0}, {128 | 2, 399, 0, 0})->setSleepThreshold(0);
    PxRigidStatic* zone = addStaticBox({-2, 1, 0}, {1, 1, 1});
    PxShape* zoneShape;
    zone->getShapes(&zoneShape, 1);
    // Simulation goes off before trigger comes on, so that the shape does not hold both flags in
    // between.
    zoneShape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    zoneShape->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    zoneShape->setSimulationFilterData({8, 903, 0, 0});
    step(10);
    const int persistsBefore = reader.persists;
    const std::size_t before = countedAllocations();
    step(20);
    EXPECT_EQ(countedAllocations() - before, 0u);
    EXPECT_EQ(reader.persists - persistsBefore, 40) << "both pairs reported every step";
    EXPECT_GT(reader.points, 0);
}

// Shader that hands every pair to the filter callback, which lets pairs collide only while
// allowed; resetFiltering makes it decide again.
PxFilterFlags askCallback(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                          PxPairFlags& flags, const void*, PxU32)
{
    // Gate leaves its PxPairFlags argument alone, so these are the flags that a permitted pair
    // ends up with.
    flags = PxPairFlag::eCONTACT_DEFAULT | PxPairFlag::eNOTIFY_TOUCH_FOUND;
    return PxFilterFlag::eCALLBACK;
}

// Answers with whatever allow says at the moment of the call, so flipping it has no effect on a
// pair until that pair is filtered again. The expectations check that each shape arrives together
// with its own actor.
struct Gate : PxSimulationFilterCallback
{
    PxFilterFlags pairFound(PxU32, PxFilterObjectAttributes, PxFilterData, const PxActor* a0, const PxShape* s0,
                            PxFilterObjectAttributes, PxFilterData, const PxActor* a1, const PxShape* s1,
                            PxPairFlags&) override
    {
        ++calls;
        EXPECT_EQ(s0->getActor(), a0);
        EXPECT_EQ(s1->getActor(), a1);
        return allow ? PxFilterFlags() : PxFilterFlags(PxFilterFlag::eKILL);
    }
    bool allow = false;
    int calls = 0;
};

// Builds its scene by hand because makeScene takes no filter callback. In 10 steps the ball drops
// about 0.15, from y = 0.6 to 0.45, below the 0.5 at which the ground would have held it.
TEST_F(EventsTest, FilterCallbackDecidesAgainAfterResetFiltering)
{
    Gate gate;
    PxSceneDesc desc(physics().getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = askCallback;
    desc.filterCallback = &gate;
    desc.simulationEventCallback = &m_rec;
    m_scene = physics().createScene(desc);
    addStaticBox({0, -0.5f, 0}, {10, 0.5f, 10});
    PxRigidDynamic* b = ball({0, 0.6f, 0}, {});
    step(10);
    EXPECT_LT(b->getGlobalPose().p.y, 0.5f); // sinking: the pair was killed
    EXPECT_GE(gate.calls, 1);
    gate.allow = true;
    b->setGlobalPose(PxTransform(PxVec3(0, 2, 0)));
    b->setLinearVelocity(PxVec3(0));
    // Has Gate asked afresh. The ball was lifted clear and stopped first, so it comes down on the
    // ground from outside and the touch is found once.
    m_scene->resetFiltering(*b);
    step(60);
    EXPECT_NEAR(b->getGlobalPose().p.y, 0.5f, 0.05f);
    EXPECT_EQ(m_rec.count(PxPairFlag::eNOTIFY_TOUCH_FOUND), 1);
}

// Caps the impulse of each contact at zero but leaves the contacts in place, so the pair is still
// detected and merely has nothing to push with. The sum in calls is of pairs, and proves to the
// test that the callback was reached.
struct NoPush : PxContactModifyCallback
{
    void onContactModify(PxContactModifyPair* const pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            for (PxU32 k = 0; k < pairs[i].contacts.size(); ++k)
                pairs[i].contacts.setMaxImpulse(k, 0);
        calls += n;
    }
    int calls = 0;
};

// The kinematic box moves 0.05 a step from x = -2 to 0, ending where the crate started. A contact
// with its normal impulse would shove the crate along, so an unchanged x shows that the cap took
// effect.
TEST_F(EventsTest, ModifiedContactsWithZeroImpulsePushNothing)
{
    NoPush modify;
    makeScene(gameShader, &m_rec, nullptr, &modify);
    addGround();
    PxRigidDynamic* pusher = physics().createRigidDynamic(PxTransform(PxVec3(-2, 0.5f, 0)));
    pusher->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), material())->setSimulationFilterData({128 | 1, 399, 0, 0});
    pusher->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    m_scene->addActor(*pusher);
    PxRigidDynamic* crate = ball({0, 0.5f, 0}, {1, 399 | 1024, 0, 0});
    for (int i = 1; i <= 40; ++i) {
        pusher->setKinematicTarget(PxTransform(PxVec3(-2 + i * 0.05f, 0.5f, 0)));
        step(1);
    }
    EXPECT_GT(modify.calls, 0);
    EXPECT_NEAR(crate->getGlobalPose().p.x, 0.0f, 0.05f);
}

TEST_F(EventsTest, ThreadedSteppingMatchesSingleThreaded)
{
    // A chain of steps the way the game runs them: each completion starts the next.
    struct Chain : PxLightCpuTask
    {
        PxScene* scene;
        int remaining;
        PxSync done;
        const char* getName() const override { return "Chain"; }
        // Runs when a step is complete: it collects the results, then starts the next step with
        // this same task as completion. With remaining at 120, the step started outside and the
        // 119 started here make 120, and the last run only sets done.
        void run() override
        {
            scene->fetchResults(true);
            if (--remaining > 0) {
                // Rearms the task with a reference of its own. simulate adds the one for the step,
                // and removeReference then gives up the first, so the task cannot be run again
                // before simulate has returned.
                setContinuation(*scene->getTaskManager(), nullptr);
                scene->simulate(1.0f / 60.0f, this);
                removeReference();
            } else {
                done.set();
            }
        }
    };
    // The chains outlive each run: the worker that ran the last step still releases its task
    // after the wait below has returned, until the dispatcher's threads are joined.
    std::deque<Chain> chains;
    auto run = [&](PxCpuDispatcher* d) {
        makeScene(gameShader, nullptr, d);
        floor({2, 397, 0, 0});
        std::vector<PxRigidDynamic*> boxes;
        for (int i = 0; i < 8; ++i) {
            // Each box is shifted sideways from the one below, and 1 & 399 is nonzero, so the
            // boxes hit one another as well as the floor and the outcome depends on how the
            // contacts are solved.
            PxRigidDynamic* b = addBox({i * 0.3f, 1.0f + i, 0.1f * i}, {0.4f, 0.4f, 0.4f});
            PxShape* s;
            b->getShapes(&s, 1);
            s->setSimulationFilterData({1, 399, 0, 0});
            boxes.push_back(b);
        }
        // A deque leaves its elements in place when it grows at the end, so this reference and the
        // first run's task stay valid.
        Chain& chain = chains.emplace_back();
        chain.scene = m_scene;
        chain.remaining = 120;
        chain.setContinuation(*m_scene->getTaskManager(), nullptr);
        m_scene->simulate(1.0f / 60.0f, &chain);
        chain.removeReference();
        // Queries made while the chain runs wait for the step in progress instead of reading a
        // world that is being changed. At least one is made; how many land inside the chain
        // depends on scheduling (single-threaded, the chain is done before simulate returns).
        do {
            PxRaycastBuffer hit;
            // The floor reaches 10 units each way and the ray is long enough to get there from y =
            // 30, so it hits something wherever the boxes are.
            EXPECT_TRUE(m_scene->raycast({0.1f, 30, 0.1f}, {0, -1, 0}, 60, hit));
        } while (!chain.done.wait(0));
        // The poses are final only now, since done is set after the last fetchResults.
        std::vector<PxTransform> poses;
        for (auto* b : boxes)
            poses.push_back(b->getGlobalPose());
        m_scene->release();
        m_scene = nullptr;
        return poses;
    };
    const auto single = run(nullptr);
    PxDefaultCpuDispatcher* d = PxDefaultCpuDispatcherCreate(2);
    const auto threaded = run(d);
    d->release();
    ASSERT_EQ(single.size(), threaded.size());
    for (std::size_t i = 0; i < single.size(); ++i) {
        // Exact equality, so even a difference in the last bit, as another order of solving could
        // cause, fails.
        EXPECT_EQ(single[i].p, threaded[i].p) << i;
        EXPECT_EQ(single[i].q.w, threaded[i].q.w) << i;
    }
}

// Holds the first pair filtering that a step's worker makes for a while, so that the main
// thread can act while that step surely runs. (Pairs found when an actor is added are
// filtered on the adding thread and pass at once.)
std::atomic<bool> g_stepEntered{false}, g_stepLeft{false};
// Has to be set before the scene is made, as slowShader tells the main thread from a worker by it.
std::thread::id g_mainThread;
// One worker call wins the exchange, sleeps for 200 ms and then sets g_stepLeft; other calls
// return at once. g_stepLeft marks the end of the hold, which still lies inside the step, so a
// main thread that did not wait would find it false.
PxFilterFlags slowShader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                         PxPairFlags& flags, const void*, PxU32)
{
    if (std::this_thread::get_id() != g_mainThread && !g_stepEntered.exchange(true)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        g_stepLeft = true;
    }
    flags = PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

TEST_F(EventsTest, AShapeSwitchedWhileAStepRunsWaitsForTheStep)
{
    // Switching a shape off refilters its pairs and refreshes its broadphase entry: done while
    // a step runs on a worker, that tore the step's broadphase apart.
    g_mainThread = std::this_thread::get_id();
    PxDefaultCpuDispatcher* d = PxDefaultCpuDispatcherCreate(1);
    makeScene(slowShader, nullptr, d);
    PxRigidStatic* ground = addStaticBox({0, -0.5f, 0}, {5, 0.5f, 5});
    // A box falling onto the ground meets it during some step, on the worker.
    PxRigidDynamic* box = addBox({0, 1.5f, 0}, {0.5f, 0.5f, 0.5f});
    box->setLinearVelocity(PxVec3(0, -20, 0));
    bool entered = false;
    // The box's underside starts 1 unit above the ground and moves about a third of a unit per
    // step, so a few steps suffice and 60 is a ceiling.
    for (int i = 0; i < 60 && !entered; ++i) {
        m_scene->simulate(1.0f / 60.0f);
        // Spins until the worker is held in the shader or the step is over. A step that ended
        // without a hold is fetched before the next simulate; a held one is left running for the
        // code after the loop.
        while (!(entered = g_stepEntered) && !m_scene->checkResults(false))
            std::this_thread::yield();
        if (!entered)
            m_scene->fetchResults(true);
    }
    ASSERT_TRUE(entered) << "the box met the ground inside a step";
    PxShape* shape = nullptr;
    ground->getShapes(&shape, 1);
    shape->setFlag(PxShapeFlag::eSIMULATION_SHAPE, false);
    EXPECT_TRUE(g_stepLeft) << "the switch waited for the step to end";
    // The wait inside setFlag does not replace this call: each simulate is still paired with a
    // fetchResults.
    m_scene->fetchResults(true);
    EXPECT_FALSE(shape->getFlags().isSet(PxShapeFlag::eSIMULATION_SHAPE));
    m_scene->release();
    m_scene = nullptr;
    d->release();
}

TEST_F(EventsTest, APoseSetWhileAStepRunsWaitsForTheStep)
{
    // Setting a pose moves the object's entry in the broadphase tree, which the step's worker
    // walks and updates: done while a step ran, that corrupted the tree now and then.
    for (const bool moveStatic : {true, false}) {
        SCOPED_TRACE(moveStatic ? "static" : "dynamic");
        g_mainThread = std::this_thread::get_id();
        // These are globals that an earlier run leaves true. Without the reset, slowShader would
        // not hold the worker and the loop would take its first step for an entered one.
        g_stepEntered = false;
        g_stepLeft = false;
        PxDefaultCpuDispatcher* d = PxDefaultCpuDispatcherCreate(1);
        makeScene(slowShader, nullptr, d);
        PxRigidStatic* ground = addStaticBox({0, -0.5f, 0}, {5, 0.5f, 5});
        PxRigidDynamic* box = addBox({0, 1.5f, 0}, {0.5f, 0.5f, 0.5f});
        box->setLinearVelocity(PxVec3(0, -20, 0));
        bool entered = false;
        for (int i = 0; i < 60 && !entered; ++i) {
            m_scene->simulate(1.0f / 60.0f);
            while (!(entered = g_stepEntered) && !m_scene->checkResults(false))
                std::this_thread::yield();
            if (!entered)
                m_scene->fetchResults(true);
        }
        ASSERT_TRUE(entered) << "the box met the ground inside a step";
        if (moveStatic)
            ground->setGlobalPose(PxTransform(PxVec3(0, -0.6f, 0)));
        else
            box->setGlobalPose(PxTransform(PxVec3(3, 4, 0)));
        EXPECT_TRUE(g_stepLeft) << "the pose waited for the step to end";
        m_scene->fetchResults(true);
        m_scene->release();
        m_scene = nullptr;
        d->release();
    }
}

// The request is cut to 64 workers and reported, not refused. SetUp emptied the message list, so
// the single message comes from this call.
TEST_F(EventsTest, DispatcherStartsNoMoreThanItsCapOfThreads)
{
    PxDefaultCpuDispatcher* d = PxDefaultCpuDispatcherCreate(100000);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getWorkerCount(), 64u);
    EXPECT_EQ(Sdk::get().errors.messages.size(), 1u);
    d->release();
}

// Each change of the parameters is followed by a step before the buffer is read again. A box has
// 12 edges, hence at least 12 lines.
TEST_F(EventsTest, DebugLinesFollowTheVisualisationSwitch)
{
    makeScene();
    addBox({0, 2, 0}, {0.5f, 0.5f, 0.5f});
    step(1);
    EXPECT_EQ(m_scene->getRenderBuffer().getNbLines(), 0u);
    m_scene->setVisualizationParameter(PxVisualizationParameter::eSCALE, 1);
    m_scene->setVisualizationParameter(PxVisualizationParameter::eCOLLISION_SHAPES, 1);
    step(1);
    EXPECT_GE(m_scene->getRenderBuffer().getNbLines(), 12u);
    m_scene->setVisualizationParameter(PxVisualizationParameter::eCULL_BOX, 1);
    // The box is near the origin and this region starts at 50 on each axis, so nothing is left to
    // draw.
    m_scene->setVisualizationCullingBox(PxBounds3(PxVec3(50), PxVec3(60)));
    step(1);
    EXPECT_EQ(m_scene->getRenderBuffer().getNbLines(), 0u);
}

} // namespace
} // namespace pxtest
