#pragma once

// The stock scene manager tells nodes which pass it draws only from inside drawAll and has no
// setter. Code that draws nodes by itself (overlays after the frame) sets this override so the
// nodes draw as in that pass; 0 (ESNRP_NONE) leaves the scene manager's pass in force.

#include <ISceneManager.h>

irr::scene::E_SCENE_NODE_RENDER_PASS getRenderPassOverride();
// Answers the override it replaced, for the caller to put back.
irr::scene::E_SCENE_NODE_RENDER_PASS setRenderPassOverride(irr::scene::E_SCENE_NODE_RENDER_PASS pass);
// The override when one is set, else the manager's pass (ESNRP_NONE without a manager).
irr::scene::E_SCENE_NODE_RENDER_PASS currentRenderPass(const irr::scene::ISceneManager* manager);
