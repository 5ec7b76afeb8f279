#pragma once

// The filter through which camera rays look: physics objects marked "ClipObject" block the
// ray; other static (or advanced) objects in the way are let through and remembered, so that
// they can be faded while they stand between the camera and what it looks at.

#include "platform/physics/PxQuery.h"
#include "scene/SceneObjectHandle.h"

#include <vector>

class SceneObject;

class CameraClipFilter : public px::PxQueryFilterCallback
{
public:
    px::PxQueryHitType::Enum preFilter(const px::PxFilterData& filterData, const px::PxShape* shape,
                                       const px::PxRigidActor* actor, px::PxHitFlags& queryFlags) override;
    px::PxQueryHitType::Enum postFilter(const px::PxFilterData&, const px::PxQueryHit&) override
    {
        return px::PxQueryHitType::eBLOCK;
    }

    // Decides for one object; the ray's own shape tests come first.
    px::PxQueryHitType::Enum filterObject(SceneObject* object);
    // Every faded object's fade target back to 1 (before the frame's rays).
    void restoreFades();
    // Forgets the objects whose fade target is exactly 1 again, and the ones that went.
    void pruneFadedObjects();
    void clear() { m_fadedObjects.clear(); }
    std::vector<SceneObject*> getFadedObjects() const;

private:
    std::vector<SceneObjectHandle> m_fadedObjects;
};

// One filter for the whole program.
CameraClipFilter& cameraClipFilter();
