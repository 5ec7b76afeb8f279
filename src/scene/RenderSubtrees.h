#pragma once

#include <irrTypes.h>

namespace irr::scene {
class ISceneNode;
}

// Whether a scene object of the type (or of a type derived from it) draws something itself:
// physics, waypoint, billboard, camera, light, particle, skybox, grass and text objects.
bool isDrawingSceneObjectType(irr::s32 type);

// After a level load: every scene object below the root that is not a debug object gets its
// render-children flag set when it or anything below it may draw, and cleared otherwise, so
// that registering for drawing skips the subtrees with nothing to draw. Nodes the engine makes
// (meshes, cubes, billboards) are not scene objects and always count as drawing. Returns
// whether anything below the root may draw.
bool markRenderSubtrees(irr::scene::ISceneNode* root);
