#pragma once

// What the scope can see: the filter that all of the scope's scene queries use, and the
// combined line-of-sight query (a raycast with an optional chain of sphere sweeps that makes
// small or far creatures easier to hit).

#include "platform/physics/PxQuery.h"
#include "scene/Tags.h"

#include <vector3d.h>

class PhysicsObject;

// The scope's scene-query filter. Static level geometry and pickable objects stop the rays;
// loose dynamic props that cannot be picked, triggers, the player and objects of hidden
// classes let them pass. One instance serves the whole program.
class ScopeQueryFilter : public px::PxQueryFilterCallback
{
public:
    static constexpr const char* kEntranceTag = "SpindletBallEntrance";

    // The shape's answer: eNONE (ignored) or eBLOCK.
    px::PxQueryHitType::Enum preFilter(const px::PxFilterData& filterData, const px::PxShape* shape,
                                       const px::PxRigidActor* actor, px::PxHitFlags& queryFlags) override;
    // Every hit blocks.
    px::PxQueryHitType::Enum postFilter(const px::PxFilterData& filterData, const px::PxQueryHit& hit) override;

    static ScopeQueryFilter& instance();
    // The scope screen's constructor names the tag when the reference is still unresolved and
    // its name empty.
    void initTag();
    TagRef& tag() { return m_tag; }

private:
    TagRef m_tag;
};

// A hit of the scope's query.
struct ScopeHit
{
    irr::core::vector3df position;
    irr::core::vector3df normal;
    float distance = 0.0f;
};

// The object kinds of the second ray and the sweeps.
enum ScopeQueryKinds : int
{
    ScopeDynamic = 2,
    ScopeStaticAndDynamic = 3,
};

// The pickable object seen from start towards end, or null (nothing, not pickable, or a nearer
// static blocker). The hit is what was met (distance the largest finite float when nothing was),
// or the static blocker when one stands in front of it; it is left alone when the physics scene
// does not exist. kinds selects the objects of the second ray and of the sweeps.
PhysicsObject* castScopeRay(int kinds, const irr::core::vector3df& start, const irr::core::vector3df& end,
                            ScopeHit& hit, bool sweeps);
// Scene queries (rays and sweeps) castScopeRay has asked of the physics layer since the start:
// a caller that wants its count per frame takes the difference.
unsigned long long scopeQueryCount();
