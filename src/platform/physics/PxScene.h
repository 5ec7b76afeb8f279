#pragma once
// A scene: the actors that simulate together, stepped by simulate and fetchResults, and
// the scene queries over them.
#include "platform/physics/PxFiltering.h"
#include "platform/physics/PxPhysics.h"
#include "platform/physics/PxQuery.h"

#include <memory>
#include <vector>

namespace px {

class PxActor;
class PxRigidActor;
class PxBaseTask;
class PxTaskManager;
class PxCpuDispatcher;
struct SceneInternals;

struct PxSceneFlag
{
    enum Enum : PxU32
    {
        eENABLE_ACTIVETRANSFORMS = 1,
        eENABLE_CCD = 2,
        eDISABLE_CCD_RESWEEP = 4,
        eADAPTIVE_FORCE = 8,
        // Kinematic-static and kinematic-kinematic pairs reach the filter shader only with
        // these (pairs with a trigger shape always do).
        eENABLE_KINEMATIC_STATIC_PAIRS = 16,
        eENABLE_KINEMATIC_PAIRS = 32,
        eENABLE_PCM = 64,
        eDISABLE_CONTACT_REPORT_BUFFER_RESIZE = 128,
        eDISABLE_CONTACT_CACHE = 256,
        eREQUIRE_RW_LOCK = 512,
    };
};
using PxSceneFlags = PxFlags<PxSceneFlag::Enum, PxU32>;
PX_FLAGS_OPERATORS(PxSceneFlag::Enum, PxU32)

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale) : tolerancesScale(scale) {}
    bool isValid() const;
    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxContactModifyCallback* contactModifyCallback = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxSimulationFilterShader filterShader = nullptr;
    PxSimulationFilterCallback* filterCallback = nullptr;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSceneFlags flags;
    PxU32 nbContactDataBlocks = 0;
    PxU32 maxNbContactDataBlocks = 1u << 16;
    PxU32 dynamicTreeRebuildRateHint = 100;
    PxTolerancesScale tolerancesScale;
    void* userData = nullptr;
};

struct PxSimulationStatistics
{
    PxU32 nbActiveConstraints = 0;
    PxU32 nbActiveDynamicBodies = 0;
    PxU32 nbActiveKinematicBodies = 0;
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0;
    PxU32 nbShapes[PxGeometryType::eGEOMETRY_COUNT] = {};
    PxU32 nbDiscreteContactPairsTotal = 0;
    PxU32 nbNewPairs = 0;
    PxU32 nbLostPairs = 0;
    PxU32 nbNewTouches = 0;
    PxU32 nbLostTouches = 0;
    PxReal stepTime = 0;
};

struct PxVisualizationParameter
{
    enum Enum
    {
        eSCALE,
        eCOLLISION_SHAPES,
        eCULL_BOX,
        eNUM_VALUES
    };
};

struct PxDebugLine
{
    PxVec3 pos0;
    PxU32 color0 = 0;
    PxVec3 pos1;
    PxU32 color1 = 0;
};

class PxRenderBuffer
{
public:
    PxU32 getNbLines() const { return PxU32(lines.size()); }
    const PxDebugLine* getLines() const { return lines.data(); }
    void clear() { lines.clear(); }
    std::vector<PxDebugLine> lines;
};

struct PxActorTypeSelectionFlag
{
    enum Enum : PxU16
    {
        eRIGID_STATIC = 1,
        eRIGID_DYNAMIC = 2,
        ePARTICLE_SYSTEM = 4,
        ePARTICLE_FLUID = 8,
        eCLOTH = 32
    };
};
using PxActorTypeSelectionFlags = PxFlags<PxActorTypeSelectionFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxActorTypeSelectionFlag::Enum, PxU16)

class PxScene
{
public:
    PxScene(PxPhysics& physics, const PxSceneDesc& desc);
    ~PxScene();
    // Fetches a running step, then destroys the scene with every actor, joint and controller
    // still in it.
    void release();
    PxPhysics& getPhysics() const { return m_physics; }

    void addActor(PxActor& actor);
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true);
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const;
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    // Runs the filter shader again for every pair of the actor's shapes at the next step.
    void resetFiltering(PxActor& actor);
    void resetFiltering(PxRigidActor& actor, PxShape* const* shapes, PxU32 shapeCount);

    // Starts one step of elapsedTime seconds and returns. The step runs on the dispatcher's
    // threads (or here, with no worker threads); the completion task runs when it ends.
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                  PxU32 scratchMemBlockSize = 0, bool controlSimulation = true);
    bool checkResults(bool block = false);
    // Waits for the step (when block is set) and delivers its events; false when no step was
    // started or it has not ended.
    bool fetchResults(bool block = false, PxU32* errorState = nullptr);
    bool isSimulating() const;
    void getSimulationStatistics(PxSimulationStatistics& stats) const;
    PxTaskManager* getTaskManager() const;
    PxCpuDispatcher* getCpuDispatcher() const;

    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr, const PxQueryCache* cache = nullptr) const;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
               PxSweepCallback& hitCall, PxHitFlags hitFlags = PxHitFlag::eDEFAULT,
               const PxQueryFilterData& filterData = PxQueryFilterData(), PxQueryFilterCallback* filterCall = nullptr,
               const PxQueryCache* cache = nullptr, PxReal inflation = 0) const;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr) const;

    void setGravity(const PxVec3& g);
    PxVec3 getGravity() const { return m_gravity; }
    bool setVisualizationParameter(PxVisualizationParameter::Enum param, PxReal value);
    PxReal getVisualizationParameter(PxVisualizationParameter::Enum param) const;
    void setVisualizationCullingBox(const PxBounds3& box) { m_cullingBox = box; }
    PxBounds3 getVisualizationCullingBox() const { return m_cullingBox; }
    // Lines of the last step's debug visualisation.
    const PxRenderBuffer& getRenderBuffer() const { return m_renderBuffer; }

    PxSceneFlags getFlags() const { return m_desc.flags; }
    const PxSceneDesc& getDesc() const { return m_desc; }
    void* userData = nullptr;

    // Internal.
    SceneInternals& internals() const { return *m_in; }

private:
    PxPhysics& m_physics;
    PxSceneDesc m_desc;
    PxVec3 m_gravity;
    PxReal m_visualization[PxVisualizationParameter::eNUM_VALUES] = {};
    PxBounds3 m_cullingBox;
    PxRenderBuffer m_renderBuffer;
    std::unique_ptr<SceneInternals> m_in;
    friend struct SceneInternals;
};

} // namespace px
