/*
 * Sets up the entries of the depth and shadow lists and decides queue membership. depthVariant and
 * alphaMode reduce a flag word to two small numbers, and sort orders a list by those numbers as
 * stored in the entries, so both must be filled in before sorting. fillCulling resets a shadow
 * entry's culling record and may also fill in a missing owner. automaticQueues stands apart and
 * looks only at a node's materials.
 */
#include "render/RenderLists.h"

#include "render/ShaderCatalogue.h"
#include "render/ShaderOwner.h"

#include <ISceneNode.h>

#include <algorithm>

using namespace irr;

// Instancing is tested before skinning, and skinning before wind and grass. Grass with wind and
// transparency gives 21, or 22 once instanced; a skinned word with wind gives 12 or 13 and the
// wind is dropped.
int RenderLists::depthVariant(u32 flags)
{
    const bool alpha = flags & (ShaderFlag::Transparency | ShaderFlag::TransparencyRef);
    const bool grass = flags & ShaderFlag::Grass;
    const bool wind = flags & ShaderFlag::Wind;
    if (flags & ShaderFlag::Instancing) {
        if (wind)
            return grass ? (alpha ? 22 : 24) : (alpha ? 17 : 16);
        return alpha ? 15 : 14;
    }
    if (flags & ShaderFlag::Skinning)
        return alpha ? 13 : 12;
    if (wind)
        return grass ? (alpha ? 21 : 23) : (alpha ? 19 : 18);
    if (grass)
        return 20;
    return alpha ? 11 : 10;
}

// Terrain wins when Transparency is set too. TransparencyRef alone gives 0, though depthVariant
// counts it as alpha.
int RenderLists::alphaMode(u32 flags)
{
    if (flags & ShaderFlag::Terrain)
        return 1;
    return (flags & ShaderFlag::Transparency) ? 2 : 0;
}

void RenderLists::sort(std::vector<RenderListEntry>& list)
{
    std::sort(list.begin(), list.end(), [](const RenderListEntry& a, const RenderListEntry& b) {
        return a.alphaMode != b.alphaMode ? a.alphaMode < b.alphaMode : a.variant < b.variant;
    });
}

void RenderLists::fillCulling(RenderListEntry& entry, bool gpuSkinning)
{
    CullingRecord& c = entry.culling;
    c = CullingRecord();
    c.valid = 1;
    ShaderOwner* sceneOwner = findShaderOwner(entry.sceneNode);
    if (!entry.node && sceneOwner && sceneOwner->shaderRole() == ShaderOwner::Role::Grass) {
        c.value = sceneOwner->shaderValue();
        c.grass = 1;
    }
    if (!entry.owner) {
        scene::ISceneNode* from = entry.node ? entry.node : entry.sceneNode;
        // The nearest ancestor in the Object role becomes the owner, starting from the parent; the
        // scene node's own owner is only the fallback.
        for (scene::ISceneNode* up = from ? from->getParent() : nullptr; up && !entry.owner; up = up->getParent())
            if (auto* owner = dynamic_cast<ShaderOwner*>(up); owner && owner->shaderRole() == ShaderOwner::Role::Object)
                entry.owner = owner;
        if (!entry.owner && sceneOwner && sceneOwner->shaderRole() == ShaderOwner::Role::Object)
            entry.owner = sceneOwner;
    }
    if (ShaderOwner* owner = entry.owner) {
        c.value = owner->shaderValue();
        if (owner->isInstanceMember())
            c.valid = 0;
        if (owner->hasWindOverride()) {
            c.wind = 1;
            if (owner->boundType() == 7)
                c.grass = 1;
        }
        c.further = owner->furtherFlag() ? 1 : 0;
        c.instanced = owner->hasInstancedNode() && (entry.flags & ShaderFlag::Instancing) ? 1 : 0;
        // Size 20 with 5 instances still counts as small; with 6 instances it does not.
        c.small = owner->renderSizeValue() <= 20.0f && owner->instanceCount() < 6 ? 1 : 0;
        u32 joints = 0;
        owner->skinningMatrices(joints);
        c.skinned = joints > 0 && gpuSkinning ? 1 : 0;
    }
    // Grass culls its own patches: its node's box is only a placeholder and says nothing of
    // where the blades stand.
    const bool grassObject = sceneOwner && sceneOwner->shaderRole() == ShaderOwner::Role::Grass;
    if (entry.sceneNode && !grassObject) {
        c.worldBox = entry.sceneNode->getTransformedBoundingBox();
        c.hasWorldBox = 1;
    }
}

int RenderLists::automaticQueues(scene::ISceneNode* node, const std::function<bool(u32 material)>& transparent)
{
    if (!node)
        return 0;
    bool opaque = false, seeThrough = false, allWriteDepth = true;
    for (u32 i = 0; i < node->getMaterialCount() && !(opaque && seeThrough); ++i) {
        if (transparent(i))
            seeThrough = true;
        else
            opaque = true;
        if (!node->getMaterial(i).ZWriteEnable)
            allWriteDepth = false;
    }
    // One opaque and one transparent material give 1 + 2 = 3 while both write depth, and 1 + 4 = 5
    // when neither does.
    int queues = opaque ? 1 : 0;
    if (seeThrough)
        queues |= allWriteDepth ? 2 : 4;
    return queues;
}
