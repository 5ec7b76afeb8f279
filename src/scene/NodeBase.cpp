#include "scene/NodeBaseImpl.h"

const irr::c8* const automaticCullingLiterals[] = {
    "false", "box", "frustum_box", "frustum_sphere", "occ_query", "cone_sphere", nullptr,
};

NodeExtensions* nodeExtensions(irr::scene::ISceneNode* node)
{
    return dynamic_cast<NodeExtensions*>(node);
}

const NodeExtensions* nodeExtensions(const irr::scene::ISceneNode* node)
{
    return dynamic_cast<const NodeExtensions*>(node);
}

bool isIdentityExactly(const irr::core::matrix4& m)
{
    // The translation row differs most often, so it is compared first.
    if (m[12] != 0.f || m[13] != 0.f || m[14] != 0.f)
        return false;
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.f : 0.f))
            return false;
    return true;
}

bool isNodeTransformed(const irr::scene::ISceneNode* node)
{
    if (!node)
        return false;
    if (const NodeExtensions* ext = nodeExtensions(node))
        return ext->isTransformed();
    return !isIdentityExactly(node->getAbsoluteTransformation());
}

template class NodeBase<irr::scene::ISceneNode>;
