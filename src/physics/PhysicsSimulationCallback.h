#pragma once

// Contacts, trigger pairs and controller hits, reported while a step runs (on a dispatcher
// thread) or while a controller moves, are copied into pooled records and queued; the main
// thread delivers the queue to the objects once per tick, after the step chain is fetched.

#include "platform/physics/PxController.h"
#include "platform/physics/PxFiltering.h"

#include <vector3d.h>

#include <array>
#include <vector>

class PhysicsManager;

struct PhysicsContactSet
{
    px::PxShape* shapeA = nullptr;
    px::PxShape* shapeB = nullptr;
    int pointCount = 0;
    px::PxU16 pairFlags = 0;
    px::PxU16 pairEvents = 0;
    std::vector<irr::core::vector3df> positions;
    std::vector<float> separations;
    std::vector<irr::core::vector3df> normals;
    std::vector<irr::core::vector3df> impulses;
};

struct PhysicsContactEvent
{
    enum Type
    {
        None = 0,
        ShapeHit = 1,      // a controller hit a shape: first shape, second controller
        ControllerHit = 2, // a controller hit a controller
        ContactPair = 3,   // first and second actor
        TriggerPair = 4,   // first trigger shape, second the other shape
    };
    int type = None;
    void* first = nullptr;
    void* second = nullptr;
    int triggerStatus = 0; // 4 touch found, 16 touch lost
    irr::core::vector3df position;
    irr::core::vector3df secondPosition;
    std::vector<PhysicsContactSet*> sets;
};

class PhysicsSimulationCallback : public px::PxSimulationEventCallback,
                                  public px::PxContactModifyCallback,
                                  public px::PxUserControllerHitReport
{
public:
    static constexpr int PoolSize = 4096;
    static constexpr int PointBufferSize = 1024;

    explicit PhysicsSimulationCallback(PhysicsManager& manager);
    ~PhysicsSimulationCallback() override;
    PhysicsSimulationCallback(const PhysicsSimulationCallback&) = delete;
    PhysicsSimulationCallback& operator=(const PhysicsSimulationCallback&) = delete;

    void onContact(const px::PxContactPairHeader& header, const px::PxContactPair* pairs, px::PxU32 count) override;
    void onTrigger(px::PxTriggerPair* pairs, px::PxU32 count) override;
    void onContactModify(px::PxContactModifyPair* const pairs, px::PxU32 count) override;
    void onShapeHit(const px::PxControllerShapeHit& hit) override;
    void onControllerHit(const px::PxControllersHit& hit) override;
    void onObstacleHit(const px::PxControllerObstacleHit&) override {}

    void fillPool();
    PhysicsContactEvent* takeEventRecord(int type);
    PhysicsContactSet* takeContactSet(int pointCount);
    // Main thread, after the step chain is fetched: every queued record in arrival order.
    void deliverEvents();
    // Back to the pools unread.
    void recycleEvents();
    // An actor goes: queued records stop naming it and its shapes.
    // A controller going away: queued hits name it no longer.
    void forgetController(const px::PxController* controller);
    void forgetActor(const px::PxActor* actor);
    void forgetShape(const px::PxShape* shape);

    std::size_t getQueuedCount() const { return m_queue.size(); }
    std::size_t getPoolCount() const { return m_pool.size(); }

private:
    void deliverContact(PhysicsContactEvent& event);
    void deliverTrigger(PhysicsContactEvent& event);
    void recycle(PhysicsContactEvent* event);
    static int setClass(int pointCount);

    PhysicsManager& m_manager;
    std::array<px::PxContactPairPoint, PointBufferSize> m_points;
    std::vector<PhysicsContactEvent*> m_queue;
    std::vector<PhysicsContactEvent*> m_delivering;
    std::vector<PhysicsContactEvent*> m_pool;
    std::array<std::vector<PhysicsContactSet*>, 6> m_freeSets;
};
