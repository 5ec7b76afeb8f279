#pragma once

#include <irrArray.h>

namespace irr::scene {
class IBoneSceneNode;
class ISceneManager;
class ISceneNode;
class ISkinnedMesh;
} // namespace irr::scene

// Moves poses between the joint nodes of an animated node and the joint records of the
// engine's skinned mesh, through the mesh's public interface only. The index in the node array
// is the joint index; a shorter array only touches its own entries.
namespace SkinnedMeshJoints {

// One BoneSceneNode per joint, parented like the joints (a joint no other joint lists as a
// child hangs on the animated node). The scene graph owns the nodes; the array holds plain
// pointers.
void addJoints(irr::scene::ISkinnedMesh* mesh, irr::core::array<irr::scene::IBoneSceneNode*>& nodes,
               irr::scene::ISceneNode* animatedNode, irr::scene::ISceneManager* manager);
// The joints' local animated poses into the nodes.
void recoverJointsFromMesh(irr::scene::ISkinnedMesh* mesh, const irr::core::array<irr::scene::IBoneSceneNode*>& nodes);
// The nodes' poses into the joints; the next skinning starts from them. A node in global
// skinning space gives the joint's pose in mesh space.
void transferJointsToMesh(irr::scene::ISkinnedMesh* mesh, const irr::core::array<irr::scene::IBoneSceneNode*>& nodes);
// Only makes the next animation recompute from scratch (the key search hints stay the mesh's).
void transferOnlyJointsHintsToMesh(irr::scene::ISkinnedMesh* mesh,
                                   const irr::core::array<irr::scene::IBoneSceneNode*>& nodes);
// Makes the next animateMesh and skinMesh of the mesh recompute instead of reusing the last
// frame's result.
void invalidateMesh(irr::scene::ISkinnedMesh* mesh);

} // namespace SkinnedMeshJoints
