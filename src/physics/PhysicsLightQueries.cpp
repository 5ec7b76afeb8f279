/*
 * Fills a table of callbacks that answer lighting questions from physics objects and light
 * sources; the lambdas capture nothing, so each works from its arguments alone, and a node of the
 * wrong kind yields null, false or no change.
 */
#include "physics/PhysicsLightQueries.h"

#include "physics/PhysicsObject.h"
#include "render/LightManager.h"
#include "render/LightSource.h"

using namespace irr;

void fillPhysicsLightQueries(LightQueries& queries)
{
    // A physics object answers for itself and for the mesh nodes it draws with.
    queries.ownerOf = [](scene::ISceneNode* node) -> scene::ISceneNode* {
        if (auto* physics = dynamic_cast<PhysicsObject*>(node))
            return physics;
        // A null node fails the cast above and gets type 0 here, which matches neither mesh type,
        // so it ends as null without being dereferenced.
        const s32 type = node ? node->getType() : 0;
        if (type != scene::ESNT_MESH && type != scene::ESNT_ANIMATED_MESH)
            return nullptr;
        // The cast passes a null ancestor through, so a mesh under no physics object has no owner.
        return dynamic_cast<PhysicsObject*>(findSceneObjectAncestor(node, SOT_PHYSICS));
    };
    queries.objectLights = [](scene::ISceneNode* owner, core::array<scene::ISceneNode*>& included,
                              core::array<scene::ISceneNode*>& excluded) {
        auto* physics = dynamic_cast<PhysicsObject*>(owner);
        if (!physics)
            return;
        // Both loops append; entries already in the caller's arrays stay.
        for (scene::ISceneNode* light : physics->getIncludedLights())
            included.push_back(light);
        for (scene::ISceneNode* light : physics->getExcludedLights())
            excluded.push_back(light);
    };
    queries.clearObjectLights = [](scene::ISceneNode* owner) {
        if (auto* physics = dynamic_cast<PhysicsObject*>(owner))
            physics->clearLightLists();
    };
    queries.isHighPriority = [](scene::ISceneNode* light) {
        const LightSource* source = findLightSource(light);
        return source && source->isHighPriority();
    };
    queries.excludes = [](scene::ISceneNode* light, scene::ISceneNode* object) {
        LightSource* source = findLightSource(light);
        // Without a light source behind the node, nothing is excluded.
        return source && source->excludesObject(object);
    };
}
