/*
 * Finds the object whose values the render pipeline reads for a scene node, and holds the state
 * shared by its callbacks. The drawn node is a plain pointer, so it must be set before a lookup
 * that starts from it. The two service objects are built on first use and shared by their callers.
 */
#include "render/ShaderOwner.h"

#include "render/MaterialSide.h"
#include "render/RenderEnvironment.h"

#include <ISceneNode.h>

using namespace irr;

namespace {
scene::ISceneNode* g_drawnNode = nullptr;
}

ShaderOwner* findShaderOwner(scene::ISceneNode* node)
{
    if (!node)
        return nullptr;
    if (auto* owner = dynamic_cast<ShaderOwner*>(node))
        return owner;
    if (node->getType() != scene::ESNT_ANIMATED_MESH)
        return nullptr;
    // Only object owners count on the way up; a grass, sky or billboard ancestor is passed over.
    for (scene::ISceneNode* up = node->getParent(); up; up = up->getParent())
        if (auto* owner = dynamic_cast<ShaderOwner*>(up); owner && owner->shaderRole() == ShaderOwner::Role::Object)
            return owner;
    return nullptr;
}

ShaderOwner* findObjectOwner(scene::ISceneNode* node)
{
    ShaderOwner* owner = findShaderOwner(node);
    return owner && owner->shaderRole() == ShaderOwner::Role::Object ? owner : nullptr;
}

void setDrawnNode(scene::ISceneNode* node) { g_drawnNode = node; }
scene::ISceneNode* getDrawnNode() { return g_drawnNode; }

RenderEnvironment& renderEnvironment()
{
    static RenderEnvironment environment;
    return environment;
}

MaterialSideServices& materialSideServices()
{
    static MaterialSideServices services;
    return services;
}
