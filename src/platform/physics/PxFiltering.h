#pragma once
// Pair filtering and simulation events: the filter shader decides per shape pair whether it
// collides, is a trigger pair, and what it reports; the event callback receives the reports.
#include "platform/physics/PxMath.h"

namespace px {

class PxActor;
class PxRigidActor;
class PxShape;
class PxConstraint;

struct PxFilterData
{
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const PxFilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
    void setToDefault() { *this = PxFilterData(); }
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

struct PxFilterObjectType
{
    enum Enum
    {
        eRIGID_STATIC,
        eRIGID_DYNAMIC,
        ePARTICLE_SYSTEM,
        ePARTICLE_FLUID,
        eCLOTH,
        eMAX_TYPE_COUNT = 16
    };
};
struct PxFilterObjectFlag
{
    enum Enum
    {
        eKINEMATIC = 1 << 4,
        eTRIGGER = 1 << 5
    };
};
using PxFilterObjectAttributes = PxU32;
inline PxFilterObjectType::Enum PxGetFilterObjectType(PxFilterObjectAttributes a)
{
    return PxFilterObjectType::Enum(a & 15);
}
inline bool PxFilterObjectIsKinematic(PxFilterObjectAttributes a) { return (a & PxFilterObjectFlag::eKINEMATIC) != 0; }
inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes a) { return (a & PxFilterObjectFlag::eTRIGGER) != 0; }

struct PxFilterFlag
{
    enum Enum : PxU16
    {
        eKILL = 1,
        eSUPPRESS = 2,
        eCALLBACK = 4,
        eNOTIFY = 4 | 8,
        eDEFAULT = 0
    };
};
using PxFilterFlags = PxFlags<PxFilterFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxFilterFlag::Enum, PxU16)

struct PxPairFlag
{
    enum Enum : PxU16
    {
        eSOLVE_CONTACT = 1,
        eMODIFY_CONTACTS = 2,
        eNOTIFY_TOUCH_FOUND = 4,
        eNOTIFY_TOUCH_PERSISTS = 8,
        eNOTIFY_TOUCH_LOST = 16,
        eNOTIFY_TOUCH_CCD = 32,
        eNOTIFY_THRESHOLD_FORCE_FOUND = 64,
        eNOTIFY_THRESHOLD_FORCE_PERSISTS = 128,
        eNOTIFY_THRESHOLD_FORCE_LOST = 256,
        eNOTIFY_CONTACT_POINTS = 512,
        eDETECT_DISCRETE_CONTACT = 1024,
        eDETECT_CCD_CONTACT = 2048,
        ePRE_SOLVER_VELOCITY = 4096,
        ePOST_SOLVER_VELOCITY = 8192,
        eCONTACT_EVENT_POSE = 16384,
        eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,
        eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST | eDETECT_DISCRETE_CONTACT,
    };
};
using PxPairFlags = PxFlags<PxPairFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxPairFlag::Enum, PxU16)

// Runs when the bounds of two shapes start to overlap (and again after resetFiltering).
// Returns kill, suppress or default (plus callback to ask the filter callback too) and sets
// the pair flags of a pair it keeps.
using PxSimulationFilterShader = PxFilterFlags (*)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                   PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                   PxPairFlags& pairFlags, const void* constantBlock,
                                                   PxU32 constantBlockSize);

// The shader that keeps every pair and solves it, reporting nothing; trigger pairs get the
// trigger defaults.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1,
                                              PxFilterData d1, PxPairFlags& pairFlags, const void*, PxU32);

class PxSimulationFilterCallback
{
public:
    virtual ~PxSimulationFilterCallback() = default;
    virtual PxFilterFlags pairFound(PxU32 pairID, PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                    const PxActor* a0, const PxShape* s0, PxFilterObjectAttributes attributes1,
                                    PxFilterData filterData1, const PxActor* a1, const PxShape* s1,
                                    PxPairFlags& pairFlags) = 0;
    virtual void pairLost(PxU32 pairID, PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                          PxFilterObjectAttributes attributes1, PxFilterData filterData1, bool objectRemoved)
    {}
    virtual bool statusChange(PxU32& pairID, PxPairFlags& pairFlags, PxFilterFlags& filterFlags) { return false; }
};

struct PxContactPairHeaderFlag
{
    enum Enum : PxU16
    {
        eREMOVED_ACTOR_0 = 1,
        eREMOVED_ACTOR_1 = 2
    };
};
using PxContactPairHeaderFlags = PxFlags<PxContactPairHeaderFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxContactPairHeaderFlag::Enum, PxU16)

struct PxContactPairHeader
{
    PxRigidActor* actors[2] = {nullptr, nullptr};
    PxContactPairHeaderFlags flags;
};

struct PxContactPairFlag
{
    enum Enum : PxU16
    {
        eREMOVED_SHAPE_0 = 1,
        eREMOVED_SHAPE_1 = 2,
        eACTOR_PAIR_HAS_FIRST_TOUCH = 4,
        eACTOR_PAIR_LOST_TOUCH = 8,
        eINTERNAL_HAS_IMPULSES = 16,
    };
};
using PxContactPairFlags = PxFlags<PxContactPairFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxContactPairFlag::Enum, PxU16)

// One contact point. The normal points from the second shape towards the first; a negative
// separation is a penetration depth; the impulse is the one the solver applied.
struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0xffffffffu;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0xffffffffu;
};

struct PxContactPair
{
    PxShape* shapes[2] = {nullptr, nullptr};
    PxU16 contactCount = 0;
    PxContactPairFlags flags;
    PxPairFlags events;
    // Copies up to bufferSize points; returns how many were copied.
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;
    const PxContactPairPoint* points = nullptr;
};

struct PxTriggerPairFlag
{
    enum Enum : PxU8
    {
        eREMOVED_SHAPE_TRIGGER = 1,
        eREMOVED_SHAPE_OTHER = 2
    };
};
using PxTriggerPairFlags = PxFlags<PxTriggerPairFlag::Enum, PxU8>;
PX_FLAGS_OPERATORS(PxTriggerPairFlag::Enum, PxU8)

struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxRigidActor* triggerActor = nullptr;
    PxShape* otherShape = nullptr;
    PxRigidActor* otherActor = nullptr;
    PxPairFlag::Enum status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
    PxTriggerPairFlags flags;
};

struct PxConstraintInfo
{
    PxConstraint* constraint = nullptr;
    void* externalReference = nullptr;
    PxU32 type = 0;
};

// Reports of one step, delivered while fetchResults runs.
class PxSimulationEventCallback
{
public:
    virtual ~PxSimulationEventCallback() = default;
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) {}
    virtual void onWake(PxActor** actors, PxU32 count) {}
    virtual void onSleep(PxActor** actors, PxU32 count) {}
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
};

// The contacts of one pair as the solver is about to see them.
class PxContactSet
{
public:
    PxU32 size() const { return m_count; }
    PxVec3 getPoint(PxU32 i) const;
    PxVec3 getNormal(PxU32 i) const;
    PxReal getSeparation(PxU32 i) const;
    PxReal getMaxImpulse(PxU32 i) const { return m_maxImpulse[i]; }
    // A maximum impulse of 0 keeps the contact from pushing either body.
    void setMaxImpulse(PxU32 i, PxReal v) { m_maxImpulse[i] = v; }
    void ignore(PxU32 i) { m_maxImpulse[i] = 0; }
    // Internal: bound to the pair's contacts by the scene.
    void bind(void* const* points, bool swapped, PxReal* maxImpulse, PxU32 count)
    {
        m_points = points;
        m_swapped = swapped;
        m_maxImpulse = maxImpulse;
        m_count = count;
    }

private:
    void* const* m_points = nullptr;
    bool m_swapped = false;
    PxReal* m_maxImpulse = nullptr;
    PxU32 m_count = 0;
};

struct PxContactModifyPair
{
    const PxRigidActor* actor[2] = {nullptr, nullptr};
    const PxShape* shape[2] = {nullptr, nullptr};
    PxTransform transform[2];
    PxContactSet contacts;
};

// Runs during the step, on the stepping thread, for pairs whose flags ask for it.
class PxContactModifyCallback
{
public:
    virtual ~PxContactModifyCallback() = default;
    virtual void onContactModify(PxContactModifyPair* const pairs, PxU32 count) = 0;
};

} // namespace px
