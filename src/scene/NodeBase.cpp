#include "scene/NodeBaseImpl.h"

#include <cstddef>
#include <typeinfo>

const irr::c8* const automaticCullingLiterals[] = {
    "false", "box", "frustum_box", "frustum_sphere", "occ_query", "cone_sphere", nullptr,
};

namespace {

// The cross-cast from a node to its extensions is the slowest cast there is, and every
// transform update and child insertion asks it, for the same few node classes each time.
// Where the extensions sit relative to the node depends only on the node's complete class, so
// the answer found once per class is kept (per thread, so without a lock; a class that is not
// kept only costs the cast).
struct ExtensionsOffset
{
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool present = false;
};

NodeExtensions* findExtensions(irr::scene::ISceneNode* node)
{
    constexpr unsigned kKept = 8;
    thread_local ExtensionsOffset kept[kKept];
    thread_local unsigned nextSlot = 0;
    const std::type_info* type = &typeid(*node);
    for (const ExtensionsOffset& k : kept)
        if (k.type == type)
            return k.present ? reinterpret_cast<NodeExtensions*>(reinterpret_cast<char*>(node) + k.offset) : nullptr;
    NodeExtensions* extensions = dynamic_cast<NodeExtensions*>(node);
    ExtensionsOffset& slot = kept[nextSlot++ % kKept];
    slot.type = type;
    slot.present = extensions != nullptr;
    slot.offset = extensions ? reinterpret_cast<char*>(extensions) - reinterpret_cast<char*>(node) : 0;
    return extensions;
}

} // namespace

NodeExtensions* nodeExtensions(irr::scene::ISceneNode* node) { return node ? findExtensions(node) : nullptr; }

const NodeExtensions* nodeExtensions(const irr::scene::ISceneNode* node)
{
    return node ? findExtensions(const_cast<irr::scene::ISceneNode*>(node)) : nullptr;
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
