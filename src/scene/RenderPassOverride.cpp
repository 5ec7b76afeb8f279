/*
 * Holds one process-wide render pass that, while set, wins over the scene manager's own.
 */
#include "scene/RenderPassOverride.h"

using namespace irr;

namespace {

// Main thread only, like every draw.
scene::E_SCENE_NODE_RENDER_PASS g_override = scene::ESNRP_NONE;

} // namespace

scene::E_SCENE_NODE_RENDER_PASS getRenderPassOverride() { return g_override; }

// Returning the replaced pass lets a caller put it back afterwards, so overrides can nest.
scene::E_SCENE_NODE_RENDER_PASS setRenderPassOverride(scene::E_SCENE_NODE_RENDER_PASS pass)
{
    const scene::E_SCENE_NODE_RENDER_PASS previous = g_override;
    g_override = pass;
    return previous;
}

scene::E_SCENE_NODE_RENDER_PASS currentRenderPass(const scene::ISceneManager* manager)
{
    if (g_override != scene::ESNRP_NONE)
        return g_override;
    return manager ? manager->getSceneNodeRenderPass() : scene::ESNRP_NONE;
}
