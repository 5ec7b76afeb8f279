#pragma once

// The ray queries of the node picker, also used directly by whoever needs to know what lies
// under a point of view: a plain ray, a ray that only sees static bodies and a cone of
// growing sphere sweeps that finds thin or small objects a single ray slips past.

#include "platform/physics/PxMath.h"
#include "platform/physics/PxQuery.h"
#include "scene/SceneObjectHandle.h"

#include <irrTypes.h>
#include <vector3d.h>

class Expression;
class SceneObject;

// The shape of a cone cast: sweeps of growing spheres along the ray.
struct PickConeParameters
{
    irr::f32 spreadDegrees = 6.0f;
    irr::f32 stepLength = 60.0f;
    irr::s32 rayCount = 3;
};

// What a cast found. The object is only valid until the scene changes: keep it in a
// SceneObjectHandle across frames.
struct PickHit
{
    irr::core::vector3df position;
    irr::core::vector3df normal;
    SceneObject* object = nullptr;
};

// A ray made by the caller for one or more casts. Null cone parameters mean the defaults;
// each expression may be null (no test).
struct PickRay
{
    irr::core::vector3df start;
    irr::core::vector3df end;
    const PickConeParameters* cone = nullptr;
    Expression* require = nullptr;
    Expression* exclude = nullptr;
    // An object the ray passes through (the one that casts it from inside its own body).
    const SceneObject* ignore = nullptr;

    // One ray over static and dynamic bodies, moving bodies passing whether pickable or not.
    bool cast(PickHit& hit) const;
    // The same against static bodies only.
    bool castStatic(PickHit& hit) const;
    // A static ray, a dynamic ray and sweeps of growing spheres, and the ray against the
    // cloths: true when a sweep (or a cloth) hit an object that no static geometry hides.
    bool castCone(PickHit& hit) const;
};

// The one query filter every pick cast uses. It keeps what the last cast found and the pose
// a grab holds on to.
class NodePickQueryFilter : public px::PxQueryFilterCallback
{
public:
    px::PxQueryHitType::Enum preFilter(const px::PxFilterData& filterData, const px::PxShape* shape,
                                       const px::PxRigidActor* actor, px::PxHitFlags& queryFlags) override;
    px::PxQueryHitType::Enum postFilter(const px::PxFilterData& filterData, const px::PxQueryHit& hit) override;

    // Whether a physics object passes the filter now (the pre-filter's test on its owner).
    bool accepts(SceneObject* owner) const;

    SceneObjectHandle lastHitObject;
    Expression* require = nullptr;
    Expression* exclude = nullptr;
    const SceneObject* ignore = nullptr;
    px::PxTransform lastPickPose;
    // Pass moving bodies whether pickable or not.
    bool acceptMovers = false;
    // Set during the static part of a cone cast: kinematic bodies other than player 0 pass.
    bool staticPass = false;
};

NodePickQueryFilter& nodePickQueryFilter();
