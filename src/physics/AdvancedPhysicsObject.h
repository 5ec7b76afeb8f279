#pragma once

// A physics object with a special body arrangement. A door swings on a joint around a
// kinematic hinge post beside it, a quarter turn one way with a kinematic stop on the
// closed side, or freely both ways. A target blocker only collides differently.

#include "physics/PhysicsObject.h"
#include "scene/SceneObjectType.h"

#include <quaternion.h>

namespace px {
class PxD6Joint;
}

enum AdvancedType : irr::s32
{
    AT_DOOR = 0,
    AT_TARGET_BLOCKER = 1,
};

extern const irr::c8* const advancedTypeLiterals[];

class AdvancedPhysicsObject : public PhysicsObject
{
public:
    AdvancedPhysicsObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~AdvancedPhysicsObject() override;

    SCENE_OBJECT_TYPE(SOT_ADVANCED_PHYSICS);
    SCENE_OBJECT_FILE_FORM;
    void applyCollisionFilter() override;
    void OnAnimate(irr::u32 timeMs) override;

    // Makes the hinge post, the stop and the joint anew from the object's pose (or the stored
    // poses of a checkpoint save). Without a mesh node it logs and makes nothing.
    void buildDoor();

    AdvancedType getAdvancedType() const { return m_advancedType; }
    px::PxD6Joint* getDoorJoint() const { return m_doorJoint; }
    px::PxRigidDynamic* getHingeBox() const { return m_hingeBox; }
    px::PxRigidDynamic* getStopBox() const { return m_stopBox; }
    const irr::core::quaternion& getJointRotation() const { return m_jointRotation; }
    const irr::core::vector3df& getJointPosition() const { return m_jointPosition; }

private:
    void releaseDoor();

    AdvancedType m_advancedType = AT_DOOR;
    px::PxD6Joint* m_doorJoint = nullptr;
    px::PxRigidDynamic* m_hingeBox = nullptr;
    px::PxRigidDynamic* m_stopBox = nullptr;
    bool m_opensBothWays = false;
    bool m_opensLeft = false;
    bool m_opensIn = false;
    bool m_useCheckpointPos = false;
    // A level file brings the mesh node after the attributes: the door waits for it until
    // the first animated frame.
    bool m_doorWaitsForMesh = false;
    irr::core::vector3df m_box1Position, m_box1Rotation, m_box2Position, m_box2Rotation, m_jointPosition;
    irr::core::quaternion m_jointRotation;
};

irr::scene::ISceneNode* createAdvancedPhysicsObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
