#pragma once

// The filter words every shape carries, the scene's pair filter built on them, and the one
// query filter the scene queries share.

#include "platform/physics/PxController.h"
#include "platform/physics/PxQuery.h"

#include <vector3d.h>

#include <functional>

class SceneObject;

// word0: what a shape is.
namespace FilterCategory {
enum : px::PxU32
{
    Moving = 1,
    Static = 2, // characters count here too
    Trigger = 8,
    PlayerOnly = 16,
    DoorPart = 32,
    Character = 128,
    Player = 256,
    TriggersOnly = 512,
    Layer1 = 0x10000000,
    Layer2 = 0x20000000,
    Layer3 = 0x40000000,
    Layer4 = 0x80000000,
    // A word0 at or above the first layer bit is a layer object.
    FirstLayer = Layer1,
};
}

// word1: what a shape collides with, plus options.
namespace FilterOption {
enum : px::PxU32
{
    PlayerMask = 16,
    AskPairTest = 64,
    CharactersCantPush = 1024,
    ContinuousDetection = 0x800,
};
}

// The scene's pair filter: which pairs collide, which are trigger pairs, what they report.
px::PxFilterFlags physicsFilterShader(px::PxFilterObjectAttributes attributes0, px::PxFilterData data0,
                                      px::PxFilterObjectAttributes attributes1, px::PxFilterData data1,
                                      px::PxPairFlags& pairFlags, const void* constantBlock,
                                      px::PxU32 constantBlockSize);

// The game's own pair test, for pairs the shader hands on, and the controllers' pair test.
class PhysicsFilterCallback : public px::PxSimulationFilterCallback, public px::PxControllerFilterCallback
{
public:
    px::PxFilterFlags pairFound(px::PxU32 pairID, px::PxFilterObjectAttributes attributes0, px::PxFilterData data0,
                                const px::PxActor* a0, const px::PxShape* s0, px::PxFilterObjectAttributes attributes1,
                                px::PxFilterData data1, const px::PxActor* a1, const px::PxShape* s1,
                                px::PxPairFlags& pairFlags) override;
    bool filter(const px::PxController& a, const px::PxController& b) override;
};
PhysicsFilterCallback& getPhysicsFilterCallback();

// Whether query words q meet shape words s.
bool queryWordsMatch(const px::PxFilterData& q, const px::PxFilterData& s);

// The program-wide query filter. The four switches persist between queries; the object to
// ignore, the ray and the exclusion predicate belong to one query and are set through a
// QueryFilterScope, which clears them again however the query ends.
class PhysicsQueryFilter : public px::PxQueryFilterCallback
{
public:
    px::PxQueryHitType::Enum preFilter(const px::PxFilterData& filterData, const px::PxShape* shape,
                                       const px::PxRigidActor* actor, px::PxHitFlags& queryFlags) override;
    px::PxQueryHitType::Enum postFilter(const px::PxFilterData& filterData, const px::PxQueryHit& hit) override;

    SceneObject* ignoreObject = nullptr;
    irr::core::vector3df rayOrigin;
    irr::core::vector3df rayDirection;
    float rayDistance = 0.0f;
    std::function<bool(SceneObject*)> exclude;
    bool postFilterOn = false;
    bool acceptDynamic = false;
    bool acceptCharacters = false;
    bool rejectRaycastOnly = false;

private:
    friend class QueryFilterScope;
    bool m_inUse = false;
};
PhysicsQueryFilter& getDefaultQueryFilter();

// Holds the shared query filter for one query. The filter is not reentrant: a scope opened
// while another holds it is not valid (and logs), and its query must not run.
class QueryFilterScope
{
public:
    QueryFilterScope(SceneObject* ignore, const irr::core::vector3df& origin, const irr::core::vector3df& direction,
                     float distance, std::function<bool(SceneObject*)> exclude = {});
    ~QueryFilterScope();
    QueryFilterScope(const QueryFilterScope&) = delete;
    QueryFilterScope& operator=(const QueryFilterScope&) = delete;
    bool isValid() const { return m_owner; }
    PhysicsQueryFilter& filter() { return getDefaultQueryFilter(); }

private:
    bool m_owner = false;
};
