// Instancing: an owner draws itself and the objects that show its mesh in one draw call, from
// a merged mesh with one copy of the mesh per object. Each copy's vertices carry its copy
// number (in the binormal's x, the one vertex field the stock driver hands the shader that
// the merged mesh has free), and the shader places copy j with the j-th matrix it is given.

#include "core/RunState.h"
#include "physics/InstancedMeshSceneNode.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "physics/PhysicsObjectLook.h"
#include "render/EffectHandler.h"
#include "scene/AnchorSceneNode.h"
#include "scene/NodeLabels.h"
#include "scene/SceneLog.h"

#include <CMeshBuffer.h>
#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <IMeshManipulator.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace irr;
using namespace physics_object_detail;

namespace {

// Seconds between two refreshes of the centroid and the transparency sort.
constexpr float InstanceRefreshSeconds = 0.6f;

// The mesh node's transformation places a copy; an object without one is placed by itself.
core::matrix4 placementOf(PhysicsObject* object)
{
    // An updateAbsolutePosition call combines this node's relative transformation with its
    // parent's stored absolute one, so the parent has to be up to date already. Without it the
    // matrix could lag behind a move made since the last scene update.
    scene::ISceneNode* node = object->getMeshNode();
    if (!node)
        node = object;
    node->updateAbsolutePosition();
    return node->getAbsoluteTransformation();
}

// Irrlicht keeps the translation in elements 12 to 14. Reading m[column * 4 + row] puts it at the
// end of each output row, in out[3], out[7] and out[11]. The fourth row is dropped because it is
// 0, 0, 0, 1 for a placement matrix.
void writeRows(float* out, const core::matrix4& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            out[row * 4 + column] = m[column * 4 + row];
}

} // namespace

// Shortens the merged index list to the copies wanted in this frame, draws through the base class
// and restores the list. The reset also runs when nothing is drawn, since a count of zero has
// emptied the list too.
void InstancedMeshSceneNode::render()
{
    // Under the owner's ignore node.
    scene::ISceneNode* ignore = getParent();
    // The owner is found as the grandparent in the scene tree, so the chain of owner, ignore node
    // and this node set up in buildInstancedMeshNode must be kept. With any other parentage the
    // node draws like an ordinary mesh.
    auto* owner = dynamic_cast<PhysicsObject*>(ignore ? ignore->getParent() : nullptr);
    if (!owner) {
        AnimatedMeshSceneNode::render();
        return;
    }
    owner->updateInstanceDrawCount();
    if (owner->getInstanceDrawCount() > 0)
        AnimatedMeshSceneNode::render();
    owner->resetInstanceDrawCount();
}

PhysicsObject* PhysicsObject::getInstancingOwner() const
{
    return static_cast<PhysicsObject*>(m_instancingOwner.get());
}

PhysicsObject* PhysicsObject::getInstanceNode(u32 index) const
{
    if (index >= m_instancing.instances.size())
        return nullptr;
    return static_cast<PhysicsObject*>(m_instancing.instances[index].object.get());
}

// One entry counts as none: 1 gives 0, while 2 gives 2. Code that reads m_instanceEntryCount
// therefore treats a lone instance as not instanced, and every change to the list has to be
// followed by this call.
void PhysicsObject::recountInstanceEntries()
{
    const u32 entries = getInstanceCount();
    m_instanceEntryCount = entries >= 2 ? entries : 0;
}

void PhysicsObject::addInstance(PhysicsObject* object) { addInstancedObject(nullptr, object, core::vector2df()); }

void PhysicsObject::addInstancedObject(scene::ISceneNode* node, PhysicsObject* object, const core::vector2df& pan)
{
    // An object that already has a merged mesh of its own is refused, so an owner with a built
    // mesh cannot become another owner's instance.
    if (!object || object == this || object->m_instancedMeshNode)
        return;
    // An object drawn by another owner leaves it first.
    if (PhysicsObject* previous = object->getInstancingOwner(); previous && previous != this)
        previous->removeInstance(object);
    // Set only after the previous owner has let go, because removeInstance clears these same two
    // fields and would wipe the new owner.
    object->m_isInstance = true;
    object->m_instancingOwner.set(this);
    const bool known = std::any_of(m_instancing.instances.begin(), m_instancing.instances.end(),
                                   [object](const InstanceEntry& e) { return e.object.get() == object; });
    // Adding an object twice keeps the first entry, with its original node and pan; the new values
    // are ignored.
    if (!known) {
        InstanceEntry entry;
        entry.node = node;
        entry.object.set(object);
        entry.pan = pan;
        m_instancing.instances.push_back(entry);
    }
    recountInstanceEntries();
}

// Erases the object's entry and, in the same pass, entries whose object no longer exists. A null
// object is allowed and does only that sweep, which the trimming loops in buildInstancedMeshNode
// rely on when the last entry is dead.
void PhysicsObject::removeInstanceEntry(PhysicsObject* object, bool refresh)
{
    auto& list = m_instancing.instances;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [object](const InstanceEntry& e) { return !e.object.get() || e.object.get() == object; }),
               list.end());
    recountInstanceEntries();
    if (!object)
        return;
    // The ties are cut before the refresh, so updateMaterials works on an object that no longer
    // counts as an instance.
    object->m_isInstance = false;
    object->m_instancingOwner.reset();
    if (refresh)
        object->updateMaterials(true);
}

void PhysicsObject::removeInstance(PhysicsObject* object)
{
    if (object)
        removeInstanceEntry(object, true);
}

PhysicsObject::InstancingGuard::~InstancingGuard()
{
    // An instance that dies leaves its owner; an owner that dies lets its instances draw
    // themselves again (without refreshing anything of this half-gone object).
    if (PhysicsObject* instancer = owner->getInstancingOwner())
        instancer->removeInstanceEntry(owner, false);
    for (InstanceEntry& entry : owner->m_instancing.instances)
        if (auto* object = static_cast<PhysicsObject*>(entry.object.get())) {
            object->m_isInstance = false;
            object->m_instancingOwner.reset();
        }
    owner->m_instancing.instances.clear();
    if (owner->m_instancing.instancedMesh)
        owner->m_instancing.instancedMesh->drop();
    // The handler goes before the selector is dropped, so no later tick can call into the dying
    // object.
    if (owner->m_anim.selector) {
        runState().preTick.removeHandler(owner, &PhysicsObject::onSelectorPreTick);
        owner->m_anim.selector->drop();
    }
    if (owner->m_anim.selectorNode)
        owner->m_anim.selectorNode->drop();
    if (owner->m_anim.selectorMesh)
        owner->m_anim.selectorMesh->drop();
    if (owner->m_anim.animationMesh)
        owner->m_anim.animationMesh->drop();
}

// Tells whether one more instance would be too many. An object without a usable mesh also answers
// true, so nothing can be added to it.
bool PhysicsObject::exceedsInstanceBudget()
{
    const u32 entries = getInstanceCount();
    // The owner takes one copy itself, which leaves MaxInstanceCopies - 1 for the instances.
    if (entries >= MaxInstanceCopies - 1)
        return true;
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    scene::IMesh* frame = node && node->getMesh() ? node->getMesh()->getMesh(0) : nullptr;
    if (!frame || frame->getMeshBufferCount() == 0)
        return true;
    scene::IMeshBuffer* buffer = frame->getMeshBuffer(0);
    // A copy is charged its vertices or its triangles, whichever is more. With 24 vertices and 36
    // indices that is max(24, 12) = 24. The 2 below stands for the owner and the newcomer, so ten
    // entries need 12 * 24 = 288.
    const u32 copySize = std::max(buffer->getVertexCount(), buffer->getIndexCount() / 3);
    return (entries + 2) * copySize > MaxInstanceVertices;
}

// Gives up instancing and hands each object back to its own drawing. Entries are taken off the
// list before their object is refreshed, and dead ones are just discarded.
void PhysicsObject::releaseInstances()
{
    while (!m_instancing.instances.empty()) {
        InstanceEntry entry = m_instancing.instances.back();
        m_instancing.instances.pop_back();
        auto* object = static_cast<PhysicsObject*>(entry.object.get());
        if (!object)
            continue;
        // Objects drawn alone have no pan in their vertices, so it goes into their texture matrix,
        // on top of the owner's own shift. Elements 8 and 9 are where Irrlicht keeps a texture
        // matrix's translation.
        if (entry.node && object->getMeshNode() && getMeshNode())
            object->getMeshNode()->getMaterial(0).getTextureMatrix(0).setTextureTranslate(
                getMeshNode()->getMaterial(0).getTextureMatrix(0)[8] + entry.pan.X,
                getMeshNode()->getMaterial(0).getTextureMatrix(0)[9] + entry.pan.Y);
        object->m_isInstance = false;
        object->m_instancingOwner.reset();
        object->updateMaterials(true);
    }
    recountInstanceEntries();
}

// Merges the first mesh buffer of frame 0 once per object into a new mesh, copy 0 for the owner
// and copy k for entry k - 1, and hangs a node drawing it below the owner. Where merging is
// impossible or not worthwhile, releaseInstances lets the objects draw themselves. Once the node
// exists, further calls do nothing.
void PhysicsObject::buildInstancedMeshNode()
{
    if (m_instancedMeshNode || m_instancing.userCount <= 0)
        return;
    m_instancing.instancesBuilt = 0;
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    const bool blended = m_render.hasTransparency && !m_render.useTransparencyRef;
    if (!node || !node->getMesh() || m_instancing.userCount <= 1 || blended) {
        releaseInstances();
        return;
    }
    // The announced users plus the owner: five users ask for six copies. The number can only
    // shrink from here on.
    s32 built = m_instancing.userCount + 1;
    if (built > static_cast<s32>(MaxInstanceCopies)) {
        logObjectError("ERROR: Attempting to go over max instances. ", this);
        built = MaxInstanceCopies;
        while (getInstanceCount() > MaxInstanceCopies - 1)
            removeInstanceEntry(getInstanceNode(getInstanceCount() - 1), true);
    }
    scene::IMesh* frame = node->getMesh()->getMesh(0);
    scene::IMeshManipulator* manipulator = SceneManager->getMeshManipulator();
    // This is a new mesh holding one reference, so each way out from here on has to drop it.
    scene::IMesh* tangents =
        frame && frame->getMeshBufferCount() > 0 ? manipulator->createMeshWithTangents(frame) : nullptr;
    scene::IMeshBuffer* source = tangents && tangents->getMeshBufferCount() > 0 ? tangents->getMeshBuffer(0) : nullptr;
    // Zero also marks a source that cannot be merged. The casts further down read the vertices as
    // S3DVertexTangents and the indices as u16, so any other format has to stop here.
    const u32 copySize =
        source && source->getVertexType() == video::EVT_TANGENTS && source->getIndexType() == video::EIT_16BIT
            ? std::max(source->getVertexCount(), source->getIndexCount() / 3)
            : 0;
    // Copies that do not fit twice into the merged buffer (an empty buffer, or a mesh of
    // 30000 vertices or more) leave nothing to merge.
    if (copySize == 0 || static_cast<s32>(MaxInstanceVertices / copySize) - 1 < 2) {
        if (copySize > 0)
            logObjectError("ERROR: Too many vertices for instanced object ", this);
        if (tangents)
            tangents->drop();
        releaseInstances();
        return;
    }
    if (static_cast<u32>(built) * copySize > MaxInstanceVertices) {
        logObjectError("ERROR: Too many vertices for instanced object ", this);
        // One copy less than would fit, owner included. If ten fit, built becomes 9 and the loop
        // trims the list to eight entries, which with the owner makes nine.
        built = static_cast<s32>(MaxInstanceVertices / copySize) - 1;
        while (getInstanceCount() >= static_cast<u32>(built))
            removeInstanceEntry(getInstanceNode(getInstanceCount() - 1), true);
    }
    // Announced users that never came as instances get no copy.
    built = std::min<s32>(built, static_cast<s32>(getInstanceCount()) + 1);
    // The record draws its instances only from two entries on; a lone instance would be
    // drawn by nobody.
    if (built < 3) {
        tangents->drop();
        releaseInstances();
        return;
    }
    // A copy by value, used for the merged buffer and the new node, and put back on the owner's
    // mesh node at the end.
    const video::SMaterial saved = node->getMaterial(0);

    // Static sets without children of their own keep their transforms in the vertices.
    auto settled = [](PhysicsObject* object) {
        if (object->getPhysicsState() != PS_STATIC && object->getBoundType() != BT_NONE)
            return false;
        for (scene::ISceneNode* child : object->getChildren())
            if (dynamic_cast<SceneObject*>(child))
                return false;
        return true;
    };
    // The choice holds for the whole set: one object that may move, or a material override on the
    // owner, leaves all copies in mesh space, and their matrices then carry the full placement.
    bool moving = getMaterialOverride() != MO_DEFAULT || !settled(this);
    for (u32 i = 0; i < getInstanceCount() && !moving; ++i)
        if (PhysicsObject* object = getInstanceNode(i))
            moving = !settled(object);
    m_instancing.moving = moving;

    auto* merged = new scene::SMeshBufferTangents();
    merged->Vertices.reallocate(static_cast<u32>(built) * source->getVertexCount());
    merged->Indices.reallocate(static_cast<u32>(built) * source->getIndexCount());
    merged->Material = saved;
    auto* vertices = static_cast<video::S3DVertexTangents*>(source->getVertices());
    const u16* indices = source->getIndices();
    const u32 vertexCount = source->getVertexCount();
    // Starts as identity matrices, and stays so for a moving set, where there is no baked
    // placement to undo.
    m_instancing.bakedInverse.assign(static_cast<u32>(built), core::matrix4());
    for (s32 k = 0; k < built; ++k) {
        PhysicsObject* object = k == 0 ? this : getInstanceNode(static_cast<u32>(k - 1));
        const InstanceEntry* entry = k == 0 ? nullptr : &m_instancing.instances[static_cast<u32>(k - 1)];
        const core::vector2df pan = entry && entry->node ? entry->pan : core::vector2df();
        const bool panned = std::fabs(pan.X) > 0.000001f || std::fabs(pan.Y) > 0.000001f;
        if (panned && object && object->getMeshNode() && getMeshNode()) {
            const core::matrix4& own = getMeshNode()->getMaterial(0).getTextureMatrix(0);
            object->getMeshNode()->getMaterial(0).getTextureMatrix(0).setTextureTranslate(own[8] + pan.X,
                                                                                          own[9] + pan.Y);
        }
        // Indices are relative to their own copy and have to be shifted: with 24 vertices per
        // copy, copy 2 starts at 48 and its index 5 becomes 53. The u16 cast needs the merged
        // vertex count to stay within 65536.
        const u32 offset = merged->Vertices.size();
        for (u32 i = 0; i < source->getIndexCount(); ++i)
            merged->Indices.push_back(static_cast<u16>(indices[i] + offset));
        core::matrix4 place;
        if (object)
            place = placementOf(object);
        for (u32 i = 0; i < vertexCount; ++i) {
            video::S3DVertexTangents v = vertices[i];
            v.TCoords += pan;
            // The extra 0.1 keeps the number clear of the integer below it: copy 3 is stored as
            // 3.1 and still truncates to 3 after a small rounding loss.
            v.Binormal.X = static_cast<f32>(k) + 0.1f;
            if (object) {
                // The tangent field carries the object's position at build time, the same for all
                // vertices of the copy, and not a surface direction.
                v.Tangent = place.getTranslation();
                if (!moving) {
                    place.transformVect(v.Pos);
                    // The rotation part of the matrix also contains the scale, so the normal has
                    // to be brought back to unit length.
                    place.rotateVect(v.Normal);
                    v.Normal.normalize();
                }
            }
            merged->Vertices.push_back(v);
        }
        // Lets writeInstanceMatrices undo the placement now fixed in this copy's vertices.
        if (object && !moving)
            place.getInverse(m_instancing.bakedInverse[static_cast<u32>(k)]);
    }
    // Read before the drop, because source belongs to tangents and goes away with it.
    const u32 copyIndices = source->getIndexCount();
    tangents->drop();
    merged->recalculateBoundingBox();
    // With a static hint, later vertex edits reach the hardware buffer only after setDirty, as
    // refreshInstanceColours does.
    merged->setHardwareMappingHint(scene::EHM_STATIC);
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(merged);
    // Each container holds its own reference, so the local ones are dropped as soon as the next
    // level has taken over. In the end m_instancing.instancedMesh holds the only reference of this
    // object, and drawBuffer merely points into it.
    merged->drop();
    mesh->recalculateBoundingBox();
    if (m_instancing.instancedMesh)
        m_instancing.instancedMesh->drop();
    m_instancing.instancedMesh = manipulator->createAnimatedMesh(mesh);
    mesh->drop();
    m_instancing.instancesBuilt = static_cast<u32>(built);
    m_instancing.copyVertices = vertexCount;
    m_instancing.copyIndices = copyIndices;
    m_instancing.drawBuffer = m_instancing.instancedMesh->getMesh(0)->getMeshBuffer(0);
    m_instancing.drawCount = static_cast<u32>(built);

    if (!m_ignoreNode) {
        auto* ignore = new AnchorSceneNode(this, SceneManager, -1);
        ignore->setName("IgnoreNode");
        ignore->setIsDebugObject(true);
        ignore->drop(); // the object holds it as a child
        m_ignoreNode = ignore;
    }
    auto* instanced = new InstancedMeshSceneNode(m_instancing.instancedMesh, m_ignoreNode, SceneManager, -1);
    instanced->setName("InstancedMeshNode");
    instanced->setIsDebugObject(true);
    instanced->getMaterial(0) = saved;
    instanced->setAutomaticCulling(scene::EAC_OFF);
    instanced->getMaterial(0).BlendOperation = blended ? video::EBO_ADD : video::EBO_NONE;
    instanced->drop(); // the ignore node holds it
    m_instancedMeshNode = instanced;
    // The owner must be registered even when it is out of view itself, since its instances may be
    // visible. Culling is done per object in registerInstancing instead.
    setAutomaticCulling(scene::EAC_OFF);
    const core::aabbox3df box = node->getBoundingBox();
    const core::vector3df scale = getScale();
    const core::vector3df low = box.MinEdge * scale, high = box.MaxEdge * scale;
    // The diagonal of a cube whose side is the widest spread of the scaled box, so it covers the
    // mesh at any rotation. A box from -1 to 1 on all axes gives 1.73 * 2, about 3.46.
    m_instancing.instanceRadius =
        std::sqrt(3.0f) * (std::max({high.X, high.Y, high.Z}) - std::min({low.X, low.Y, low.Z}));
    updateInstanceBox();
    node->getMaterial(0) = saved;
    updateMaterials(true);
    updateInstancingMaterials();
}

// Builds the flag word from the owner's state and asks the look services for the matching material
// type. A negative answer, or no service at all, leaves the current type alone.
void PhysicsObject::updateInstancingMaterials()
{
    if (!m_instancedMeshNode)
        return;
    u32 word = m_instanceEntryCount > 0 ? static_cast<u32>(OSF_INSTANCING) : 0u;
    if (m_render.useTransparencyRef)
        word |= OSF_TRANSPARENCY_REF;
    else if (m_render.hasTransparency)
        word |= OSF_TRANSPARENCY;
    if (getMaterialOverride() == MO_WIND) {
        word |= OSF_WIND;
        if (m_boundType == BT_NONE && !dynamic_cast<PhysicsObject*>(Parent))
            word |= OSF_GRASS;
    }
    // Stored before the early return below, because registerInstancing hands its address to the
    // effect handler whatever material type is found.
    m_instancing.flagWord = word;
    const ObjectLookServices& services = objectLookServices();
    const int type = services.materialTypeForFlags ? services.materialTypeForFlags(word) : -1;
    if (type < 0)
        return;
    for (u32 i = 0; i < m_instancedMeshNode->getMaterialCount(); ++i)
        m_instancedMeshNode->getMaterial(i).MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
}

// Spans the positions of the owner and its instances, widened by the radius on every side: objects
// at x = 0 and x = 100 with a radius of 3.5 give -3.5 to 103.5. The result goes into the buffer,
// the frame and the animated mesh, since each keeps a box of its own.
void PhysicsObject::updateInstanceBox()
{
    if (!m_instancing.instancedMesh || !m_instancing.drawBuffer)
        return;
    core::aabbox3df box(getAbsolutePosition());
    for (u32 i = 0; i < getInstanceCount(); ++i)
        if (PhysicsObject* object = getInstanceNode(i))
            box.addInternalPoint(object->getAbsolutePosition());
    const float r = m_instancing.instanceRadius;
    box.MinEdge -= core::vector3df(r, r, r);
    box.MaxEdge += core::vector3df(r, r, r);
    static_cast<scene::SMeshBufferTangents*>(m_instancing.drawBuffer)->BoundingBox = box;
    if (auto* animated = dynamic_cast<scene::SAnimatedMesh*>(m_instancing.instancedMesh)) {
        animated->Box = box;
        if (auto* frame = dynamic_cast<scene::SMesh*>(animated->getMesh(0)))
            frame->BoundingBox = box;
    }
}

// Copies each object's diffuse colour into the vertices of its copy, but only when it differs from
// the colour last written, so an unchanged set causes no upload. Objects with the wind override
// keep their vertex colours.
void PhysicsObject::refreshInstanceColours()
{
    auto* buffer = static_cast<scene::SMeshBufferTangents*>(m_instancing.drawBuffer);
    if (!buffer)
        return;
    bool changed = false;
    for (u32 copy = 0; copy < m_instancing.instancesBuilt; ++copy) {
        PhysicsObject* object = copy == 0 ? this : getInstanceNode(copy - 1);
        if (!object || object->getMaterialOverride() == MO_WIND || !object->getMeshNode()
            || object->getMeshNode()->getMaterialCount() == 0)
            continue;
        const video::SColor colour = object->getMeshNode()->getMaterial(0).DiffuseColor;
        if (colour.color == object->m_instanceColour)
            continue;
        object->m_instanceColour = colour.color;
        // Copies lie one after another: with 24 vertices each, copy 3 covers vertices 72 to 95.
        const u32 first = copy * m_instancing.copyVertices;
        for (u32 i = first; i < first + m_instancing.copyVertices && i < buffer->Vertices.size(); ++i)
            buffer->Vertices[i].Color = colour;
        changed = true;
    }
    if (changed)
        buffer->setDirty(scene::EBT_VERTEX);
}

// Collects the objects to draw, owner first and then the instances in list order, and cuts the
// index list to that many copies. The first copies are used whichever objects are shown: with the
// owner hidden and three instances visible, copies 0 to 2 are drawn and take those instances'
// matrices.
void PhysicsObject::updateInstanceDrawCount()
{
    m_instancing.drawnObjects.clear();
    auto* buffer = static_cast<scene::SMeshBufferTangents*>(m_instancing.drawBuffer);
    if (!buffer)
        return;
    auto shown = [](PhysicsObject* object) {
        return object && object->m_instanceDrawable && !object->m_instanceCulled && object->getMeshNode()
               && object->isTrulyVisible();
    };
    if (shown(this))
        m_instancing.drawnObjects.push_back(this);
    // Entry i belongs to copy i + 1, as copy 0 is the owner's, hence the i + 1 in the limit.
    for (u32 i = 0; i < m_instanceEntryCount && i < getInstanceCount() && i + 1 < m_instancing.instancesBuilt; ++i)
        if (PhysicsObject* object = getInstanceNode(i); shown(object))
            m_instancing.drawnObjects.push_back(object);
    const u32 count = std::min<u32>(static_cast<u32>(m_instancing.drawnObjects.size()), m_instancing.instancesBuilt);
    m_instancing.drawCount = count;
    // With 36 indices per copy and three objects, 108 indices remain in use. Their contents do not
    // change, only how many are drawn.
    buffer->Indices.set_used(count * m_instancing.copyIndices);
}

void PhysicsObject::resetInstanceDrawCount()
{
    auto* buffer = static_cast<scene::SMeshBufferTangents*>(m_instancing.drawBuffer);
    if (!m_instancedMeshNode || !buffer)
        return;
    // The indices stay allocated: set_used only moves the count back.
    buffer->Indices.set_used(m_instancing.instancesBuilt * m_instancing.copyIndices);
}

bool PhysicsObject::hasInstances() const { return m_instancedMeshNode != nullptr; }

// Writes twelve floats per drawn object, in the order set by updateInstanceDrawCount, so out needs
// room for max * 12 floats. Returns the number of matrices written, which is 0 before the merge.
u32 PhysicsObject::writeInstanceMatrices(float* out, u32 max) const
{
    if (!out || !m_instancedMeshNode)
        return 0;
    const u32 count = std::min<u32>(static_cast<u32>(m_instancing.drawnObjects.size()), max);
    for (u32 slot = 0; slot < count; ++slot) {
        // The copy in this slot may have been baked at another object's place.
        core::matrix4 world = placementOf(m_instancing.drawnObjects[slot]);
        // The right-hand matrix acts first: the vertices go back to mesh space and then to the
        // object's place. For a copy baked at x = 10 and an object now at x = 25 the result is a
        // shift of 15; an unmoved object in its own copy gets the identity.
        if (slot < m_instancing.bakedInverse.size())
            world *= m_instancing.bakedInverse[slot];
        writeRows(out + slot * 12, world);
    }
    return count;
}

// The limits have to match those in updateInstanceDrawCount. If they drift apart, an object could
// be drawn twice or not at all.
bool PhysicsObject::drawnByOwner() const
{
    // Before the merge, with too few entries, or past the merged copies, the instance draws
    // itself.
    PhysicsObject* owner = getInstancingOwner();
    if (!owner || !owner->m_instancedMeshNode || owner->m_instanceEntryCount == 0)
        return false;
    for (u32 i = 0; i < owner->getInstanceCount() && i + 1 < owner->m_instancing.instancesBuilt; ++i)
        if (owner->getInstanceNode(i) == this)
            return true;
    return false;
}

// True means the object's own mesh needs no separate drawing, because a merged copy covers it or
// the owner is invisible. The culling result is stored here and read by updateInstanceDrawCount,
// so registration has to come before rendering.
bool PhysicsObject::registerInstancing(scene::ISceneNode* meshNode)
{
    EffectHandler* effects = objectEffectHandler();
    if (m_instancedMeshNode) {
        m_instanceCulled = meshNode && SceneManager->isCulled(meshNode);
        if (effects && m_instancing.drawBuffer) {
            scene::IMeshBuffer* buffers[] = {m_instancing.drawBuffer};
            if (m_render.castShadow)
                effects->addShadowMeshBuffers(this, m_instancedMeshNode, &m_instancing.flagWord, buffers, 1);
            effects->addDepthMeshBuffers(m_instancedMeshNode, &m_instancing.flagWord, buffers, 1, 1.0f, false);
        }
        // A visible owner that is highlighted gets false and draws itself, while its instances
        // stay in the merged mesh.
        return !IsVisible || m_instanceDrawable;
    }
    if (m_isInstance && m_instanceDrawable && drawnByOwner()) {
        m_instanceCulled = meshNode && SceneManager->isCulled(meshNode);
        return true;
    }
    return false;
}

void PhysicsObject::updateAnimationAndInstancing(float frameDelta)
{
    // A new mesh (a level's, a reload) gets its animation set up once.
    scene::IAnimatedMeshSceneNode* node = animatedMeshNode();
    if (node && node->getMesh() != m_anim.setUpFor)
        setUpAnimation();
    if (!m_instancing.buildDone) {
        // Set whether or not the build succeeds, so a set that was released is not tried again on
        // the next update.
        m_instancing.buildDone = true;
        buildInstancedMeshNode();
    }
    if (m_look.jointCount > 0 && isVisible())
        animateSkeleton();
    // Highlighted objects draw themselves, with their outline.
    m_instanceDrawable = (getEffectiveHighlightColor().color & 0x00FFFFFF) == 0;
    if (!m_instancedMeshNode)
        return;
    updateInstanceBox();
    m_instancing.refreshTimer -= frameDelta;
    if (m_instancing.refreshTimer < 0.0f) {
        // The timer is set afresh and not added to, so one very long frame causes a single refresh
        // and no series of catch-up ones.
        m_instancing.refreshTimer = InstanceRefreshSeconds;
        core::vector3df sum;
        u32 counted = 0;
        for (const InstanceEntry& entry : m_instancing.instances) {
            scene::ISceneNode* shown = entry.node ? entry.node : entry.object.get();
            if (shown && shown->isTrulyVisible()) {
                sum += shown->getAbsolutePosition();
                ++counted;
            }
        }
        // The mean position of the visible instances, without the owner; with none visible it
        // falls back to the origin instead of dividing by zero.
        m_instancing.centroid = counted ? sum / static_cast<f32>(counted) : core::vector3df();
        scene::ICameraSceneNode* camera = SceneManager->getActiveCamera();
        if (m_render.hasTransparency && camera) {
            const core::vector3df eye = camera->getAbsolutePosition();
            for (InstanceEntry& entry : m_instancing.instances) {
                scene::ISceneNode* shown = entry.node ? entry.node : entry.object.get();
                entry.sortKey = shown ? shown->getAbsolutePosition().getDistanceFromSQ(eye) : 0.0f;
            }
            // Farthest first, so nearer objects are drawn over those behind them. Squared
            // distances give the same order: 3, 10 and 5 become 9, 100 and 25 and sort as 10, 5,
            // 3. Dead entries have key 0 and move to the end, and ties keep their order from one
            // refresh to the next.
            std::stable_sort(m_instancing.instances.begin(), m_instancing.instances.end(),
                             [](const InstanceEntry& a, const InstanceEntry& b) { return a.sortKey > b.sortKey; });
        }
    }
    refreshInstanceColours();
}
