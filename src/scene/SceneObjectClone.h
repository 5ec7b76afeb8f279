#pragma once

// The clone that level object types share, for their clone overrides' source files.

#include "scene/NodeLabels.h"
#include "scene/SceneObject.h"

#include <utility>

// What every level object's clone does: the copy is made under newParent in newManager (the
// source's own when null) with the source's id (and any further constructor arguments), takes
// a free id of its own while a level is edited or baked, copies the engine members and clones
// the children and animators. copyState then copies what is the type's own; the free id is set
// again after it, since attributes read there bring the source's id back. The parent holds the
// copy; without one the caller gets the only reference.
template <class T, class CopyState, class... ConstructorArguments>
T* cloneAs(T& source, irr::scene::ISceneNode* newParent, irr::scene::ISceneManager* newManager, CopyState&& copyState,
           ConstructorArguments&&... constructorArguments)
{
    irr::scene::ISceneNode* parent = newParent ? newParent : source.getParent();
    irr::scene::ISceneManager* manager = newManager ? newManager : source.getSceneManager();
    T* copy = new T(parent, manager, source.getID(), std::forward<ConstructorArguments>(constructorArguments)...);
    const irr::s32 newId = registerObjectId(copy, -1);
    copy->cloneMembers(&source, manager);
    copyState(*copy);
    if (newId != 0)
        copy->setID(newId);
    if (parent)
        copy->drop();
    return copy;
}

// The same for a type with nothing of its own to copy.
template <class T>
T* cloneAs(T& source, irr::scene::ISceneNode* newParent, irr::scene::ISceneManager* newManager)
{
    return cloneAs(source, newParent, newManager, [](T&) {});
}
