#pragma once

// Triangle selectors that remember where each triangle came from: the mesh buffer and the
// position of its first corner in that buffer's index list, as a 32-bit number (terrains pass
// 65,535 indices). They keep their triangles in world space, computed on the main thread when
// built and by refreshTransform; every query reads only that copy, never the node, so a worker
// may query while the main thread holds the selector's owner's lock.

#include <IMetaTriangleSelector.h>
#include <ITriangleSelector.h>
#include <aabbox3d.h>
#include <line3d.h>
#include <matrix4.h>
#include <triangle3d.h>

#include "scene/SceneObjectHandle.h"

#include <vector>

namespace irr::scene {
class IMesh;
class IMeshBuffer;
class ISceneNode;
} // namespace irr::scene

// Where a selected triangle came from. The buffer is held by its selector.
struct TriangleSource
{
    irr::scene::IMeshBuffer* buffer = nullptr;
    irr::u32 firstIndex = 0;
};

// A triangle as the sourced queries deliver it.
struct SourcedTriangle
{
    irr::core::triangle3df triangle;
    TriangleSource source;
    irr::scene::ISceneNode* node = nullptr;
};

// The query our selectors answer beside the engine's.
class SourcedTriangleSelector
{
public:
    virtual ~SourcedTriangleSelector() = default;
    // The triangles that may lie in the box (world space), at most arraySize of them.
    virtual void getSourcedTriangles(SourcedTriangle* out, irr::s32 arraySize, irr::s32& outCount,
                                     const irr::core::aabbox3df& box) const = 0;
};

// Every triangle of a mesh's buffers, 16- or 32-bit indexed, placed by a node.
class IndexedTriangleSelector : public irr::scene::ITriangleSelector, public SourcedTriangleSelector
{
public:
    // node may be null: the mesh is taken as placed in the world. The mesh's buffers are held.
    IndexedTriangleSelector(const irr::scene::IMesh* mesh, irr::scene::ISceneNode* node);
    ~IndexedTriangleSelector() override;
    IndexedTriangleSelector(const IndexedTriangleSelector&) = delete;
    IndexedTriangleSelector& operator=(const IndexedTriangleSelector&) = delete;

    irr::s32 getTriangleCount() const override { return static_cast<irr::s32>(m_local.size()); }
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::matrix4* transform = 0) const override;
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::aabbox3df& box, const irr::core::matrix4* transform = 0) const override;
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::line3df& line, const irr::core::matrix4* transform = 0) const override;
    irr::scene::ISceneNode* getSceneNodeForTriangle(irr::u32) const override { return m_node; }
    irr::u32 getSelectorCount() const override { return 1; }
    irr::scene::ITriangleSelector* getSelector(irr::u32 index) override { return index == 0 ? this : nullptr; }
    const irr::scene::ITriangleSelector* getSelector(irr::u32 index) const override
    {
        return index == 0 ? this : nullptr;
    }

    void getSourcedTriangles(SourcedTriangle* out, irr::s32 arraySize, irr::s32& outCount,
                             const irr::core::aabbox3df& box) const override;

    // The triangle the segment meets nearest its start, if nearer than nearestSq (a squared
    // distance from the start, lowered on a hit); false when none is. Visits only the triangles
    // whose cells the segment crosses, and allocates nothing.
    bool intersectRay(const irr::core::line3df& ray, irr::f32& nearestSq, irr::core::triangle3df& triangle,
                      irr::core::vector3df& point) const;

    // Main thread: when the node's absolute transformation changed, the world copy follows.
    // True when it changed.
    bool refreshTransform();
    const TriangleSource& getSource(irr::u32 triangle) const { return m_sources[triangle]; }
    const irr::core::triangle3df& getWorldTriangle(irr::u32 triangle) const { return m_world[triangle]; }
    const irr::core::aabbox3df& getWorldBox() const { return m_worldBox; }
    // The node, as given; never read by the queries. Only for identity while it may be gone.
    irr::scene::ISceneNode* getNode() const { return m_node; }
    // The scene object the triangles belong to, held by a handle: once it is gone the selector
    // is stale and its node must not be touched (refreshTransform then does nothing).
    void setOwner(SceneObject* owner);
    SceneObject* getOwner() const { return m_owner.get(); }
    bool isStale() const { return m_hasOwner && !m_owner.get(); }

protected:
    // Called after the world copy changed.
    virtual void onWorldChanged() {}
    // Hands each triangle whose box meets the given one to visit until visit answers false.
    using Visit = bool (*)(void* context, irr::u32 triangle);
    virtual void visitCandidates(const irr::core::aabbox3df& box, Visit visit, void* context) const;
    // The same for the triangles that may meet a segment.
    virtual void visitRayCandidates(const irr::core::line3df& ray, Visit visit, void* context) const;

    irr::scene::ISceneNode* m_node;                  // not held: the node owns its selector's user, not the reverse
    std::vector<irr::scene::IMeshBuffer*> m_buffers; // each grabbed once
    std::vector<irr::core::triangle3df> m_local;
    std::vector<irr::core::triangle3df> m_world;
    std::vector<TriangleSource> m_sources;
    irr::core::matrix4 m_transform;
    irr::core::aabbox3df m_worldBox{0, 0, 0, 0, 0, 0};
    SceneObjectHandle m_owner;
    bool m_hasOwner = false;
};

// The same, with an octree over the world copy so that box and line queries visit only the
// cells they meet. For large receivers (terrains).
class OctreeTriangleSelector : public IndexedTriangleSelector
{
public:
    OctreeTriangleSelector(const irr::scene::IMesh* mesh, irr::scene::ISceneNode* node,
                           irr::u32 minimalPolysPerNode = 128);

protected:
    void onWorldChanged() override;
    void visitCandidates(const irr::core::aabbox3df& box, Visit visit, void* context) const override;
    void visitRayCandidates(const irr::core::line3df& ray, Visit visit, void* context) const override;

private:
    struct Cell
    {
        irr::core::aabbox3df box;
        std::vector<irr::u32> triangles;
        irr::s32 children[8];
    };
    void build(irr::u32 cell, std::vector<irr::u32>& triangles, irr::u32 depth);
    bool visitCell(irr::u32 cell, const irr::core::aabbox3df& box, Visit visit, void* context) const;
    bool visitRayCell(irr::u32 cell, const irr::core::line3df& ray, const irr::core::aabbox3df& rayBox, Visit visit,
                      void* context) const;
    std::vector<Cell> m_cells;
    irr::u32 m_minimalPolys;
};

// A list of selectors queried in order; each is held (grabbed) while listed.
class MetaTriangleSelector : public irr::scene::IMetaTriangleSelector, public SourcedTriangleSelector
{
public:
    MetaTriangleSelector() = default;
    ~MetaTriangleSelector() override;
    MetaTriangleSelector(const MetaTriangleSelector&) = delete;
    MetaTriangleSelector& operator=(const MetaTriangleSelector&) = delete;

    void addTriangleSelector(irr::scene::ITriangleSelector* selector) override;
    bool removeTriangleSelector(irr::scene::ITriangleSelector* selector) override;
    void removeAllTriangleSelectors() override;

    irr::s32 getTriangleCount() const override;
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::matrix4* transform = 0) const override;
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::aabbox3df& box, const irr::core::matrix4* transform = 0) const override;
    void getTriangles(irr::core::triangle3df* triangles, irr::s32 arraySize, irr::s32& outTriangleCount,
                      const irr::core::line3df& line, const irr::core::matrix4* transform = 0) const override;
    // The node of the triangle at that position of a full getTriangles answer.
    irr::scene::ISceneNode* getSceneNodeForTriangle(irr::u32 triangleIndex) const override;
    irr::u32 getSelectorCount() const override { return static_cast<irr::u32>(m_selectors.size()); }
    irr::scene::ITriangleSelector* getSelector(irr::u32 index) override;
    const irr::scene::ITriangleSelector* getSelector(irr::u32 index) const override;

    // Sub-selectors in order; those that are not ours give their triangles without a source.
    void getSourcedTriangles(SourcedTriangle* out, irr::s32 arraySize, irr::s32& outCount,
                             const irr::core::aabbox3df& box) const override;

private:
    std::vector<irr::scene::ITriangleSelector*> m_selectors;
};

// One selector for a mesh: an octree beyond a few hundred triangles, else a plain list.
// The caller owns the returned reference.
IndexedTriangleSelector* createReceiverSelector(const irr::scene::IMesh* mesh, irr::scene::ISceneNode* node);
