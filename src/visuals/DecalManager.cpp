/*
 * Keeps the surfaces that decals can land on and makes, recycles and places the decals themselves.
 * Receivers enter through the hooks or the static scan, become triangle selectors in the active
 * one of two meta selectors, and are recorded by node in the table that goes with it. spawnDecal
 * refreshes those selectors, cuts a mesh out of them and puts it on a pooled or new DecalObject.
 * decalLock guards the active selector and the tables, while the pool and the pending list are
 * used without it. prepareForLevel or registerStaticReceivers must run before receivers or decals
 * are accepted, and again after clear.
 */
#include "visuals/DecalManager.h"

#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/TransformUtils.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneSearch.h"
#include "visuals/DecalObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <quaternion.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

// Not owned: setDecalManager only swaps the pointer, and the destructor resets it when it still
// points at the dying manager.
DecalManager* g_decalManager = nullptr;

bool isFinite(const core::vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// The mesh a receiver node shows: a mesh node's, or an animated node's current frame.
scene::IMesh* meshOfNode(scene::ISceneNode* node)
{
    // The result is borrowed from the node without a grab. Other node types give null, which
    // addReceiverMesh turns into a refusal. For an animated node the fractional frame number is
    // cut to a whole one.
    if (!node)
        return nullptr;
    if (node->getType() == scene::ESNT_MESH)
        return static_cast<scene::IMeshSceneNode*>(node)->getMesh();
    if (node->getType() == scene::ESNT_ANIMATED_MESH) {
        auto* animated = static_cast<scene::IAnimatedMeshSceneNode*>(node);
        scene::IAnimatedMesh* mesh = animated->getMesh();
        return mesh ? mesh->getMesh(static_cast<s32>(animated->getFrameNr())) : nullptr;
    }
    return nullptr;
}

} // namespace

std::mutex& decalLock()
{
    // A plain mutex that cannot be locked twice by one thread, so a method that takes it must not
    // be called while it is held.
    static std::mutex lock;
    return lock;
}

DecalManager* decalManager() { return g_decalManager; }

void setDecalManager(DecalManager* manager) { g_decalManager = manager; }

void connectDecalReceivers()
{
    DecalReceiverHooks& hooks = decalReceiverHooks();
    // The manager is looked up at each call, not captured, so the hooks stay valid when it is
    // replaced or destroyed. Without a manager an add reports false and a remove does nothing.
    hooks.add = [](scene::ISceneNode* meshNode) {
        DecalManager* manager = decalManager();
        return manager && manager->addReceiver(meshNode);
    };
    hooks.remove = [](scene::ISceneNode* meshNode) {
        if (DecalManager* manager = decalManager())
            manager->removeReceiver(meshNode);
    };
}

DecalManager::DecalManager(scene::ISceneManager* manager)
    : m_sceneManager(manager), m_driver(manager ? manager->getVideoDriver() : nullptr)
{}

DecalManager::~DecalManager()
{
    clear();
    if (g_decalManager == this)
        g_decalManager = nullptr;
}

void DecalManager::createSelectors()
{
    // Creates only what is absent, so repeated calls keep the selectors already filled. The
    // reference from new belongs to the manager until clear drops it.
    if (!m_static)
        m_static = new MetaTriangleSelector;
    if (!m_object)
        m_object = new MetaTriangleSelector;
}

void DecalManager::prepareForLevel()
{
    createSelectors();
    {
        std::lock_guard<std::mutex> guard(decalLock());
        m_active = m_static;
    }
    // Outside a running game the static selector is active but stays unfilled until
    // registerStaticReceivers is called.
    if (runState().runtimeActive)
        registerStaticReceivers();
}

void DecalManager::registerStaticReceivers()
{
    createSelectors();
    {
        // The lock ends with this block because addReceiver and removeReceiver take the same
        // mutex, and switching the receivers below can lead to them.
        std::lock_guard<std::mutex> guard(decalLock());
        m_active = m_static;
    }
    setStaticReceivers(true);
}

void DecalManager::setStaticReceivers(bool on)
{
    if (!m_sceneManager)
        return;
    SceneNodeArray nodes;
    collectSceneNodesOfType(SOT_PHYSICS, nodes, m_sceneManager->getRootSceneNode());
    for (u32 i = 0; i < nodes.size(); ++i) {
        auto* object = static_cast<PhysicsObject*>(sceneObjectCast(nodes[i], SOT_PHYSICS));
        if (!object)
            continue;
        // Switching off covers every physics object found. Switching on only repeats the setting
        // for objects that already have the flag and are static, so it never turns a non-receiver
        // into one.
        if (!on)
            object->setDecalReceiver(false);
        else if (object->isDecalReceiver() && object->getPhysicsState() == PS_STATIC)
            object->setDecalReceiver(true);
    }
}

void DecalManager::useStaticSelector(bool useStatic)
{
    std::lock_guard<std::mutex> guard(decalLock());
    // Both selectors keep their contents; only the target of later adds, removals and queries
    // changes. A receiver must therefore be removed while the selector it was added to is active,
    // or its table entry is not found.
    m_active = useStatic ? m_static : m_object;
}

DecalManager::ReceiverTable* DecalManager::activeTable()
{
    // The null test comes first because before createSelectors all three pointers can be null and
    // would compare equal. Callers hold decalLock when other threads may be using the tables.
    if (m_active && m_active == m_static)
        return &m_staticTable;
    if (m_active && m_active == m_object)
        return &m_objectTable;
    return nullptr;
}

bool DecalManager::addReceiver(scene::ISceneNode* meshNode) { return addReceiverMesh(meshOfNode(meshNode), meshNode); }

bool DecalManager::addReceiverMesh(scene::IMesh* mesh, scene::ISceneNode* node)
{
    if (!mesh || !node)
        return false;
    {
        // Only the main thread changes the active selector: checked once, before the build.
        std::lock_guard<std::mutex> guard(decalLock());
        if (!m_active)
            return false;
    }
    // Built before the lock: it reads the node's transformation, which only the main thread may.
    IndexedTriangleSelector* selector = createReceiverSelector(mesh, node);
    selector->setOwner(findSceneObjectAncestor(node, SOT_PHYSICS));
    std::lock_guard<std::mutex> guard(decalLock());
    // The meta selector takes a reference of its own. With the table's grab below and the final
    // drop of the creation reference, a registered selector ends up with two holders.
    if (m_active)
        m_active->addTriangleSelector(selector);
    if (ReceiverTable* table = activeTable()) {
        // emplace leaves an existing entry alone, so for a repeated node the iterator gives the
        // old selector, which is taken out and replaced by hand.
        auto [it, added] = table->emplace(node, selector);
        if (!added) {
            // A node registered twice: its old selector leaves with its entry.
            if (m_active)
                m_active->removeTriangleSelector(it->second);
            it->second->drop();
            it->second = selector;
        }
        selector->grab(); // the table's reference, dropped when the entry goes
    }
    selector->drop();
    return true;
}

void DecalManager::removeReceiver(scene::ISceneNode* meshNode)
{
    if (!meshNode)
        return;
    std::lock_guard<std::mutex> guard(decalLock());
    if (!m_active)
        return;
    ReceiverTable* table = activeTable();
    // Without a table the iterator is a mere placeholder; the test of table below keeps it from
    // being compared.
    auto it = table ? table->find(meshNode) : ReceiverTable::iterator();
    if (table && it != table->end()) {
        // Taken out of the meta selector while the table's reference still keeps it alive; the
        // drop then gives up that last hold.
        m_active->removeTriangleSelector(it->second);
        it->second->drop();
        table->erase(it);
        return;
    }
    // A node without a table entry may have had its own selector put in directly, so that one is
    // tried instead.
    if (scene::ITriangleSelector* own = meshNode->getTriangleSelector())
        m_active->removeTriangleSelector(own);
}

scene::ITriangleSelector* DecalManager::findReceiver(scene::ISceneNode* node) const
{
    // Takes no lock and hands out the pointer without a grab, so it is good only as long as the
    // receiver stays registered. The test of m_active covers the case where null matches null
    // here.
    const ReceiverTable* table = m_active == m_static   ? &m_staticTable
                                 : m_active == m_object ? &m_objectTable
                                                        : nullptr;
    if (!m_active || !table)
        return nullptr;
    auto it = table->find(node);
    return it == table->end() ? nullptr : it->second;
}

void DecalManager::clearActiveSelector()
{
    std::lock_guard<std::mutex> guard(decalLock());
    // The tables are left as they are: their entries keep a reference until the node is removed or
    // added again, or until clear.
    if (m_active)
        m_active->removeAllTriangleSelectors();
}

void DecalManager::refreshActiveSelector()
{
    if (!m_active)
        return;
    // Runs under the caller's lock, as in spawnDecal.
    ReceiverTable* table = activeTable();
    for (u32 i = 0; i < m_active->getSelectorCount();) {
        auto* ours = dynamic_cast<IndexedTriangleSelector*>(m_active->getSelector(i));
        if (ours && ours->isStale()) {
            // Its object went without unregistering: the node must not be looked at again.
            if (table)
                for (auto it = table->begin(); it != table->end(); ++it)
                    if (it->second == ours) {
                        ours->drop();
                        table->erase(it);
                        break;
                    }
            m_active->removeTriangleSelector(ours);
            // The index stays put because the next selector slides into the freed slot: with A,
            // stale B, C, removing B at 1 leaves C at 1 for the next pass.
            continue;
        }
        if (ours)
            ours->refreshTransform();
        ++i;
    }
}

core::vector3df DecalManager::getSurfaceNormal(core::vector3df& normal, const core::line3df& ray, core::vector3df& hit)
{
    normal.set(0, 0, 0);
    std::lock_guard<std::mutex> guard(decalLock());
    if (!m_active)
        return normal;
    // Distances are compared squared, starting from the whole ray. For a ray from y = 5 to y = -5
    // this is 100; a hit at y = 1 lowers it to 16, and a later one at y = -2, at 49, is refused.
    f32 nearest = ray.getLengthSQ();
    bool found = false;
    core::triangle3df best;
    core::vector3df bestPoint;
    for (u32 s = 0; s < m_active->getSelectorCount(); ++s) {
        const scene::ITriangleSelector* selector = m_active->getSelector(s);
        if (const auto* ours = dynamic_cast<const IndexedTriangleSelector*>(selector)) {
            // Along the receiver's cells, not a gather of every triangle in the ray's box.
            found = ours->intersectRay(ray, nearest, best, bestPoint) || found;
            continue;
        }
        // Another selector answers only through the engine's line query.
        const s32 total = selector ? selector->getTriangleCount() : 0;
        if (total <= 0)
            continue;
        // Scratch space shared between calls under the lock; it only grows, so repeated queries do
        // not allocate again.
        if (m_rayTriangles.size() < static_cast<std::size_t>(total))
            m_rayTriangles.resize(static_cast<std::size_t>(total));
        s32 count = 0;
        selector->getTriangles(m_rayTriangles.data(), total, count, ray);
        for (s32 i = 0; i < count; ++i) {
            const core::triangle3df& t = m_rayTriangles[static_cast<std::size_t>(i)];
            core::vector3df point;
            if (!t.getIntersectionWithLimitedLine(ray, point))
                continue;
            const f32 d = point.getDistanceFromSQ(ray.start);
            if (d <= nearest) {
                nearest = d;
                best = t;
                bestPoint = point;
                found = true;
            }
        }
    }
    // On a miss the normal stays zero and hit keeps the caller's value.
    if (!found)
        return normal;
    hit = bestPoint;
    // The direction follows the triangle's winding, not the side the ray came from. A triangle
    // without area leaves a zero normal.
    normal = (best.pointB - best.pointA).crossProduct(best.pointC - best.pointA);
    if (normal.getLengthSQ() > 0.0f)
        normal.normalize();
    return normal;
}

void DecalManager::returnToPool(DecalObject* decal)
{
    // The flag keeps a decal from entering the pool twice, which would hand the same object to two
    // callers.
    if (!decal || decal->isInPool())
        return;
    decal->setInPool(true);
    m_pool.emplace_back(decal);
}

void DecalManager::notePendingReturn(DecalObject* decal)
{
    // Repeats are harmless: spawnDecal checks each entry again and returnToPool refuses a decal
    // that is already pooled.
    if (decal && !decal->isInPool())
        m_pending.emplace_back(decal);
}

bool DecalManager::isPooled(const DecalObject* decal) const { return decal && decal->isInPool(); }

DecalObject* DecalManager::addDecal(io::path texturePath, core::vector3df position, u32 color, core::vector3df size,
                                    core::vector3df normal, f32 rotation, scene::ISceneNode* parent, f32 lifetime,
                                    f32 drawDistance, bool lighting, bool upFacingOnly)
{
    video::ITexture* texture = nullptr;
    // An empty or refused path still leads to a decal, only with a null texture.
    if (m_driver && !texturePath.empty() && isAllowedContentPath(texturePath.c_str(), "decal", "TexturePath"))
        texture = m_driver->getTexture(texturePath);
    return spawnDecal(texture, position, color, size, normal, rotation, parent, lifetime, drawDistance, lighting,
                      upFacingOnly);
}

DecalObject* DecalManager::spawnDecal(video::ITexture* texture, core::vector3df position, u32 color,
                                      core::vector3df size, core::vector3df normal, f32 rotation,
                                      scene::ISceneNode* parent, f32 lifetime, f32 drawDistance, bool lighting,
                                      bool upFacingOnly)
{
    if (!m_sceneManager || !m_active || m_active->getTriangleCount() == 0)
        return nullptr;
    // Finiteness is tested apart from the signs because NaN <= 0 is false and would pass. The
    // normal is not checked here, as it has a fallback of +Y below.
    if (!isFinite(size) || size.X <= 0.0f || size.Y <= 0.0f || size.Z <= 0.0f || !isFinite(position)
        || !std::isfinite(rotation)) {
        logFormat("Warning: A decal of size (%g, %g, %g) at (%g, %g, %g) is not made", size.X, size.Y, size.Z,
                  position.X, position.Y, position.Z);
        return nullptr;
    }
    if (!parent)
        parent = m_sceneManager->getRootSceneNode();
    const core::vector3df parentScale = parent->getAbsoluteTransformation().getScale();
    // The scale is a divisor twice further down, for the local position and for the decal's own
    // scale.
    if (parentScale.X == 0.0f || parentScale.Y == 0.0f || parentScale.Z == 0.0f) {
        logFormat("Warning: A decal under %s (a parent of zero scale) is not made", parent->getName());
        return nullptr;
    }

    // From here on size is the half extent: a size of (2, 2, 4) at (10, 0, 0) gives a box from (9,
    // -1, -2) to (11, 1, 2).
    size *= 0.5f;
    const core::aabbox3df box(position - size, position + size);
    if (!isFinite(normal) || normal.getLengthSQ() == 0.0f)
        normal.set(0, 1, 0);
    normal.normalize();

    // Decal space: the normal turned onto +Y, then the decal's spin about Y, both about the
    // unit box's centre.
    core::quaternion q;
    q.rotationFromTo(core::vector3df(0, 1, 0), normal);
    core::matrix4 r;
    quaternionToMatrixTransposed(q, r);
    const core::vector3df euler = r.getRotationDegrees();
    core::matrix4 roll, align;
    roll.setRotationRadians(core::vector3df(0, rotation * core::DEGTORAD, 0));
    align.setRotationRadians(euler * core::DEGTORAD);
    // The right-hand matrix acts first, so the alignment comes before the roll; swapped, the spin
    // would no longer be about the decal's own normal.
    core::matrix4 textureSpace = roll * align;
    for (int row = 0; row < 3; ++row)
        textureSpace[12 + row] = 0.5f - 0.5f * (textureSpace[row] + textureSpace[4 + row] + textureSpace[8 + row]);

    // Decals still waiting for a frame of their own (under a hidden subtree, that frame may
    // never come) are due now.
    for (SceneObjectHandle& entry : m_pending) {
        auto* waiting = static_cast<DecalObject*>(entry.get());
        if (waiting && waiting->isPendingReturn())
            returnToPool(waiting);
    }
    m_pending.clear();

    DecalObject* decal = nullptr;
    while (!decal && !m_pool.empty()) {
        decal = static_cast<DecalObject*>(m_pool.back().get()); // null when it died with its parent
        m_pool.pop_back();
    }

    // A pooled decal lends its old mesh's storage to the new one.
    scene::IMesh* mesh;
    {
        std::lock_guard<std::mutex> guard(decalLock());
        // Refresh and build share one lock, so the mesh is cut from current transforms and no
        // receiver can leave in between.
        refreshActiveSelector();
        mesh = buildDecalMesh(box, normal, textureSpace, color, upFacingOnly, decal ? decal->takeMesh() : nullptr);
    }
    mesh->setHardwareMappingHint(scene::EHM_DYNAMIC, scene::EBT_VERTEX_AND_INDEX);
    // The first buffer's vertex type decides this; a mesh with no buffers still gets a decal,
    // without wind.
    const bool wind = mesh->getMeshBufferCount() > 0 && mesh->getMeshBuffer(0)->getVertexType() == video::EVT_TANGENTS;

    const core::vector3df parentPosition = parent->getAbsolutePosition();
    // Undoes the parent's position and scale: under a parent at (10, 0, 0) with scale 2, a decal
    // at (14, 0, 0) gets local X = (14 - 10) / 2 = 2. Its own scale of 1/2 then brings the mesh
    // back to world size.
    const core::vector3df local = (position - parentPosition) / parentScale;

    if (decal) {
        // Cleared first, or returnToPool would later refuse this decal.
        decal->setInPool(false);
        decal->reset();
        decal->setIsDebugObject(false);
        if (decal->getParent() != parent)
            decal->setParent(parent); // a move to the same parent would only cost a list node
        // A reused decal still has its last placement, so the transform is cleared. Rotation stays
        // zero afterwards, since the mesh already contains the orientation.
        decal->setPosition(core::vector3df(0, 0, 0));
        decal->setRotation(core::vector3df(0, 0, 0));
        decal->setScale(core::vector3df(1, 1, 1));
        decal->setVisible(true);
        decal->setTags("Decal");
        decal->updateAbsolutePosition();
        decal->reset();
        decal->setVisible(true);
    } else {
        decal = new DecalObject(parent, m_sceneManager, -1, SOT_DECAL);
        decal->drop(); // the parent holds it
    }
    decal->setPosition(local);
    decal->setScale(core::vector3df(1, 1, 1) / parentScale);
    decal->setMesh(mesh);
    decal->setTexture(texture);
    decal->setLifetime(lifetime);
    decal->setDrawDistance(drawDistance);
    decal->setIsDebugObject(true);
    decal->setColor(color);
    decal->setWind(wind);
    decal->setLighting(lighting);
    // Brings the absolute transform up to date with the position and scale just set, without
    // waiting for the next scene pass.
    decal->updateAbsolutePosition();
    return decal;
}

void DecalManager::dropTable(ReceiverTable& table)
{
    // Gives back the reference each entry took in addReceiverMesh. clear calls it with decalLock
    // held.
    for (auto& entry : table)
        entry.second->drop();
    table.clear();
}

void DecalManager::clear()
{
    // Decals that outlive the level (kept under a node of their own) may be pooled again later.
    for (SceneObjectHandle& entry : m_pool)
        if (auto* decal = static_cast<DecalObject*>(entry.get()))
            decal->setInPool(false);
    m_pool.clear();
    m_pool.shrink_to_fit();
    m_pending.clear();
    m_pending.shrink_to_fit();
    std::lock_guard<std::mutex> guard(decalLock());
    if (m_active)
        m_active->removeAllTriangleSelectors();
    // With this null, adds and spawns are refused until a level is prepared again. The null tests
    // also let clear run twice, as when the destructor follows an explicit call.
    m_active = nullptr;
    if (m_static)
        m_static->drop();
    if (m_object)
        m_object->drop();
    m_static = m_object = nullptr;
    dropTable(m_objectTable);
    dropTable(m_staticTable);
}
