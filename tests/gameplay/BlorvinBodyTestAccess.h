#pragma once
// Access to a resident's body state for the body and accessory tests, and part meshes built in
// code: a small skinned mesh weighted to rig joints, entered in the mesh cache under a model
// path, with a file of that name on disk so that the resident counts the model as present.

#include "BlorvinTestSupport.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct BlorvinBodyTestAccess
{
    static BodyPart& part(BlorvinObject& r, int slot) { return r.m_parts[static_cast<size_t>(slot)]; }
    static void setSizes(BlorvinObject& r, int upperArm, int lowerArm, int upperLeg, int lowerLeg, int bite)
    {
        r.m_upperArmSize = upperArm;
        r.m_lowerArmSize = lowerArm;
        r.m_upperLegSize = upperLeg;
        r.m_lowerLegSize = lowerLeg;
        r.m_biteSize = bite;
    }
    static void setFeeding(BlorvinObject& r, int pending, bool beingFed)
    {
        r.m_pendingFeedCount = pending;
        r.m_isBeingFed = beingFed;
    }
    static void setResidentIndex(BlorvinObject& r, int index) { r.m_residentIndex = index; }
    static void setDeferMerge(BlorvinObject& r, bool defer) { r.m_deferMeshMerge = defer; }
    static irr::scene::ISkinnedMesh* merged(BlorvinObject& r) { return r.m_mergedBodyMesh.get(); }
    static irr::scene::ISkinnedMesh* original(BlorvinObject& r) { return r.m_originalBodyMesh.get(); }
    static const irr::core::array<irr::u32>& recordedVertices(BlorvinObject& r) { return r.m_bodyVertexCounts; }
    static const irr::core::array<irr::u32>& recordedIndices(BlorvinObject& r) { return r.m_bodyIndexCounts; }
    static const irr::core::array<irr::u32>& recordedWeights(BlorvinObject& r) { return r.m_bodyWeightCounts; }
    static void wear(BlorvinObject& r, irr::scene::ISceneNode* node)
    {
        node->grab();
        r.m_attachedMeshNodes.push_back(node);
    }
    static void addThrown(BlorvinObject& r, SceneObject* object) { r.m_thrownParts.emplace_back(object); }
    static int accessoryCount(BlorvinObject& r) { return static_cast<int>(r.m_accessories.size()); }
    static std::string accessoryPath(BlorvinObject& r, int i)
    {
        return r.m_accessories[static_cast<irr::u32>(i)].path.c_str();
    }
    static int accessorySlot(BlorvinObject& r, int i) { return r.m_accessories[static_cast<irr::u32>(i)].slot; }
};

namespace residenttest {

// The resident's own body shape (a plain function so that tests can stand a resident up from
// a level or from code alike).
inline irr::scene::ISkinnedMesh* skinnedShown(BlorvinObject& r)
{
    irr::scene::ISceneNode* node = r.getMeshNode();
    if (!node || node->getType() != irr::scene::ESNT_ANIMATED_MESH)
        return nullptr;
    irr::scene::IAnimatedMesh* mesh = static_cast<irr::scene::IAnimatedMeshSceneNode*>(node)->getMesh();
    return mesh && mesh->getMeshType() == irr::scene::EAMT_SKINNED ? static_cast<irr::scene::ISkinnedMesh*>(mesh)
                                                                   : nullptr;
}

// A part mesh of `vertices` vertices (a strip from `origin` along x, normals along +z), every
// vertex weighted fully to `joint` (a rig joint name), under `path` in the mesh cache and as
// a file on disk.
inline irr::scene::ISkinnedMesh* cachePartMesh(irr::scene::ISceneManager* smgr, const std::string& path,
                                               const char* joint, irr::u32 vertices,
                                               irr::core::vector3df origin = irr::core::vector3df(5, 5, 5))
{
    using namespace irr;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "part mesh held in the mesh cache\n";
    scene::ISkinnedMesh* mesh = smgr->createSkinnedMesh();
    scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    for (u32 i = 0; i < vertices; ++i)
        buffer->Vertices_Standard.push_back(
            video::S3DVertex(origin.X + static_cast<f32>(i) * 0.1f, origin.Y, origin.Z, 0, 0, 1, 0xFFFFFFFF, 0, 0));
    for (u32 i = 0; i + 2 < vertices; i += 3) {
        buffer->Indices.push_back(static_cast<u16>(i));
        buffer->Indices.push_back(static_cast<u16>(i + 1));
        buffer->Indices.push_back(static_cast<u16>(i + 2));
    }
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
    // A later mesh under the same name replaces the earlier one.
    while (scene::IAnimatedMesh* old = smgr->getMeshCache()->getMeshByName(path.c_str()))
        smgr->getMeshCache()->removeMesh(old);
    smgr->getMeshCache()->addMesh(path.c_str(), mesh);
    mesh->drop();
    return mesh;
}

inline irr::u32 totalWeights(irr::scene::ISkinnedMesh* mesh)
{
    irr::u32 total = 0;
    for (irr::u32 j = 0; j < mesh->getAllJoints().size(); ++j)
        total += mesh->getAllJoints()[j]->Weights.size();
    return total;
}

} // namespace residenttest
