/*
 * Answers raycasts, sweeps and overlap tests against a scene's shapes in two stages. The
 * broadphase first lists the collision objects whose bounds the query may meet, then each of their
 * shapes goes through the filters and an exact geometric test. The three entry points share that
 * second stage: each passes its own exact test as a callable, and the common code sorts the
 * accepted hits into one blocking hit and a list of touches. Each takes the step lock before
 * reading the broadphase or a pose and holds it until it returns, so filter callbacks run under it
 * too.
 */
#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxQueryCore.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxSceneInternals.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace px {

namespace {

// The candidate lists of one query, kept from query to query so that a steady run of queries
// allocates nothing. A query started from inside another's filter takes the next pair.
class QueryScratch
{
public:
    // Takes the calling thread's next nesting level. Depth grows by one at a time, so adding one
    // entry is always enough: an outer query uses entry 0, and one started inside its filter uses
    // entry 1. The lists are cleared but keep their capacity.
    QueryScratch() : m_depth(s_depth++)
    {
        if (s_pool.size() <= m_depth)
            s_pool.emplace_back();
        objects().clear();
        shapes().clear();
    }
    // Gives the level back. Instances must end in the reverse order of their creation, which holds
    // while they are plain locals of the query methods.
    ~QueryScratch() { --s_depth; }
    QueryScratch(const QueryScratch&) = delete;
    QueryScratch& operator=(const QueryScratch&) = delete;
    std::vector<btCollisionObject*>& objects() { return s_pool[m_depth].objects; }
    std::vector<PxShape*>& shapes() { return s_pool[m_depth].shapes; }

private:
    struct Lists
    {
        std::vector<btCollisionObject*> objects;
        std::vector<PxShape*> shapes;
    };
    // A deque keeps the lists of running queries where they are while it grows.
    static thread_local std::deque<Lists> s_pool;
    // Both statics are per thread, so queries on different threads share no lists and need no lock
    // for them.
    static thread_local std::size_t s_depth;
    std::size_t m_depth;
};
thread_local std::deque<QueryScratch::Lists> QueryScratch::s_pool;
thread_local std::size_t QueryScratch::s_depth = 0;

struct AabbCollector : btBroadphaseAabbCallback
{
    std::vector<btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* p) override
    {
        out->push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        return true;
    }
};

struct RayCollector : btBroadphaseRayCallback
{
    std::vector<btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* p) override
    {
        out->push_back(static_cast<btCollisionObject*>(p->m_clientObject));
        return true;
    }
};

// Shape passes the query flags and the default word test; returns the hit type to use.
PxQueryHitType::Enum preFilterShape(PxShape* s, const PxQueryFilterData& fd, PxQueryFilterCallback* cb,
                                    PxHitFlags& hitFlags)
{
    if (!s->getFlags().isSet(PxShapeFlag::eSCENE_QUERY_SHAPE))
        return PxQueryHitType::eNONE;
    PxRigidActor* actor = s->getActor();
    const bool isStatic = actor->getType() == PxActorType::eRIGID_STATIC;
    // Every actor that is not eRIGID_STATIC is selected by eDYNAMIC, kinematic bodies included.
    if (isStatic ? !fd.flags.isSet(PxQueryFlag::eSTATIC) : !fd.flags.isSet(PxQueryFlag::eDYNAMIC))
        return PxQueryHitType::eNONE;
    const PxFilterData& q = fd.data;
    // All four words zero means no word filtering. Otherwise one common bit in the same word is
    // enough: query word0 = 6 against shape word0 = 3 shares bit 2 and passes, while 4 against 3
    // shares none and is rejected.
    if (q.word0 | q.word1 | q.word2 | q.word3) {
        const PxFilterData sd = s->getQueryFilterData();
        if (!((q.word0 & sd.word0) | (q.word1 & sd.word1) | (q.word2 & sd.word2) | (q.word3 & sd.word3)))
            return PxQueryHitType::eNONE;
    }
    // Runs last, so the callback sees just the shapes that passed the cheaper tests. It may change
    // hitFlags for this shape.
    if (fd.flags.isSet(PxQueryFlag::ePREFILTER) && cb)
        return cb->preFilter(fd.data, s, actor, hitFlags);
    // Without a pre-filter every shape blocks, so a query that wants all its hits as touches has
    // to set eNO_BLOCK.
    return PxQueryHitType::eBLOCK;
}

// Collects the hits of one query and writes them to the caller's callback object. The blocking hit
// is kept there as it is found, while touches wait in m_touches until finish, because the final
// blocking distance decides which of them count. The filter data is held by reference and must
// outlive this object.
template <typename Hit>
class Gatherer
{
public:
    Gatherer(PxHitCallback<Hit>& out, const PxQueryFilterData& fd, PxQueryFilterCallback* cb)
        : m_out(out), m_fd(fd), m_cb(cb)
    {
        m_out.hasBlock = false;
        m_out.nbTouches = 0;
    }
    // Returns false when the query may stop.
    bool add(Hit hit, PxQueryHitType::Enum type)
    {
        // The post-filter sees only shapes that were really hit, and its answer replaces the type
        // chosen by the pre-filter.
        if (m_fd.flags.isSet(PxQueryFlag::ePOSTFILTER) && m_cb)
            type = m_cb->postFilter(m_fd.data, hit);
        if (type == PxQueryHitType::eNONE)
            return true;
        // Tested before eNO_BLOCK, so with both flags set the first accepted hit is still stored
        // as the block, even if a filter called it a touch.
        if (m_fd.flags.isSet(PxQueryFlag::eANY_HIT)) {
            m_out.block = hit;
            m_out.hasBlock = true;
            return false;
        }
        if (m_fd.flags.isSet(PxQueryFlag::eNO_BLOCK))
            type = PxQueryHitType::eTOUCH;
        if (type == PxQueryHitType::eBLOCK) {
            // The strict comparison keeps the first block found when distances are equal.
            if (!m_out.hasBlock || distanceOf(hit) < distanceOf(m_out.block)) {
                m_out.block = hit;
                m_out.hasBlock = true;
            }
        } else {
            m_touches.push_back(hit);
        }
        return true;
    }
    // Offers each shape of the candidate objects that the pre-filter lets through to hitOf, which
    // says whether the query meets the shape and fills the hit; the hits count as add takes them.
    template <typename HitOf>
    bool gather(const std::vector<btCollisionObject*>& objects, std::vector<PxShape*>& shapes, PxHitFlags hitFlags,
                HitOf&& hitOf)
    {
        for (btCollisionObject* o : objects) {
            SceneInternals::shapesOf(o, shapes);
            for (PxShape* s : shapes) {
                // A fresh copy for each shape, so that flags changed by the pre-filter for one
                // shape do not carry over to the next.
                PxHitFlags hf = hitFlags;
                const PxQueryHitType::Enum type = preFilterShape(s, m_fd, m_cb, hf);
                if (type == PxQueryHitType::eNONE)
                    continue;
                Hit hit;
                if (hitOf(s, hf, hit) && !add(hit, type))
                    return finish();
            }
        }
        return finish();
    }
    bool finish()
    {
        // Sorting first means that a short buffer receives the nearest touches, and that the loop
        // can stop at the first one behind the block. With a block at 5 and touches at 7, 3 and 5,
        // the order becomes 3, 5, 7; 3 and 5 are written and 7 ends the loop. The sort is stable,
        // so equal distances stay in the order found.
        std::stable_sort(m_touches.begin(), m_touches.end(),
                         [](const Hit& a, const Hit& b) { return distanceOf(a) < distanceOf(b); });
        for (const Hit& t : m_touches) {
            // Touches beyond the blocking hit are hidden by it.
            if (m_out.hasBlock && distanceOf(t) > distanceOf(m_out.block))
                break;
            if (m_out.nbTouches >= m_out.maxNbTouches || !m_out.touches)
                break;
            m_out.touches[m_out.nbTouches++] = t;
        }
        return m_out.hasAnyHits();
    }

private:
    // Chosen for hits that carry no location. With every distance 0, the first block found stays,
    // no touch is hidden by it, and touches keep the order found.
    static PxReal distanceOf(const PxQueryHit&) { return 0; }
    static PxReal distanceOf(const PxLocationHit& h) { return h.distance; }
    PxHitCallback<Hit>& m_out;
    const PxQueryFilterData& m_fd;
    PxQueryFilterCallback* m_cb;
    std::vector<Hit> m_touches;
};

// Blocks while a step runs on another thread.
StepLock queryLock(SceneInternals& in) { return in.lockAgainstStep(); }

PxTransform shapePose(const PxShape* s) { return s->getActor()->getGlobalPose() * s->getLocalPose(); }
bt::ShapeAt shapeAt(const PxShape* s, const PxTransform& pose)
{
    // The shape's Bullet offset is applied on the right, in the shape's own frame, so callers pass
    // the plain pose of the geometry.
    return {s->btShape(), bt::toBt(pose * s->btOffset())};
}

void candidatesInBounds(SceneInternals& in, const PxBounds3& b, std::vector<btCollisionObject*>& out)
{
    out.clear();
    AabbCollector c;
    c.out = &out;
    in.broadphase->aabbTest(bt::toBt(b.minimum), bt::toBt(b.maximum), c);
}

} // namespace

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                      PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
                      const PxQueryCache*) const
{
    // Cleared before the argument checks, so a rejected query does not leave an earlier query's
    // hits in a reused callback.
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    // Written as a negated comparison so that a NaN distance is rejected along with negative ones;
    // zero is accepted. The direction is not normalised here, so the caller must pass unit length
    // for distances to be right.
    if (unitDir.isZero() || !unitDir.isFinite() || !origin.isFinite() || !(distance >= 0))
        return false;
    // An infinite distance is allowed and capped here. Uncapped, a zero direction component times
    // infinity would give NaN in the ray's end point.
    const PxReal dist = std::min(distance, 1e12f);
    const auto lock = queryLock(*m_in);
    QueryScratch scratch;
    std::vector<btCollisionObject*>& objects = scratch.objects();
    RayCollector rc;
    rc.out = &objects;
    const btVector3 dir = bt::toBt(unitDir);
    // The broadphase tests boxes with the inverse direction, and an axis without movement gets a
    // huge value instead of a division by zero. Direction (0, -1, 0) gives (BT_LARGE_FLOAT, -1,
    // BT_LARGE_FLOAT) and signs 0, 1, 0.
    rc.m_rayDirectionInverse =
        btVector3(dir.x() == 0 ? BT_LARGE_FLOAT : 1 / dir.x(), dir.y() == 0 ? BT_LARGE_FLOAT : 1 / dir.y(),
                  dir.z() == 0 ? BT_LARGE_FLOAT : 1 / dir.z());
    for (int i = 0; i < 3; ++i)
        rc.m_signs[i] = rc.m_rayDirectionInverse[i] < 0;
    rc.m_lambda_max = dist;
    m_in->broadphase->rayTest(bt::toBt(origin), bt::toBt(origin + unitDir * dist), rc);
    Gatherer<PxRaycastHit> g(hitCall, filterData, filterCall);
    return g.gather(objects, scratch.shapes(), hitFlags, [&](PxShape* s, PxHitFlags hf, PxRaycastHit& hit) {
        const PxTransform pose = shapePose(s);
        if (!detail::raycastAt(origin, unitDir, s->getGeometry().any(), pose, shapeAt(s, pose), dist, hf, hit))
            return false;
        hit.actor = s->getActor();
        hit.shape = s;
        return true;
    });
}

bool PxScene::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, PxReal distance,
                    PxSweepCallback& hitCall, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
                    PxQueryFilterCallback* filterCall, const PxQueryCache*, PxReal inflation) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!bt::isConvex(geometry.getType()) || !isGeometryValid(geometry)) {
        PX_REPORT(eINVALID_PARAMETER, "sweep: the swept geometry must be a valid sphere, capsule, box or convex mesh");
        return false;
    }
    // Unlike a raycast, a sweep rejects an infinite distance, since the end pose below is computed
    // from it.
    if (!(distance >= 0) || !std::isfinite(distance) || !unitDir.isFinite() || unitDir.isZero() || !pose.isValid())
        return false;
    const auto lock = queryLock(*m_in);
    PxGeometryHolder g(geometry);
    // A sphere of radius 0.5 with inflation 0.1 is swept at 0.6. A capsule grows by its radius
    // alone, which also lengthens its rounded ends. Other geometry types, and an inflation that is
    // zero or negative, leave the size as it is.
    if (inflation > 0) {
        if (geometry.getType() == PxGeometryType::eSPHERE)
            g = PxSphereGeometry(g.sphere().radius + inflation);
        else if (geometry.getType() == PxGeometryType::eCAPSULE)
            g = PxCapsuleGeometry(g.capsule().radius + inflation, g.capsule().halfHeight);
        else if (geometry.getType() == PxGeometryType::eBOX)
            g = PxBoxGeometry(g.box().halfExtents + PxVec3(inflation));
    }
    // The inflation may push a size beyond what a geometry may be.
    if (!isGeometryValid(g.any()))
        return false;
    PxTransform offset;
    std::vector<float> data;
    const bt::LocalShape cast(g.any(), offset, data);
    const btTransform from = bt::toBt(pose);
    // The shape moves in a straight line without turning, so the box around its start and end
    // bounds holds the whole path. A sphere of radius 1 moved from x = 0 to x = 10 gives x from -1
    // to 11. A diagonal sweep gathers extra candidates, which the exact test drops.
    PxBounds3 bounds = bt::worldBounds(g.any(), pose);
    bounds.include(bt::worldBounds(g.any(), PxTransform(pose.p + unitDir * distance, pose.q)));
    QueryScratch scratch;
    std::vector<btCollisionObject*>& objects = scratch.objects();
    candidatesInBounds(*m_in, bounds, objects);
    Gatherer<PxSweepHit> gather(hitCall, filterData, filterCall);
    return gather.gather(objects, scratch.shapes(), hitFlags, [&](PxShape* s, PxHitFlags hf, PxSweepHit& hit) {
        bt::SweepResult r;
        // The cast to btConvexShape relies on the isConvex check at the top of this method.
        if (!bt::sweep(*static_cast<const btConvexShape*>(cast.get()), from, unitDir, distance,
                       shapeAt(s, shapePose(s)), !hf.isSet(PxHitFlag::eASSUME_NO_INITIAL_OVERLAP),
                       hf.isSet(PxHitFlag::eMTD), r))
            return false;
        hit.actor = s->getActor();
        hit.shape = s;
        bt::fillSweepHit(r, hit);
        return true;
    });
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hitCall.hasBlock = false;
    hitCall.nbTouches = 0;
    if (!isGeometryValid(geometry) || !pose.isValid())
        return false;
    const auto lock = queryLock(*m_in);
    PxTransform offset;
    std::vector<float> data;
    const bt::LocalShape shape(geometry, offset, data);
    const bt::ShapeAt a{shape.get(), bt::toBt(pose * offset)};
    QueryScratch scratch;
    std::vector<btCollisionObject*>& objects = scratch.objects();
    candidatesInBounds(*m_in, bt::worldBounds(geometry, pose), objects);
    Gatherer<PxOverlapHit> gather(hitCall, filterData, filterCall);
    // No hit flags apply to an overlap, so whatever a pre-filter writes to them is ignored.
    return gather.gather(objects, scratch.shapes(), PxHitFlags(), [&](PxShape* s, PxHitFlags, PxOverlapHit& hit) {
        // The two null outputs leave only the yes or no answer, which is all an overlap hit needs
        // besides its actor and shape.
        if (!bt::penetration(a, shapeAt(s, shapePose(s)), nullptr, nullptr))
            return false;
        hit.actor = s->getActor();
        hit.shape = s;
        return true;
    });
}

} // namespace px
