/*
 * Builds a resident's body from a skinned mesh plus separate part and patch nodes, and folds the
 * matching ones into one mesh. buildBodyParts hangs a holder and a part object per slot under a
 * joints anchor; mergePartMeshes then copies the untouched body, appends own limbs and visible
 * patches to the copy and shows it. A part change arrives when a part's timer stops:
 * onPartTransformFinished swaps the model or skin, and after a part swap the patches are chosen
 * anew and the merge starts over from the kept original. renderWithParts draws the body with
 * whatever was not merged.
 */
#include "gameplay/BlorvinObject.h"

#include "animators/AnimatorUtils.h"
#include "animators/AttachToMeshBoneAnimator.h"
#include "animators/ControlMeshBoneAnimator.h"
#include "animators/SplineAnimators.h"
#include "animators/TimedAnimator.h"
#include "core/RunState.h"
#include "render/ShaderOwner.h"
#include "scene/AnchorSceneNode.h"
#include "scene/NamedEvent.h"
#include "scene/RenderPassOverride.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"

#include <IAnimatedMeshSceneNode.h>
#include <IFileSystem.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

using namespace irr;

namespace {

// The joints anchor of a resident: a copy of the resident builds its own body, so the anchor
// is not copied with it.
class JointsAnchor : public AnchorSceneNode
{
public:
    using AnchorSceneNode::AnchorSceneNode;
    scene::ISceneNode* clone(scene::ISceneNode*, scene::ISceneManager*) override { return nullptr; }
};

PhysicsObject* asPhysicsObject(scene::ISceneNode* node)
{
    return static_cast<PhysicsObject*>(sceneObjectCast(node, SOT_PHYSICS));
}

// The mesh a physics object's mesh node shows (animated or plain), or null.
scene::IMesh* meshOfNode(scene::ISceneNode* node)
{
    // The node type is tested before each cast, as each kind of mesh node has its own interface.
    // Null makes mergePartMeshes skip the part.
    if (!node)
        return nullptr;
    if (node->getType() == scene::ESNT_ANIMATED_MESH)
        return static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh();
    if (node->getType() == scene::ESNT_MESH)
        return static_cast<scene::IMeshSceneNode*>(node)->getMesh();
    return nullptr;
}

scene::ISkinnedMesh* skinnedOfNode(scene::ISceneNode* node)
{
    // Null covers no node, a plain mesh node and an animated mesh without a skeleton alike: none
    // of them has joints and weights to append.
    if (!node || node->getType() != scene::ESNT_ANIMATED_MESH)
        return nullptr;
    scene::IAnimatedMesh* mesh = static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh();
    return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : nullptr;
}

// Puts a software-skinned mesh's buffers back into the bind pose (the engine does this when
// hardware skinning is switched on), then gives the mesh its skinning mode back.
void restBindPose(scene::ISkinnedMesh* mesh, bool hardwareSkinned)
{
    mesh->setHardwareSkinning(true);
    mesh->setHardwareSkinning(hardwareSkinned);
}

video::ITexture* firstTexture(const scene::IMeshBuffer* buffer)
{
    // Reads the material of the mesh buffer, not of the scene node, so a skin put on the node
    // doesn't change which buffers count as matching.
    return buffer ? buffer->getMaterial().getTexture(0) : nullptr;
}

// Room for `more` elements, growing geometrically so that many appends copy little.
template <typename T>
void reserveMore(core::array<T>& list, u32 more)
{
    const u32 needed = list.size() + more;
    // With 100 elements, room for 128 and 50 more wanted, 150 doesn't fit and the room grows to
    // 256, not to 150.
    if (needed > list.allocated_size())
        list.reallocate(std::max(needed, list.allocated_size() * 2));
}

// Appends the vertices and indices of one buffer to another, converting the vertex type to
// the target's; returns the target's vertex count before the append.
u32 appendBuffer(scene::SSkinMeshBuffer& to, const scene::IMeshBuffer& from)
{
    // Taken before the append: the new vertices start at this number, and indices and weights of
    // the source have to be raised by it.
    const u32 base = to.getVertexCount();
    const u32 count = from.getVertexCount();
    const video::E_VERTEX_TYPE type = to.getVertexType();
    // One of the three vertex arrays is in use, chosen by the target's type. All appended vertices
    // have to land in that one, whatever type the source has.
    if (type == video::EVT_TANGENTS) {
        reserveMore(to.Vertices_Tangents, count);
        if (from.getVertexType() == video::EVT_TANGENTS) {
            const auto* v = static_cast<const video::S3DVertexTangents*>(from.getVertices());
            for (u32 i = 0; i < count; ++i)
                to.Vertices_Tangents.push_back(v[i]);
        } else {
            for (u32 i = 0; i < count; ++i) {
                // The source is stepped through by its own vertex size. The wider Irrlicht vertex
                // types begin with the plain vertex, so its fields can be read from any of them;
                // the tangents keep the constructor's defaults.
                const auto* v = static_cast<const video::S3DVertex*>(
                    static_cast<const void*>(static_cast<const u8*>(from.getVertices())
                                             + i * video::getVertexPitchFromType(from.getVertexType())));
                to.Vertices_Tangents.push_back(video::S3DVertexTangents(v->Pos, v->Normal, v->Color, v->TCoords));
            }
        }
    } else if (type == video::EVT_2TCOORDS) {
        reserveMore(to.Vertices_2TCoords, count);
        const u32 pitch = video::getVertexPitchFromType(from.getVertexType());
        for (u32 i = 0; i < count; ++i) {
            const auto* v =
                reinterpret_cast<const video::S3DVertex*>(static_cast<const u8*>(from.getVertices()) + i * pitch);
            // The second texture coordinates repeat the first.
            to.Vertices_2TCoords.push_back(
                video::S3DVertex2TCoords(v->Pos, v->Normal, v->Color, v->TCoords, v->TCoords));
        }
    } else {
        reserveMore(to.Vertices_Standard, count);
        const u32 pitch = video::getVertexPitchFromType(from.getVertexType());
        for (u32 i = 0; i < count; ++i) {
            const auto* v =
                reinterpret_cast<const video::S3DVertex*>(static_cast<const u8*>(from.getVertices()) + i * pitch);
            to.Vertices_Standard.push_back(*v);
        }
    }
    const u32 indexCount = from.getIndexCount();
    reserveMore(to.Indices, indexCount);
    if (from.getIndexType() == video::EIT_16BIT) {
        const u16* indices = from.getIndices();
        // With 500 vertices already in the target, source index 3 becomes 503. The cast to 16 bits
        // loses nothing as long as the caller has asked fitsIndices first.
        for (u32 i = 0; i < indexCount; ++i)
            to.Indices.push_back(static_cast<u16>(indices[i] + base));
    } else {
        const u32* indices = reinterpret_cast<const u32*>(from.getIndices());
        for (u32 i = 0; i < indexCount; ++i)
            to.Indices.push_back(static_cast<u16>(indices[i] + base));
    }
    // Irrlicht uploads hardware buffers again when they are marked as changed.
    to.setDirty(scene::EBT_VERTEX_AND_INDEX);
    return base;
}

// Copies one buffer of a skinned mesh into a new buffer of another.
void copyBuffer(scene::ISkinnedMesh& into, const scene::SSkinMeshBuffer& from)
{
    scene::SSkinMeshBuffer* to = into.addMeshBuffer();
    // All three vertex arrays are copied along with the type, so the copy is complete whichever
    // one the type selects. Callers have to add the buffers in the source's order, because joint
    // weights refer to them by number.
    to->VertexType = from.VertexType;
    to->Vertices_Standard = from.Vertices_Standard;
    to->Vertices_2TCoords = from.Vertices_2TCoords;
    to->Vertices_Tangents = from.Vertices_Tangents;
    to->Indices = from.Indices;
    to->Material = from.Material;
    to->Transformation = from.Transformation;
    to->BoundingBox = from.BoundingBox;
    to->setHardwareMappingHint(from.getHardwareMappingHint_Vertex(), scene::EBT_VERTEX);
    to->setHardwareMappingHint(from.getHardwareMappingHint_Index(), scene::EBT_INDEX);
}

// The body's buffers use 16-bit indices: a part that would push a buffer past them stays out.
bool fitsIndices(const scene::IMeshBuffer& to, const scene::IMeshBuffer& from)
{
    // A sum of exactly 65536 still fits, since the highest index is then 65535.
    return to.getVertexCount() + from.getVertexCount() <= 65536u;
}

// Welds normals: an appended vertex at the position of an unmerged body vertex (within
// 0.000001 on each axis) takes that vertex's normal; of several, the last one's. The body
// vertices are bucketed by quantised position, so the work grows with the vertex count.
class NormalWelder
{
public:
    explicit NormalWelder(const scene::IMeshBuffer& body, u32 unmerged)
    {
        // At least two slots per body vertex, rounded up to a power of two so that m_mask can
        // replace a division: 100 vertices give 256 slots and the mask 255.
        u32 slots = 16;
        while (slots < unmerged * 2)
            slots *= 2;
        m_mask = slots - 1;
        m_heads.assign(slots, kNone);
        m_next.assign(unmerged, kNone);
        for (u32 i = 0; i < unmerged; ++i) {
            // Each slot heads a chain through m_next. Vertices are put in front, so a chain runs
            // from the highest index down to the lowest.
            u32& head = m_heads[slotOf(cellOf(body.getPosition(i)))];
            m_next[i] = head;
            head = i;
        }
        m_unmerged = unmerged;
    }

    void weld(scene::IMeshBuffer& buffer, u32 first, u32 end) const
    {
        if (m_unmerged == 0)
            return;
        // Only the range from first up to, not including, end is changed. The chains hold indices
        // of body vertices, which stay valid in the grown buffer because appending leaves the
        // first vertices where they were.
        for (u32 q = first; q < end; ++q) {
            const core::vector3df& pos = buffer.getPosition(q);
            const Cell c = cellOf(pos);
            // Neighbouring cells only matter for a point within the tolerance of their border.
            s64 low[3], high[3];
            const f64 coords[3] = {pos.X, pos.Y, pos.Z};
            const s64 cells[3] = {c.x, c.y, c.z};
            for (int axis = 0; axis < 3; ++axis) {
                // The distance from the cell's lower border. At X = 0.00025 the cell is 2 and the
                // distance 0.00005, so no neighbour is searched; at 0.0002005 the distance is
                // 0.0000005, within kReach, and cell 1 is searched too.
                const f64 inside = coords[axis] - static_cast<f64>(cells[axis]) * kCell;
                low[axis] = inside <= kReach ? -1 : 0;
                high[axis] = inside >= kCell - kReach ? 1 : 0;
            }
            u32 best = kNone;
            for (s64 dx = low[0]; dx <= high[0]; ++dx)
                for (s64 dy = low[1]; dy <= high[1]; ++dy)
                    for (s64 dz = low[2]; dz <= high[2]; ++dz) {
                        // Up to eight cells are visited, as an axis cannot be near both of its
                        // borders at once. Two cells may share a slot and walk the same chain
                        // twice, which does no harm because only a higher index replaces best.
                        const u32 head = m_heads[slotOf({c.x + dx, c.y + dy, c.z + dz})];
                        for (u32 p = head; p != kNone; p = m_next[p])
                            if ((best == kNone || p > best) && close(buffer.getPosition(p), pos))
                                best = p;
                    }
            // Without a match the vertex keeps the normal it came with.
            if (best != kNone)
                buffer.getNormal(q) = buffer.getNormal(best);
        }
    }

private:
    struct Cell
    {
        s64 x, y, z;
    };
    // Marks the end of a chain and "nothing found". It is larger than any vertex index, so weld
    // has to test for it before comparing indices.
    static constexpr u32 kNone = 0xffffffffu;
    static constexpr f64 kCell = 1.0e-4;  // wider than the tolerance: neighbours cover the rest
    static constexpr f64 kReach = 2.0e-6; // the tolerance with room for rounding

    static Cell cellOf(const core::vector3df& p)
    {
        // floor, not a plain cast: -0.00005 belongs to cell -1. A cast would round it to 0, make
        // the cell around zero twice as wide and spoil the border distance in weld.
        return {static_cast<s64>(std::floor(p.X / kCell)), static_cast<s64>(std::floor(p.Y / kCell)),
                static_cast<s64>(std::floor(p.Z / kCell))};
    }
    // Cells sharing a slot only add candidates: every candidate's position is compared.
    u32 slotOf(const Cell& c) const
    {
        // Negative cell numbers wrap around as unsigned values, which is well defined and gives
        // the same slot each time. The upper half is folded in before the mask cuts the key down.
        const u64 key = (static_cast<u64>(c.x) * 73856093ull) ^ (static_cast<u64>(c.y) * 19349663ull)
                        ^ (static_cast<u64>(c.z) * 83492791ull);
        return static_cast<u32>(key ^ (key >> 32)) & m_mask;
    }
    static bool close(const core::vector3df& a, const core::vector3df& b)
    {
        return std::fabs(a.X - b.X) <= 0.000001f && std::fabs(a.Y - b.Y) <= 0.000001f
               && std::fabs(a.Z - b.Z) <= 0.000001f;
    }

    std::vector<u32> m_heads; // per hash slot: the last body vertex in it
    std::vector<u32> m_next;  // per body vertex: the one before it in its slot
    u32 m_mask = 0;
    // Vertices the chains cover. None lies at or above this index, so appended vertices are never
    // welded to each other.
    u32 m_unmerged = 0;
};

// The body joint of each part joint (by name), -1 for none.
std::vector<s32> mapJoints(const scene::ISkinnedMesh& part, const std::unordered_map<std::string, s32>& bodyJoints)
{
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = part.getAllJoints();
    // Parallel to the part's joint list, so appendWeights can look a joint up by its index.
    std::vector<s32> map(joints.size(), -1);
    for (u32 j = 0; j < joints.size(); ++j) {
        auto it = bodyJoints.find(joints[j]->Name.c_str());
        if (it != bodyJoints.end())
            map[j] = it->second;
    }
    return map;
}

// Appends the part's weights of buffer `fromBuffer` to the body joints, on buffer `toBuffer`
// with the vertex index raised by `base`.
void appendWeights(scene::ISkinnedMesh& body, const scene::ISkinnedMesh& part, const std::vector<s32>& jointMap,
                   u32 fromBuffer, u32 toBuffer, u32 base)
{
    core::array<scene::ISkinnedMesh::SJoint*>& bodyJoints = body.getAllJoints();
    const core::array<scene::ISkinnedMesh::SJoint*>& partJoints = part.getAllJoints();
    for (u32 j = 0; j < partJoints.size(); ++j) {
        // Weights of a joint the body doesn't have are left out.
        if (jointMap[j] < 0)
            continue;
        scene::ISkinnedMesh::SJoint* target = bodyJoints[static_cast<u32>(jointMap[j])];
        for (u32 w = 0; w < partJoints[j]->Weights.size(); ++w) {
            const scene::ISkinnedMesh::SWeight& weight = partJoints[j]->Weights[w];
            // Joints keep the weights of all buffers in one list, so those of other buffers have
            // to be passed over.
            if (weight.buffer_id != fromBuffer)
                continue;
            // addWeight appends to the joint's list and returns the new entry; it is filled at
            // once, since a later append may move the list. With base 500, source vertex 12
            // becomes 512.
            scene::ISkinnedMesh::SWeight* added = body.addWeight(target);
            added->buffer_id = static_cast<u16>(toBuffer);
            added->vertex_id = weight.vertex_id + base;
            added->strength = weight.strength;
        }
    }
}

// Copies every joint in the source's order (joint indices name the same joints in both),
// with its keys, weights and matrices; the children lists are rebuilt from that order.
void copyJoints(scene::ISkinnedMesh& into, const scene::ISkinnedMesh& from)
{
    const core::array<scene::ISkinnedMesh::SJoint*>& source = from.getAllJoints();
    // Children are stored as pointers into the source mesh. The map turns them into indices, which
    // are the same in both meshes.
    std::unordered_map<const scene::ISkinnedMesh::SJoint*, u32> indexOf;
    for (u32 i = 0; i < source.size(); ++i)
        indexOf.emplace(source[i], i);
    for (u32 i = 0; i < source.size(); ++i) {
        const scene::ISkinnedMesh::SJoint* joint = source[i];
        // Added without a parent to keep the source's flat order; the links between joints follow
        // once all copies exist.
        scene::ISkinnedMesh::SJoint* copy = into.addJoint(nullptr);
        copy->Name = joint->Name;
        copy->LocalMatrix = joint->LocalMatrix;
        // These are buffer numbers, valid in the copy because mergePartMeshes has copied the
        // buffers in the same order.
        copy->AttachedMeshes = joint->AttachedMeshes;
        copy->PositionKeys = joint->PositionKeys;
        copy->ScaleKeys = joint->ScaleKeys;
        copy->RotationKeys = joint->RotationKeys;
        copy->GlobalMatrix = joint->GlobalMatrix;
        copy->GlobalAnimatedMatrix = joint->GlobalAnimatedMatrix;
        copy->LocalAnimatedMatrix = joint->LocalAnimatedMatrix;
        copy->Animatedposition = joint->Animatedposition;
        copy->Animatedscale = joint->Animatedscale;
        copy->Animatedrotation = joint->Animatedrotation;
        copy->GlobalInversedMatrix = joint->GlobalInversedMatrix;
        // Reserves the room at once, so adding the weights one by one doesn't keep moving the
        // list.
        copy->Weights.reallocate(joint->Weights.size());
        for (u32 w = 0; w < joint->Weights.size(); ++w) {
            const scene::ISkinnedMesh::SWeight& weight = joint->Weights[w];
            scene::ISkinnedMesh::SWeight* added = into.addWeight(copy);
            added->buffer_id = weight.buffer_id;
            added->vertex_id = weight.vertex_id;
            added->strength = weight.strength;
        }
    }
    core::array<scene::ISkinnedMesh::SJoint*>& copies = into.getAllJoints();
    for (u32 i = 0; i < source.size(); ++i)
        for (u32 c = 0; c < source[i]->Children.size(); ++c) {
            // Linking to copies[it->second] and not to the source's child keeps the two skeletons
            // apart. The links have to be in place before finalize, which finds the root joints by
            // looking for those without a parent.
            auto it = indexOf.find(source[i]->Children[c]);
            if (it != indexOf.end())
                copies[i]->Children.push_back(copies[it->second]);
        }
}

// The index of each joint by name.
std::unordered_map<std::string, s32> jointIndexByName(const scene::ISkinnedMesh& mesh)
{
    // emplace keeps the first entry, so of several joints with one name the lowest index is used.
    std::unordered_map<std::string, s32> map;
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh.getAllJoints();
    for (u32 j = 0; j < joints.size(); ++j)
        map.emplace(joints[j]->Name.c_str(), static_cast<s32>(j));
    return map;
}

void setTexture(video::SMaterial& material, u32 layer, video::ITexture* texture)
{
    // A missing texture leaves the layer as it was rather than clearing it.
    if (texture)
        material.setTexture(layer, texture);
}

} // namespace

// ---- attachments, paths and pop keys ----

void BlorvinObject::getPartAttachment(s32 slot, core::vector3df& position, core::vector3df& rotation,
                                      core::stringc& jointName, core::stringc& partName) const
{
    struct Rigid
    {
        const c8* joint;
        const c8* part;
        core::vector3df position, rotation;
    };
    // First index: 0 for the right side, 1 for the left. Second index: the bite size, which picks
    // the tooth, its joint and its place together. The left row mirrors the right one: X and the Y
    // rotation change sign.
    static const Rigid kTeeth[2][3] = {
        {{"Blorvin_UpperJaw_AuxSHJnt", "RTopIncisor", {-0.359f, 0.366f, -1.742f}, {0, -191.333f, 180}},
         {"Blorvin_UpperJaw_AuxSHJnt", "RUpperCanine", {-1.186f, 0.353f, -2.012f}, {8, -221.902f, 180}},
         {"Blorvin_LowerJaw_AuxSHJnt", "RLowerCanine", {-0.882f, -0.341f, -2.133f}, {0, 207.93f, 0}}},
        {{"Blorvin_UpperJaw_AuxSHJnt", "LTopIncisor", {0.359f, 0.366f, -1.742f}, {0, 191.333f, 180}},
         {"Blorvin_UpperJaw_AuxSHJnt", "LUpperCanine", {1.186f, 0.353f, -2.012f}, {8, 221.902f, 180}},
         {"Blorvin_LowerJaw_AuxSHJnt", "LLowerCanine", {0.882f, -0.341f, -2.133f}, {0, -207.93f, 0}}}};
    static const Rigid kHead[] = {{"Blorvin_UpperJaw_AuxSHJnt", "Hat", {0, 2.197f, 0}, {0, 180, 0}},
                                  {"Blorvin_UpperJaw_AuxSHJnt", "RHorn", {-1.86f, 1.263f, 0}, {0, 180, 55}},
                                  {"Blorvin_UpperJaw_AuxSHJnt", "LHorn", {1.86f, 1.263f, 0}, {0, 180, -55}}};
    struct Limb
    {
        const c8* joint;
        const c8* part;
        // Says whether the X offset is mirrored. It is set for the right arms and for no leg, so
        // both legs of a pair share one offset.
        bool right;
        bool leg;
    };
    static const Limb kLimbs[8] = {{"Blorvin_r_Arm_ShoulderSHJnt", "RUpperArm", true, false},
                                   {"Blorvin_l_Arm_ShoulderSHJnt", "LUpperArm", false, false},
                                   {"Blorvin_r_Arm_Elbow_CurveSHJnt", "RLowerArm", true, false},
                                   {"Blorvin_l_Arm_Elbow_CurveSHJnt", "LLowerArm", false, false},
                                   {"Blorvin_r_Leg_HipSHJnt", "RUpperLeg", false, true},
                                   {"Blorvin_l_Leg_HipSHJnt", "LUpperLeg", false, true},
                                   {"Blorvin_r_Leg_KneeSHJnt", "RLowerLeg", false, true},
                                   {"Blorvin_l_Leg_KneeSHJnt", "LLowerLeg", false, true}};
    // Indexed by size 0 to 2. The upper and lower arm share one table; the legs have one each.
    static const f32 kArm[3] = {1.274f, 0.849f, 0.509f};
    static const f32 kUpperLeg[3] = {1.581f, 1.113f, 0.645f};
    static const f32 kLowerLeg[3] = {1.311f, 1.029f, 0.747f};

    auto setRigid = [&](const Rigid& r) {
        jointName = r.joint;
        partName = r.part;
        position = r.position;
        rotation = r.rotation;
    };
    switch (slot) {
    case BPS_NOSE: setRigid({"Blorvin_UpperJaw_AuxSHJnt", "Nose", {0, 0.81f, -1.873f}, {160, 0, -180}}); return;
    case BPS_TEETH_RIGHT:
    case BPS_TEETH_LEFT:
        // An unknown bite size leaves all four outputs as the caller passed them. With names that
        // start empty, getPartModelPath then gives no path.
        if (m_biteSize >= 0 && m_biteSize <= 2)
            setRigid(kTeeth[slot == BPS_TEETH_LEFT ? 1 : 0][m_biteSize]);
        return;
    case BPS_HEAD:
    case BPS_HORN_RIGHT:
    case BPS_HORN_LEFT: setRigid(kHead[slot - BPS_HEAD]); return;
    case BPS_BODY: setRigid({"Blorvin_Spine_02SHJnt", "", {0, 0, 0}, {0, 0, 0}}); return;
    default: break;
    }
    if (!isLimbSlot(slot))
        return;
    // The table starts at the right upper arm, so that slot is subtracted.
    const Limb& limb = kLimbs[slot - BPS_UPPER_ARM_RIGHT];
    jointName = limb.joint;
    partName = limb.part;
    // Four limb pairs, four size fields: slots 3 and 4 are the upper arms, 5 and 6 the lower arms,
    // 7 and 8 the upper legs, 9 and 10 the lower legs.
    const s32 size = slot <= 4   ? m_upperArmSize
                     : slot <= 6 ? m_lowerArmSize
                     : slot <= 8 ? m_upperLegSize
                                 : m_lowerLegSize;
    if (size >= 0 && size <= 2) {
        // A right upper arm of size 1 takes 0.849 and ends at X = -0.849 after the mirroring
        // below; a left upper leg of size 2 takes 0.645 and stays positive.
        const f32 offset = !limb.leg ? kArm[size] : slot <= 8 ? kUpperLeg[size] : kLowerLeg[size];
        position.set(offset, 0, 0);
        rotation = limb.leg ? core::vector3df(0, 180, 180) : core::vector3df(0, 180, 0);
    }
    if (limb.right)
        position.X = -position.X;
}

core::stringw BlorvinObject::getPartModelPath(s32 slot) const
{
    if (slot < 0 || slot >= BPS_COUNT || m_modelBaseName.empty())
        return core::stringw();
    core::vector3df position, rotation;
    core::stringc joint, part;
    getPartAttachment(slot, position, rotation, joint, part);
    // An empty part name means there is no such part. The body is the exception: its model is the
    // base name alone.
    if (part.empty() && slot != BPS_BODY)
        return core::stringw();
    // Rigid parts ride on one joint and are plain .obj models; limbs and the body are skinned .x
    // models. With the base name "Foo", the head gives "Foo/FooHat.obj", the right upper arm
    // "Foo/FooRUpperArm.x" and the body "Foo/Foo.x", all under kModelFolder.
    const bool rigid = slot <= BPS_TEETH_LEFT || (slot >= BPS_HEAD && slot <= BPS_HORN_LEFT);
    core::stringw path(kModelFolder);
    path += m_modelBaseName;
    path += L"/";
    path += m_modelBaseName;
    path += core::stringw(part.c_str());
    path += rigid ? L".obj" : L".x";
    return path;
}

core::stringw BlorvinObject::getPatchModelPath(s32 patch) const
{
    // Empty for a number out of range or a resident without a usable base name; buildBodyParts
    // then leaves the patch without a mesh.
    if (patch < 0 || patch >= kPatchCount || m_modelBaseName.empty())
        return core::stringw();
    core::stringw path(kModelFolder);
    path += m_modelBaseName;
    path += L"/";
    path += m_modelBaseName;
    path += core::stringw(seamPatchNames[patch]);
    path += L".x";
    return path;
}

PartPopKeys BlorvinObject::buildPartPopKeys(s32 slot)
{
    using V = core::vector3df;
    PartPopKeys keys;
    // These are never applied as positions, because startPartPopAnimation turns position off and
    // animates the scale alone. Points and scales have to stay equal in number: eight of each, or
    // ten for slot 11.
    const V pointList[] = {V(0, 0, 0), V(0, 0, 0), V(0, 0, 5), V(0, 0, 1),
                           V(0, 0, 1), V(0, 0, 1), V(0, 0, 1), V(0, 0, 0)};
    for (const V& p : pointList)
        keys.points.push_back(p);
    auto scales = [&keys](std::initializer_list<V> list) {
        for (const V& s : list)
            keys.scales.push_back(s);
    };
    // The small value is tiny rather than zero, as a zero scale would give a matrix without an
    // inverse.
    const V one(1, 1, 1), none(0.0001f, 0.0001f, 0.0001f);
    switch (slot) {
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
    case 10:
        // Squash and stretch along Y: where Y shrinks to 0.7, X and Z grow to 1.1, and the swings
        // fade until the scale is one again.
        scales({one, V(1.1f, 0.7f, 1.1f), V(0.75f, 1.5f, 0.75f), V(1.4f, 0.7f, 1.4f), V(0.95f, 1.05f, 0.95f),
                V(1.05f, 0.95f, 1.05f), one, one});
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        // The arms swing along X, where the other limbs swing along Y.
        scales({one, V(0.7f, 1.1f, 1.1f), V(1.5f, 0.75f, 0.75f), V(0.7f, 1.4f, 1.4f), V(1.05f, 0.95f, 0.95f),
                V(0.95f, 1.05f, 1.05f), one, one});
        break;
    case 11:
        // The eighth point was the closing zero. It becomes a normal one and two more follow,
        // which makes ten points for the ten scales.
        keys.points[7] = V(0, 0, 1);
        keys.points.push_back(V(0, 0, 1));
        keys.points.push_back(V(0, 0, 0));
        scales({none, none, V(0.75f, 1.5f, 0.75f), V(1.4f, 0.7f, 1.4f), V(0.95f, 1.05f, 0.95f), V(1.05f, 0.95f, 1.05f),
                V(0.99f, 1.01f, 0.99f), V(1.01f, 0.99f, 1.01f), one, one});
        keys.speed = 1.5f;
        break;
    case 12:
    case 13:
        scales({none, none, V(0.75f, 1.5f, 0.75f), V(1.4f, 0.7f, 1.4f), V(0.95f, 1.05f, 0.95f), V(1.05f, 0.95f, 1.05f),
                one, one});
        break;
    case 14:
        scales({one, V(1.05f, 0.9f, 1.05f), V(0.95f, 1.1f, 0.95f), V(1.2f, 0.9f, 1.2f), V(0.99f, 1.01f, 0.99f),
                V(1.01f, 0.99f, 1.01f), one, one});
        break;
    default: // the nose, and any slot above the body
        scales({one, V(1.1f, 1.1f, 0.7f), V(0.75f, 0.75f, 1.5f), V(1.4f, 1.4f, 0.7f), V(0.95f, 0.95f, 1.05f),
                V(1.05f, 1.05f, 0.95f), one, one});
        break;
    }
    return keys;
}

// ---- building and removing ----

void BlorvinObject::updateModelBaseName()
{
    core::stringc base = getMeshFileName();
    // Either kind of slash may separate folders, so the later of the two counts. "A/B\Foo.x" gives
    // "Foo".
    const s32 slash = std::max(base.findLast('/'), base.findLast('\\'));
    if (slash >= 0)
        base = base.subString(static_cast<u32>(slash + 1), base.size());
    const s32 dot = base.findLast('.');
    // Cuts at the last dot, so "Foo.low.x" becomes "Foo.low" before isPlainName judges it.
    if (dot >= 0)
        base = base.subString(0, static_cast<u32>(dot));
    // The base name names the part models' folder: only a plain one builds paths.
    m_modelBaseName = isPlainName(base.c_str()) ? core::stringw(base.c_str()) : core::stringw();
    if (!base.empty() && m_modelBaseName.empty()) {
        core::stringc line = "Warning: resident ";
        line += getName();
        line += " has a mesh named \"";
        line += base;
        line += "\" that is not a plain name; it names no part models.";
        logWithObject(line.c_str(), this, false, ELL_WARNING);
    }
}

void BlorvinObject::buildBodyParts()
{
    scene::ISceneManager* manager = SceneManager;
    if (!manager)
        return;
    updateModelBaseName();

    // All holders, parts and patches hang below this node, which lets removeBodyParts take the
    // whole set away by removing one.
    auto* anchor = new JointsAnchor(this, manager, -1);
    anchor->setName("BlorvinJoints");
    anchor->setIsDebugObject(true);
    m_jointsAnchor = anchor;
    // The parent node keeps its own reference. The member pointer counts none, so it has to be
    // cleared when the node goes.
    anchor->drop();

    const c8* name = getName();
    const core::stringc base(m_modelBaseName.c_str());
    // Such a resident gets the anchor and nothing below it: the part and patch pointers stay as
    // they were, and there is no merge.
    if (base.find("blorvin") >= 0 || base.find("Blorvin") >= 0 || (name && std::strstr(name, "RefBlorvin")))
        return;

    const bool running = runState().runtimeActive;
    // Stops before the body slot, which has no part node; the resident itself plays that role.
    for (s32 slot = 0; slot < BPS_BODY; ++slot) {
        BodyPart& part = m_parts[static_cast<size_t>(slot)];
        core::vector3df position, rotation;
        core::stringc jointName, partName;
        getPartAttachment(slot, position, rotation, jointName, partName);

        auto* holder = new SceneObject(anchor, manager, -1, SOT_SCENE_OBJECT);
        holder->setName((core::stringc("Blorvin") + bodyPartSlotNames[slot]).c_str());
        holder->setIsDebugObject(true);
        holder->drop();
        auto* attacher = new AttachToMeshBoneAnimator();
        // The holder hangs below the anchor and not below the mesh, so the attacher has to be told
        // whose joints to follow.
        attacher->setExplicitParent(this);
        attacher->jointName = jointName;
        // An own limb is skinned and follows the skeleton through its bone controller. The
        // attacher is made now but stays off until applyPartModel puts a part there that rides on
        // one joint.
        if (isLimbSlot(slot))
            attacher->setEnabled(false);
        holder->addAnimator(attacher);
        attacher->drop();
        part.boneAttacher = attacher;

        auto* object = new PhysicsObject(holder, manager, -1, SOT_PHYSICS);
        object->setBoundType(BT_NONE);
        object->setIsDebugObject(true);
        object->setName(partName.c_str());
        object->setInstancingValue(0);
        object->drop();
        if (slot == BPS_NOSE) {
            // Has to match what setAltShaderVariant does later, or a rebuilt nose would lose the
            // resident's look.
            copySauceTo(*object);
            object->setAltShaderVariant(getAltShaderVariant());
        }
        part.partObject = object;
        if (running)
            startPartPopAnimation(slot, object);
        // Limbs get no offset here, because the bone controller places them. applyPartModel sets
        // the offset when it hands a limb over to the attacher.
        if (!isLimbSlot(slot)) {
            object->setPosition(position);
            object->setRotation(rotation);
        }
        loadPartModel(object, slot);
        object->updateAbsolutePosition();
        // Comes after loadPartModel: without a loaded model there is no mesh node and nothing to
        // control.
        if (isLimbSlot(slot) && object->getMeshNode())
            part.boneController = attachLimbBoneController(object);
    }

    // The body's own pop and timer live on the resident (at most one of each id).
    if (running)
        startPartPopAnimation(BPS_BODY, nullptr);

    // Patches start hidden, and updatePatchVisibility decides later. One whose model file is
    // missing still exists, without a mesh, and the merge passes over it.
    for (s32 i = 0; i < kPatchCount; ++i) {
        auto* patch = new PhysicsObject(anchor, manager, -1, SOT_PHYSICS);
        patch->setBoundType(BT_NONE);
        patch->setIsDebugObject(true);
        patch->setName(seamPatchNames[i]);
        patch->setVisible(false);
        patch->drop();
        m_patches[static_cast<size_t>(i)] = patch;
        const core::stringc path(getPatchModelPath(i).c_str());
        if (!path.empty() && isModelPresent(path.c_str())) {
            patch->setMeshFileName(path.c_str());
            patch->reloadMaterialTexturesDefault();
        }
        patch->updateAbsolutePosition();
        if (patch->getMeshNode())
            attachLimbBoneController(patch);
    }

    // The choice of patches has to come first, as the merge takes in visible patches only.
    if (!m_deferMeshMerge) {
        updatePatchVisibility();
        mergePartMeshes();
    }
}

void BlorvinObject::removeBodyParts()
{
    // The body is shown unmerged first; otherwise the limbs would stay baked into the mesh after
    // their nodes are gone.
    if (isBodyMeshMerged())
        restoreBodyMesh();
    // A part timer going with its part drops the payload it carries and fires no more.
    for (BodyPart& part : m_parts)
        if (auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(part.partObject, kPartTimerId))) {
            // The timer owns one reference to its payload. The pointer is cleared before the timer
            // is switched off, so a handler run by that would find null and not a released record.
            if (auto* payload = static_cast<PartTransform*>(timer->userData1))
                payload->drop();
            timer->userData1 = nullptr;
            timer->setEnabled(false);
        }
    if (m_jointsAnchor) {
        // Hidden at once, because the deletion queue removes nodes later. Queueing also keeps this
        // usable while the scene is being walked, where direct removal would change the list under
        // way.
        m_jointsAnchor->setVisible(false);
        if (SceneManager)
            SceneManager->addToDeletionQueue(m_jointsAnchor);
        else
            m_jointsAnchor->remove();
        m_jointsAnchor = nullptr;
    }
    // These pointers hold no reference and would dangle once the anchor is deleted. The definition
    // paths and texts are left alone and so outlast a rebuild.
    for (BodyPart& part : m_parts) {
        part.partObject = nullptr;
        part.boneAttacher = nullptr;
        part.boneController = nullptr;
    }
    m_patches.fill(nullptr);
}

PhysicsObject* BlorvinObject::getPartNode(s32 slot) const
{
    return slot >= 0 && slot < BPS_COUNT ? m_parts[static_cast<size_t>(slot)].partObject : nullptr;
}

void BlorvinObject::collectPartNodes(core::array<PhysicsObject*>& out) const
{
    // The caller's list is emptied first, so nothing is added to earlier content. Slots without a
    // node are left out, which means a position in the list is not a slot number.
    out.set_used(0);
    for (const BodyPart& part : m_parts)
        if (part.partObject)
            out.push_back(part.partObject);
}

const core::stringc& BlorvinObject::getPartDefinition(s32 slot) const
{
    // Gives an invalid slot something that outlives the call, since a reference is returned.
    static const core::stringc empty;
    return slot >= 0 && slot < BPS_COUNT ? m_parts[static_cast<size_t>(slot)].definitionPath : empty;
}

PhysicsObject* BlorvinObject::getPatch(s32 patch) const
{
    return patch >= 0 && patch < kPatchCount ? m_patches[static_cast<size_t>(patch)] : nullptr;
}

AnimatorRoot* BlorvinObject::attachLimbBoneController(PhysicsObject* object)
{
    if (!object)
        return nullptr;
    // Makes a skinned limb or patch copy the pose of the resident's joints of the same names. The
    // merge relies on the same match when mapJoints finds the body joint for each part joint.
    auto* controller = new ControlMeshBoneAnimator(object, SceneManager);
    controller->controlType = ControlMeshBoneAnimator::MATCH_BONE_NAMES;
    controller->moveMeshNode = true;
    controller->setEnabledInEditor(true);
    controller->updateOutsideGame = true;
    controller->setSourceObject(this);
    object->addAnimator(controller);
    controller->drop(); // the object holds it
    return controller;
}

// ---- the body mesh: record, merge, restore ----

void BlorvinObject::recordBodyMeshCounts(scene::ISkinnedMesh* mesh)
{
    // Counts buffer by buffer and joint by joint, to be taken from the body before anything is
    // merged into it. The lists are emptied first, so a null mesh leaves them empty.
    m_bodyVertexCounts.set_used(0);
    m_bodyIndexCounts.set_used(0);
    m_bodyWeightCounts.set_used(0);
    if (!mesh)
        return;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        m_bodyVertexCounts.push_back(mesh->getMeshBuffer(b)->getVertexCount());
        m_bodyIndexCounts.push_back(mesh->getMeshBuffer(b)->getIndexCount());
    }
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    for (u32 j = 0; j < joints.size(); ++j)
        m_bodyWeightCounts.push_back(joints[j]->Weights.size());
}

BlorvinObject::HeldMesh::~HeldMesh() { adopt(nullptr); }

void BlorvinObject::HeldMesh::adopt(scene::ISkinnedMesh* taken)
{
    // Takes over a reference the caller already owns and adds none: a mesh that is merely being
    // shown must be grabbed first, while a newly created one brings its own. Adopting the mesh
    // already held without a further grab would release it while it is in use.
    if (mesh)
        mesh->drop();
    mesh = taken;
}

bool BlorvinObject::isBodyMeshMerged() const { return static_cast<bool>(m_mergedBodyMesh); }

void BlorvinObject::restoreBodyMesh()
{
    // The unmerged body was never touched: showing it again restores every recorded count.
    if (m_originalBodyMesh && m_mergedBodyMesh && skinnedOfNode(getMeshNode()) == m_mergedBodyMesh.get())
        swapSkinnedMesh(m_originalBodyMesh.get());
    // Released after the swap, so the node has stopped showing the merge by then. The original
    // stays held for the next merge.
    m_mergedBodyMesh.adopt(nullptr);
}

void BlorvinObject::mergePartMeshes()
{
    // While the resident digests, whatever mesh is shown stays as it is.
    if (isDigesting() || !SceneManager)
        return;
    scene::ISkinnedMesh* shown = skinnedOfNode(getMeshNode());
    if (!shown)
        return;
    // A mesh that is neither the merge nor the body it was made from is a new body (the mesh
    // was loaded again): it becomes the unmerged body.
    if (shown != m_mergedBodyMesh.get() && shown != m_originalBodyMesh.get()) {
        m_mergedBodyMesh.adopt(nullptr);
        m_originalBodyMesh.adopt(nullptr);
    }
    if (!m_originalBodyMesh) {
        // Done once for each body mesh. Later merges start from this original again, so parts of
        // an earlier merge never pile up and a changed part leaves no remains.
        shown->grab();
        m_originalBodyMesh.adopt(shown);
        recordBodyMeshCounts(shown);
    }
    scene::ISkinnedMesh* body = m_originalBodyMesh.get();
    // A "cache" file beside the body's mesh switches welding off for the limbs and the patches
    // alike.
    const bool noNormalWelding =
        SceneManager->getFileSystem()->existFile((core::stringc(getMeshFileName()) + "cache").c_str());

    // Software skinning writes the current pose into the vertex buffers. Copying without this step
    // would freeze that pose into the merged mesh and then skin it a second time.
    restBindPose(body, isGpuSkinned());
    scene::ISkinnedMesh* merged = SceneManager->createSkinnedMesh();
    for (u32 k = 0; k < body->getMeshBuffers().size(); ++k)
        copyBuffer(*merged, *body->getMeshBuffers()[k]);
    // Comes after the buffers, because the weights and attached meshes refer to them by number.
    copyJoints(*merged, *body);
    const std::unordered_map<std::string, s32> bodyJoints = jointIndexByName(*merged);
    const u32 bodyBuffers = merged->getMeshBufferCount();
    // Unmerged vertex counts, taken before anything is appended.
    std::vector<u32> unmerged(bodyBuffers);
    for (u32 k = 0; k < bodyBuffers; ++k)
        unmerged[k] = merged->getMeshBuffer(k)->getVertexCount();
    std::vector<NormalWelder> welders;
    if (!noNormalWelding) {
        welders.reserve(bodyBuffers);
        // One welder for each buffer, filled before the first append so that it knows body
        // vertices alone.
        for (u32 k = 0; k < bodyBuffers; ++k)
            welders.emplace_back(*merged->getMeshBuffer(k), unmerged[k]);
    }
    scene::ISceneNode* bodyNode = getMeshNode();
    bool tooLarge = false;

    for (s32 slot = 0; slot < BPS_COUNT; ++slot) {
        PhysicsObject* object = m_parts[static_cast<size_t>(slot)].partObject;
        scene::ISceneNode* partNode = object ? object->getMeshNode() : nullptr;
        scene::IMesh* partMesh = meshOfNode(partNode);
        if (!partMesh)
            continue;
        // A limb slot with a definition path wears a foreign part, and that one is always drawn by
        // itself. Only own limbs go into the body.
        const bool ownLimb = isLimbSlot(slot) && m_parts[static_cast<size_t>(slot)].definitionPath.empty();
        scene::ISkinnedMesh* skinned = skinnedOfNode(partNode);
        if (ownLimb && skinned)
            restBindPose(skinned, object->isGpuSkinned());
        bool kept = false; // a buffer too large to merge keeps the part drawn by itself
        const std::vector<s32> jointMap = skinned ? mapJoints(*skinned, bodyJoints) : std::vector<s32>();
        // Part buffers are matched to body buffers by number: buffer 0 can go into buffer 0 and
        // nowhere else. Patches below are matched by texture instead.
        for (u32 j = 0; j < partMesh->getMeshBufferCount() && j < bodyBuffers; ++j) {
            scene::IMeshBuffer* from = partMesh->getMeshBuffer(j);
            scene::SSkinMeshBuffer* to = merged->getMeshBuffers()[j];
            if (firstTexture(from) != firstTexture(to))
                continue;
            // Also done for parts that stay separate: the part takes the texture the body's node
            // has now, which may differ from the one in the mesh, so that skin and part agree.
            if (bodyNode && j < partNode->getMaterialCount() && j < bodyNode->getMaterialCount())
                setTexture(partNode->getMaterial(j), 0, bodyNode->getMaterial(j).getTexture(0));
            if (!ownLimb || !skinned)
                continue;
            if (!fitsIndices(*to, *from)) {
                tooLarge = kept = true;
                continue;
            }
            const u32 base = appendBuffer(*to, *from);
            if (!noNormalWelding)
                welders[j].weld(*to, base, to->getVertexCount());
            // Uses the base from this append. Without the weights the new vertices would not
            // follow the skeleton.
            appendWeights(*merged, *skinned, jointMap, j, j, base);
        }
        // The limb is now part of the body mesh and would be drawn twice if it stayed visible. Its
        // node remains, because the next merge reads its mesh again.
        if (ownLimb && skinned && !kept)
            object->setVisible(false);
    }

    for (PhysicsObject* patch : m_patches) {
        scene::ISceneNode* patchNode = patch ? patch->getMeshNode() : nullptr;
        scene::ISkinnedMesh* skinned = skinnedOfNode(patchNode);
        // Merged patches are hidden further down and would be missing from the next merge. That is
        // why updatePatchVisibility has to run before each call.
        if (!skinned || !patch->isVisible())
            continue;
        restBindPose(skinned, patch->isGpuSkinned());
        bool kept = false;
        const std::vector<s32> jointMap = mapJoints(*skinned, bodyJoints);
        for (u32 j = 0; j < skinned->getMeshBufferCount(); ++j) {
            scene::IMeshBuffer* from = skinned->getMeshBuffer(j);
            // The search goes on after a match, so a patch buffer is added to each body buffer
            // that has the same first texture.
            for (u32 k = 0; k < bodyBuffers; ++k) {
                scene::SSkinMeshBuffer* to = merged->getMeshBuffers()[k];
                if (firstTexture(from) != firstTexture(to))
                    continue;
                if (!fitsIndices(*to, *from)) {
                    tooLarge = kept = true;
                    continue;
                }
                const u32 base = appendBuffer(*to, *from);
                to->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
                if (!noNormalWelding)
                    welders[k].weld(*to, base, to->getVertexCount());
                appendWeights(*merged, *skinned, jointMap, j, k, base);
            }
        }
        if (!kept)
            patch->setVisible(false);
    }

    if (tooLarge) {
        core::stringc line = "Warning: resident ";
        line += getName();
        line += ": a part would take the body past 65536 vertices in one buffer and stays unmerged.";
        logWithObject(line.c_str(), this, false, ELL_WARNING);
    }
    // Prepares the skinned mesh for use and has to follow the last change to vertices, joints and
    // weights.
    merged->finalize();
    for (u32 k = 0; k < bodyBuffers; ++k)
        merged->getMeshBuffer(k)->recalculateBoundingBox();
    swapSkinnedMesh(merged);
    // The previous merge is released here, after the node has been given the new one.
    m_mergedBodyMesh.adopt(merged); // the creation's reference
}

// ---- pop and part change ----

void BlorvinObject::startPartPopAnimation(s32 slot, PhysicsObject* partObject)
{
    // The body slot uses the resident as its node, so its pop scales the whole resident and
    // partObject is ignored. In other slots a null part ends the call.
    scene::ISceneNode* node = slot == BPS_BODY ? static_cast<scene::ISceneNode*>(this) : partObject;
    if (!node)
        return;
    const PartPopKeys keys = buildPartPopKeys(slot);
    // Looked up by id, so a second call on the same node adds neither another pop nor another
    // timer.
    if (!findNodeAnimatorById(node, kPopAnimatorId)) {
        std::vector<core::vector3df> points(keys.points.const_pointer(),
                                            keys.points.const_pointer() + keys.points.size());
        auto* pop = new MoveSplineAnimator(0, points, keys.speed, 0.0f, false, false);
        // Created switched off: building a body must not set all parts popping.
        pop->setEnabled(false);
        pop->setID(kPopAnimatorId);
        pop->resetOnDisable = true;
        pop->animatePosition = false;
        pop->animateRotation = false;
        pop->animateScale = true;
        pop->disableOnComplete = true;
        pop->saveAsDisabled = true;
        pop->scales.assign(keys.scales.const_pointer(), keys.scales.const_pointer() + keys.scales.size());
        node->addAnimator(pop);
        pop->drop();
    }
    if (!findNodeAnimatorById(node, kPartTimerId)) {
        // Head and horns change with no delay, other slots after 0.5. Whatever ends the timer
        // leads to onPartTransformFinished, which does the actual swap.
        const bool instant = slot == BPS_HEAD || slot == BPS_HORN_RIGHT || slot == BPS_HORN_LEFT;
        auto* timer = new TimedAnimator(node, instant ? 0.0f : 0.5f, kPartTimerId);
        timer->stopped.addHandler(this, &BlorvinObject::onPartTransformFinished);
        node->addAnimator(timer);
        timer->drop();
    }
}

void BlorvinObject::applyBodySkin(const PartTransform& payload)
{
    scene::ISceneManager* manager = SceneManager;
    video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr;
    io::IFileSystem* files = manager ? manager->getFileSystem() : nullptr;
    if (!driver || !files)
        return;
    core::stringc modelPath = payload.modelPath;
    // Kept from before the override, as the fallback for the normal map. With modelPath "A/Foo"
    // and the override "Red", the diffuse map is "A/RedBlorvin_D.dds"; if "A/RedBlorvin_N.dds" is
    // missing, "A/FooBlorvin_N.dds" is used.
    core::stringc base = modelPath + "Blorvin_D.dds";
    if (!payload.textureOverride.empty()) {
        const s32 slash = modelPath.findLast('/');
        modelPath = slash >= 0 ? modelPath.subString(0, static_cast<u32>(slash + 1)) : core::stringc();
        modelPath += payload.textureOverride;
    }
    core::stringc name;
    // Neither a path nor an override means the resident goes back to its own skin, which is found
    // by its name and locks the body slot. A resident named "Bob" looks for "Bob/BobBody_D.dds"
    // under kModelFolder.
    const bool own = modelPath.empty();
    if (!own) {
        name = modelPath + "Blorvin_D.dds";
    } else {
        const core::stringc node = getPathSafeName();
        if (!node.empty())
            name = core::stringc(kModelFolder) + node + "/" + node + "Body_D.dds";
        lockLimb(BPS_BODY);
    }
    if (!name.empty()) {
        auto replaced = [](core::stringc text, const c8* from, const c8* to) {
            const s32 at = text.find(from);
            if (at >= 0)
                text = text.subString(0, static_cast<u32>(at)) + to
                       + text.subString(static_cast<u32>(at) + static_cast<u32>(std::strlen(from)), text.size());
            return text;
        };
        auto load = [&](const core::stringc& path) -> video::ITexture* {
            // A missing file gives null, and setTexture then keeps the texture that is there, so
            // an incomplete set changes only the layers it has.
            return files->existFile(path.c_str()) ? driver->getTexture(path.c_str()) : nullptr;
        };
        video::ITexture* diffuse = load(name);
        core::stringc normalName = replaced(name, "_D.dds", "_N.dds");
        if (!files->existFile(normalName.c_str()))
            normalName = replaced(base, "_D.dds", "_N.dds");
        video::ITexture* normal = load(normalName);
        // Derived from the normal map's name after the fallback, so those two come from the same
        // set.
        video::ITexture* specular = load(replaced(normalName, "_N.dds", "_S.dds"));
        auto apply = [&](video::SMaterial& material) {
            setTexture(material, 0, diffuse);
            setTexture(material, 1, normal);
            setTexture(material, 2, specular);
        };
        // The skin goes on the resident's second material and on the first one of each patch, so
        // that the seams match the body.
        if (getMaterialCount() > 1)
            apply(getMaterial(1));
        for (PhysicsObject* patch : m_patches)
            if (patch && patch->getMaterialCount() > 0)
                apply(patch->getMaterial(0));
    }
    setMaterialOverride(MO_DEFAULT);
    // Set after the default, so the fur look ends up on the resident's own skin and on no foreign
    // one.
    if (own)
        setMaterialOverride(MO_FUR);
}

void BlorvinObject::onPartTransformFinished(TimedAnimator* timer)
{
    if (!timer)
        return;
    auto* payload = static_cast<PartTransform*>(timer->userData1);
    // Cleared at once so the timer can't hand the same payload out again; the reference is
    // released at the end, after its last use.
    timer->userData1 = nullptr; // the reference passes to this call
    PhysicsObject* node = asPhysicsObject(timer->getOwnerNode());
    s32 slot = BPS_INVALID;
    // A body payload changes the skin and needs no part node. For others the slot is found by
    // comparing node pointers, as the payload isn't asked for one.
    if (payload && payload->body == 1) {
        slot = BPS_BODY;
        applyBodySkin(*payload);
    } else if (payload && node) {
        for (s32 i = 0; i < BPS_COUNT && slot == BPS_INVALID; ++i)
            if (m_parts[static_cast<size_t>(i)].partObject == node)
                slot = i;
        // A timer on a node that shows no part changes no part.
        if (slot != BPS_INVALID)
            applyPartModel(*payload, *node, slot);
    }

    // Indexed by slot. Of the two teeth slots, only the second names a reaction, so a pair changed
    // together asks for it once at most.
    static const c8* const kReactions[BPS_COUNT] = {"ReactionNose",     "",
                                                    "ReactionTeeth",    "ReactionRArm",
                                                    "ReactionLArm",     "ReactionRArm",
                                                    "ReactionLArm",     "ReactionRLeg",
                                                    "ReactionLLeg",     "ReactionRLeg",
                                                    "ReactionLLeg",     "ReactionHead",
                                                    "ReactionRHorn",    "ReactionLHorn",
                                                    "ReactionTransform"};
    const c8* reaction = slot >= 0 && slot < BPS_COUNT ? kReactions[slot] : "";
    // No reaction without a payload that wants animation, outside a feeding, or while more than
    // one feed is still pending.
    if (!payload || !payload->animate || m_pendingFeedCount > 1 || !m_isBeingFed)
        reaction = "";
    // playReaction stands last because it starts the animation: it runs only when nothing before
    // it rules the reaction out. With three feeds pending, the calls see 3, 2 and 1, and only the
    // third can play one.
    if (timer->isCancelled() || m_pendingFeedCount != 1 || m_deferMeshMerge || !*reaction || !playReaction(reaction)) {
        m_reacting = false;
        m_reactionDone = true;
    } else {
        auto* meshNode = static_cast<scene::IAnimatedMeshSceneNode*>(
            getMeshNode() && getMeshNode()->getType() == scene::ESNT_ANIMATED_MESH ? getMeshNode() : nullptr);
        // The frame range is read after playReaction has chosen the animation, so it describes the
        // reaction and not what ran before.
        m_reactionStartFrame = meshNode ? meshNode->getStartFrame() : 0;
        m_reactionEndFrame = meshNode ? meshNode->getEndFrame() : 0;
        m_reacting = true;
        m_reactionDone = false;
    }

    if (!m_deferMeshMerge) {
        // State is recorded before the events go out, so their receivers meet the finished change.
        // A resident "Bob" fed from "Creatures/Foo.xml" sends "Feeding_Bob" and then
        // "Feeding_Bob_Foo".
        recordFeedingState();
        const core::stringc name = getName();
        core::stringc event = core::stringc("Feeding_") + name;
        sendNamedEvent(event.c_str());
        core::stringc creature = payload ? payload->source : core::stringc();
        const s32 slash = std::max(creature.findLast('/'), creature.findLast('\\'));
        if (slash >= 0)
            creature = creature.subString(static_cast<u32>(slash + 1), creature.size());
        const s32 dot = creature.findLast('.');
        if (dot >= 0)
            creature = creature.subString(0, static_cast<u32>(dot));
        event += "_";
        event += creature;
        sendNamedEvent(event.c_str());
    }
    // Counted down after the reaction check, which needs the number including this feed. It stops
    // at zero, as a timer can also end without a pending feed.
    if (m_pendingFeedCount > 0)
        --m_pendingFeedCount;
    if (payload)
        payload->drop();
}

void BlorvinObject::applyPartModel(const PartTransform& payload, PhysicsObject& node, s32 slot)
{
    BodyPart& part = m_parts[static_cast<size_t>(slot)];
    // The old model goes first: if loadPartModel finds no file, the slot ends up empty instead of
    // keeping the former part.
    node.setMeshFileName("");
    if (!payload.modelPath.empty()) {
        node.setMeshFileName(payload.modelPath.c_str());
    } else {
        // An empty model path means the resident's own part comes back, or its accessory for the
        // slot, and the slot is locked.
        loadPartModel(&node, slot);
        lockLimb(slot);
    }
    updateSideHair(&payload, slot);
    // The part changes hands here: it stops copying the skeleton and rides on one joint through
    // its holder. With both switched on, two animators would place it.
    if (part.boneController)
        part.boneController->setEnabled(false);
    if (part.boneAttacher)
        part.boneAttacher->setEnabled(true);
    // Starts from the present values, because getPartAttachment leaves its outputs untouched for a
    // bite size it doesn't know.
    core::vector3df position = node.getPosition(), rotation = node.getRotation();
    core::stringc joint, partName;
    getPartAttachment(slot, position, rotation, joint, partName);
    node.setPosition(position);
    node.setRotation(rotation);
    // Undoes the hiding by an earlier merge; if this is still an own limb, the merge below hides
    // it again. The side hair hidden above belongs to another slot and is not shown again by this.
    node.setVisible(true);
    node.setHasTransparency(payload.hasTransparency);
    node.setUseRimShading(payload.rimShading);
    if (node.getMaterialCount() > 0)
        node.getMaterial(0).BackfaceCulling = payload.backfaceCulling;
    node.reloadMaterialTextures(payload.textureOverride.c_str(), true);
    if (auto* attacher = dynamic_cast<AttachToMeshBoneAnimator*>(part.boneAttacher))
        attacher->reattach();
    // Order matters: the part is brought up to date after the attacher has moved its holder, and
    // the mesh nodes below it after the part, as each position builds on its parent's.
    node.updateAbsolutePosition();
    updateAbsolutePosition();
    for (scene::ISceneNode* child : node.getChildren())
        child->updateAbsolutePosition();
    // Has to precede the merge, which takes the patches that are visible at that moment.
    updatePatchVisibility();
    if (!m_deferMeshMerge)
        mergePartMeshes();
}

// ---- drawing with the parts ----

void BlorvinObject::renderWithParts()
{
    // The shaders find the drawn object (its joints, lights and look) through the drawn node:
    // without it a body skinned on the graphics card has no joints to stand on.
    auto drawNode = [](scene::ISceneNode* node) {
        if (!node)
            return;
        // The former node is put back after drawing, so a call made from within another draw
        // leaves that one's state intact.
        scene::ISceneNode* previous = getDrawnNode();
        setDrawnNode(node);
        node->render();
        setDrawnNode(previous);
    };
    // Everything solid is drawn before anything transparent, across the body and all parts, so
    // transparent surfaces blend over what lies behind them. The override is restored after each
    // pass.
    for (scene::E_SCENE_NODE_RENDER_PASS pass : {scene::ESNRP_SOLID, scene::ESNRP_TRANSPARENT}) {
        const scene::E_SCENE_NODE_RENDER_PASS previous = setRenderPassOverride(pass);
        drawNode(getMeshNode());
        // Limbs that went into the merged body are invisible and so are not drawn a second time.
        for (const BodyPart& part : m_parts)
            if (part.partObject && part.partObject->isVisible())
                drawNode(part.partObject->getMeshNode());
        // Worn nodes are held by a reference of ours: one taken out of the scene (no parent)
        // is gone and not drawn.
        for (scene::ISceneNode* worn : m_attachedMeshNodes) {
            scene::ISceneNode* parent = worn ? worn->getParent() : nullptr;
            if (parent && worn->isVisible() && parent->isVisible())
                drawNode(worn);
        }
        // Thrown parts have left the body and are kept as handles; each is resolved anew in both
        // passes and drawn only if it still leads to a physics object.
        for (const SceneObjectHandle& thrown : m_thrownParts)
            if (PhysicsObject* object = asPhysicsObject(thrown.get()))
                drawNode(object->getMeshNode());
        setRenderPassOverride(previous);
    }
}
