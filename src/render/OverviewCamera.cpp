/*
 * Gives a level without a camera a view of what it shows. The scene tree is walked from the root,
 * the boxes of visible geometry are merged, and a camera is set back from the merged centre by a
 * distance that grows with the box. An active camera ends the work before the walk.
 */
#include "render/OverviewCamera.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>

using namespace irr;

namespace {

bool isDrawnGeometry(scene::ISceneNode* node)
{
    switch (node->getType()) {
    case scene::ESNT_CUBE:
    case scene::ESNT_SPHERE:
    case scene::ESNT_MESH:
    case scene::ESNT_ANIMATED_MESH:
    case scene::ESNT_BILLBOARD:
    case scene::ESNT_TERRAIN: return true;
    default: return false;
    }
}

void collectBounds(scene::ISceneNode* node, core::aabbox3df& box, bool& any)
{
    // Hidden nodes hide their children too, so the whole branch is left out.
    if (!node->isVisible())
        return;
    if (isDrawnGeometry(node)) {
        node->updateAbsolutePosition();
        const core::aabbox3df b = node->getTransformedBoundingBox();
        if (any) {
            box.addInternalBox(b);
        } else {
            // The first box replaces the caller's default cube, which merging would keep in the
            // result.
            box = b;
            any = true;
        }
    }
    for (scene::ISceneNode* child : node->getChildren())
        collectBounds(child, box, any);
}

} // namespace

scene::ICameraSceneNode* ensureOverviewCamera(scene::ISceneManager* smgr)
{
    if (!smgr)
        return nullptr;
    if (scene::ICameraSceneNode* active = smgr->getActiveCamera())
        return active;
    core::aabbox3df box(-10, -10, -10, 10, 10, 10);
    bool any = false;
    collectBounds(smgr->getRootSceneNode(), box, any);
    const core::vector3df centre = box.getCenter();
    // Half the diagonal, at least 5 for tiny levels. The default cube gives about 17.3, hence a
    // distance of about 38.
    const f32 radius = core::max_(box.getExtent().getLength() * 0.5f, 5.0f);
    // From the front, raised and to the side, far enough for the whole box to fit the view.
    const core::vector3df from = centre + core::vector3df(0.6f, 0.55f, -1.0f).normalize() * (radius * 2.2f);
    scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, from, centre, -1, true);
    camera->setName("OverviewCamera");
    camera->setIsDebugObject(true);
    camera->setFarValue(core::max_(radius * 10.0f, 3000.0f));
    return camera;
}
