#pragma once

// The depth and shadow-caster lists the scene fills each frame, and the rules that place a
// node in the top layer's queues.

#include <aabbox3d.h>
#include <irrTypes.h>

#include <functional>
#include <vector>

namespace irr::scene {
class IMeshBuffer;
class ISceneNode;
} // namespace irr::scene
class ShaderOwner;

// Shadow-caster culling: the world box, a value for the shaders and the switches that skip
// or pick the caster's shadow material.
struct CullingRecord
{
    irr::core::aabbox3df worldBox{-1, -1, -1, 1, 1, 1};
    float value = 0.0f;
    irr::u8 valid = 0;
    irr::u8 skinned = 0;
    irr::u8 instanced = 0;
    irr::u8 wind = 0;
    irr::u8 grass = 0;
    irr::u8 further = 0;
    irr::u8 small = 0; // skipped in far cascades
    irr::u8 hasWorldBox = 0;
};

struct RenderListEntry
{
    irr::scene::IMeshBuffer* buffer = nullptr; // null: the node is drawn whole
    irr::scene::ISceneNode* node = nullptr;    // gives the transformation and the mesh
    irr::scene::ISceneNode* sceneNode = nullptr;
    ShaderOwner* owner = nullptr;
    CullingRecord culling;
    irr::u32 flags = 0;
    int variant = 0;
    float value = 1.0f;
    irr::u8 topLayer = 0;
    irr::u8 alphaMode = 0;
};

namespace RenderLists {
// The named depth shader for a flag word (10 to 24); a shadow entry adds 15.
int depthVariant(irr::u32 flags);
// 1 for the alpha-mode flag, else 2 for a transparent word, else 0.
int alphaMode(irr::u32 flags);
// Groups the list by alpha mode, then by variant, so the shared material changes seldom.
void sort(std::vector<RenderListEntry>& list);
// Fills a shadow entry's culling record from its owner and its node's box.
void fillCulling(RenderListEntry& entry, bool gpuSkinning);

// The queues a node of the automatic pass belongs to, as bits: 1 solid, 2 transparent,
// 4 transparent effect. transparent(i): whether material i draws transparent.
int automaticQueues(irr::scene::ISceneNode* node, const std::function<bool(irr::u32 material)>& transparent);
} // namespace RenderLists
