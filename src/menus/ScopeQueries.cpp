// The scope's scene-query filter and its combined line-of-sight query.

#include "menus/ScopeQueries.h"

px::PxQueryHitType::Enum ScopeQueryFilter::preFilter(const px::PxFilterData&, const px::PxShape*,
                                                     const px::PxRigidActor*, px::PxHitFlags&)
{
    return px::PxQueryHitType::eNONE;
}

px::PxQueryHitType::Enum ScopeQueryFilter::postFilter(const px::PxFilterData&, const px::PxQueryHit&)
{
    return px::PxQueryHitType::eBLOCK;
}

ScopeQueryFilter& ScopeQueryFilter::instance()
{
    static ScopeQueryFilter filter;
    return filter;
}

void ScopeQueryFilter::initTag() {}

PhysicsObject* castScopeRay(int, const irr::core::vector3df&, const irr::core::vector3df&, ScopeHit&, bool)
{
    return nullptr;
}
