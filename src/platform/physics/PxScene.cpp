/*
 * Steps a Bullet world as a physics scene and turns its contacts into touch, trigger and joint
 * reports. simulate runs the step on a dispatcher's worker or inline; during it Bullet asks the
 * pair filter for verdicts, the contact points are pruned before solving, and afterwards the new
 * touch state is compared with the old to queue reports, which fetchResults delivers on the
 * calling thread. The shared state is a map of records keyed by shape pair. One mutex guards the
 * handshake between simulate and fetchResults, another is held for the whole step. Each accepted
 * simulate must be fetched before the next.
 */
#include "platform/physics/PxScene.h"

#include "platform/physics/PxFoundation.h"
#include "platform/physics/PxRigidActor.h"
#include "platform/physics/PxSceneInternals.h"
#include "platform/physics/PxStepHooks.h"

#include <algorithm>

namespace px {

namespace {
// True on a thread only while it is inside runStep. lockAgainstStep and removeActor read it
// through isSteppingThread, so that calls made from within the step go through while other threads
// wait or are refused.
thread_local bool tStepping = false;
// Set while Bullet sweeps fast bodies: only pairs that asked for continuous detection count.
thread_local bool tContinuousSweep = false;

// Describes a shape to the filter shader. The cast also yields null for a shape without an actor,
// which therefore counts as static. A trigger on a kinematic body carries eRIGID_DYNAMIC,
// eKINEMATIC and eTRIGGER together.
PxFilterObjectAttributes attributesOf(const PxShape& shape)
{
    PxFilterObjectAttributes a = PxFilterObjectType::eRIGID_STATIC;
    if (auto* body = dynamic_cast<const PxRigidBody*>(shape.getActor())) {
        a = PxFilterObjectType::eRIGID_DYNAMIC;
        if (body->isKinematic())
            a |= PxFilterObjectFlag::eKINEMATIC;
    }
    if (shape.getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE))
        a |= PxFilterObjectFlag::eTRIGGER;
    return a;
}

// The type is tested first because the downcast is only valid for a dynamic actor.
bool isKinematicOrStatic(const PxRigidActor* a)
{
    return a->getType() != PxActorType::eRIGID_DYNAMIC || static_cast<const PxRigidBody*>(a)->isKinematic();
}

// Packs to 0xAARRGGBB with full alpha. Adding 0.5 before the truncation rounds to the nearest
// step: 0.5 becomes 127.5 + 0.5 = 128, so (1, 0.5, 0) gives 0xffff8000.
PxU32 packColor(const btVector3& c)
{
    // NaN is black: clamp passes it through, and its conversion to an integer is undefined.
    auto ch = [](btScalar v) {
        return std::isnan(v) ? 0u : PxU32(std::clamp(v, btScalar(0), btScalar(1)) * 255.0f + 0.5f);
    };
    return 0xff000000u | (ch(c.x()) << 16) | (ch(c.y()) << 8) | ch(c.z());
}

// Takes the lines Bullet draws and appends them to a render buffer, leaving out those beyond an
// optional box. Buffer and box are borrowed, so both must outlive the collector.
class LineCollector : public btIDebugDraw
{
public:
    LineCollector(PxRenderBuffer& out, const PxBounds3* cull) : m_out(out), m_cull(cull) {}
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override
    {
        const PxVec3 a = bt::fromBt(from), b = bt::fromBt(to);
        // The test compares bounding boxes, so a slanted line that passes close to a corner may be
        // kept, but a line that crosses the box is not lost.
        if (m_cull) {
            PxBounds3 seg(a.minimum(b), a.maximum(b));
            if (!seg.intersects(*m_cull))
                return;
        }
        PxDebugLine l;
        l.pos0 = a;
        l.pos1 = b;
        l.color0 = l.color1 = packColor(color);
        m_out.lines.push_back(l);
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char* text) override { PX_REPORT(eDEBUG_WARNING, "%s", text); }
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    // Bullet reads the mode to choose what to draw, so this fixed answer keeps it to wireframes
    // whatever setDebugMode is given.
    int getDebugMode() const override { return DBG_DrawWireframe; }

private:
    PxRenderBuffer& m_out;
    const PxBounds3* m_cull;
};

// Friction and restitution of two materials meet as their average.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    // Bullet's own rule multiplies the two: 0.4 and 0.6 give 0.5 here instead of 0.24.
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

} // namespace

bool isSteppingThread() { return tStepping; }

// Looks at the attributes alone: a trigger on either side makes a trigger pair, and everything
// else gets contacts. The filter data and the constant block have no effect, so collision groups
// need another shader.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes a0, PxFilterData, PxFilterObjectAttributes a1,
                                              PxFilterData, PxPairFlags& pairFlags, const void*, PxU32)
{
    if (PxFilterObjectIsTrigger(a0) || PxFilterObjectIsTrigger(a1)) {
        pairFlags = PxPairFlag::eTRIGGER_DEFAULT;
        return PxFilterFlag::eDEFAULT;
    }
    pairFlags = PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

// Copies as many points as fit and returns that number: 6 points and room for 4 give 4. The points
// belong to delivery storage that is used again later, so a callback that wants to keep them has
// to copy them.
PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    const PxU32 n = std::min<PxU32>(contactCount, bufferSize);
    for (PxU32 i = 0; i < n; ++i)
        userBuffer[i] = points[i];
    return n;
}

// Bullet stores one point on each object. Their midpoint stands for the contact and is the same
// whichever shape is listed first.
PxVec3 PxContactSet::getPoint(PxU32 i) const
{
    const auto* p = static_cast<const btManifoldPoint*>(m_points[i]);
    return bt::fromBt((p->getPositionWorldOnA() + p->getPositionWorldOnB()) * 0.5f);
}
// Bullet's normal points from its second object to its first. When the shapes are listed the other
// way round the sign is flipped, so the normal runs from the second listed shape to the first in
// either case.
PxVec3 PxContactSet::getNormal(PxU32 i) const
{
    const auto* p = static_cast<const btManifoldPoint*>(m_points[i]);
    const PxVec3 n = bt::fromBt(p->m_normalWorldOnB);
    return m_swapped ? -n : n;
}
// Negative while the shapes penetrate. A distance has no direction, so the order of the shapes
// does not matter here.
PxReal PxContactSet::getSeparation(PxU32 i) const
{
    return static_cast<const btManifoldPoint*>(m_points[i])->getDistance();
}

// pairFor calls the filter shader without a null test, so a description that lacks one must not be
// used for a scene. The callbacks are optional and are tested where they are used.
bool PxSceneDesc::isValid() const { return filterShader != nullptr && gravity.isFinite() && tolerancesScale.isValid(); }

// ---------------------------------------------------------------------------------------------
SceneInternals::SceneInternals(PxScene& s) : scene(s)
{
    // The world receives plain pointers to the configuration, dispatcher, broadphase and solver
    // and does not own them, so all four have to be created before it and outlive it.
    config = std::make_unique<btSoftBodyRigidBodyCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<LayerWorld>(*this, dispatcher.get(), broadphase.get(), solver.get(), config.get());
    // Replaces Bullet's group and mask test. Bullet asks this filter before it stores an
    // overlapping pair, so pair records come into being in the middle of the broadphase.
    world->getPairCache()->setOverlapFilterCallback(&filter);
    // Lets Bullet sweep fast bodies. Which pairs take part in a sweep is narrowed by the pair
    // filter through tContinuousSweep.
    world->getDispatchInfo().m_useContinuous = true;
    // Soft bodies work from this info block and not from the world itself, so it needs the same
    // dispatcher and broadphase. Gravity is copied into it as well, wherever the scene's gravity
    // is set.
    world->getWorldInfo().m_sparsesdf.Initialize();
    world->getWorldInfo().m_dispatcher = dispatcher.get();
    world->getWorldInfo().m_broadphase = broadphase.get();
    // Bullet keeps these two hooks in global variables, so they apply to every Bullet world in the
    // process and not just to this one.
    gCalculateCombinedFrictionCallback = averageFriction;
    gCalculateCombinedRestitutionCallback = averageRestitution;
}

SceneInternals::~SceneInternals() = default;

// Looks a record up without creating one. The pointers are put in the same order as in pairFor, so
// (a, b) and (b, a) reach the same record.
PairRecord* SceneInternals::findPair(const PxShape* a, const PxShape* b)
{
    const PairKey key = a < b ? PairKey{a, b} : PairKey{b, a};
    auto it = pairs.find(key);
    return it == pairs.end() ? nullptr : &it->second;
}

// Returns the record of a shape pair and runs the filter when the pair is new. The verdict is kept
// until the record is erased, so a change of filter data or shape flags takes effect only after
// resetFiltering has dropped the old record. A null shape, or one shape given twice, has no
// record.
PairRecord* SceneInternals::pairFor(PxShape* a, PxShape* b)
{
    if (!a || !b || a == b)
        return nullptr;
    if (a > b)
        std::swap(a, b);
    // Rejected pairs get a record too, so the shader is not asked about them again for as long as
    // it lives. References into the map stay valid when others are added, because an unordered_map
    // does not move its elements.
    auto [it, inserted] = pairs.try_emplace(PairKey{a, b});
    PairRecord& rec = it->second;
    if (!inserted)
        return &rec;
    rec.shapes[0] = a;
    rec.shapes[1] = b;
    // A record counts once for each of its two shapes and erasePair takes the counts back.
    // dropShapePairs uses them to know when it has found the last pair of a shape.
    ++shapePairCounts[a];
    ++shapePairCounts[b];
    // Ids rise in the order of discovery. They name the pair to the filter callback, group the
    // points for contact modification and order the reports within an actor pair.
    rec.id = nextPairId++;
    rec.attributes[0] = attributesOf(*a);
    rec.attributes[1] = attributesOf(*b);
    rec.data[0] = a->getSimulationFilterData();
    rec.data[1] = b->getSimulationFilterData();
    const bool ta = a->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE),
               tb = b->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE);
    rec.trigger = ta || tb;
    const PxRigidActor* aa = a->getActor();
    const PxRigidActor* ab = b->getActor();
    // These pairs are turned down without asking the shader: a shape that does not collide, two
    // triggers, two shapes of one actor, a shape without an actor, or an actor with its simulation
    // disabled. They are not counted as new pairs either.
    if (!a->collides() || !b->collides() || (ta && tb) || aa == ab || !aa || !ab
        || aa->getActorFlags().isSet(PxActorFlag::eDISABLE_SIMULATION)
        || ab->getActorFlags().isSet(PxActorFlag::eDISABLE_SIMULATION)) {
        rec.killed = true;
        return &rec;
    }
    const PxSceneDesc& d = scene.getDesc();
    PxPairFlags flags;
    PxFilterFlags ff = d.filterShader(rec.attributes[0], rec.data[0], rec.attributes[1], rec.data[1], flags,
                                      d.filterShaderData, d.filterShaderDataSize);
    // The callback is asked only about pairs that the shader lets live and marks with eCALLBACK.
    // Its answer replaces the shader's filter flags as a whole.
    if (!(ff & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) && (ff & PxFilterFlag::eCALLBACK) && d.filterCallback) {
        ff = d.filterCallback->pairFound(rec.id, rec.attributes[0], rec.data[0], aa, a, rec.attributes[1], rec.data[1],
                                         ab, b, flags);
    }
    rec.filterFlags = ff;
    rec.flags = flags;
    // A suppressed pair is treated just like a killed one. An ordinary pair also needs
    // eDETECT_DISCRETE_CONTACT to live, while a trigger pair does without it.
    rec.killed = (ff & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS))
                 || (!rec.trigger && !flags.isSet(PxPairFlag::eDETECT_DISCRETE_CONTACT));
    ++stats.nbNewPairs;
    return &rec;
}

// Finds the shape behind a Bullet object. A static shape has an object to itself, while the shapes
// of a body share one and are told apart by child index. Without a compound the index is ignored.
// Cloth, other objects and an index out of range give null.
PxShape* SceneInternals::shapeOf(const btCollisionObject* o, int childIndex)
{
    switch (o->getUserIndex()) {
    case kStaticShape: return static_cast<PxShape*>(o->getUserPointer());
    case kRigidBody: {
        auto* body = static_cast<PxRigidBody*>(o->getUserPointer());
        const auto& shapes = body->shapes();
        if (!body->usesCompound())
            return shapes.empty() ? nullptr : shapes[0];
        // The child index is used directly on the body's shape list, so compound children and list
        // must keep the same order.
        return childIndex >= 0 && std::size_t(childIndex) < shapes.size() ? shapes[std::size_t(childIndex)] : nullptr;
    }
    default: return nullptr;
    }
}

// Replaces the content of out. It stays empty for objects that are neither a static shape nor a
// rigid body.
void SceneInternals::shapesOf(const btCollisionObject* o, std::vector<PxShape*>& out)
{
    out.clear();
    if (o->getUserIndex() == kStaticShape)
        out.push_back(static_cast<PxShape*>(o->getUserPointer()));
    else if (o->getUserIndex() == kRigidBody)
        out = static_cast<PxRigidBody*>(o->getUserPointer())->shapes();
}

// The way back from shape to object. All shapes of a dynamic body give the same object, so bounds
// tests made through this function compare whole bodies and not single shapes. The result is null
// when the shape has neither an object of its own nor a dynamic actor.
btCollisionObject* SceneInternals::objectOf(const PxShape* shape)
{
    if (shape->btObject())
        return shape->btObject();
    const PxRigidActor* a = shape->getActor();
    if (a && a->getType() == PxActorType::eRIGID_DYNAMIC)
        return static_cast<const PxRigidBody*>(a)->btBody();
    return nullptr;
}

// Answers for two whole objects: one shape pair that wants contact is enough. With compounds this
// lets through points of rejected shape pairs as well, and afterNarrowphase removes those one by
// one.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    const int k0 = o0->getUserIndex(), k1 = o1->getUserIndex();
    // Cloth has no pair records. The hook decides, with the cloth object passed first whichever
    // side it was on.
    if (k0 == kCloth || k1 == kCloth)
        return stepHooks::clothCollidesWith(k0 == kCloth ? o0 : o1, k0 == kCloth ? o1 : o0);
    if ((k0 != kStaticShape && k0 != kRigidBody) || (k1 != kStaticShape && k1 != kRigidBody))
        return false;
    // Bullet asks this question very often, so the lists keep their storage from call to call.
    // They are separate for each thread.
    thread_local std::vector<PxShape*> s0, s1;
    SceneInternals::shapesOf(o0, s0);
    SceneInternals::shapesOf(o1, s1);
    if (s0.empty() || s1.empty())
        return false;
    const PxRigidActor* a0 = s0[0]->getActor();
    const PxRigidActor* a1 = s1[0]->getActor();
    if (a0 == a1 || m_in.isKeptApart(a0, a1))
        return false;
    const bool fixed0 = isKinematicOrStatic(a0), fixed1 = isKinematicOrStatic(a1);
    // Contact cannot move either of two fixed objects, so such a pair is kept only for a trigger
    // or when the scene asks for it. Two static objects are refused even with a trigger. Kinematic
    // against static and kinematic against kinematic each have a scene flag of their own.
    if (fixed0 && fixed1) {
        const bool static0 = k0 == kStaticShape, static1 = k1 == kStaticShape;
        if (static0 && static1)
            return false;
        bool anyTrigger = false;
        for (PxShape* s : s0)
            anyTrigger |= s->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE);
        for (PxShape* s : s1)
            anyTrigger |= s->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE);
        const PxSceneFlags f = m_in.scene.getFlags();
        const bool allowed = anyTrigger
                             || ((static0 || static1) ? f.isSet(PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS)
                                                      : f.isSet(PxSceneFlag::eENABLE_KINEMATIC_PAIRS));
        if (!allowed)
            return false;
    }
    // The loops go on after the first match, so that all shape pairs of the two objects have their
    // record and verdict from here on.
    bool any = false;
    for (PxShape* a : s0)
        for (PxShape* b : s1) {
            PairRecord* rec = m_in.pairFor(a, b);
            if (!rec || rec->killed)
                continue;
            // In a sweep the question is whether the pair may stop a fast body. A trigger must
            // not, and other pairs must have asked for it.
            if (tContinuousSweep && (rec->trigger || !rec->flags.isSet(PxPairFlag::eDETECT_CCD_CONTACT)))
                continue;
            any = true;
        }
    return any;
}

// Bullet sweeps fast bodies inside this call and puts its candidates to the pair filter. The flag
// must be down again before the next broadphase, or new pairs without eDETECT_CCD_CONTACT would be
// refused there.
void LayerWorld::integrateTransforms(btScalar timeStep)
{
    tContinuousSweep = true;
    btSoftRigidDynamicsWorld::integrateTransforms(timeStep);
    tContinuousSweep = false;
}

// Predictive contacts come from sweeps too, so the same flag applies while they are made.
void LayerWorld::createPredictiveContacts(btScalar timeStep)
{
    tContinuousSweep = true;
    btSoftRigidDynamicsWorld::createPredictiveContacts(timeStep);
    tContinuousSweep = false;
}

// The base call fills the manifolds, so it has to come first. Bullet solves after this returns, so
// a point removed in afterNarrowphase has no effect on the bodies.
void LayerWorld::performDiscreteCollisionDetection()
{
    btSoftRigidDynamicsWorld::performDiscreteCollisionDetection();
    m_in.afterNarrowphase();
}

namespace {
// Each manifold of the step between rigid objects, with its two objects; cloth keeps its own
// contacts.
template <typename Visit>
void forEachRigidManifold(btCollisionDispatcher& dispatcher, Visit&& visit)
{
    // The count is read once, so a visitor may remove points from a manifold but must not add or
    // release manifolds.
    const int n = dispatcher.getNumManifolds();
    for (int m = 0; m < n; ++m) {
        btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject* o0 = man->getBody0();
        const btCollisionObject* o1 = man->getBody1();
        if (o0->getUserIndex() != kCloth && o1->getUserIndex() != kCloth)
            visit(man, o0, o1);
    }
}

// Converts a Bullet point for a report. The impulse is a vector along the normal, and a negative
// index becomes 0xffffffff. With swapped set, normal, impulse and face indices change sides to
// follow the record's shape order; position and separation are the same from both sides.
PxContactPairPoint toPoint(const btManifoldPoint& p, bool swapped)
{
    PxContactPairPoint c;
    c.position = bt::fromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
    c.normal = bt::fromBt(p.m_normalWorldOnB);
    c.separation = p.getDistance();
    c.impulse = c.normal * p.getAppliedImpulse();
    c.internalFaceIndex0 = p.m_index0 >= 0 ? PxU32(p.m_index0) : 0xffffffffu;
    c.internalFaceIndex1 = p.m_index1 >= 0 ? PxU32(p.m_index1) : 0xffffffffu;
    if (swapped) {
        c.normal = -c.normal;
        c.impulse = -c.impulse;
        std::swap(c.internalFaceIndex0, c.internalFaceIndex1);
    }
    return c;
}

// Points are gathered for a pair that reports touches in any form. Whether a report then carries
// them depends on eNOTIFY_CONTACT_POINTS, which queueContact tests.
bool wantsPoints(const PairRecord& r)
{
    return r.flags
           & (PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST);
}

// The contact offsets add up, so shapes count as touching a little before they meet: offsets of
// 0.02 and 0.03 make a gap of 0.05 a touch.
PxReal touchDistance(const PairRecord& r) { return r.shapes[0]->getContactOffset() + r.shapes[1]->getContactOffset(); }

// Face indices only mean something for meshes and height fields; other shapes report none.
PxU32 faceIndexFor(const PxShape* s, PxU32 raw)
{
    const auto t = s->getGeometryType();
    return (t == PxGeometryType::eTRIANGLEMESH || t == PxGeometryType::eHEIGHTFIELD) ? raw : 0xffffffffu;
}

// A contact point that waits for the modify callback. swapped tells that Bullet holds the two
// objects in the reverse of the record's shape order.
struct ModifyEntry
{
    PairRecord* rec;
    btPersistentManifold* manifold;
    int index;
    bool swapped;
};
} // namespace

// Works between detection and solving. It takes out the points of killed pairs, triggers and pairs
// without eSOLVE_CONTACT, and sets touchedNow for afterStep to read. Points of pairs that are not
// solved are recorded here, because they no longer exist by the time afterStep runs. What is left
// may go to the contact modify callback.
void SceneInternals::afterNarrowphase()
{
    thread_local std::vector<ModifyEntry> modify;
    modify.clear();
    forEachRigidManifold(*dispatcher, [&](btPersistentManifold* man, const auto* o0, const auto* o1) {
        PxShape* lastS0 = nullptr;
        PxShape* lastS1 = nullptr;
        PairRecord* lastRec = nullptr;
        // Runs downwards, so that a removal only moves points that have been visited already and
        // none is skipped.
        for (int i = man->getNumContacts() - 1; i >= 0; --i) {
            btManifoldPoint& pt = man->getContactPoint(i);
            // Only a body's point index selects a shape. For a static shape the object is enough,
            // so -1 is passed.
            PxShape* s0 = shapeOf(o0, o0->getUserIndex() == kRigidBody ? pt.m_index0 : -1);
            PxShape* s1 = shapeOf(o1, o1->getUserIndex() == kRigidBody ? pt.m_index1 : -1);
            // Points of one manifold nearly always belong to one shape pair.
            if (s0 != lastS0 || s1 != lastS1 || !lastRec) {
                lastS0 = s0;
                lastS1 = s1;
                lastRec = pairFor(s0, s1);
            }
            PairRecord* rec = lastRec;
            if (!rec || rec->killed) {
                man->removeContactPoint(i);
                continue;
            }
            const bool swapped = rec->shapes[0] != s0;
            // A trigger is touched at a distance of zero or less, with no contact offset added.
            // Its points are removed in either case, so nothing is pushed by it.
            if (rec->trigger) {
                if (pt.getDistance() <= 0)
                    rec->touchedNow = true;
                man->removeContactPoint(i);
                continue;
            }
            if (pt.getDistance() <= touchDistance(*rec))
                rec->touchedNow = true;
            if (!rec->flags.isSet(PxPairFlag::eSOLVE_CONTACT)) {
                if (wantsPoints(*rec)) {
                    PxContactPairPoint c = toPoint(pt, swapped);
                    // The solver never sees this point, so its report carries no impulse.
                    c.impulse = PxVec3(0);
                    c.internalFaceIndex0 = faceIndexFor(rec->shapes[0], c.internalFaceIndex0);
                    c.internalFaceIndex1 = faceIndexFor(rec->shapes[1], c.internalFaceIndex1);
                    rec->points.push_back(c);
                }
                man->removeContactPoint(i);
                continue;
            }
            if (rec->flags.isSet(PxPairFlag::eMODIFY_CONTACTS) && scene.getDesc().contactModifyCallback)
                modify.push_back({rec, man, i, swapped});
        }
    });
    if (modify.empty())
        return;
    // One modify pair per shape pair, with every contact point of that pair.
    std::stable_sort(modify.begin(), modify.end(),
                     [](const ModifyEntry& a, const ModifyEntry& b) { return a.rec->id < b.rec->id; });
    thread_local std::vector<void*> points;
    thread_local std::vector<PxReal> maxImpulse;
    thread_local std::vector<PxContactModifyPair> modPairs;
    // bind is given addresses inside both arrays, so they get their full size before the first
    // pair is built. Growing them later would move the elements away.
    points.resize(modify.size());
    // Each point starts without a limit. An entry that the callback leaves at zero or less marks
    // its point for removal below.
    maxImpulse.assign(modify.size(), PX_MAX_F32);
    modPairs.clear();
    for (std::size_t i = 0; i < modify.size(); ++i)
        points[i] = &modify[i].manifold->getContactPoint(modify[i].index);
    // Cuts the sorted list into runs of one record: ids 4, 4, 7 give a first pair with entries 0
    // and 1 and a second with entry 2.
    for (std::size_t i = 0; i < modify.size();) {
        std::size_t j = i;
        while (j < modify.size() && modify[j].rec == modify[i].rec)
            ++j;
        PxContactModifyPair p;
        for (int k = 0; k < 2; ++k) {
            p.shape[k] = modify[i].rec->shapes[k];
            p.actor[k] = p.shape[k]->getActor();
            p.transform[k] = p.actor[k]->getGlobalPose() * p.shape[k]->getLocalPose();
        }
        p.contacts.bind(points.data() + i, modify[i].swapped, maxImpulse.data() + i, PxU32(j - i));
        modPairs.push_back(p);
        i = j;
    }
    scene.getDesc().contactModifyCallback->onContactModify(modPairs.data(), PxU32(modPairs.size()));
    // Removal shifts later points of a manifold, so remove from the highest index down.
    thread_local std::vector<std::pair<btPersistentManifold*, int>> removals;
    removals.clear();
    for (std::size_t i = 0; i < modify.size(); ++i)
        if (maxImpulse[i] <= 0)
            removals.emplace_back(modify[i].manifold, modify[i].index);
    std::sort(removals.begin(), removals.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    for (auto& [man, idx] : removals)
        man->removeContactPoint(idx);
}

// Copies the state of a pair into the queue. contactCount, not contacts.size(), tells how many
// entries are in use. Entries beyond it are old ones whose storage is taken up again, which is why
// header and pair are reset before they are filled.
void SceneInternals::queueContact(PairRecord& rec, PxPairFlags events, PxContactPairFlags flags)
{
    if (contactCount == contacts.size())
        contacts.emplace_back();
    PendingContact& c = contacts[contactCount++];
    c.header = PxContactPairHeader();
    c.pair = PxContactPair();
    c.header.actors[0] = rec.shapes[0]->getActor();
    c.header.actors[1] = rec.shapes[1]->getActor();
    c.pair.shapes[0] = rec.shapes[0];
    c.pair.shapes[1] = rec.shapes[1];
    c.pair.events = events;
    c.pair.flags = flags;
    if (rec.flags.isSet(PxPairFlag::eNOTIFY_CONTACT_POINTS))
        c.points.assign(rec.points.begin(), rec.points.end());
    else
        c.points.clear();
    // The count has 16 bits, so it stops at 65535. Without the limit 70000 points would wrap round
    // to 4464.
    c.pair.contactCount = PxU16(std::min<std::size_t>(c.points.size(), 0xffff));
    c.order = rec.id;
}

// Pairs of two triggers are killed in pairFor, so one look at the first shape settles the roles:
// if it is not the trigger, the second one is.
void SceneInternals::queueTrigger(PairRecord& rec, PxPairFlag::Enum status, PxTriggerPairFlags flags)
{
    const int t = rec.shapes[0]->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE) ? 0 : 1;
    PxTriggerPair p;
    p.triggerShape = rec.shapes[t];
    p.triggerActor = rec.shapes[t]->getActor();
    p.otherShape = rec.shapes[1 - t];
    p.otherActor = rec.shapes[1 - t]->getActor();
    p.status = status;
    p.flags = flags;
    triggers.push_back(p);
}

// Records have to be erased through here, or shapePairCounts no longer matches the map. It sends
// no report, so a caller that owes one calls reportPairGone first. The returned iterator lets a
// loop over the pairs go on.
std::unordered_map<PairKey, PairRecord, PairKeyHash>::iterator
SceneInternals::erasePair(std::unordered_map<PairKey, PairRecord, PairKeyHash>::iterator it)
{
    for (const PxShape* shape : it->second.shapes) {
        auto count = shapePairCounts.find(shape);
        if (count != shapePairCounts.end() && count->second > 0)
            --count->second;
    }
    return pairs.erase(it);
}

// Ends all records that name the shape. With removed set the shape is leaving, so its count goes
// as well and waiting reports are flagged; without it the pairs may be found and filtered again.
void SceneInternals::dropShapePairs(const PxShape* shape, bool removed)
{
    auto count = shapePairCounts.find(shape);
    if (count != shapePairCounts.end() && count->second > 0) {
        // erasePair lowers the count this iterator points to, so the scan ends with the shape's
        // last pair and need not cross the whole map. The iterator stays valid because erasePair
        // erases no count entries.
        for (auto it = pairs.begin(); it != pairs.end() && count->second > 0;) {
            PairRecord& rec = it->second;
            if (rec.shapes[0] != shape && rec.shapes[1] != shape) {
                ++it;
                continue;
            }
            // The report reads the record, so it must come before the erase.
            reportPairGone(rec, shape, removed);
            it = erasePair(it);
        }
    }
    if (removed && count != shapePairCounts.end())
        shapePairCounts.erase(count);
    // Removed shapes may still be named by reports that wait for delivery: those keep the
    // pointer for identity only, flagged as removed.
    if (removed)
        markRemoved(shape, nullptr);
}

// Sends what is due before a record is erased. A lost touch is queued only if the pair was
// touching after the last step and is not killed. shape names the side that leaves and matters
// only with removed set; keepApart passes null.
void SceneInternals::reportPairGone(PairRecord& rec, const PxShape* shape, bool removed)
{
    if (rec.touching && !rec.killed) {
        const bool first = rec.shapes[0] == shape;
        if (rec.trigger) {
            PxTriggerPairFlags f;
            if (removed) {
                // The shape that leaves may be the trigger or the one inside it, and the report
                // tells the two cases apart.
                const bool triggerGoes = rec.shapes[first ? 0 : 1]->getFlags().isSet(PxShapeFlag::eTRIGGER_SHAPE);
                f = triggerGoes ? PxTriggerPairFlags(PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER)
                                : PxTriggerPairFlags(PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
            }
            queueTrigger(rec, PxPairFlag::eNOTIFY_TOUCH_LOST, f);
        } else if (rec.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_LOST)) {
            // The touch is over, so its report carries no points.
            rec.points.clear();
            PxContactPairFlags f;
            if (removed)
                f = first ? PxContactPairFlags(PxContactPairFlag::eREMOVED_SHAPE_0)
                          : PxContactPairFlags(PxContactPairFlag::eREMOVED_SHAPE_1);
            queueContact(rec, PxPairFlag::eNOTIFY_TOUCH_LOST, f);
            // queueContact has just put this report last in the queue, at contactCount - 1.
            if (removed)
                contacts[contactCount - 1].header.flags =
                    first ? PxContactPairHeaderFlags(PxContactPairHeaderFlag::eREMOVED_ACTOR_0)
                          : PxContactPairHeaderFlags(PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
        }
    }
    // Compared with the whole mask, so a pair that has only some of the bits of eNOTIFY gets no
    // call. This does not depend on touching: a pair that merely came near is reported too.
    if ((rec.filterFlags & PxFilterFlag::eNOTIFY) == PxFilterFlag::eNOTIFY && scene.getDesc().filterCallback)
        scene.getDesc().filterCallback->pairLost(rec.id, rec.attributes[0], rec.data[0], rec.attributes[1], rec.data[1],
                                                 removed);
}

namespace {
// Puts the smaller address first, so keptApart holds one form of a pair whichever way round it is
// named.
std::pair<const PxRigidActor*, const PxRigidActor*> actorPair(const PxRigidActor* a, const PxRigidActor* b)
{
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}
} // namespace

// keptApart is sorted, which the binary search needs. The pair filter calls this for each
// candidate pair of rigid objects, so the usual empty list is dealt with first.
bool SceneInternals::isKeptApart(const PxRigidActor* a, const PxRigidActor* b) const
{
    if (keptApart.empty())
        return false;
    return std::binary_search(keptApart.begin(), keptApart.end(), actorPair(a, b));
}

// Stops two actors from colliding. Repeated calls add up: after two of them the pair is listed
// twice and needs two calls of letTogether to come free. Null actors and an actor paired with
// itself are ignored.
void SceneInternals::keepApart(const PxRigidActor* a, const PxRigidActor* b)
{
    if (!a || !b || a == b)
        return;
    const auto lock = lockAgainstStep();
    const auto key = actorPair(a, b);
    // The entry goes in before the old pairs are taken out, so the filter already refuses the two
    // if Bullet asks again.
    keptApart.insert(std::upper_bound(keptApart.begin(), keptApart.end(), key), key);
    // Bullet keeps a pair it has found until the bounds part, and the pair filter is only
    // asked about new ones: the pairs already found between the two go now, with their contacts.
    btOverlappingPairCache* cache = broadphase->getOverlappingPairCache();
    for (PxShape* sa : a->shapes())
        for (PxShape* sb : b->shapes()) {
            if (PairRecord* rec = findPair(sa, sb)) {
                // No shape leaves here, so a touching pair reports a plain lost touch without
                // removal flags.
                reportPairGone(*rec, nullptr, false);
                auto it = pairs.find(sa < sb ? PairKey{sa, sb} : PairKey{sb, sa});
                if (it != pairs.end())
                    erasePair(it);
            }
            btCollisionObject* oa = objectOf(sa);
            btCollisionObject* ob = objectOf(sb);
            if (oa && ob && oa->getBroadphaseHandle() && ob->getBroadphaseHandle())
                cache->removeOverlappingPair(oa->getBroadphaseHandle(), ob->getBroadphaseHandle(), dispatcher.get());
        }
}

// Takes back one call of keepApart and does nothing if there was none. Only when the last entry
// for the pair is gone, and refind is set, are their overlaps looked for at once.
void SceneInternals::letTogether(const PxRigidActor* a, const PxRigidActor* b, bool refind)
{
    if (!a || !b || a == b)
        return;
    const auto lock = lockAgainstStep();
    const auto key = actorPair(a, b);
    const auto it = std::lower_bound(keptApart.begin(), keptApart.end(), key);
    if (it == keptApart.end() || *it != key)
        return;
    keptApart.erase(it);
    if (!refind || isKeptApart(a, b))
        return;
    // Resting or static objects are not moved through the broadphase again, so their overlap
    // would never be found: add it now, and wake the bodies to meet.
    btOverlappingPairCache* cache = broadphase->getOverlappingPairCache();
    for (PxShape* sa : a->shapes())
        for (PxShape* sb : b->shapes()) {
            btCollisionObject* oa = objectOf(sa);
            btCollisionObject* ob = objectOf(sb);
            if (!oa || !ob || !oa->getBroadphaseHandle() || !ob->getBroadphaseHandle())
                continue;
            btBroadphaseProxy* pa = oa->getBroadphaseHandle();
            btBroadphaseProxy* pb = ob->getBroadphaseHandle();
            // addOverlappingPair asks the pair filter but does not compare bounds, so that is done
            // here. If the filter refuses, it returns null and no body is woken.
            if (!TestAabbAgainstAabb2(pa->m_aabbMin, pa->m_aabbMax, pb->m_aabbMin, pb->m_aabbMax))
                continue;
            if (cache->addOverlappingPair(pa, pb)) {
                for (btCollisionObject* o : {oa, ob})
                    if (o->getUserIndex() == kRigidBody && !o->isStaticOrKinematicObject())
                        o->activate(true);
            }
        }
}

// Waits for a running step and keeps the next one from starting while the lock lives, so the
// caller must hold on to the returned object for as long as it works on pairs or broadphase. On
// the stepping thread it comes back unlocked, because runStep already holds the mutex there.
StepLock SceneInternals::lockAgainstStep()
{
    StepLock lock(stepMutex, std::defer_lock);
    if (!isSteppingThread())
        lock.lock();
    return lock;
}

// Flags are added to those already set, since both sides of a report may be removed before it is
// delivered. A null actor leaves the headers as they are.
void SceneInternals::markRemoved(const PxShape* shape, const PxActor* actor)
{
    for (std::size_t i = 0; i < contactCount; ++i) {
        PendingContact& c = contacts[i];
        if (actor && c.header.actors[0] == actor)
            c.header.flags |= PxContactPairHeaderFlag::eREMOVED_ACTOR_0;
        if (actor && c.header.actors[1] == actor)
            c.header.flags |= PxContactPairHeaderFlag::eREMOVED_ACTOR_1;
        if (c.pair.shapes[0] == shape)
            c.pair.flags |= PxContactPairFlag::eREMOVED_SHAPE_0;
        if (c.pair.shapes[1] == shape)
            c.pair.flags |= PxContactPairFlag::eREMOVED_SHAPE_1;
    }
    for (PxTriggerPair& t : triggers) {
        if (t.triggerShape == shape)
            t.flags |= PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER;
        if (t.otherShape == shape)
            t.flags |= PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
    }
}

// touching holds the state after the last step and touchedNow that of this one; the events follow
// from comparing them. Once the reports are queued, touchedNow and the points are reset for the
// next step, and records whose objects have parted are erased.
void SceneInternals::afterStep(PxReal dt)
{
    // Contact points of solved pairs, now carrying the solver's impulses.
    forEachRigidManifold(*dispatcher, [&](btPersistentManifold* man, const auto* o0, const auto* o1) {
        PxShape* lastS0 = nullptr;
        PxShape* lastS1 = nullptr;
        PairRecord* lastRec = nullptr;
        for (int i = 0; i < man->getNumContacts(); ++i) {
            const btManifoldPoint& pt = man->getContactPoint(i);
            PxShape* s0 = shapeOf(o0, o0->getUserIndex() == kRigidBody ? pt.m_index0 : -1);
            PxShape* s1 = shapeOf(o1, o1->getUserIndex() == kRigidBody ? pt.m_index1 : -1);
            if (!s0 || !s1)
                continue;
            if (s0 != lastS0 || s1 != lastS1 || !lastRec) {
                lastS0 = s0;
                lastS1 = s1;
                // findPair and not pairFor: once the solver has run it is too late to filter a new
                // pair.
                lastRec = findPair(s0, s1);
            }
            PairRecord* rec = lastRec;
            if (!rec || rec->killed || rec->trigger || !wantsPoints(*rec))
                continue;
            PxContactPairPoint c = toPoint(pt, rec->shapes[0] != s0);
            c.internalFaceIndex0 = faceIndexFor(rec->shapes[0], c.internalFaceIndex0);
            c.internalFaceIndex1 = faceIndexFor(rec->shapes[1], c.internalFaceIndex1);
            rec->points.push_back(c);
        }
    });
    for (auto it = pairs.begin(); it != pairs.end();) {
        PairRecord& rec = it->second;
        btCollisionObject* o0 = objectOf(rec.shapes[0]);
        btCollisionObject* o1 = objectOf(rec.shapes[1]);
        if (!rec.killed) {
            // Pairs of resting bodies are not tested again; they keep touching.
            if (!rec.touchedNow && rec.touching && o0 && o1 && !o0->isActive() && !o1->isActive())
                rec.touchedNow = true;
            // The three cases exclude one another. A touch seen in steps 5 to 7 is found in step
            // 5, persists in 6 and 7 and is lost in 8.
            const bool found = rec.touchedNow && !rec.touching, lost = !rec.touchedNow && rec.touching;
            const bool persists = rec.touchedNow && rec.touching;
            if (found)
                ++stats.nbNewTouches;
            if (lost)
                ++stats.nbLostTouches;
            if (rec.trigger) {
                if (found && rec.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_FOUND))
                    queueTrigger(rec, PxPairFlag::eNOTIFY_TOUCH_FOUND, {});
                if (lost && rec.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_LOST))
                    queueTrigger(rec, PxPairFlag::eNOTIFY_TOUCH_LOST, {});
            } else {
                PxPairFlags events;
                if (found && rec.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_FOUND))
                    events |= PxPairFlag::eNOTIFY_TOUCH_FOUND;
                if (persists && rec.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_PERSISTS))
                    events |= PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
                if (lost && rec.flags.isSet(PxPairFlag::eNOTIFY_TOUCH_LOST))
                    events |= PxPairFlag::eNOTIFY_TOUCH_LOST;
                if (events) {
                    if (lost)
                        rec.points.clear();
                    queueContact(rec, events, {});
                }
                if (rec.touchedNow)
                    ++stats.nbDiscreteContactPairsTotal;
            }
            rec.touching = rec.touchedNow;
        }
        // This part also covers killed records. They are erased once the bounds part, so the
        // filter is asked afresh when the two meet again.
        rec.touchedNow = false;
        rec.points.clear();
        // A pair lives while the bounds of its shapes' objects overlap.
        bool overlapping = false;
        if (o0 && o1 && o0->getBroadphaseHandle() && o1->getBroadphaseHandle()) {
            const btBroadphaseProxy* p0 = o0->getBroadphaseHandle();
            const btBroadphaseProxy* p1 = o1->getBroadphaseHandle();
            overlapping = TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax);
        }
        // A record that still touches is kept even if the bounds have parted, so its lost touch
        // can be handled above before the record goes.
        if (!rec.touching && !overlapping) {
            ++stats.nbLostPairs;
            it = erasePair(it);
        } else {
            ++it;
        }
    }
    stepHooks::afterStep(*this, dt);
}

// Runs one step on the calling thread. With a time of zero nothing moves and no touch is
// evaluated, but the statistics start afresh, stepIndex rises and the debug lines are drawn again.
void SceneInternals::runStep()
{
    std::lock_guard<std::recursive_mutex> stepLock(stepMutex);
    tStepping = true;
    const PxReal dt = elapsed;
    stats = PxSimulationStatistics();
    ++stepIndex;
    if (dt > 0) {
        stepHooks::beforeStep(*this, dt);
        // Bullet solves every body with one iteration count: the most any awake body asks for.
        PxU32 iterations = 10;
        for (PxRigidBody* b : bodies) {
            b->preStep(dt);
            if (b->getType() == PxActorType::eRIGID_DYNAMIC && b->btBody()->isActive()) {
                PxU32 pos = 0, vel = 0;
                static_cast<PxRigidDynamic*>(b)->getSolverIterationCounts(pos, vel);
                // Ten is the floor: requests for 4 and 8 leave it at 10, while 4 and 16 raise it
                // to 16. Only the position count enters.
                iterations = std::max(iterations, pos);
            }
        }
        world->getSolverInfo().m_numIterations = int(iterations);
        // With zero substeps Bullet advances by exactly dt in one go, without cutting the time
        // into fixed steps or interpolating.
        world->stepSimulation(dt, 0, dt);
        for (PxRigidBody* b : bodies)
            b->postStep();
        afterStep(dt);
        lastDt = dt;
    }
    drawDebug();
    for (PxActor* a : actors) {
        const PxActorType::Enum t = a->getType();
        if (t != PxActorType::eRIGID_STATIC && t != PxActorType::eRIGID_DYNAMIC)
            continue;
        if (t == PxActorType::eRIGID_STATIC) {
            ++stats.nbStaticBodies;
        } else {
            auto* b = static_cast<PxRigidBody*>(a);
            ++stats.nbDynamicBodies;
            if (b->btBody()->isActive()) {
                if (b->isKinematic())
                    ++stats.nbActiveKinematicBodies;
                else
                    ++stats.nbActiveDynamicBodies;
            }
        }
        for (PxShape* s : static_cast<PxRigidActor*>(a)->shapes())
            ++stats.nbShapes[s->getGeometryType()];
    }
    stats.nbActiveConstraints = PxU32(joints.size());
    stats.stepTime = dt;
    tStepping = false;
}

// The buffer is cleared before the parameters are looked at, so no old lines remain after drawing
// is switched off. Scale and collision shapes must both be above zero for anything to be drawn.
void SceneInternals::drawDebug()
{
    PxRenderBuffer& rb = scene.m_renderBuffer;
    rb.clear();
    if (scene.m_visualization[PxVisualizationParameter::eSCALE] <= 0
        || scene.m_visualization[PxVisualizationParameter::eCOLLISION_SHAPES] <= 0)
        return;
    const bool cull = scene.m_visualization[PxVisualizationParameter::eCULL_BOX] > 0 && !scene.m_cullingBox.isEmpty();
    LineCollector collector(rb, cull ? &scene.m_cullingBox : nullptr);
    world->setDebugDrawer(&collector);
    world->debugDrawWorld();
    // The collector lives only in this function, so the world must not keep its address.
    world->setDebugDrawer(nullptr);
}

// Moves the queues into a Delivery and reports from there. Without a callback the reports are
// dropped by the same move, so they do not pile up.
void SceneInternals::deliverEvents()
{
    PxSimulationEventCallback* cb = scene.getDesc().simulationEventCallback;
    // The queues start afresh before any report goes out: reports that a callback causes wait
    // for the next delivery. A delivery that a callback starts takes storage of its own.
    Delivery nested;
    Delivery& d = delivering ? nested : delivery;
    // The vector can be longer than the part in use, so the count is carried along separately.
    const std::size_t count = contactCount;
    d.contacts.swap(contacts);
    contactCount = 0;
    // After the swap the old delivery's vector serves as the new queue, so it is emptied first and
    // keeps its capacity. contacts needs no clearing, because its count has been set to zero.
    d.triggers.clear();
    d.triggers.swap(triggers);
    d.breaks.clear();
    d.breaks.swap(breaks);
    if (!cb)
        return;
    // Only the outermost delivery lowers the flag. A nested one returns while the outer one is
    // still reading from delivery.
    const bool outer = !delivering;
    delivering = true;
    deliver(*cb, d, count);
    if (outer)
        delivering = false;
}

// Joint breaks go first, then contacts, then triggers. The sort moves pointers and not the
// entries, so each report's points stay where they are while the callback reads them. The group is
// filled anew for the next header, so its pairs hold only during the call.
void SceneInternals::deliver(PxSimulationEventCallback& cb, Delivery& d, std::size_t contactCount)
{
    if (!d.breaks.empty())
        cb.onConstraintBreak(d.breaks.data(), PxU32(d.breaks.size()));
    // One header per actor pair, its shape pairs together, in the order the pairs were found;
    // reports of one pair keep the order they were queued in (their place in the queue).
    d.order.clear();
    for (std::size_t i = 0; i < contactCount; ++i)
        d.order.push_back(&d.contacts[i]);
    std::sort(d.order.begin(), d.order.end(), [](const PendingContact* x, const PendingContact* y) {
        if (x->header.actors[0] != y->header.actors[0])
            return x->header.actors[0] < y->header.actors[0];
        if (x->header.actors[1] != y->header.actors[1])
            return x->header.actors[1] < y->header.actors[1];
        if (x->order != y->order)
            return x->order < y->order;
        return x < y;
    });
    for (std::size_t i = 0; i < d.order.size();) {
        std::size_t j = i;
        d.group.clear();
        PxContactPairHeader header = d.order[i]->header;
        while (j < d.order.size() && d.order[j]->header.actors[0] == header.actors[0]
               && d.order[j]->header.actors[1] == header.actors[1]) {
            PxContactPair pair = d.order[j]->pair;
            pair.points = d.order[j]->points.data();
            // The flags of all entries are merged, so a removal noted on one shape pair shows in
            // the header they share.
            header.flags |= d.order[j]->header.flags;
            d.group.push_back(pair);
            ++j;
        }
        cb.onContact(header, d.group.data(), PxU32(d.group.size()));
        i = j;
    }
    if (!d.triggers.empty())
        cb.onTrigger(d.triggers.data(), PxU32(d.triggers.size()));
}

void StepTask::run() { m_in.runStep(); }

// Ends the step as the inline path in simulate does: once runStep has returned and given up
// stepMutex.
void StepTask::release() { m_in.completeStep(); }

// Makes the results available and passes on the completion task. The task is moved into a local
// under the lock, because a woken fetch may start another step or release the scene at once.
// Nothing after the locked block may use this object.
void SceneInternals::completeStep()
{
    PxBaseTask* c = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        c = completion;
        completion = nullptr;
        resultsReady = true;
        // Signalled under the lock: a fetch that wakes may release the scene, and with it
        // this condition, as soon as it holds the lock.
        done.notify_all();
    }
    if (!c)
        return;
    // Gives back the reference that simulate took. Another kind of task goes to its task manager,
    // or runs right here if it has none.
    if (auto* light = dynamic_cast<PxLightCpuTask*>(c))
        light->removeReference();
    else if (c->getTaskManager())
        c->getTaskManager()->submit(*c);
    else {
        c->run();
        c->release();
    }
}

// ---------------------------------------------------------------------------------------------
PxScene::PxScene(PxPhysics& physics, const PxSceneDesc& desc)
    : m_physics(physics), m_desc(desc), m_gravity(desc.gravity), m_in(std::make_unique<SceneInternals>(*this))
{
    m_in->taskManager = std::make_unique<PxTaskManager>(desc.cpuDispatcher);
    m_in->world->setGravity(bt::toBt(m_gravity));
    m_in->world->getWorldInfo().m_gravity = bt::toBt(m_gravity);
}

PxScene::~PxScene() = default;

// Finishes a pending step first, which still delivers its reports. The joints go before the actors
// they connect. Each loop relies on the release to take its entry off the list. The scene deletes
// itself, so the caller must not use it afterwards.
void PxScene::release()
{
    if (isSimulating())
        fetchResults(true);
    // Controllers own actors of this scene; they go first.
    while (!m_in->controllerManagers.empty())
        stepHooks::releaseControllerManager(*m_in->controllerManagers.back());
    while (!m_in->joints.empty())
        stepHooks::releaseJoint(*m_in->joints.back());
    while (!m_in->actors.empty())
        m_in->actors.back()->release();
    delete this;
}

// Stays true from simulate until fetchResults has delivered the reports, so it also holds inside
// the event callbacks, when the step itself is long over.
bool PxScene::isSimulating() const
{
    std::lock_guard<std::mutex> lock(m_in->mutex);
    return m_in->simulating;
}

void PxScene::addActor(PxActor& actor)
{
    if (isSimulating()) {
        PX_REPORT(eINVALID_OPERATION, "addActor: not allowed while the scene is simulating");
        return;
    }
    if (actor.getScene()) {
        PX_REPORT(eINVALID_OPERATION, "addActor: the actor is already in a scene");
        return;
    }
    actor.setSceneInternal(this);
    m_in->actors.push_back(&actor);
    if (auto* r = dynamic_cast<PxRigidActor*>(&actor)) {
        // Bodies are listed a second time on their own, because each step has to prepare and
        // finish every one of them.
        if (auto* b = dynamic_cast<PxRigidBody*>(r))
            m_in->bodies.push_back(b);
        r->addToWorld();
    } else {
        stepHooks::addSpecialActor(*m_in, actor);
    }
}

// An actor that is not in this scene is ignored. During a step only the stepping thread itself may
// remove actors; other threads are refused until the step has been fetched.
void PxScene::removeActor(PxActor& actor, bool)
{
    if (actor.getScene() != this)
        return;
    if (isSimulating() && !isSteppingThread()) {
        PX_REPORT(eINVALID_OPERATION, "removeActor: not allowed while the scene is simulating");
        return;
    }
    if (auto* r = dynamic_cast<PxRigidActor*>(&actor)) {
        // The pairs end while the shapes still have their actor, since the reports read it.
        for (PxShape* s : r->shapes()) {
            m_in->dropShapePairs(s, true);
            // dropShapePairs flags the shape alone. This pass also flags the actor in the headers
            // of waiting reports.
            m_in->markRemoved(s, &actor);
        }
        stepHooks::actorRemoved(*m_in, *r);
        r->removeFromWorld();
        if (auto* b = dynamic_cast<PxRigidBody*>(r))
            m_in->bodies.erase(std::find(m_in->bodies.begin(), m_in->bodies.end(), b));
    } else {
        stepHooks::removeSpecialActor(*m_in, actor);
    }
    // The scene test at the top means the actor is in the list. erase depends on that, since
    // erasing the end iterator is undefined.
    m_in->actors.erase(std::find(m_in->actors.begin(), m_in->actors.end(), &actor));
    actor.setSceneInternal(nullptr);
}

namespace {
bool selected(const PxActor* a, PxActorTypeSelectionFlags types)
{
    switch (a->getType()) {
    case PxActorType::eRIGID_STATIC: return types.isSet(PxActorTypeSelectionFlag::eRIGID_STATIC);
    case PxActorType::eRIGID_DYNAMIC: return types.isSet(PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
    case PxActorType::ePARTICLE_SYSTEM: return types.isSet(PxActorTypeSelectionFlag::ePARTICLE_SYSTEM);
    case PxActorType::ePARTICLE_FLUID: return types.isSet(PxActorTypeSelectionFlag::ePARTICLE_FLUID);
    case PxActorType::eCLOTH: return types.isSet(PxActorTypeSelectionFlag::eCLOTH);
    default: return false;
    }
}
} // namespace

PxU32 PxScene::getNbActors(PxActorTypeSelectionFlags types) const
{
    return PxU32(
        std::count_if(m_in->actors.begin(), m_in->actors.end(), [&](PxActor* a) { return selected(a, types); }));
}

// startIndex counts selected actors only, so a long list can be read in pages. With 5 matches, a
// start of 3 and room for 4, the last 2 are written and 2 is returned.
PxU32 PxScene::getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 seen = 0, written = 0;
    for (PxActor* a : m_in->actors) {
        if (!selected(a, types))
            continue;
        if (seen++ < startIndex)
            continue;
        if (written == bufferSize)
            break;
        buffer[written++] = a;
    }
    return written;
}

void PxScene::resetFiltering(PxActor& actor)
{
    if (auto* r = dynamic_cast<PxRigidActor*>(&actor))
        resetFiltering(*r, r->shapes().data(), r->getNbShapes());
}

// Makes the filter decide anew about the given shapes. All old records go before the first object
// is refreshed, so a pair between two of the shapes does not meet its old verdict. If a pair still
// touches, the next step treats it as a new touch.
void PxScene::resetFiltering(PxRigidActor& actor, PxShape* const* shapes, PxU32 shapeCount)
{
    if (actor.getScene() != this)
        return;
    // The step's broadphase and pair records must not change under it: a shape switched on or
    // off by game code while a step runs waits for the step to end.
    const auto lock = m_in->lockAgainstStep();
    for (PxU32 i = 0; i < shapeCount; ++i)
        m_in->dropShapePairs(shapes[i], false);
    // Re-inserting the objects into the broadphase finds their overlapping pairs again now.
    for (PxU32 i = 0; i < shapeCount; ++i) {
        btCollisionObject* o = SceneInternals::objectOf(shapes[i]);
        if (o && o->getBroadphaseHandle())
            m_in->world->refreshBroadphaseProxy(o);
    }
}

// Starts a step. With a dispatcher that has workers this returns at once; otherwise the step is
// already complete on return. In both cases the reports wait for fetchResults. The scratch memory
// and the last parameter are not used.
void PxScene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    {
        std::lock_guard<std::mutex> lock(m_in->mutex);
        if (m_in->simulating) {
            PX_REPORT(eINVALID_OPERATION, "simulate: the previous step has not been fetched");
            return;
        }
        // Written as a negated comparison so that NaN is refused along with negative times.
        if (!(elapsedTime >= 0) || !std::isfinite(elapsedTime)) {
            PX_REPORT(eINVALID_PARAMETER, "simulate: elapsed time must be finite and not negative");
            return;
        }
        m_in->simulating = true;
        m_in->resultsReady = false;
        m_in->elapsed = elapsedTime;
        m_in->completion = completionTask;
    }
    // Taken before the step starts, because completeStep gives it back and may do so on a worker
    // before this function returns.
    if (auto* light = dynamic_cast<PxLightCpuTask*>(completionTask))
        light->addReference();
    PxCpuDispatcher* d = m_desc.cpuDispatcher;
    if (d && d->getWorkerCount() > 0) {
        d->submitTask(m_in->stepTask);
    } else {
        m_in->runStep();
        m_in->completeStep();
    }
}

// Only looks: the results stay ready until fetchResults takes them. Without a step under way it
// returns false at once, even when asked to block.
bool PxScene::checkResults(bool block)
{
    std::unique_lock<std::mutex> lock(m_in->mutex);
    if (!m_in->simulating)
        return false;
    if (block)
        m_in->done.wait(lock, [this] { return m_in->resultsReady; });
    return m_in->resultsReady;
}

// Ends the cycle that simulate began. It returns false if no step was started or, without block,
// if the step is not finished.
bool PxScene::fetchResults(bool block, PxU32* errorState)
{
    if (errorState)
        *errorState = 0;
    {
        std::unique_lock<std::mutex> lock(m_in->mutex);
        if (!m_in->simulating)
            return false;
        if (!m_in->resultsReady) {
            if (!block)
                return false;
            m_in->done.wait(lock, [this] { return m_in->resultsReady; });
        }
    }
    // Runs without the mutex, which is not recursive: a callback may call isSimulating, which
    // locks it. simulating stays true until the callbacks return, so they cannot start another
    // step.
    m_in->deliverEvents();
    std::lock_guard<std::mutex> lock(m_in->mutex);
    m_in->simulating = false;
    m_in->resultsReady = false;
    return true;
}

void PxScene::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    // The step writes them as it goes.
    const auto lock = m_in->lockAgainstStep();
    stats = m_in->stats;
}
PxTaskManager* PxScene::getTaskManager() const { return m_in->taskManager.get(); }
PxCpuDispatcher* PxScene::getCpuDispatcher() const { return m_desc.cpuDispatcher; }

void PxScene::setGravity(const PxVec3& g)
{
    m_gravity = g;
    m_in->world->setGravity(bt::toBt(g));
    m_in->world->getWorldInfo().m_gravity = bt::toBt(g);
    // Bullet only updates awake bodies; resting ones must fall the new way when woken.
    for (PxRigidBody* b : m_in->bodies)
        if (!b->getActorFlags().isSet(PxActorFlag::eDISABLE_GRAVITY) && !b->isKinematic())
            b->btBody()->setGravity(bt::toBt(g));
}

bool PxScene::setVisualizationParameter(PxVisualizationParameter::Enum param, PxReal value)
{
    // Written so that NaN is refused too. The range test protects the array index, since an enum
    // can hold other values.
    if (param < 0 || param >= PxVisualizationParameter::eNUM_VALUES || !(value >= 0))
        return false;
    m_visualization[param] = value;
    return true;
}

PxReal PxScene::getVisualizationParameter(PxVisualizationParameter::Enum param) const
{
    return param >= 0 && param < PxVisualizationParameter::eNUM_VALUES ? m_visualization[param] : 0.0f;
}

} // namespace px
