#pragma once
// Internal: the Bullet world behind a scene, its pair table and its event buffers.
#include "platform/physics/PxBullet.h"
#include "platform/physics/PxScene.h"
#include "platform/physics/PxTask.h"

#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace px {

class PxRigidBody;
class PxJoint;
class PxCloth;
class PxParticleBase;
class PxControllerManager;
struct SceneInternals;

// What a Bullet collision object stands for (its user index).
enum BtObjectKind
{
    kStaticShape = 1,
    kRigidBody = 2,
    kCloth = 3
};

struct PairKey
{
    const PxShape* a;
    const PxShape* b;
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
};
struct PairKeyHash
{
    std::size_t operator()(const PairKey& k) const
    {
        const auto x = reinterpret_cast<std::uintptr_t>(k.a), y = reinterpret_cast<std::uintptr_t>(k.b);
        return std::size_t(x * 0x9e3779b97f4a7c15ull ^ (y + 0x632be59bd9b4e019ull + (x << 6)));
    }
};

// The filter result and touch state of one shape pair, alive while their bounds overlap.
struct PairRecord
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU32 id = 0;
    PxPairFlags flags;
    PxFilterFlags filterFlags;
    PxFilterObjectAttributes attributes[2] = {0, 0};
    PxFilterData data[2];
    bool killed = false;
    bool trigger = false;
    bool touching = false;
    bool touchedNow = false;
    std::vector<PxContactPairPoint> points;
};

class LayerWorld : public btSoftRigidDynamicsWorld
{
public:
    LayerWorld(SceneInternals& in, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
               btCollisionConfiguration* c)
        : btSoftRigidDynamicsWorld(d, b, s, c), m_in(in)
    {}
    void performDiscreteCollisionDetection() override;

protected:
    void integrateTransforms(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;

private:
    SceneInternals& m_in;
};

class PairFilter : public btOverlapFilterCallback
{
public:
    explicit PairFilter(SceneInternals& in) : m_in(in) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    SceneInternals& m_in;
};

class StepTask : public PxBaseTask
{
public:
    explicit StepTask(SceneInternals& in) : m_in(in) {}
    void run() override;
    const char* getName() const override { return "SimulationStep"; }
    void release() override;

private:
    SceneInternals& m_in;
};

// A contact report waiting for delivery; points are kept per pair.
struct PendingContact
{
    PxContactPairHeader header;
    PxContactPair pair;
    std::vector<PxContactPairPoint> points;
    PxU32 order = 0;
};

using StepLock = std::unique_lock<std::recursive_mutex>;

struct SceneInternals
{
    explicit SceneInternals(PxScene& s);
    ~SceneInternals();

    PxScene& scene;
    std::unique_ptr<btSoftBodyRigidBodyCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<LayerWorld> world;
    PairFilter filter{*this};
    std::unordered_map<PairKey, PairRecord, PairKeyHash> pairs;
    // How many records of `pairs` name each shape, so dropping a shape's pairs skips the walk
    // over every pair when it has none (hiding and showing a body does this twice).
    std::unordered_map<const PxShape*, PxU32> shapePairCounts;
    std::unordered_map<PairKey, PairRecord, PairKeyHash>::iterator erasePair(
        std::unordered_map<PairKey, PairRecord, PairKeyHash>::iterator it);
    PxU32 nextPairId = 1;
    PxU32 stepIndex = 0;

    std::vector<PxActor*> actors;
    std::vector<PxRigidBody*> bodies;
    std::vector<PxJoint*> joints;
    std::vector<PxCloth*> cloths;
    std::vector<PxParticleBase*> particleSystems;
    std::vector<PxControllerManager*> controllerManagers;
    // Actor pairs that a joint keeps from colliding, sorted, listed once per such joint. The
    // pair filter reads it for every overlap Bullet finds, so it is searched, never grown there.
    std::vector<std::pair<const PxRigidActor*, const PxRigidActor*>> keptApart;

    std::unique_ptr<PxTaskManager> taskManager;
    StepTask stepTask{*this};
    mutable std::mutex mutex;
    // Held for the whole of a step; queries and body calls from other threads wait on it rather
    // than read a world that is being stepped. Recursive: a query reads poses under it.
    mutable std::recursive_mutex stepMutex;
    std::condition_variable done;
    bool simulating = false;
    bool resultsReady = false;
    PxBaseTask* completion = nullptr;
    PxReal elapsed = 0;
    PxReal lastDt = 1.0f / 60.0f;

    // Contact reports waiting for delivery: the first contactCount entries. The entries past
    // it keep their point storage for later reports, so that steady contact allocates nothing.
    std::vector<PendingContact> contacts;
    std::size_t contactCount = 0;
    std::vector<PxTriggerPair> triggers;
    std::vector<PxConstraintInfo> breaks;
    // What a delivery hands out, kept from one delivery to the next for its storage.
    struct Delivery
    {
        std::vector<PendingContact> contacts;
        std::vector<PxTriggerPair> triggers;
        std::vector<PxConstraintInfo> breaks;
        std::vector<const PendingContact*> order;
        std::vector<PxContactPair> group;
    };
    Delivery delivery;
    bool delivering = false;
    PxSimulationStatistics stats;

    // Waits until a step running on another thread is over and keeps the next one from
    // starting; on the stepping thread itself it holds nothing. Anything outside a step that
    // touches the pairs, the reports, the broadphase, a body or the statistics takes it.
    StepLock lockAgainstStep();
    // The pair record of two shapes, made (running the filter shader) when missing.
    PairRecord* pairFor(PxShape* a, PxShape* b);
    PairRecord* findPair(const PxShape* a, const PxShape* b);
    // Forgets every pair of the shape; touching pairs report lost (as removed when it goes).
    void dropShapePairs(const PxShape* shape, bool removed);
    // Joints that keep their actors from colliding, whatever the actors' kinds: keepApart
    // ends the contacts already found between them; letTogether looks for their overlap again
    // and wakes them, unless an actor is leaving the scene (refind false).
    void keepApart(const PxRigidActor* a, const PxRigidActor* b);
    void letTogether(const PxRigidActor* a, const PxRigidActor* b, bool refind);
    bool isKeptApart(const PxRigidActor* a, const PxRigidActor* b) const;
    // Reports still waiting for delivery that name a shape (and its actor) about to be
    // destroyed are flagged as removed, so that nobody reads them through the pointer.
    void markRemoved(const PxShape* shape, const PxActor* actor);
    static PxShape* shapeOf(const btCollisionObject* object, int childIndex);
    static void shapesOf(const btCollisionObject* object, std::vector<PxShape*>& out);
    static btCollisionObject* objectOf(const PxShape* shape);

    void runStep();
    void afterNarrowphase();
    void afterStep(PxReal dt);
    // Reports the end of a pair about to be forgotten: touch lost, and the filter's pairLost.
    void reportPairGone(PairRecord& rec, const PxShape* shape, bool removed);
    void queueContact(PairRecord& rec, PxPairFlags events, PxContactPairFlags flags);
    void queueTrigger(PairRecord& rec, PxPairFlag::Enum status, PxTriggerPairFlags flags);
    void deliverEvents();
    // Hands the reports taken out of the queues to the callback: breaks, then each actor pair's
    // contacts together (pairs in the order they were found), then triggers.
    static void deliver(PxSimulationEventCallback& cb, Delivery& d, std::size_t contactCount);
    void drawDebug();
    void completeStep();
};

// Raised for the duration of a step on the thread that runs it.
bool isSteppingThread();

} // namespace px
