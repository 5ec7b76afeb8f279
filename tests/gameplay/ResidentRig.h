#pragma once
// A resident's skeleton built in code, for the resident tests and benchmarks: the spine, the
// limb joints the parts hang on, and the fourteen face joints, each a child of the spine or of
// the upper jaw as a real rig has them. The body is one buffer of `bodyVertices` vertices on a
// grid, weighted to the spine; every joint has rotation and position keys on frames 0..kRigLastFrame
// (the rest pose, slightly turned on each frame so that an emotion frame differs from the rest;
// the lids keep their rest pose, as an animation that leaves them to the code does).
// The mesh is entered in the mesh cache under the given name.

#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>

#include <cmath>
#include <cstring>
#include <string>

#include <unistd.h>

namespace residenttest {

// The rig's model base name and folder carry the process id: tests that run side by side
// write and remove part files of their own.
inline const std::string& rigBase()
{
    static const std::string base = "Rig_p" + std::to_string(static_cast<long>(getpid()));
    return base;
}
inline std::string rigFolder() { return "Content/Models/Blorvin/" + rigBase() + "/"; }
// A model of the rig's folder: rigModel(".x") is the body, rigModel("Nose.obj") a part.
inline std::string rigModel(const std::string& suffix) { return rigFolder() + rigBase() + suffix; }

inline constexpr const char* kRigJoints[] = {
    "Blorvin_Root",
    "Blorvin_Spine_01SHJnt",
    "Blorvin_Spine_02SHJnt",
    "Blorvin_UpperJaw_AuxSHJnt",
    "Blorvin_LowerJaw_AuxSHJnt",
    "Blorvin_l_UpperLid_AuxSHJnt",
    "Blorvin_r_UpperLid_AuxSHJnt",
    "Blorvin_l_LowerLid_AuxSHJnt",
    "Blorvin_r_LowerLid_AuxSHJnt",
    "Blorvin_UpperLip_AuxSHJnt",
    "Blorvin_l_MouthCorner_AuxSHJnt",
    "Blorvin_r_MouthCorner_AuxSHJnt",
    "Blorvin_l_MouthCornerLower_AuxSHJnt",
    "Blorvin_r_MouthCornerLower_AuxSHJnt",
    "Blorvin_LowerLip_AuxSHJnt",
    "Blorvin_l_Eye_01SHJnt",
    "Blorvin_r_Eye_01SHJnt",
    "Blorvin_r_Arm_ShoulderSHJnt",
    "Blorvin_l_Arm_ShoulderSHJnt",
    "Blorvin_r_Arm_Elbow_CurveSHJnt",
    "Blorvin_l_Arm_Elbow_CurveSHJnt",
    "Blorvin_r_Leg_HipSHJnt",
    "Blorvin_l_Leg_HipSHJnt",
    "Blorvin_r_Leg_KneeSHJnt",
    "Blorvin_l_Leg_KneeSHJnt",
    "Blorvin_FoldTop",
    "Blorvin_FoldMid",
    "Blorvin_FoldLow",
};
inline constexpr irr::u32 kRigJointCount = sizeof(kRigJoints) / sizeof(kRigJoints[0]);
inline constexpr irr::u32 kRigLastFrame = 40;

// The parent (an index into kRigJoints, -1 for none) of each joint.
inline int rigParent(irr::u32 joint)
{
    const char* name = kRigJoints[joint];
    if (joint == 0)
        return -1;
    if (joint == 1)
        return 0;
    if (joint == 2 || joint == 3)
        return 1;
    if (std::strstr(name, "_Arm_Shoulder") || std::strstr(name, "_Leg_Hip"))
        return 2;
    if (std::strstr(name, "_Arm_Elbow"))
        return std::strstr(name, "_r_") ? 17 : 18;
    if (std::strstr(name, "_Leg_Knee"))
        return std::strstr(name, "_r_") ? 21 : 22;
    return 3; // the face hangs from the upper jaw
}

inline irr::core::vector3df rigRestPosition(irr::u32 joint)
{
    const char* name = kRigJoints[joint];
    const float side = std::strstr(name, "_l_") ? 1.0f : (std::strstr(name, "_r_") ? -1.0f : 0.0f);
    if (joint == 1)
        return {0, 2, 0};
    if (joint == 2)
        return {0, 1, 0};
    if (joint == 3)
        return {0, 3, 0};
    if (std::strstr(name, "Eye"))
        return {0.6f * side, 0.8f, -1.2f};
    if (std::strstr(name, "Lid"))
        return {0.6f * side, std::strstr(name, "Upper") ? 1.0f : 0.6f, -1.2f};
    if (std::strstr(name, "_Arm_"))
        return {1.5f * side, 0.5f, 0};
    if (std::strstr(name, "_Leg_"))
        return {0.8f * side, -1.5f, 0};
    return {0.3f * side, -0.4f, -1.4f};
}

// Builds the rig under the name; returns the mesh (the cache holds the reference).
inline irr::scene::ISkinnedMesh* cacheResidentRig(irr::scene::ISceneManager* smgr, const char* name,
                                                  irr::u32 bodyVertices = 64)
{
    using namespace irr;
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    const u32 side = bodyVertices < 4 ? 2 : static_cast<u32>(std::ceil(std::sqrt(static_cast<double>(bodyVertices))));
    for (u32 i = 0; i < bodyVertices; ++i) {
        const f32 x = static_cast<f32>(i % side) / static_cast<f32>(side);
        const f32 y = static_cast<f32>(i / side) / static_cast<f32>(side);
        buffer->Vertices_Standard.push_back(video::S3DVertex(x * 2 - 1, y * 4, 0.5f, 0, 0, -1, 0xFFFFFFFF, x, y));
    }
    for (u32 i = 0; i + 2 < bodyVertices; i += 3) {
        buffer->Indices.push_back(static_cast<u16>(i));
        buffer->Indices.push_back(static_cast<u16>(i + 1));
        buffer->Indices.push_back(static_cast<u16>(i + 2));
    }
    scene::ISkinnedMesh::SJoint* joints[kRigJointCount] = {};
    for (u32 j = 0; j < kRigJointCount; ++j) {
        const int parent = rigParent(j);
        joints[j] = mesh->addJoint(parent < 0 ? nullptr : joints[parent]);
        joints[j]->Name = kRigJoints[j];
        joints[j]->LocalMatrix.setTranslation(rigRestPosition(j));
        for (u32 frame = 0; frame <= kRigLastFrame; ++frame) {
            scene::ISkinnedMesh::SPositionKey* position = mesh->addPositionKey(joints[j]);
            position->frame = static_cast<f32>(frame);
            position->position = rigRestPosition(j);
            scene::ISkinnedMesh::SRotationKey* rotation = mesh->addRotationKey(joints[j]);
            rotation->frame = static_cast<f32>(frame);
            // The lids are left to the code (a rig whose animation keys its lids blinks by itself).
            const bool lid = std::strstr(kRigJoints[j], "Lid") != nullptr;
            rotation->rotation.set(core::vector3df(0.0f, 0.0f, lid ? 0.0f : static_cast<f32>(frame) * 0.01f));
        }
    }
    for (u32 v = 0; v < bodyVertices; ++v) {
        scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joints[1]);
        weight->buffer_id = 0;
        weight->vertex_id = v;
        weight->strength = 1.0f;
    }
    mesh->finalize();
    smgr->getMeshCache()->addMesh(name, mesh);
    mesh->drop();
    return mesh;
}

} // namespace residenttest
