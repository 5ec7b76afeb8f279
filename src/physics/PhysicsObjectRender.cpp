// How a physics object takes part in each frame's drawing: its mesh node goes to the scene
// manager, and its buffers with their flag words to the effect handler's lists.

#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <IMeshBuffer.h>

#include <algorithm>
#include <vector>

using namespace irr;

namespace {
EffectHandler* g_effectHandler = nullptr;

// The effect handler's pass number that sorts a node by its materials.
constexpr int AutomaticPass = 24;
} // namespace

void setObjectEffectHandler(EffectHandler* handler) { g_effectHandler = handler; }
EffectHandler* objectEffectHandler() { return g_effectHandler; }

void PhysicsObject::OnRegisterSceneNode()
{
    // An owner of merged instances draws them while it is hidden itself.
    if (!IsVisible && !m_instancedMeshNode)
        return;
    EffectHandler* effects = g_effectHandler;
    scene::ISceneNode* meshNode = getMeshNode();
    const bool drawnMerged = registerInstancing(meshNode);
    auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(meshNode);
    scene::IMesh* mesh = animated && animated->getMesh() ? animated->getMesh()->getMesh(0) : nullptr;

    // The lists take one flag word and one buffer per material.
    std::vector<u32> flags;
    std::vector<scene::IMeshBuffer*> buffers;
    if (mesh) {
        if (m_look.flagWords.size() != meshNode->getMaterialCount())
            updateMaterials(true);
        const u32 count = std::min<u32>(mesh->getMeshBufferCount(), meshNode->getMaterialCount());
        for (u32 i = 0; i < count; ++i) {
            flags.push_back(static_cast<u32>(std::max(0, m_look.flagWords[i])));
            buffers.push_back(mesh->getMeshBuffer(i));
        }
    }
    // A node scaled to nothing would only cost a draw.
    const bool drawable = meshNode && meshNode->getScale().X > 0.00001f;
    if (effects && drawable && !drawnMerged && m_render.castShadow && !buffers.empty())
        effects->addShadowMeshBuffers(this, meshNode, flags.data(), buffers.data(), static_cast<u32>(buffers.size()));
    if (effects && m_render.outlineColor.getAlpha() != 0)
        effects->addScreenTextureObject(this);

    for (scene::ISceneNode* child : Children) {
        if ((child == meshNode && drawnMerged) || (!IsVisible && child != m_ignoreNode))
            continue;
        if (child == meshNode && effects && m_render.renderTopLayer) {
            if (drawable && meshNode->isVisible()) {
                effects->registerNodeForRendering(meshNode, AutomaticPass);
                if (!buffers.empty())
                    effects->addDepthMeshBuffers(meshNode, flags.data(), buffers.data(),
                                                 static_cast<u32>(buffers.size()), 1.0f, true);
            }
            continue;
        }
        child->OnRegisterSceneNode();
    }
    if (effects && (m_materialOverride == MO_RIVER || m_materialOverride == MO_OCEAN))
        effects->addRefractiveObject(this);
}
