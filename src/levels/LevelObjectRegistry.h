#pragma once

#include "scene/ObjectRegistry.h"

#include <irrTypes.h>

#include <vector>

class SceneObject;

// The registry of one scene manager: the id and tag look-ups of ObjectRegistry plus the
// per-kind lists that per-tick walks over cameras, characters and the like use without a search.
class LevelObjectRegistry : public ObjectRegistry
{
public:
    enum Kind
    {
        AllObjects,
        Variables,
        Cameras,
        Characters,
        Residents,
        Creatures,
        NavMeshes,
        Particles,
        ClassObjects,
        KindCount
    };

    // Appends the object to every list whose type it is or derives from.
    void addToTypeLists(SceneObject* object, irr::s32 type);
    // Removes it by moving each list's last element into its place.
    void removeFromTypeLists(SceneObject* object, irr::s32 type);
    const std::vector<SceneObject*>& getKindList(Kind kind) const { return m_kinds[kind].items(); }
    // Puts a member of the kind's list first, keeping the order of the rest, so that look-ups
    // by name find it before any other of that name. False when it is no member.
    bool moveToFront(SceneObject* object, Kind kind);
    // The first character of the list whose name is the text and that shows a mesh (a child
    // named "MeshNode"); null when none.
    SceneObject* findCharacterByName(const char* name) const;

private:
    IndexedList<SceneObject> m_kinds[KindCount];
};
