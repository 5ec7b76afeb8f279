/*
 * Sorts scene objects into per-kind lists by type derivation, so one object can sit in several,
 * while the name search walks the character list in order and returns the first match.
 */
#include "levels/LevelObjectRegistry.h"

#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <cstring>

namespace {

// Indexed by Kind, so the order must follow the enum; the -1 for AllObjects is never read, because
// belongs() accepts that kind first.
const irr::s32 kKindTypes[LevelObjectRegistry::KindCount] = {
    -1, SOT_VARIABLE, SOT_CAMERA, SOT_CHARACTER, SOT_BLORVIN, SOT_MUNCHKITS, SOT_NAV_MESH, SOT_PARTICLE, SOT_CLASS};

bool belongs(int kind, irr::s32 type)
{
    return kind == LevelObjectRegistry::AllObjects || isTypeDerived(type, kKindTypes[kind]);
}

} // namespace

void LevelObjectRegistry::addToTypeLists(SceneObject* object, irr::s32 type)
{
    if (!object)
        return;
    for (int kind = 0; kind < KindCount; ++kind)
        if (belongs(kind, type))
            m_kinds[kind].add(object);
}

void LevelObjectRegistry::removeFromTypeLists(SceneObject* object, irr::s32 type)
{
    // The type is not consulted: every list is tried. Removing A from A, B, C leaves C, B.
    for (int kind = 0; kind < KindCount; ++kind)
        m_kinds[kind].removeBySwap(object);
}

bool LevelObjectRegistry::moveToFront(SceneObject* object, Kind kind)
{
    IndexedList<SceneObject>& list = m_kinds[kind];
    if (!list.contains(object))
        return false;
    if (list.items().front() == object)
        return true;
    // A copy, since clear() empties the list being walked; moving C in A, B, C gives C, A, B.
    const std::vector<SceneObject*> rest = list.items();
    list.clear();
    list.add(object);
    for (SceneObject* member : rest)
        if (member != object)
            list.add(member);
    return true;
}

SceneObject* LevelObjectRegistry::findCharacterByName(const char* name) const
{
    if (!name)
        return nullptr;
    for (SceneObject* character : getKindList(Characters)) {
        if (std::strcmp(character->getName(), name) != 0)
            continue;
        // Only direct children count; a namesake without the mesh is passed over and the search
        // goes on.
        for (irr::scene::ISceneNode* child : character->getChildren())
            if (std::strcmp(child->getName(), "MeshNode") == 0)
                return character;
    }
    return nullptr;
}
