/*
 * Looks up the light record or the world box of a scene node, from the engine's own data for a
 * node of engine light type and through LightSource for other nodes.
 */
#include "render/LightSource.h"

#include <ILightSceneNode.h>

using namespace irr;

LightSource* findLightSource(scene::ISceneNode* node) { return dynamic_cast<LightSource*>(node); }

const video::SLight* lightRecordOf(scene::ISceneNode* node)
{
    if (!node)
        return nullptr;
    if (node->getType() == scene::ESNT_LIGHT)
        return &static_cast<scene::ILightSceneNode*>(node)->getLightData();
    if (const LightSource* source = findLightSource(node))
        return &source->lightRecord();
    return nullptr;
}

bool lightBoxOf(scene::ISceneNode* node, core::aabbox3df& box)
{
    if (!node)
        return false;
    if (node->getType() == scene::ESNT_LIGHT) {
        box = node->getTransformedBoundingBox();
        return true;
    }
    if (const LightSource* source = findLightSource(node)) {
        box = source->influenceBox();
        return true;
    }
    // The caller's box keeps its old value here, so test the result first.
    return false;
}
