#pragma once

// The level's decals: the meshes that may receive them (as triangle selectors), the building of
// a decal mesh for a box around a point, and the pool of faded decals waiting for reuse. One
// manager lives for the whole run; it is prepared after each level load and cleared before the
// scene goes.
//
// The decal lock guards the selectors: every user takes it around its use of them. A worker
// may call getSurfaceNormal; it then reads only the selectors' world-space triangle copies.

#include "scene/SceneObjectHandle.h"
#include "scene/TriangleSelectors.h"

#include <S3DVertex.h>
#include <irrArray.h>
#include <irrString.h>
#include <line3d.h>
#include <matrix4.h>
#include <path.h>
#include <vector3d.h>

#include <map>
#include <memory_resource>
#include <mutex>
#include <vector>

namespace irr::scene {
class IMesh;
class ISceneManager;
class ISceneNode;
} // namespace irr::scene
namespace irr::video {
class ITexture;
class IVideoDriver;
} // namespace irr::video

class DecalObject;
class PhysicsObject;

// The decal system's one lock (process-wide, not per manager).
std::mutex& decalLock();

class DecalManager
{
public:
    // At most this many triangles are gathered for one decal: its indices stay 16-bit.
    static constexpr irr::u32 MaxGatheredTriangles = 10000;

    explicit DecalManager(irr::scene::ISceneManager* manager);
    virtual ~DecalManager();
    DecalManager(const DecalManager&) = delete;
    DecalManager& operator=(const DecalManager&) = delete;

    // After a level load: the selectors exist, the static one is active, and in run mode the
    // static receivers are registered.
    void prepareForLevel();
    void registerStaticReceivers();
    // Registers (true) every static physics object that can take decals, or unregisters
    // (false) every physics object.
    void setStaticReceivers(bool on);
    void useStaticSelector(bool useStatic);

    // False when nothing was registered: no mesh, or no level prepared (between an unload and
    // the end of the next load).
    bool addReceiver(irr::scene::ISceneNode* meshNode);
    bool addReceiverMesh(irr::scene::IMesh* mesh, irr::scene::ISceneNode* node);
    // Takes the node's selector out of the active selector and out of its table.
    void removeReceiver(irr::scene::ISceneNode* meshNode);
    void clearActiveSelector();

    // The unit normal of the receiver triangle the ray meets first and the hit point; a miss
    // gives (0,0,0) and leaves hit as the caller set it. Safe on any thread.
    irr::core::vector3df getSurfaceNormal(irr::core::vector3df& normal, const irr::core::line3df& ray,
                                          irr::core::vector3df& hit);

    void returnToPool(DecalObject* decal);
    // A decal that hid itself after its fade: it goes back to the pool by itself on its next
    // frame, or at the next spawn when that frame never comes (its subtree was hidden).
    void notePendingReturn(DecalObject* decal);

    // Loads the texture (content-path policy: a path that breaks it gives no texture), then
    // spawnDecal.
    DecalObject* addDecal(irr::io::path texturePath, irr::core::vector3df position, irr::u32 color,
                          irr::core::vector3df size, irr::core::vector3df normal, irr::f32 rotation,
                          irr::scene::ISceneNode* parent, irr::f32 lifetime, irr::f32 drawDistance, bool lighting,
                          bool upFacingOnly);
    // Null without an active selector with triangles, for a size not above 0 or not finite, or
    // under a parent with a zero scale. A zero normal means up.
    DecalObject* spawnDecal(irr::video::ITexture* texture, irr::core::vector3df position, irr::u32 color,
                            irr::core::vector3df size, irr::core::vector3df normal, irr::f32 rotation,
                            irr::scene::ISceneNode* parent, irr::f32 lifetime, irr::f32 drawDistance, bool lighting,
                            bool upFacingOnly);

    // A mesh that lies on the receivers' triangles inside the box, in unit-box space placed on
    // the box's centre; the caller owns the reference. A mesh given to reuse (its reference
    // passes here) lends its storage when it is a decal mesh that nothing else holds.
    irr::scene::IMesh* buildDecalMesh(const irr::core::aabbox3df& box, const irr::core::vector3df& normal,
                                      const irr::core::matrix4& textureSpace, irr::u32 color, bool upFacingOnly,
                                      irr::scene::IMesh* reuse = nullptr);

    void clear();

    // The lift against z-fighting that ends each build: every group of equal positions moves by
    // a hundredth of its normals' sum over one more than its size.
    static void liftOffSurface(irr::core::array<irr::video::S3DVertex>& vertices);

    MetaTriangleSelector* getActiveSelector() const { return m_active; }
    MetaTriangleSelector* getStaticSelector() const { return m_static; }
    MetaTriangleSelector* getObjectSelector() const { return m_object; }
    irr::u32 getPoolSize() const { return static_cast<irr::u32>(m_pool.size()); }
    bool isPooled(const DecalObject* decal) const;
    // The table entry of a node in the active selector's table, or null.
    irr::scene::ITriangleSelector* findReceiver(irr::scene::ISceneNode* node) const;

private:
    using ReceiverTable = std::map<irr::scene::ISceneNode*, irr::scene::ITriangleSelector*>; // each held

    void createSelectors();
    ReceiverTable* activeTable();
    static void dropTable(ReceiverTable& table);
    // Main thread, under the lock: stale receivers (their object gone) leave the active
    // selector and its table; the others follow their nodes.
    void refreshActiveSelector();

    irr::scene::ISceneManager* m_sceneManager;
    irr::video::IVideoDriver* m_driver;
    MetaTriangleSelector* m_active = nullptr; // the static or the object selector, or none
    MetaTriangleSelector* m_static = nullptr;
    MetaTriangleSelector* m_object = nullptr;
    std::vector<SourcedTriangle> m_gather;
    std::vector<PhysicsObject*> m_owners;
    std::pmr::unsynchronized_pool_resource m_weldMemory; // the weld table's nodes, kept between decals
    std::vector<irr::core::triangle3df> m_rayTriangles;  // under the lock; engine selectors only
    ReceiverTable m_staticTable;
    ReceiverTable m_objectTable;
    std::vector<SceneObjectHandle> m_pool;    // a decal that dies with its parent clears its entry
    std::vector<SceneObjectHandle> m_pending; // hidden, not yet returned; emptied at each spawn
};

// The run's decal manager, set by the start-up code (null: none).
DecalManager* decalManager();
void setDecalManager(DecalManager* manager);
// Connects the physics objects' decal-receiver registration to the run's manager.
void connectDecalReceivers();
