#pragma once

#include <ISceneNode.h>

// What every node of the game adds to the engine's scene node. Nodes the engine makes itself
// (the root, stock cameras and mesh nodes) do not have it: reach it with nodeExtensions().
class NodeExtensions
{
public:
    // The parent's visible flag and parent-visible flag combined, as last passed down.
    virtual void setParentVisible(bool visible) = 0;
    virtual bool isParentVisible() const = 0;
    // Marks this node and its subtree for a recomputation of the absolute transformation.
    virtual void setAbsoluteTransformDirty() = 0;
    virtual bool isAbsoluteTransformDirty() const = 0;
    virtual bool isRelativeTransformDirty() const = 0;
    virtual const irr::core::matrix4& getParentAbsoluteTransformation() const = 0;
    // False exactly when the absolute transformation is the identity, bit for bit.
    virtual bool isTransformed() const = 0;
    // Inserts before the child at index; -1 or an index past the end appends.
    virtual void addChildAt(irr::scene::ISceneNode* child, irr::s32 index) = 0;
    virtual void setParentAt(irr::scene::ISceneNode* newParent, irr::s32 index) = 0;
    // Copies the node members of source (not its id) and clones its children and animators.
    virtual void cloneMembers(irr::scene::ISceneNode* source, irr::scene::ISceneManager* newManager) = 0;
    virtual irr::scene::ISceneNode* asSceneNode() = 0;

protected:
    ~NodeExtensions() = default;
};

// The node's extensions, or null for a node the engine made.
NodeExtensions* nodeExtensions(irr::scene::ISceneNode* node);
const NodeExtensions* nodeExtensions(const irr::scene::ISceneNode* node);

// isTransformed for any node; engine nodes compare their absolute transformation.
bool isNodeTransformed(const irr::scene::ISceneNode* node);
bool isIdentityExactly(const irr::core::matrix4& m);

// The automatic-culling names of level files: the engine's five and "cone_sphere" (5).
extern const irr::c8* const automaticCullingLiterals[];
