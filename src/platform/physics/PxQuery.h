/*
 * Defines what goes into a scene query and what comes out: filter data and a filter callback on
 * the way in, hit records on the way out. The hit types build on each other, from what was hit, to
 * where, to the extra u and v of a ray. A result buffer stores its one blocking hit itself but
 * only points at the array for touching hits, which the caller provides and must keep alive.
 */
#pragma once
// Scene query records: hits, hit buffers, query flags and the filter callback.
#include "platform/physics/PxFiltering.h"

namespace px {

struct PxHitFlag
{
    enum Enum : PxU16
    {
        ePOSITION = 1,
        // The same bit under a second name, so testing for either gives the same answer.
        eIMPACT = ePOSITION,
        eNORMAL = 2,
        eDISTANCE = 4,
        eUV = 8,
        eASSUME_NO_INITIAL_OVERLAP = 16,
        eMESH_MULTIPLE = 32,
        eMESH_ANY = 64,
        eMESH_BOTH_SIDES = 128,
        ePRECISE_SWEEP = 256,
        eMTD = 512,
        // 1 | 2 | 4 = 7.
        eDEFAULT = ePOSITION | eNORMAL | eDISTANCE,
        eINITIAL_OVERLAP = 1024, // set on sweep hits that started inside the shape
    };
};
using PxHitFlags = PxFlags<PxHitFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxHitFlag::Enum, PxU16)

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    // All bits set means no face, since 0 is a real face index.
    PxU32 faceIndex = 0xffffffffu;
};
using PxOverlapHit = PxQueryHit;

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags;
    PxVec3 position;
    PxVec3 normal;
    // Starts at the largest float, so a fresh record counts as farther than a real hit and does
    // not report an initial overlap.
    PxReal distance = PX_MAX_F32;
    // Zero is a plain overlap at the start. A sweep that asks for the penetration depth stores it
    // negated, so an overlap of 0.2 arrives as -0.2.
    bool hadInitialOverlap() const { return distance <= 0.0f; }
};

struct PxRaycastHit : PxLocationHit
{
    PxReal u = 0, v = 0;
};
using PxSweepHit = PxLocationHit;

struct PxQueryHitType
{
    // The three answers exclude one another, so these are plain values and not bits to combine.
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2
    };
};

struct PxQueryFlag
{
    enum Enum : PxU16
    {
        eSTATIC = 1,
        eDYNAMIC = 2,
        ePREFILTER = 4,
        ePOSTFILTER = 8,
        eANY_HIT = 16,
        eNO_BLOCK = 32
    };
};
using PxQueryFlags = PxFlags<PxQueryFlag::Enum, PxU16>;
PX_FLAGS_OPERATORS(PxQueryFlag::Enum, PxU16)

struct PxQueryFilterData
{
    PxQueryFilterData() : flags(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC) {}
    // The given flags replace the default: passing ePREFILTER alone leaves both eSTATIC and
    // eDYNAMIC unset.
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
    PxFilterData data;
    PxQueryFlags flags;
};

class PxQueryFilterCallback
{
public:
    virtual ~PxQueryFilterCallback() = default;
    // queryFlags is a mutable reference, so the callback can change the hit flags as well as
    // return a verdict.
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    // The hit arrives as its base type, so reading a position or distance takes a cast to the hit
    // type of the running query.
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
};

// Accepted for signature compatibility; queries always search the scene.
struct PxQueryCache
{};

// Results of one query: the closest blocking hit and the touching hits before it.
template <typename Hit>
struct PxHitCallback
{
    PxHitCallback(Hit* touchBuffer, PxU32 maxTouches) : touches(touchBuffer), maxNbTouches(maxTouches) {}
    virtual ~PxHitCallback() = default;
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
    PxU32 getNbAnyHits() const { return nbTouches + (hasBlock ? 1 : 0); }
    // Touches come first and the block last: with 3 touches and a block, 0 to 2 are touches and 3
    // is the block. Larger indices also return the block, even an unset one, so keep i below
    // getNbAnyHits().
    const Hit& getAnyHit(PxU32 i) const { return i < nbTouches ? touches[i] : block; }
    Hit block;
    bool hasBlock = false;
    Hit* touches;
    PxU32 maxNbTouches;
    // Must not exceed maxNbTouches, because the accessors index the array by it without a further
    // check.
    PxU32 nbTouches = 0;
};

template <typename Hit>
struct PxHitBuffer : PxHitCallback<Hit>
{
    // The defaults leave no room for touches, so only the blocking hit can be stored.
    explicit PxHitBuffer(Hit* touchBuffer = nullptr, PxU32 maxTouches = 0) : PxHitCallback<Hit>(touchBuffer, maxTouches)
    {}
    // The base depends on the template parameter, so its members are found only through this->.
    PxU32 getNbTouches() const { return this->nbTouches; }
    const Hit* getTouches() const { return this->touches; }
    const Hit& getTouch(PxU32 i) const { return this->touches[i]; }
    PxU32 getMaxNbTouches() const { return this->maxNbTouches; }
};

using PxRaycastCallback = PxHitCallback<PxRaycastHit>;
using PxSweepCallback = PxHitCallback<PxSweepHit>;
using PxOverlapCallback = PxHitCallback<PxOverlapHit>;
using PxRaycastBuffer = PxHitBuffer<PxRaycastHit>;
using PxSweepBuffer = PxHitBuffer<PxSweepHit>;
using PxOverlapBuffer = PxHitBuffer<PxOverlapHit>;

} // namespace px
