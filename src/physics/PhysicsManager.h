#pragma once

// The one owner of everything the physics layer hands out: foundation, physics, cooking, the
// scene, its dispatcher and controller manager, the default materials and the step tasks.
// The scene advances in fixed steps on the dispatcher threads between ticks: the Game
// accumulates the frame time, starts a chain of steps at the end of the tick and fetches it
// at the start of the next, where queued events and deferred releases are handled.

#include "core/Event.h"
#include "core/RunState.h"
#include "physics/PhysicsFilter.h"
#include "platform/physics/PxScene.h"

#include <S3DVertex.h>
#include <vector3d.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace irr {
namespace scene {
class ISceneNode;
class IMesh;
class IMeshBuffer;
} // namespace scene
namespace video {
class IImage;
}
} // namespace irr

namespace px {
class PxCooking;
class PxOutputStream;
class PxDefaultCpuDispatcher;
class PxControllerManager;
class PxController;
class PxJoint;
class PxSync;
class PxRigidDynamic;
class PxRigidBody;
class PxConvexMesh;
class PxTriangleMesh;
class PxCloth;
class PxParticleBase;
} // namespace px

class PhysicsAllocator;
class SceneObject;
struct PhysicsUserData;
class PhysicsErrorCallback;
class PhysicsAssertHandler;
class PhysicsSimulationCallback;
class PhysicsStepTask;
class Timer;

// A force or torque applied at the steps of a tick.
struct QueuedForce
{
    px::PxRigidBody* actor = nullptr;
    px::PxVec3 vector;
    int mode = 0; // 0 force, 1 impulse, 2 velocity change, 3 acceleration
    px::PxVec3 position;
};

class PhysicsManager
{
public:
    static constexpr int CatchUpLimit = 10;
    static constexpr int DispatcherThreads = 2;
    static constexpr int DebugLinesPerChunk = 30000;
    static constexpr int MaxDebugLines = 200000;
    static constexpr std::size_t ScratchBlockSize = 262144;

    PhysicsManager();
    virtual ~PhysicsManager();
    PhysicsManager(const PhysicsManager&) = delete;
    PhysicsManager& operator=(const PhysicsManager&) = delete;

    // ---- set-up, scene and shutdown ----
    // False when any physics object cannot be made; what was made is left to shutdown.
    virtual bool init();
    bool createScene();
    // Waits for a running step chain and fetches it before it releases anything; safe to
    // call twice and on a partly built manager.
    void shutdown();
    // After every level unload: a fresh scene, dispatcher and controller manager.
    virtual void onLevelUnloaded();
    irr::core::vector3df getGravity() const;
    void setGravity(const irr::core::vector3df& gravity);
    // Dispatcher worker threads of the scenes made from now on; 0 runs every step on the
    // thread that starts it (deterministic, for tests).
    void setDispatcherThreads(int count) { m_threadCount = count; }

    // ---- stepping ----
    // Once per due tick, with the Game's scaled frame delta.
    virtual void accumulateStep();
    void accumulateStep(float frameDelta);
    // At the end of the tick: starts the chain of this tick's steps (at least one).
    virtual void beginSimulation();
    // At the start of the tick: waits for the chain, then delivers events and flushes the
    // deferred releases. Without wait it returns at once while the chain still runs.
    virtual void fetchSimulation(bool wait);
    // On the main thread (a restart): waits for a running chain and fetches what it left.
    virtual void finishSimulation();
    // The completion of one step, run by the step task on a dispatcher thread: starts the
    // next step of the chain or signals its end.
    void completeChainStep();
    void resetStepLength() { m_stepLength = globalPhysicsStep; }
    float getStepDelta() const;
    bool isSimulating() const { return m_simulationStarted; }
    bool isSimulationRunning() const { return m_simulationStarted; }
    bool isSimulationEnabled() const { return m_simulationEnabled; }
    void setSimulationEnabled(bool enabled) { m_simulationEnabled = enabled; }
    float getStepLength() const { return m_stepLength; }
    int getPendingSteps() const { return m_pendingSteps; }
    int getTickCounter() const { return m_tickCounter; }
    // A level load starts the count again: the physics steps from the third tick after it.
    void resetTickCounter() { m_tickCounter = 0; }
    float getAccumulator() const { return m_accumulator; }
    float getLastFrameDelta() const { return m_lastFrameDelta; }
    // Steps run by the last chain (main thread, after the fetch).
    const std::vector<px::PxSimulationStatistics>& getStatistics() const { return m_statistics; }

    void queueForce(const px::PxVec3& force, int mode, px::PxRigidActor* actor, bool perStep,
                    const px::PxVec3& position = px::PxVec3(0, 0, 0));
    void queueTorque(const px::PxVec3& torque, int mode, px::PxRigidActor* actor, bool perStep);
    void applyQueuedForces(bool clearOneShots);
    std::size_t getQueuedForceCount() const;

    // Released at once when forced, or when no step runs and no deferral is asked; else after
    // the next fetch. The user data is cleared at the request either way, so that nothing
    // reaches the owner through a body it gave up.
    void releaseActor(px::PxActor* actor, bool force = false, bool defer = false);
    void releaseController(px::PxController* controller, bool force = false, bool defer = false);
    void detachShape(px::PxShape* shape, bool force = false, bool defer = false);
    void releaseJoint(px::PxJoint* joint, bool force = false);
    std::size_t getDeferredCount() const;

    // ---- materials, cooking and actors ----
    px::PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution, int key = 0);
    px::PxMaterial* getDefaultMaterial(int index) const;
    std::size_t getMaterialCount() const { return m_materials.size(); }
    // The caller owns one reference on the mesh; null (printed) when cooking fails.
    px::PxConvexMesh* cookConvexMesh(irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale,
                                     const irr::scene::IMesh* mesh = nullptr);
    px::PxTriangleMesh* cookTriangleMesh(irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale,
                                         const irr::scene::IMesh* mesh = nullptr, irr::video::IImage* splat = nullptr,
                                         const px::PxU16* materialTable = nullptr);
    std::size_t getConvexCacheSize() const;
    std::size_t getTriangleCacheSize() const;
    void clearCookingCaches();

    px::PxRigidActor* createActor(const px::PxTransform& pose, const px::PxTransform& localPose, float radius,
                                  float mass, float restitution, float friction, bool isStatic, bool kinematic);
    // One box sized by the override when it is not zero, else by the mesh node's bounds
    // times its scale and the object's absolute scale, else by the object's absolute scale.
    px::PxRigidActor* createObjectBoxActor(const px::PxTransform& pose, const px::PxTransform& localPose,
                                           SceneObject* object, const irr::core::vector3df& sizeOverride,
                                           irr::scene::ISceneNode* meshNode, float mass, float restitution,
                                           float friction, bool isStatic, bool kinematic);
    px::PxRigidActor* createCapsuleActor(const px::PxTransform& pose, px::PxTransform& localPose, float radius,
                                         float height, float mass, float restitution, float friction, bool isStatic,
                                         bool kinematic);
    px::PxRigidActor* createConvexActor(const px::PxTransform& pose, irr::scene::IMesh* mesh,
                                        const irr::core::vector3df& scale, float mass, float restitution,
                                        float friction, bool isStatic, bool kinematic);
    px::PxRigidActor* createTriangleMeshActor(const px::PxTransform& pose, irr::scene::IMesh* mesh,
                                              const irr::core::vector3df& scale, float mass, float restitution,
                                              float friction, bool isStatic, irr::video::IImage* splat = nullptr);
    px::PxRigidDynamic* createBoxActor(const irr::core::vector3df& position, const irr::core::vector3df& halfExtents,
                                       float density);
    px::PxRigidDynamic* createBoundActor(int boundType, irr::scene::IMesh* mesh, const irr::core::vector3df& position,
                                         const irr::core::vector3df& size, const irr::core::vector3df& initialVelocity,
                                         bool kinematic, bool trigger);
    px::PxController* createController(PhysicsUserData* owner, const irr::core::vector3df& position,
                                       const irr::core::vector3df& size, int shapeType,
                                       px::PxControllerBehaviorCallback* behaviour = nullptr);
    px::PxCloth* createCloth(irr::scene::IMeshBuffer* buffer, const px::PxTransform& pose,
                             const irr::core::vector3df& scale);
    px::PxParticleBase* createParticleSystem(px::PxU32 maxParticles, float particleSize, float damping,
                                             float restitution, float friction, float particleMass, float stiffness,
                                             float viscosity);
    // Pins (inverse weight 0) the particles within the radius of the shape; false when the
    // particles cannot be locked.
    static bool pinClothParticlesInShape(px::PxCloth* cloth, px::PxShape* shape, float radius);
    // The nearest point where the ray (unit direction) crosses one of the cloth's triangles,
    // from either side, within maxDistance: position, distance and the face's normal turned
    // towards the ray's origin. False when it crosses none or the particles cannot be read.
    static bool raycastCloth(px::PxCloth* cloth, const px::PxVec3& origin, const px::PxVec3& direction,
                             float maxDistance, px::PxRaycastHit& hit);
    static bool getClothParticlePositions(px::PxCloth* cloth, std::vector<irr::core::vector3df>& out);
    // Only with one position per particle; unless keepPrevious is set the particles stop.
    static bool setClothParticlePositions(px::PxCloth* cloth, const std::vector<irr::core::vector3df>& positions,
                                          bool onlyFree, bool keepPrevious);
    static void transformClothParticles(px::PxCloth* cloth, const px::PxTransform& transform, bool onlyPinned,
                                        bool keepPrevious);
    bool addBoxShapeIfBox(px::PxRigidActor& actor, irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale,
                          px::PxMaterial* material);

    void setActorMaterial(px::PxRigidActor* actor, SceneObject* owner, float friction, float restitution);
    void setMass(px::PxRigidBody* body, float mass);
    void setKinematicTarget(px::PxRigidDynamic* body, const irr::core::vector3df& position,
                            const irr::core::vector3df& rotationDegrees);
    // The actor's pose becomes the node's position (relative to its parent's absolute
    // position) and rotation.
    static void applyActorPoseToNode(SceneObject* object, const px::PxRigidActor* actor);
    px::PxShape* getActorShape(px::PxU32 index, px::PxRigidActor* actor);
    px::PxU32 getActorFilterWord0(px::PxRigidActor* actor);
    px::PxU32 getActorFilterWord1(px::PxRigidActor* actor);
    static SceneObject* getPhysicsObject(const px::PxActor* actor);
    static SceneObject* getPhysicsObject(const px::PxShape* shape);
    static bool isDynamicAwake(const px::PxActor* actor);
    void setActorFilterData(px::PxRigidActor* actor, px::PxU32 word0, px::PxU32 word1);
    void addActorFilterBits(px::PxRigidActor* actor, px::PxU32 bits);
    void setShapeFilterData(px::PxShape* shape, px::PxU32 word0, px::PxU32 word1);
    void addShapeFilterBits(px::PxShape* shape, px::PxU32 bits);
    // flag 1 simulation, 2 scene query.
    void setActorShapeFlag(px::PxRigidActor* actor, int flag, bool on);
    // Filter words and collision flags off, pairs filtered again; the actor stays in the scene.
    void disableActorCollision(px::PxActor* actor);

    // ---- scene queries (false while the Game quits) ----
    bool raycast(const px::PxVec3& origin, const px::PxVec3& unitDir, float distance, px::PxHitFlags hitFlags,
                 px::PxRaycastHit& hit, const px::PxQueryFilterData& filterData = px::PxQueryFilterData(),
                 px::PxQueryFilterCallback* filterCall = nullptr);
    bool raycastFiltered(const irr::core::vector3df& origin, const irr::core::vector3df& direction, float distance,
                         px::PxQueryFlags queryFlags, px::PxRaycastHit& hit, SceneObject* ignore = nullptr,
                         const std::function<bool(SceneObject*)>& exclude = {});
    // Touching hits are kept until the next query (at most 256).
    bool raycastAll(const px::PxVec3& origin, const px::PxVec3& unitDir, float distance,
                    const px::PxQueryFilterData& filterData, px::PxQueryFilterCallback* filterCall = nullptr,
                    px::PxHitFlags hitFlags = px::PxHitFlag::eDEFAULT);
    bool sweep(const px::PxGeometry& geometry, const px::PxTransform& pose, const px::PxVec3& unitDir, float distance,
               px::PxHitFlags hitFlags, px::PxSweepHit& hit,
               const px::PxQueryFilterData& filterData = px::PxQueryFilterData(),
               px::PxQueryFilterCallback* filterCall = nullptr, float inflation = 0.0f);
    bool overlapAny(const px::PxGeometry& geometry, const px::PxTransform& pose, px::PxOverlapHit& hit,
                    const px::PxQueryFilterData& filterData = px::PxQueryFilterData(),
                    px::PxQueryFilterCallback* filterCall = nullptr);
    bool overlapAll(const px::PxGeometry& geometry, const px::PxTransform& pose,
                    const px::PxQueryFilterData& filterData = px::PxQueryFilterData(),
                    px::PxQueryFilterCallback* filterCall = nullptr);
    // Whether the condition expression holds for the object hit; false for an empty text or
    // a hit on no physics object.
    bool testHitExpression(const px::PxQueryHit& hit, const char* expression);
    // The key of the material of the hit triangle (the splat-map channel), 0 without one.
    static int getHitMaterialKey(const px::PxQueryHit& hit);
    const std::vector<px::PxRaycastHit>& getRaycastTouches() const { return m_raycastTouches; }
    const std::vector<px::PxOverlapHit>& getOverlapTouches() const { return m_overlapTouches; }

    // ---- debug view ----
    void toggleDebugVisualization();
    bool isDebugVisualizationOn() const { return m_debugVisualization; }
    // Copies the scene's lines near the camera into the chunks (before each chain starts).
    void updateDebugLines();
    virtual void renderDebug();
    void addDebugChunk();
    int getDebugLineCount() const { return m_debugLineCount; }
    std::size_t getDebugChunkCount() const { return m_debugChunks.size(); }
    // Vertices the chunk draws (twice its lines).
    irr::u32 getDebugChunkVertexCount(std::size_t chunk) const;

    // ---- access ----
    px::PxPhysics* getPhysics() const { return m_physics; }
    px::PxScene* getScene() const { return m_scene; }
    px::PxCooking* getCooking() const { return m_cooking; }
    px::PxControllerManager* getControllerManager() const { return m_controllerManager; }
    PhysicsSimulationCallback* getSimulationCallback() const { return m_simulationCallback; }
    px::PxCpuDispatcher* getDispatcher() const;
    bool isClearing() const { return m_clearing; }

    // After a step chain's results are in, on the main thread: the characters' post-physics
    // step.
    Event<> simulationFetched;

protected:
    float m_stepLength;
    bool m_simulationEnabled = true;

private:
    struct CookKey
    {
        const void* mesh;
        const void* buffer;
        bool operator<(const CookKey& o) const
        {
            return mesh != o.mesh ? std::less<const void*>()(mesh, o.mesh) : std::less<const void*>()(buffer, o.buffer);
        }
    };
    struct CookEntry
    {
        irr::core::vector3df scale;
        std::vector<px::PxU8> bytes;
    };
    // Entries of one buffer at its scales. The buffer is grabbed while cached, so that its
    // address cannot come back as another buffer's.
    struct CookSlot
    {
        irr::scene::IMeshBuffer* grabbed = nullptr;
        std::vector<CookEntry> entries;
    };
    using CookCache = std::map<CookKey, CookSlot>;
    struct DebugChunk
    {
        std::vector<irr::video::S3DVertex> vertices;
        std::vector<irr::u32> indices;
        irr::u32 used = 0;
    };

    void clearScene();
    // The scene's visualisation as the debug flag says (a new scene starts without).
    void applyDebugVisualization();
    void releaseDispatcher();
    // Waits until no step chain runs and nothing is left unfetched.
    void settleSimulation();
    void startStep();
    void appendStatistics(bool capped);
    void flushDeferredReleases();
    void waitBeforeForcedRelease(bool force);
    void releaseActorNow(px::PxActor* actor);
    void releaseControllerNow(px::PxController* controller);
    void detachShapeNow(px::PxShape* shape);
    void forgetForcesOf(const px::PxActor* actor);
    void clearForces();
    float timeScale() const;
    std::vector<px::PxU8>* findCooked(CookCache& cache, const irr::scene::IMesh* mesh, irr::scene::IMeshBuffer* buffer,
                                      const irr::core::vector3df& scale);
    void storeCooked(CookCache& cache, const irr::scene::IMesh* mesh, irr::scene::IMeshBuffer* buffer,
                     const irr::core::vector3df& scale, const px::PxU8* data, px::PxU32 size);
    static void emptyCache(CookCache& cache);
    // The cooked bytes of the key, cooked (and cached) when missing; null when cooking fails,
    // with the failure printed.
    const std::vector<px::PxU8>* cookOnce(CookCache& cache, const irr::scene::IMesh* mesh,
                                          irr::scene::IMeshBuffer* buffer, const irr::core::vector3df& scale,
                                          const std::function<bool(px::PxOutputStream&)>& cook, const char* failure);
    px::PxRigidActor* makeActor(const px::PxTransform& pose, bool isStatic);
    void finishActor(px::PxRigidActor* actor, bool isStatic, float mass, bool kinematic);
    bool queryAllowed() const;

    // SDK objects.
    px::PxPhysics* m_physics = nullptr;
    px::PxFoundation* m_foundation = nullptr;
    px::PxScene* m_scene = nullptr;
    px::PxCooking* m_cooking = nullptr;
    std::vector<px::PxMaterial*> m_defaultMaterials;
    px::PxControllerManager* m_controllerManager = nullptr;
    PhysicsSimulationCallback* m_simulationCallback = nullptr;
    std::vector<px::PxMaterial*> m_materials;
    CookCache m_convexCache;
    CookCache m_triangleCache;
    px::PxDefaultCpuDispatcher* m_dispatcher = nullptr;
    int m_threadCount = DispatcherThreads;
    PhysicsAllocator* m_allocator = nullptr;
    PhysicsErrorCallback* m_errorCallback = nullptr;
    PhysicsAssertHandler* m_assertHandler = nullptr;

    // Deferred releases, each without duplicates, flushed after every fetch.
    std::vector<px::PxActor*> m_deferredActors;
    std::vector<px::PxController*> m_deferredControllers;
    std::vector<px::PxShape*> m_deferredShapes;
    std::vector<px::PxJoint*> m_deferredJoints;

    // Flags the dispatcher threads read and write.
    std::atomic<bool> m_fetchPending{false};
    std::atomic<bool> m_simulationStarted{false};
    std::atomic<bool> m_chainFinished{false};
    bool m_debugVisualization = false;
    std::atomic<bool> m_clearing{false}; // read by the reports on the stepping thread

    // Stepping. The step chain runs on one dispatcher thread at a time; the main thread
    // touches these only between chains (the synchronisation object hands over).
    float m_accumulator = 0.0f;
    float m_lastFrameDelta = 0.0f;
    std::atomic<int> m_pendingSteps{0};
    int m_catchUpLimit = CatchUpLimit;
    int m_tickCounter = 0;
    std::unique_ptr<px::PxSync> m_sync;
    std::unique_ptr<PhysicsStepTask> m_taskA;
    std::unique_ptr<PhysicsStepTask> m_taskB;
    std::unique_ptr<Timer> m_stepTimer;
    std::recursive_mutex m_finishMutex;
    // The force lists: a force may be queued from the main thread at any time, while a chain
    // applies and empties them on a dispatcher thread. Taken after m_finishMutex, never before.
    mutable std::mutex m_forceMutex;
    std::vector<px::PxU8> m_scratch;
    std::vector<px::PxSimulationStatistics> m_statistics;
    std::vector<QueuedForce> m_perStepForces;
    std::vector<QueuedForce> m_perStepTorques;
    std::vector<QueuedForce> m_oneShotForces;
    std::vector<QueuedForce> m_oneShotTorques;

    // Query results.
    std::vector<px::PxRaycastHit> m_raycastTouches;
    std::vector<px::PxOverlapHit> m_overlapTouches;

    // Debug view.
    int m_debugLineCount = 0;
    std::vector<DebugChunk> m_debugChunks;
};
