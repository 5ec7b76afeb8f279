/*
 * Decides which shapes meet, both in simulation and in scene queries. physicsFilterShader judges a
 * pair by its filter words alone and hands on those with AskPairTest to pairFound, which asks the
 * game objects; controller pairs go to filter instead. Queries share one PhysicsQueryFilter, whose
 * preFilter judges the object and whose postFilter can test its mesh. A QueryFilterScope has to be
 * held around each query, because the ignored object, ray and predicate live in that shared
 * instance.
 */
#include "physics/PhysicsFilter.h"

#include "core/log/Log.h"
#include "physics/PhysicsServices.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/PxRigidActor.h"

using namespace px;

namespace {

// The comparison is unsigned and the layers are the four top bits, so any one of them being set
// passes, whatever lower bits accompany it.
bool isLayer(PxU32 word0) { return word0 >= FilterCategory::FirstLayer; }

// Both directions must agree, except that a layer object needs only one.
bool wordsCollide(const PxFilterData& a, const PxFilterData& b)
{
    const bool ab = (a.word0 & b.word1) != 0;
    const bool ba = (a.word1 & b.word0) != 0;
    // Take a with word0 1 and word1 2 against b with word0 2 and word1 0: a accepts b but b does
    // not accept a, so they pass through each other. If either were a layer object, that one
    // direction would be enough.
    if (isLayer(a.word0) || isLayer(b.word0))
        return ab || ba;
    return ab && ba;
}

} // namespace

PxFilterFlags physicsFilterShader(PxFilterObjectAttributes attributes0, PxFilterData data0,
                                  PxFilterObjectAttributes attributes1, PxFilterData data1, PxPairFlags& pairFlags,
                                  const void*, PxU32)
{
    if (PxFilterObjectIsTrigger(attributes0) || PxFilterObjectIsTrigger(attributes1)) {
        // Trigger pairs need agreement in both directions, but here a layer object skips the masks
        // entirely, where wordsCollide would still want one match.
        const bool both = (data0.word0 & data1.word1) && (data0.word1 & data1.word0);
        if (both || isLayer(data0.word0) || isLayer(data1.word0)) {
            pairFlags = PxPairFlag::eTRIGGER_DEFAULT;
            return PxFilterFlag::eDEFAULT;
        }
        return PxFilterFlag::eKILL;
    }

    pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT | PxPairFlag::eNOTIFY_CONTACT_POINTS;
    bool collide = wordsCollide(data0, data1);
    // A second chance for pairs the masks refused: two nonzero word2 values that differ collide.
    // So 3 against 5 does, while 3 against 3 or 3 against 0 does not. It never takes a collision
    // away.
    if (!collide && data0.word2 && data1.word2 && data0.word2 != data1.word2)
        collide = true;
    if (!collide)
        return PxFilterFlag::eKILL;

    pairFlags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    // Options sit in word1 beside the mask bits, and one shape of the pair carrying an option is
    // enough.
    const PxU32 options = data0.word1 | data1.word1;
    if (options & FilterOption::ContinuousDetection)
        pairFlags |= PxPairFlag::eDETECT_CCD_CONTACT;
    // A trigger volume with simulation shapes only reports; it must not push.
    if (data0.word0 == FilterCategory::Trigger || data1.word0 == FilterCategory::Trigger)
        pairFlags.clear(PxPairFlag::eSOLVE_CONTACT);
    if ((data0.word0 | data1.word0) & (FilterCategory::Character | FilterCategory::Player)) {
        pairFlags |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        // Contact modification lets a callback alter the contacts before they are solved.
        if (options & FilterOption::CharactersCantPush)
            pairFlags |= PxPairFlag::eMODIFY_CONTACTS;
    }
    if (options & FilterOption::AskPairTest) {
        pairFlags |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        return PxFilterFlag::eCALLBACK;
    }
    return PxFilterFlag::eDEFAULT;
}

// Runs for pairs the shader answered with eCALLBACK. Actors without a record or game object keep
// the shader's verdict; otherwise both objects must accept each other, and one refusal suppresses
// the pair.
PxFilterFlags PhysicsFilterCallback::pairFound(PxU32, PxFilterObjectAttributes, PxFilterData, const PxActor* a0,
                                               const PxShape*, PxFilterObjectAttributes, PxFilterData,
                                               const PxActor* a1, const PxShape*, PxPairFlags&)
{
    PhysicsUserData* r0 = physicsRecordOf(a0);
    PhysicsUserData* r1 = physicsRecordOf(a1);
    if (!r0 || !r1 || !r0->physicsObject || !r1->physicsObject)
        return PxFilterFlag::eDEFAULT;
    const PhysicsServices& services = physicsServices();
    if (!services.accepts(r0->physicsObject, r1->physicsObject)
        || !services.accepts(r1->physicsObject, r0->physicsObject))
        return PxFilterFlag::eSUPPRESS;
    return PxFilterFlag::eDEFAULT;
}

// Controllers without a character record block each other by default. Otherwise both need their
// shapes enabled, both must be ready if that hook is set, and each must accept the other.
bool PhysicsFilterCallback::filter(const PxController& a, const PxController& b)
{
    PhysicsUserData* ra = physicsRecord(a.getUserData());
    PhysicsUserData* rb = physicsRecord(b.getUserData());
    if (!ra || !rb || !ra->characterObject || !rb->characterObject)
        return true;
    if (!ra->shapesEnabled || !rb->shapesEnabled)
        return false;
    const PhysicsServices& services = physicsServices();
    if (services.characterReady
        && (!services.characterReady(ra->characterObject) || !services.characterReady(rb->characterObject)))
        return false;
    return services.accepts(ra->characterObject, rb->characterObject)
           && services.accepts(rb->characterObject, ra->characterObject);
}

PhysicsFilterCallback& getPhysicsFilterCallback()
{
    static PhysicsFilterCallback callback;
    return callback;
}

bool queryWordsMatch(const PxFilterData& q, const PxFilterData& s)
{
    if (wordsCollide(q, s))
        return true;
    // When both sides have a word2 it settles the matter, so equal values fail here even for a
    // query whose other words are zero.
    if (q.word2 && s.word2)
        return q.word2 != s.word2;
    // A query with empty words places no restriction and meets every shape that gets this far.
    return q.word0 == 0 && q.word1 == 0;
}

// The order of the tests matters, as the first one to apply decides. Shapes whose record lacks an
// owner or game object are never hit.
PxQueryHitType::Enum PhysicsQueryFilter::preFilter(const PxFilterData& filterData, const PxShape* shape,
                                                   const PxRigidActor*, PxHitFlags&)
{
    PhysicsUserData* record = physicsRecordOf(shape);
    if (!record || !record->owner || !record->physicsObject)
        return PxQueryHitType::eNONE;
    SceneObject* object = record->physicsObject;
    if (object == ignoreObject || (exclude && exclude(object)))
        return PxQueryHitType::eNONE;
    const PhysicsServices& services = physicsServices();
    const unsigned settings = services.raycastSettings ? services.raycastSettings(object) : 0u;
    if (settings & RaycastIgnored)
        return PxQueryHitType::eNONE;
    if ((settings & RaycastOnly) && rejectRaycastOnly)
        return PxQueryHitType::eNONE;
    // Comes before the dynamic and character switches, so a pickable object is hit even when those
    // would reject it. With an ignored object set, it goes through the ordinary tests instead.
    if ((settings & RaycastPickable) && !ignoreObject)
        return PxQueryHitType::eBLOCK;
    if (record->physicsState == 2 && !acceptDynamic)
        return PxQueryHitType::eNONE;
    if (record->characterObject && !acceptCharacters)
        return PxQueryHitType::eNONE;
    // Filter words and the mutual accept test need a second object to compare with, so without an
    // ignored object the query blocks here.
    if (!ignoreObject)
        return PxQueryHitType::eBLOCK;
    if (queryWordsMatch(filterData, shape->getQueryFilterData()) && services.accepts(object, ignoreObject)
        && services.accepts(ignoreObject, object))
        return PxQueryHitType::eBLOCK;
    return PxQueryHitType::eNONE;
}

// Refines a shape hit with a mesh test when switched on. If the record or the mesh hook is
// missing, the shape hit stands.
PxQueryHitType::Enum PhysicsQueryFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    if (!postFilterOn)
        return PxQueryHitType::eBLOCK;
    PhysicsUserData* record = physicsRecordOf(hit.shape);
    const PhysicsServices& services = physicsServices();
    if (!record || !record->physicsObject || !services.segmentHitsMesh)
        return PxQueryHitType::eBLOCK;
    // The segment spans the whole query, not just the part up to the hit: origin (0, 0, 0),
    // direction (0, 0, 1) and distance 10 end at (0, 0, 10).
    const irr::core::line3df segment(rayOrigin, rayOrigin + rayDirection * rayDistance);
    return services.segmentHitsMesh(record->physicsObject, segment) ? PxQueryHitType::eBLOCK : PxQueryHitType::eNONE;
}

PhysicsQueryFilter& getDefaultQueryFilter()
{
    static PhysicsQueryFilter filter;
    return filter;
}

QueryFilterScope::QueryFilterScope(SceneObject* ignore, const irr::core::vector3df& origin,
                                   const irr::core::vector3df& direction, float distance,
                                   std::function<bool(SceneObject*)> exclude)
{
    PhysicsQueryFilter& f = getDefaultQueryFilter();
    // A refused scope returns with m_owner still false, so its destructor leaves the settings of
    // the scope that holds the filter alone.
    if (f.m_inUse) {
        logMessage("ERROR: The physics query filter is already in use; a query inside a query filter was refused",
                   irr::ELL_ERROR);
        return;
    }
    f.m_inUse = true;
    m_owner = true;
    f.ignoreObject = ignore;
    f.rayOrigin = origin;
    f.rayDirection = direction;
    f.rayDistance = distance;
    f.exclude = std::move(exclude);
}

QueryFilterScope::~QueryFilterScope()
{
    if (!m_owner)
        return;
    PhysicsQueryFilter& f = getDefaultQueryFilter();
    f.ignoreObject = nullptr;
    // Dropping the predicate also frees whatever it captured, which may not outlive the query.
    f.exclude = nullptr;
    f.m_inUse = false;
}
