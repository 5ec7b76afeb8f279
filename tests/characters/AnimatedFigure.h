#pragma once
// A small skinned figure for the animation tests and benchmarks: a ROOT joint with two legs
// ("_l_" for the left one), a spine and a head, keyed on every frame so that each joint's
// position tells the frame it was posed from, and its animation profile.

#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace chartest {

inline constexpr const char* kFigureJoints[] = {"ROOT", "Leg_l_Thigh", "Leg_r_Thigh", "Spine", "Head"};
inline constexpr irr::u32 kFigureJointCount = 5;
inline constexpr irr::u32 kFigureLastFrame = 120;

// Joint j stands at (j, frame / 100 + offset, 0) at every frame. The mesh is entered in the
// mesh cache under the name; jointOrder lists indices into kFigureJoints (another order makes
// another mesh with the same joint names).
inline irr::scene::ISkinnedMesh* cacheFigureMesh(irr::scene::ISceneManager* smgr, const char* name, float offset = 0.0f,
                                                 std::initializer_list<irr::u32> jointOrder = {0, 1, 2, 3, 4})
{
    using namespace irr;
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    for (u32 i = 0; i < kFigureJointCount * 3; ++i)
        buffer->Vertices_Standard.push_back(
            video::S3DVertex(static_cast<f32>(i % 3), static_cast<f32>(i / 3), 0.0f, 0, 0, 1, 0xFFFFFFFF, 0, 0));
    for (u16 i = 0; i < kFigureJointCount * 3; ++i)
        buffer->Indices.push_back(i);
    scene::ISkinnedMesh::SJoint* root = nullptr;
    u32 made = 0;
    for (u32 index : jointOrder) {
        // ROOT first in the default order; in another order every joint hangs from the first.
        scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(made == 0 ? nullptr : root);
        if (made == 0)
            root = joint;
        joint->Name = kFigureJoints[index];
        for (u32 v = 0; v < 3; ++v) {
            scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
            weight->buffer_id = 0;
            weight->vertex_id = made * 3 + v;
            weight->strength = 1.0f;
        }
        for (u32 frame = 0; frame <= kFigureLastFrame; ++frame) {
            scene::ISkinnedMesh::SPositionKey* key = mesh->addPositionKey(joint);
            key->frame = static_cast<f32>(frame);
            key->position =
                made == 0 ? core::vector3df(0, 0, 0)
                          : core::vector3df(static_cast<f32>(index), static_cast<f32>(frame) / 100.0f + offset, 0);
        }
        ++made;
    }
    mesh->finalize();
    smgr->getMeshCache()->addMesh(name, mesh);
    mesh->drop();
    return mesh;
}

// Walk (a loop with two footsteps and a breath), Run (twice as fast), Stand, an idle chain
// IdleA -> IdleB beside IdleC, Flinch for Reacting, the turns (which make the secondary
// meshes), Wave that locks the head, and the two sounds.
inline std::string figureProfileXml(const char* basePath)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<Profile>\n";
    xml += std::string("  <BaseAnimation path=\"") + basePath + "\"/>\n";
    xml += "  <Animation name=\"Walk\" state=\"Walking\" startFrame=\"1\" endFrame=\"30\" "
           "footstepFrames=\"5,20\" footstepSound=\"Footsteps\" soundFrames=\"Breath:10\"/>\n"
           "  <Animation name=\"Run\" state=\"Walking\" startFrame=\"31\" endFrame=\"50\" overrideFPS=\"2\"/>\n"
           "  <Animation name=\"Stand\" state=\"Stopped\" startFrame=\"51\" endFrame=\"60\" blendTime=\"0.1\"/>\n"
           "  <Animation name=\"IdleA\" state=\"Idle\" startFrame=\"61\" endFrame=\"70\" nextAnimation=\"IdleB\"/>\n"
           "  <Animation name=\"IdleB\" state=\"Idle\" startFrame=\"71\" endFrame=\"80\"/>\n"
           "  <Animation name=\"IdleC\" state=\"Idle\" startFrame=\"81\" endFrame=\"90\"/>\n"
           "  <Animation name=\"Flinch\" state=\"Reacting\" startFrame=\"91\" endFrame=\"95\"/>\n"
           "  <Animation name=\"TurnClockwise\" state=\"Stopped\" startFrame=\"96\" endFrame=\"105\"/>\n"
           "  <Animation name=\"TurnCounterClockwise\" state=\"Stopped\" startFrame=\"106\" endFrame=\"110\"/>\n"
           "  <Animation name=\"Wave\" state=\"Animation Only\" startFrame=\"111\" endFrame=\"120\" "
           "lockedBones=\"Head\"/>\n"
           "  <Sound name=\"Breath\" path=\"event:/Figure/Breath\"/>\n"
           "  <Sound name=\"Footsteps\" path=\"event:/Figure/Footsteps\"/>\n"
           "</Profile>\n";
    return xml;
}

inline void writeTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace chartest
