#pragma once

// The level's picker. Every frame it casts a ray from the camera through the cursor and keeps
// which physics object lies under the cursor (hovered) and which one the player holds
// (selected); when the level allows it, a press grabs a movable object with a joint to an
// invisible kinematic anchor that follows the cursor. Trigger conditions, creatures, tools
// and the placement of carried things ask it what is under the cursor.
//
// Picking advances once per game frame, whoever asks first (the scene's animation, the
// running tick, later the player), so "just picked" and "just released" last the whole frame.

#include "objects/JointObject.h"
#include "objects/PickRay.h"
#include "scene/SceneObjectType.h"

#include <plane3d.h>

namespace px {
class PxRigidDynamic;
}

class NodePickObject : public JointObject
{
public:
    NodePickObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                   irr::s32 typeId = SOT_NODE_PICK);
    ~NodePickObject() override;

    // The picker made last and not yet destroyed (null when the level has none).
    static NodePickObject* current();

    // ---- engine node operations
    // Draws nothing, registers nothing.
    void OnRegisterSceneNode() override {}
    void OnAnimate(irr::u32 timeMs) override;
    SCENE_OBJECT_TYPE(SOT_NODE_PICK);
    SCENE_OBJECT_FILE_FORM;
    irr::s32 getEditorState() const override { return 0; }
    OWN_PROPERTY_TABLE;

    // ---- the grab (the joint's operations become the picker's)
    // Lets go of what is held.
    void disableJoint() override { releaseGrab(); }
    // Grabs the object under the cursor (only selects it without AllowPhysicalGrab).
    bool createJoint() override { return createGrabJoint(); }
    bool createGrabJoint();
    void releaseGrab();

    // ---- picking
    // Once per frame (a second call in the same frame does nothing); timeMs goes to the
    // scene-node animation.
    void updatePicking(irr::u32 timeMs);
    // The object is the selected one (selected set) or the hovered one.
    bool isPicked(const SceneObject* object, bool selected) const;
    bool isNotPicked(const SceneObject* object, bool selected) const;
    // Became picked, or stopped being picked, this frame.
    bool wasJustPicked(const SceneObject* object, bool selected) const;
    bool wasJustReleased(const SceneObject* object, bool selected) const;
    // From the active camera to the nearer of the last static hit and the hovered point; 0
    // without an active camera.
    irr::f32 getPickDistance() const;

    const irr::core::vector3df& getRayStart() const { return m_rayStart; }
    const irr::core::vector3df& getRayEnd() const { return m_rayEnd; }
    SceneObject* getHoveredObject() const { return m_hoveredObject.get(); }
    SceneObject* getPreviousHoveredObject() const { return m_previousHoveredObject.get(); }
    SceneObject* getSelectedObject() const { return m_selectedObject.get(); }
    SceneObject* getPreviousSelectedObject() const { return m_previousSelectedObject.get(); }
    SceneObject* getGrabbedObject() const { return m_grabbedObject.get(); }
    SceneObject* getStaticHitObject() const { return m_staticHitObject.get(); }
    const irr::core::vector3df& getStaticHitPosition() const { return m_staticHitPosition; }
    const irr::core::vector3df& getStaticHitNormal() const { return m_staticHitNormal; }
    const irr::core::vector3df& getPickPosition() const { return m_pickPosition; }
    const irr::core::vector3df& getPickNormal() const { return m_pickNormal; }
    const irr::core::vector3df& getGrabPoint() const { return m_grabPoint; }
    px::PxRigidDynamic* getAnchorBody() const { return m_anchorBody; }
    bool getAllowPhysicalGrab() const { return m_allowPhysicalGrab; }
    void setAllowPhysicalGrab(bool on) { m_allowPhysicalGrab = on; }

    // Where the pick ray meets the plane; false (target unchanged) when it runs parallel.
    static bool intersectRay(const irr::core::vector3df& start, const irr::core::vector3df& end,
                             const irr::core::plane3df& plane, irr::core::vector3df& target);

protected:
    bool writesObjectReferences() const override { return false; }

private:
    void onTick() { m_pickedThisFrame = false; }
    void onRunningTick() { updatePicking(1); }
    void updateRay();
    void updateGrab();
    // The grab's differences from a placed joint of the same kind.
    void adjustGrabJoint();
    void createAnchor();

    irr::core::vector3df m_rayStart;
    irr::core::vector3df m_rayEnd;
    px::PxRigidDynamic* m_anchorBody = nullptr;
    SceneObjectHandle m_grabbedObject;
    irr::core::plane3df m_dragPlane;
    irr::core::plane3df m_horizontalPlane;
    irr::core::vector3df m_grabPoint;
    irr::core::vector3df m_dragPoint;
    // The last place the anchor was sent to: kept while the ray runs parallel to the plane.
    irr::core::vector3df m_dragTarget;
    bool m_allowPhysicalGrab = false;
    SceneObjectHandle m_staticHitObject;
    SceneObjectHandle m_previousStaticHitObject;
    irr::core::vector3df m_staticHitPosition;
    irr::core::vector3df m_staticHitNormal;
    SceneObjectHandle m_hoveredObject;
    SceneObjectHandle m_previousHoveredObject;
    irr::core::vector3df m_pickPosition;
    irr::core::vector3df m_pickNormal;
    SceneObjectHandle m_selectedObject;
    SceneObjectHandle m_previousSelectedObject;
    // The cloth particles a grab pinned, freed on release.
    bool m_pinnedCloth = false;
    bool m_pickedThisFrame = false;
};
