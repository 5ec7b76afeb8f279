#include "gameplay/CreatureServices.h"

#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <ISceneNode.h>

CreatureServices& creatureServices()
{
    static CreatureServices services;
    return services;
}

namespace {

// Depth first, children in their order: the first creature of the first branch that has one.
// Engine nodes between are walked through as well.
SceneObject* findCreatureInSubtree(irr::scene::ISceneNode* node)
{
    if (!node)
        return nullptr;
    if (SceneObject* creature = sceneObjectCast(node, SOT_MUNCHKITS))
        return creature;
    for (irr::scene::ISceneNode* child : node->getChildren())
        if (SceneObject* found = findCreatureInSubtree(child))
            return found;
    return nullptr;
}

} // namespace

SceneObject* findCreatureAtOrBelow(SceneObject* object) { return findCreatureInSubtree(object); }
