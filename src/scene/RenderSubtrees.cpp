/*
 * Decides, children first, which scene objects need to pass drawing on to their children. The
 * public walk starts at the root's children, so the root's own flag stays as it was, and each
 * recursive result feeds the decision for the parent.
 */
#include "scene/RenderSubtrees.h"

#include "scene/SceneObject.h"

#include <ISceneNode.h>

using namespace irr;

bool isDrawingSceneObjectType(s32 type)
{
    static constexpr s32 kDrawingTypes[] = {SOT_PHYSICS,  SOT_WAYPOINT, SOT_BILLBOARD, SOT_CAMERA, SOT_LIGHT,
                                            SOT_PARTICLE, SOT_SKYBOX,   SOT_GRASS,     SOT_TEXT};
    for (s32 drawing : kDrawingTypes)
        if (isTypeDerived(type, drawing))
            return true;
    return false;
}

namespace {

// Post-order, so that each node is visited once however deep the level is.
bool markNode(scene::ISceneNode* node)
{
    bool below = false;
    // The call stands left of the || so that a drawing sibling found earlier cannot short-circuit
    // it and leave this child's subtree unmarked.
    for (scene::ISceneNode* child : node->getChildren())
        below = markNode(child) || below;
    auto* object = dynamic_cast<SceneObject*>(node);
    if (!object)
        return true;
    const bool draws = below || isDrawingSceneObjectType(object->getTypeId());
    if (!object->isDebugObject()) {
        if (draws)
            object->setRenderEnabled(true);
        else
            object->clearRenderForEmptySubtree();
    }
    return draws;
}

} // namespace

bool markRenderSubtrees(scene::ISceneNode* root)
{
    if (!root)
        return false;
    bool below = false;
    for (scene::ISceneNode* child : root->getChildren())
        below = markNode(child) || below;
    return below;
}
