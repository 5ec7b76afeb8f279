// Footsteps from the profile animation's footstep frames: which frame was passed, which foot
// it belongs to and where on the ground the step lands.
#include "characters/CharacterObject.h"

using namespace irr;

void CharacterObject::processAnimationEvents() {}

void CharacterObject::dropFootJoints()
{
    m_footJoints.clear();
    m_verticalDrop = false;
    m_footJointNode = nullptr;
    m_footJointMesh = nullptr;
}

void CharacterObject::buildFootJoints(scene::IAnimatedMeshSceneNode& /*node*/) {}

void CharacterObject::placeFootstep(scene::IAnimatedMeshSceneNode& /*node*/, const ProfileAnimation& /*animation*/,
                                    s32 /*frame*/, const core::vector3df& /*foot*/, const core::vector3df& /*normal*/)
{}

core::vector3df CharacterObject::footGroundPoint(scene::IBoneSceneNode& /*joint*/, const core::vector3df& foot,
                                                 const core::vector3df& /*normal*/) const
{
    return foot;
}
