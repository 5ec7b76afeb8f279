// Contacts, trigger pairs and contact modification, queued during steps and delivered on the
// main thread after the fetch.
#include "PhysicsTestSupport.h"

#include "physics/PhysicsSimulationCallback.h"
#include "scene/SceneObject.h"

#include <string>
#include <thread>

using namespace phystest;
using px::PxVec3;

namespace {

// One delivered event, flattened so that contacts and trigger events share a single list and their
// order can be compared.
struct Told
{
    std::string what;
    // The object that was told; for trigger events it is the trigger's own object.
    SceneObject* object;
    SceneObject* other;
    // Copied from the CollisionInfo for contacts; trigger events set it to true on entering and
    // false on leaving.
    bool touching;
    float strength;
};

} // namespace

// Replaces the game-side services with recorders, so a test sees what would have reached the
// objects. Events come either from real steps, with a ball dropped on the ground, or from
// callbacks called by hand; in both cases told fills up when they are delivered.
class SimulationEventsTest : public PhysicsManagerTest
{
protected:
    // Neither told nor threads is emptied here, so a test that starts several times has to clear
    // told itself between rounds.
    void start(int threadCount = 0)
    {
        PhysicsManagerTest::start(threadCount);
        PhysicsServices& s = physicsServices();
        // Only contacts note their thread; trigger events add nothing to threads.
        s.dispatchContact = [this](SceneObject* o, SceneObject* other, const CollisionInfo& info) {
            told.push_back({"contact", o, other, info.touching, info.strength});
            threads.push_back(std::this_thread::get_id());
        };
        s.triggerAddContact = [this](SceneObject* t, SceneObject* other, const irr::core::vector3df&, px::PxRigidActor*,
                                     px::PxShape*) {
            told.push_back({"enter", t, other, true, 0});
        };
        s.triggerRemoveContact = [this](SceneObject* t, SceneObject* other, px::PxRigidActor*, px::PxShape*) {
            told.push_back({"leave", t, other, false, 0});
        };
        // With refuse null every pair is accepted. Otherwise a pair is turned down only when the
        // refused object is the one being asked, not when it is the other one.
        s.shouldCollideWith = [this](SceneObject* o, SceneObject* other) { return !(refuse && o == refuse); };
    }
    // A ground object and a ball object dropped onto it from a small height.
    void dropBall(px::PxU32 ballWord1 = 399)
    {
        // Needs a started manager, since the ground and the ball are created in its scene. Both
        // objects get a record, because the tests look at what each side is told.
        ground = makeObject(2013, &groundRecord);
        own(addGround(), groundRecord);
        ball = makeObject(2013, &ballRecord);
        ballRecord->physicsState = 2;
        ballActor = addBall(PxVec3(0, 0.6f, 0));
        m_physics->setActorFilterData(ballActor, 1, ballWord1);
        own(ballActor, ballRecord);
    }
    std::vector<Told> told;
    std::vector<std::thread::id> threads;
    SceneObject* refuse = nullptr;
    SceneObject* ground = nullptr;
    SceneObject* ball = nullptr;
    PhysicsUserData* groundRecord = nullptr;
    PhysicsUserData* ballRecord = nullptr;
    px::PxRigidDynamic* ballActor = nullptr;
};

TEST_F(SimulationEventsTest, AContactReachesBothObjectsOnTheMainThreadAfterTheFetch)
{
    // Two workers, so that the thread check below means something: the steps run away from the
    // main thread, the reports must not.
    start(2);
    dropBall();
    warmUp();
    // The step that finds the touch runs on a worker; nothing is told until the fetch.
    for (int i = 0; i < 20 && told.empty(); ++i) {
        m_physics->accumulateStep(step());
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
    }
    // ASSERT rather than EXPECT, because the lines below index the first two entries.
    ASSERT_EQ(told.size(), 2u);
    // Each object hears of the other once (which of the pair the layer names first follows
    // its broad phase).
    EXPECT_TRUE((told[0].object == ball && told[0].other == ground)
                || (told[0].object == ground && told[0].other == ball));
    // The second report must be the mirror image of the first, whichever came first.
    EXPECT_EQ(told[1].object, told[0].other);
    EXPECT_EQ(told[1].other, told[0].object);
    EXPECT_TRUE(told[0].touching);
    EXPECT_GT(told[0].strength, 0.0f);
    for (std::thread::id id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // A resting contact between two objects that are not characters is not told again.
    for (int i = 0; i < 10; ++i)
        tick(1);
    // Still the two reports of the first touch after ten more ticks of lying on the ground.
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(m_physics->getSimulationCallback()->getQueuedCount(), 0u);
}

TEST_F(SimulationEventsTest, ContactsOfAnObjectThatReportsNoneAreNeverQueued)
{
    // Silences one side per round. Either one is enough to keep the whole pair quiet: with a
    // silent ball the ground hears nothing either.
    for (bool ballSilent : {true, false}) {
        start();
        dropBall();
        (ballSilent ? ballRecord : groundRecord)->contactsReported = false;
        warmUp();
        // As many ticks as the contact test above allows for a touch to be reported, so an empty
        // list is not just a matter of stopping too early.
        for (int i = 0; i < 20; ++i)
            tick(1);
        EXPECT_TRUE(told.empty()) << (ballSilent ? "ball" : "ground") << " silent";
        // The manager goes first, as its actors may still point to the records; told is emptied so
        // that the second round is judged on its own.
        m_physics.reset();
        m_records.clear();
        told.clear();
    }
}

TEST_F(SimulationEventsTest, APairTheObjectsNoLongerAcceptIsToldAsLost)
{
    start();
    // The bit 64 is not part of 399, so the word becomes 463.
    dropBall(399 | 64); // ask the game's pair test: persisting contacts are reported
    warmUp();
    for (int i = 0; i < 20 && told.empty(); ++i)
        tick(1);
    // The touch has to be reported before the ball starts to refuse, otherwise there would be no
    // pair to lose.
    ASSERT_EQ(told.size(), 2u);
    // Drops the two reports of the first touch, so that the entries checked below come from the
    // refusal.
    told.clear();
    refuse = ball;
    for (int i = 0; i < 3; ++i)
        tick(1);
    // A lower bound only: three ticks run, and the test does not fix how often the loss may be
    // told, just that both sides hear of it.
    ASSERT_GE(told.size(), 2u);
    EXPECT_FALSE(told[0].touching);
    EXPECT_FALSE(told[1].touching);
    // Filtered again, the ball stops resting on the ground.
    for (int i = 0; i < 10; ++i)
        tick(1);
    // A ball lying on the ground has its centre above zero, so a negative height shows that it
    // went through.
    EXPECT_LT(ballActor->getGlobalPose().p.y, 0.0f);
}

TEST_F(SimulationEventsTest, ATriggerVolumeIsToldWhoEntersAndLeaves)
{
    start();
    PhysicsUserData* triggerRecord = nullptr;
    SceneObject* trigger = makeObject(2015, &triggerRecord);
    // The volume sits at the origin, and the ball starts six units above it, outside.
    px::PxRigidDynamic* volume = m_physics->createBoundActor(0, nullptr, {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, true, true);
    m_physics->setActorFilterData(volume, 8, 903);
    own(volume, triggerRecord);
    PhysicsUserData* ballRecord2 = nullptr;
    SceneObject* falling = makeObject(2013, &ballRecord2);
    px::PxRigidDynamic* b = addBall(PxVec3(0, 6, 0), 0.25f);
    own(b, ballRecord2);
    warmUp();
    // At 60 steps a second this is one second of falling. With gravity at -55 that is about 27
    // units, enough to get from height 6 through the volume and out below.
    for (int i = 0; i < 60; ++i)
        tick(1);
    // Exactly one entry and one exit: the ticks the ball spends inside add nothing.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].what, "enter");
    EXPECT_EQ(told[0].object, trigger);
    EXPECT_EQ(told[0].other, falling);
    EXPECT_EQ(told[1].what, "leave");
}

// Calls the callback by hand instead of stepping, which gives full control over the order of
// arrival.
TEST_F(SimulationEventsTest, QueuedEventsAreDeliveredInArrivalOrder)
{
    start();
    PhysicsUserData* triggerRecord = nullptr;
    SceneObject* trigger = makeObject(2015, &triggerRecord);
    px::PxRigidDynamic* volume = m_physics->createBoundActor(0, nullptr, {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, true, true);
    own(volume, triggerRecord);
    SceneObject* objects[3];
    px::PxShape* shapes[3];
    for (int i = 0; i < 3; ++i) {
        PhysicsUserData* r = nullptr;
        objects[i] = makeObject(2013, &r);
        // Ten units apart and high above the volume, so none of the balls really overlaps it.
        px::PxRigidDynamic* a = addBall(PxVec3(float(i) * 10, 50, 0));
        own(a, r);
        shapes[i] = a->shapes()[0];
    }
    px::PxTriggerPair pairs[4];
    // Deliberately not sorted, and shape 2 comes twice: it enters first and leaves last. Delivery
    // sorted by shape or grouped by kind of event would not give this sequence.
    const int order[4] = {2, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        pairs[i].triggerShape = volume->shapes()[0];
        pairs[i].triggerActor = volume;
        pairs[i].otherShape = shapes[order[i]];
        pairs[i].status = i == 3 ? px::PxPairFlag::eNOTIFY_TOUCH_LOST : px::PxPairFlag::eNOTIFY_TOUCH_FOUND;
    }
    PhysicsSimulationCallback& callback = *m_physics->getSimulationCallback();
    // Two batches of two, so the order must hold across calls as well as within one.
    callback.onTrigger(pairs, 2);
    callback.onTrigger(pairs + 2, 2);
    // A pair of a removed shape is not queued.
    px::PxTriggerPair removed = pairs[0];
    // A copy of the first pair, which was queued, so the flag is the only thing that can keep this
    // one out.
    removed.flags = px::PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
    callback.onTrigger(&removed, 1);
    EXPECT_EQ(callback.getQueuedCount(), 4u);
    EXPECT_TRUE(told.empty());

    // No chain was started, yet the fetch still delivers what is queued.
    m_physics->fetchSimulation(true);
    ASSERT_EQ(told.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(told[i].object, trigger) << i;
        EXPECT_EQ(told[i].other, objects[order[i]]) << i;
    }
    EXPECT_EQ(told[3].what, "leave");
    EXPECT_EQ(callback.getQueuedCount(), 0u);
}

TEST_F(SimulationEventsTest, EventsLeftAtALevelUnloadOrForAReleasedBodyAreDropped)
{
    start();
    PhysicsUserData* triggerRecord = nullptr;
    makeObject(2015, &triggerRecord);
    px::PxRigidDynamic* volume = m_physics->createBoundActor(0, nullptr, {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, true, true);
    own(volume, triggerRecord);
    PhysicsUserData* r = nullptr;
    makeObject(2013, &r);
    px::PxRigidDynamic* a = addBall(PxVec3(0, 50, 0));
    own(a, r);
    px::PxTriggerPair pair;
    pair.triggerShape = volume->shapes()[0];
    pair.triggerActor = volume;
    pair.otherShape = a->shapes()[0];
    // This reference is used again after the level unload, so the test relies on the same callback
    // staying alive while the scene is replaced.
    PhysicsSimulationCallback& callback = *m_physics->getSimulationCallback();

    callback.onTrigger(&pair, 1);
    // Released between queueing and delivery: the queued event now names a body that is gone and
    // must not reach the trigger's object.
    m_physics->releaseActor(a);
    m_physics->fetchSimulation(true);
    EXPECT_TRUE(told.empty());

    // The ball's shape went with its actor, so the pair is pointed at a shape that still exists,
    // the volume's own.
    pair.otherShape = volume->shapes()[0];
    callback.onTrigger(&pair, 1);
    // Taken while one event is queued, to check after the unload that dropping events does not
    // shrink the pool.
    const std::size_t pooled = callback.getPoolCount();
    m_physics->onLevelUnloaded();
    m_physics->fetchSimulation(true);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(callback.getQueuedCount(), 0u);
    EXPECT_GE(callback.getPoolCount(), pooled);
}

TEST_F(SimulationEventsTest, ACharacterCannotPushADynamicObjectMarkedSo)
{
    start();
    PhysicsUserData* characterRecord = nullptr;
    PhysicsUserData* crateRecord = nullptr;
    PhysicsUserData* wallRecord = nullptr;
    makeObject(2030, &characterRecord);
    makeObject(2013, &crateRecord);
    makeObject(2013, &wallRecord);
    // The two bodies are made alike; this state, 2 for the dynamic case and 0 for the static one,
    // is what sets them apart.
    crateRecord->physicsState = 2;
    wallRecord->physicsState = 0;

    // The character's body is an ordinary ball without a controller, so the callback has to go by
    // the record, made with 2030.
    px::PxRigidDynamic* character = addBall(PxVec3(0, 0, 0));
    px::PxRigidDynamic* crate = addBall(PxVec3(1, 0, 0));
    px::PxRigidDynamic* wall = addBall(PxVec3(2, 0, 0));
    own(character, characterRecord);
    own(crate, crateRecord);
    own(wall, wallRecord);

    struct Case
    {
        const char* name;
        px::PxShape* other;
        bool freed;
    };
    const Case cases[] = {{"dynamic", crate->shapes()[0], true}, {"static", wall->shapes()[0], false}};
    for (const Case& c : cases) {
        // Fresh values for each case, since the callback writes into this array.
        px::PxReal impulses[2] = {5.0f, 5.0f};
        px::PxContactModifyPair pair;
        pair.shape[0] = character->shapes()[0];
        pair.shape[1] = c.other;
        // The contact set works directly on the local array, so the result can be read from it
        // after the call without running a step.
        pair.contacts.bind(nullptr, false, impulses, 2);
        m_physics->getSimulationCallback()->onContactModify(&pair, 1);
        EXPECT_FLOAT_EQ(impulses[0], c.freed ? 0.0f : 5.0f) << c.name;
        EXPECT_FLOAT_EQ(impulses[1], c.freed ? 0.0f : 5.0f) << c.name;
    }
}

TEST_F(SimulationEventsTest, AContactIsAveragedAndToldToTheSecondObjectFirst)
{
    start();
    PhysicsUserData* ra = nullptr;
    PhysicsUserData* rb = nullptr;
    SceneObject* a = makeObject(2013, &ra);
    SceneObject* b = makeObject(2013, &rb);
    px::PxRigidDynamic* actorA = addBall(PxVec3(0, 50, 0));
    // Five units from the first ball, so the only contact is the one built by hand below.
    px::PxRigidDynamic* actorB = addBall(PxVec3(5, 50, 0));
    own(actorA, ra);
    own(actorB, rb);

    px::PxContactPairPoint points[2];
    points[0].position = PxVec3(0, 1, 0);
    points[0].impulse = PxVec3(0, 4, 0);
    points[1].position = PxVec3(2, 1, 0);
    // The two impulses add up to 10 along y. Over a step of 1/60 second that is a force of 600,
    // and a hundredth of it gives a strength of 6.
    points[1].impulse = PxVec3(0, 6, 0);
    px::PxContactPair pair;
    pair.shapes[0] = actorA->shapes()[0];
    // The second shape belongs to b, which is why b is expected to be told first.
    pair.shapes[1] = actorB->shapes()[0];
    pair.contactCount = 2;
    pair.points = points;
    pair.events = px::PxPairFlag::eNOTIFY_TOUCH_FOUND;
    px::PxContactPairHeader header;
    header.actors[0] = actorA;
    header.actors[1] = actorB;
    m_physics->getSimulationCallback()->onContact(header, &pair, 1);
    m_physics->fetchSimulation(true);

    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].object, b);
    EXPECT_EQ(told[0].other, a);
    EXPECT_EQ(told[1].object, a);
    // Force: the summed impulse over the step's time; strength a hundredth of its length.
    EXPECT_NEAR(told[0].strength, 10.0f / step() * 0.01f, 1e-3f);
}

TEST_F(SimulationEventsTest, ACharacterPushesADynamicObjectWithinBounds)
{
    start();
    // Gets past the first two ticks, in which queued per-step forces are dropped; the push tested
    // here is such a force.
    warmUp();
    PhysicsUserData* characterRecord = nullptr;
    SceneObject* character = makeObject(2030, &characterRecord);
    px::PxController* controller = m_physics->createController(characterRecord, {0, 1, 0}, {1, 2, 1}, 1);
    ASSERT_NE(controller, nullptr);
    // A fixed frame time, so the push worked out from a hit does not depend on the real clock.
    physicsServices().characterFrameDelta = [] { return 1.0f / 60.0f; };
    unsigned mode = 0;
    // Reads mode by reference, so each case changes the answer just by assigning it.
    physicsServices().characterHitMode = [&](SceneObject*) { return mode; };
    int recorded = 0;
    // Called for the hits below, which are all sideways, hence never with ground set.
    physicsServices().controllerShapeHit = [&](SceneObject* c, SceneObject*, bool ground, bool,
                                               const irr::core::vector3df&, const irr::core::vector3df&, px::PxShape*,
                                               unsigned) {
        EXPECT_EQ(c, character);
        EXPECT_FALSE(ground);
        ++recorded;
    };

    struct Case
    {
        const char* name;
        px::PxU32 word1;
        unsigned mode;
        float length;
        float expectedPush; // 0: none
        bool queued;        // a hit record for the two objects
    };
    // Moving 0.01 in a frame of 1/60 second is a speed of 0.6, moving 5 is one of 300; the two
    // cases land on the ends of the range 500 to 2000. The bit 1024 is not part of 399. Only hit
    // mode A also holds back the hit record; the other cases without a push still queue it.
    const Case cases[] = {
        {"a slow push is the lower bound, not 18", 399, 0, 0.01f, 500.0f, true},
        {"a fast push is the upper bound", 399, 0, 5.0f, 2000.0f, true},
        {"characters cannot push it", 399 | 1024, 0, 1.0f, 0.0f, true},
        {"hit mode B does not push", 399, CharacterHitModeB, 1.0f, 0.0f, true},
        {"hit mode A does not push and queues nothing", 399, CharacterHitModeA, 1.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        PhysicsUserData* crateRecord = nullptr;
        makeObject(2013, &crateRecord);
        crateRecord->physicsState = 2;
        px::PxRigidDynamic* crate = addBall(PxVec3(3, 1, 0));
        m_physics->setActorFilterData(crate, 1, c.word1);
        own(crate, crateRecord);
        mode = c.mode;
        crate->setLinearVelocity(PxVec3(0, 0, 0));
        // Without gravity, and with the crate at rest, the speed along x measured below comes from
        // the push alone.
        m_physics->setGravity({0, 0, 0});

        px::PxControllerShapeHit hit;
        hit.controller = controller;
        hit.shape = crate->shapes()[0];
        hit.actor = crate;
        hit.dir = PxVec3(1, 0, 0);
        hit.worldNormal = PxVec3(-1, 0, 0);
        hit.length = c.length;
        // Between the character at x = 0 and the crate's centre at x = 3, matching a push along +x
        // against a normal that points back.
        hit.worldPos = px::PxExtendedVec3(2.5, 1, 0);
        const std::size_t queuedBefore = m_physics->getSimulationCallback()->getQueuedCount();
        m_physics->getSimulationCallback()->onShapeHit(hit);
        EXPECT_EQ(m_physics->getSimulationCallback()->getQueuedCount() - queuedBefore, c.queued ? 1u : 0u) << c.name;
        // An absolute count, unlike the one above: it also shows that the force of the previous
        // case was used up by its tick.
        EXPECT_EQ(m_physics->getQueuedForceCount(), c.expectedPush > 0 ? 1u : 0u) << c.name;

        // One step of the per-step force: v = F / m x dt along +x.
        const float mass = crate->getMass();
        m_physics->accumulateStep(step());
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
        EXPECT_NEAR(crate->getLinearVelocity().x, c.expectedPush / mass * step(), 0.05f) << c.name;
        // Clears the spot, as the next case puts its crate in the same place.
        m_physics->releaseActor(crate);
    }
    // One call for each of the five cases, so the service hears of the hit even in mode A, where
    // nothing is queued.
    EXPECT_EQ(recorded, 5);
}

TEST_F(SimulationEventsTest, TwoCharactersThatMeetAreToldOfEachOther)
{
    start();
    PhysicsUserData* ra = nullptr;
    PhysicsUserData* rb = nullptr;
    SceneObject* a = makeObject(2030, &ra);
    SceneObject* b = makeObject(2030, &rb);
    px::PxController* ca = m_physics->createController(ra, {0, 1, 0}, {1, 2, 1}, 1);
    // Three units from the first controller, so they do not meet by themselves and the hit is
    // filled in by hand.
    px::PxController* cb = m_physics->createController(rb, {3, 1, 0}, {1, 2, 1}, 0);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    unsigned mode = CharacterHitModeA;
    physicsServices().characterHitMode = [&](SceneObject*) { return mode; };
    px::PxControllersHit hit;
    hit.controller = ca;
    hit.other = cb;
    m_physics->getSimulationCallback()->onControllerHit(hit);
    // In hit mode A the meeting leaves no record; the same hit is sent again below with mode 0 and
    // must then be queued.
    EXPECT_EQ(m_physics->getSimulationCallback()->getQueuedCount(), 0u);
    mode = 0;
    m_physics->getSimulationCallback()->onControllerHit(hit);
    m_physics->fetchSimulation(true);
    ASSERT_EQ(told.size(), 2u);
    // Here the controller that reports the hit is told first, the reverse of the order for an
    // ordinary contact pair.
    EXPECT_EQ(told[0].object, a);
    EXPECT_EQ(told[0].other, b);
    EXPECT_EQ(told[1].object, b);
    EXPECT_TRUE(told[0].touching);
}
