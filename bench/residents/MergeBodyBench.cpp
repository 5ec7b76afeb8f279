// A resident's body merge: a 20,000-vertex body with its 8 own limbs (1,000 vertices each) and
// 12 shown seam patches (200 vertices each) merged into a new skin, normals welded, per merge.
// Beside it, in the same run, the nearest plain work: building and finalizing the same merged
// skinned mesh directly with the engine (the same buffers, joints and weights appended, no
// resident, no welding). The ratio counter is merge time over plain time. The meshes are built
// in code and held in the mesh cache; the part files the resident looks for are placeholders in
// a temporary folder, which is the working folder while the benchmark runs.

#include "ResidentRig.h"
#include "gameplay/BlorvinObject.h"

#include <IFileSystem.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using namespace irr;

namespace {

constexpr u32 kBodyVertices = 20000;
constexpr u32 kLimbVertices = 1000;
constexpr u32 kPatchVertices = 200;
constexpr const char* kBody = "Content/Models/Blorvin/Bench/Bench.x";

struct LimbJoint
{
    const char* part;
    const char* joint;
};
const LimbJoint kLimbs[8] = {
    {"RUpperArm", "Blorvin_r_Arm_ShoulderSHJnt"},    {"LUpperArm", "Blorvin_l_Arm_ShoulderSHJnt"},
    {"RLowerArm", "Blorvin_r_Arm_Elbow_CurveSHJnt"}, {"LLowerArm", "Blorvin_l_Arm_Elbow_CurveSHJnt"},
    {"RUpperLeg", "Blorvin_r_Leg_HipSHJnt"},         {"LUpperLeg", "Blorvin_l_Leg_HipSHJnt"},
    {"RLowerLeg", "Blorvin_r_Leg_KneeSHJnt"},        {"LLowerLeg", "Blorvin_l_Leg_KneeSHJnt"}};

// A part of `vertices` vertices on a grid beside the body (a few on the body's seam), weighted
// to one rig joint, in the mesh cache under the path and as a placeholder file.
scene::ISkinnedMesh* cachePart(scene::ISceneManager* smgr, const std::string& path, const char* joint, u32 vertices)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "held in the mesh cache\n";
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    for (u32 i = 0; i < vertices; ++i) {
        const f32 x = static_cast<f32>(i % 40) * 0.05f - 1.0f;
        const f32 y = static_cast<f32>(i / 40) * 0.05f;
        buffer->Vertices_Standard.push_back(
            video::S3DVertex(x, y, i % 10 == 0 ? 0.5f : 0.7f, 0, 0, 1, 0xFFFFFFFF, 0, 0));
    }
    for (u32 i = 0; i + 2 < vertices; i += 3)
        for (u32 k = 0; k < 3; ++k)
            buffer->Indices.push_back(static_cast<u16>(i + k));
    scene::ISkinnedMesh::SJoint* root = mesh->addJoint(nullptr);
    root->Name = "Blorvin_Root";
    scene::ISkinnedMesh::SJoint* bone = mesh->addJoint(root);
    bone->Name = joint;
    for (u32 v = 0; v < vertices; ++v) {
        scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(bone);
        weight->buffer_id = 0;
        weight->vertex_id = v;
        weight->strength = 1.0f;
    }
    mesh->finalize();
    smgr->getMeshCache()->addMesh(path.c_str(), mesh);
    mesh->drop();
    return mesh;
}

// The plain build: the body's buffer and joints copied, every part's vertices, indices and
// weights appended through the engine's own calls, finalized once.
void plainMerge(scene::ISceneManager* smgr, scene::ISkinnedMesh* body, scene::ISkinnedMesh* const* parts, u32 count)
{
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    // Plain vertices throughout, whatever the sources hold; room for all of them at once.
    u32 vertices = body->getMeshBuffer(0)->getVertexCount(), indices = body->getMeshBuffer(0)->getIndexCount();
    for (u32 p = 0; p < count; ++p) {
        vertices += parts[p]->getMeshBuffer(0)->getVertexCount();
        indices += parts[p]->getMeshBuffer(0)->getIndexCount();
    }
    buffer->Vertices_Standard.reallocate(vertices);
    buffer->Indices.reallocate(indices);
    auto appendVertices = [buffer](const scene::IMeshBuffer* from) {
        for (u32 i = 0; i < from->getVertexCount(); ++i)
            buffer->Vertices_Standard.push_back(
                video::S3DVertex(from->getPosition(i), from->getNormal(i), 0xFFFFFFFF, from->getTCoords(i)));
    };
    appendVertices(body->getMeshBuffer(0));
    const scene::IMeshBuffer* bodyBuffer = body->getMeshBuffer(0);
    for (u32 i = 0; i < bodyBuffer->getIndexCount(); ++i)
        buffer->Indices.push_back(bodyBuffer->getIndices()[i]);
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = body->getAllJoints();
    for (u32 j = 0; j < joints.size(); ++j) {
        scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(nullptr);
        joint->Name = joints[j]->Name;
        joint->LocalMatrix = joints[j]->LocalMatrix;
        joint->PositionKeys = joints[j]->PositionKeys;
        joint->RotationKeys = joints[j]->RotationKeys;
        joint->ScaleKeys = joints[j]->ScaleKeys;
        joint->GlobalInversedMatrix = joints[j]->GlobalInversedMatrix;
        for (u32 w = 0; w < joints[j]->Weights.size(); ++w) {
            scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
            weight->buffer_id = 0;
            weight->vertex_id = joints[j]->Weights[w].vertex_id;
            weight->strength = joints[j]->Weights[w].strength;
        }
    }
    for (u32 j = 0; j < joints.size(); ++j)
        for (u32 c = 0; c < joints[j]->Children.size(); ++c)
            for (u32 k = 0; k < joints.size(); ++k)
                if (joints[k] == joints[j]->Children[c])
                    mesh->getAllJoints()[j]->Children.push_back(mesh->getAllJoints()[k]);
    for (u32 p = 0; p < count; ++p) {
        const scene::IMeshBuffer* part = parts[p]->getMeshBuffer(0);
        const u32 base = buffer->getVertexCount();
        appendVertices(part);
        for (u32 i = 0; i < part->getIndexCount(); ++i)
            buffer->Indices.push_back(static_cast<u16>(part->getIndices()[i] + base));
        const core::array<scene::ISkinnedMesh::SJoint*>& partJoints = parts[p]->getAllJoints();
        for (u32 j = 0; j < partJoints.size(); ++j) {
            const s32 target = mesh->getJointNumber(partJoints[j]->Name.c_str());
            if (target < 0)
                continue;
            for (u32 w = 0; w < partJoints[j]->Weights.size(); ++w) {
                scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(mesh->getAllJoints()[static_cast<u32>(target)]);
                weight->buffer_id = 0;
                weight->vertex_id = partJoints[j]->Weights[w].vertex_id + base;
                weight->strength = partJoints[j]->Weights[w].strength;
            }
        }
    }
    mesh->finalize();
    mesh->drop();
}

void BM_MergeBody(benchmark::State& state)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_residents_merge";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    IrrlichtDevice* device = createDevice(video::EDT_NULL);
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::ISkinnedMesh* body = residenttest::cacheResidentRig(smgr, kBody, kBodyVertices);
    scene::ISkinnedMesh* parts[8 + 12] = {};
    for (u32 i = 0; i < 8; ++i)
        parts[i] = cachePart(smgr, std::string("Content/Models/Blorvin/Bench/Bench") + kLimbs[i].part + ".x",
                             kLimbs[i].joint, kLimbVertices);
    for (u32 i = 0; i < 12; ++i)
        parts[8 + i] = cachePart(smgr, std::string("Content/Models/Blorvin/Bench/Bench") + seamPatchNames[i] + ".x",
                                 "Blorvin_Spine_02SHJnt", kPatchVertices);

    auto* resident = new BlorvinObject(smgr->getRootSceneNode(), smgr, -1);
    resident->setName("Benchy");
    resident->setMeshFileName(kBody);
    resident->setUpAnimation(); // as the first frame does: the body takes its skinning form
    resident->buildBodyParts();
    bool ok = resident->isBodyMeshMerged();
    double mergeSeconds = 0.0, plainSeconds = 0.0;
    u32 merged = 0;
    for (auto _ : state) {
        for (s32 i = 0; i < BlorvinObject::kPatchCount; ++i)
            if (PhysicsObject* patch = resident->getPatch(i))
                patch->setVisible(true);
        auto start = std::chrono::steady_clock::now();
        resident->mergePartMeshes();
        const double round = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(round);
        mergeSeconds += round;
        start = std::chrono::steady_clock::now();
        plainMerge(smgr, body, parts, 8 + 12);
        plainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        scene::ISceneNode* node = resident->getMeshNode();
        if (node && node->getType() == scene::ESNT_ANIMATED_MESH)
            merged = static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh()->getMeshBuffer(0)->getVertexCount();
    }
    const u32 expected = kBodyVertices + 8 * kLimbVertices + 12 * kPatchVertices;
    if (!ok || merged != expected)
        state.SkipWithError("the merge did not build the expected skin");
    const double n = static_cast<double>(state.iterations());
    state.counters["merge_ms"] = mergeSeconds * 1e3 / n;
    state.counters["plain_ms"] = plainSeconds * 1e3 / n;
    state.counters["ratio"] = plainSeconds > 0.0 ? mergeSeconds / plainSeconds : 0.0;
    state.counters["vertices"] = static_cast<double>(merged);
    resident->remove();
    resident->drop();
    device->drop();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(BM_MergeBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
