#pragma once

#include "core/util/IndexedList.h"
#include "scene/ObjectReference.h"

#include <irrTypes.h>

#include <map>
#include <vector>

namespace irr::scene {
class ISceneNode;
}
class SceneObject;

// The look-up tables of one id space: the level's, or one class instance's, so that every
// instance of a class can reuse the same ids. Which object answers to an id, which ids were
// already reported missing, the objects of each tag, the variables, and every member.
class ObjectRegistry
{
public:
    ObjectRegistry() = default;
    ~ObjectRegistry() { clear(); }
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    // Enters current and its descendants (not the insides of other class instances); the
    // first registration of an id wins, children before their parent.
    void registerIds(irr::scene::ISceneNode* root, irr::scene::ISceneNode* current);
    // Empties the id map and the missing ids, then registers from root (the scene root when null).
    void rebuildIds(irr::scene::ISceneNode* root, irr::scene::ISceneNode* sceneRoot = nullptr);
    // The id's entry names no object any more; the id stays taken until the next rebuild.
    void unregisterId(SceneObject* object);
    // typeFilter 0 = any type. A miss is reported once (unless quiet) and gives null.
    SceneObject* findObjectById(irr::s32 id, irr::s32 typeFilter, irr::scene::ISceneNode* context = nullptr);
    SceneObject* findObjectByIdOfType(irr::s32 id, irr::s32 typeId) { return findObjectById(id, typeId); }
    SceneObject* reportMissingId(irr::s32 id, irr::scene::ISceneNode* context);
    bool hasIdEntry(irr::s32 id) const { return m_idMap.count(id) != 0; }

    void addObject(SceneObject* object);
    void removeObject(SceneObject* object);
    void clearObjectLists();
    void collectObjects(SceneObject* root);

    // Tag lists hold each object once and take it in and out in constant time. The index of
    // the object in the tag's list.
    irr::s32 addToTagList(SceneObject* object, irr::s32 tagId);
    void addToTagLists(SceneObject* object);
    // One tag taken off: the list's last object moves into the gap.
    void removeFromTagList(SceneObject* object, irr::s32 tagId);
    // Every tag of a departing object: the others keep their order.
    void removeFromTagLists(SceneObject* object);
    void clear();

    void setQuietMissingIds(bool quiet) { m_quietMissingIds = quiet; }
    bool isQuietMissingIds() const { return m_quietMissingIds; }
    // Empty for a tag id without a list.
    const std::vector<SceneObject*>& getTagList(irr::s32 tagId) const;
    irr::u32 getTagListCount() const { return static_cast<irr::u32>(m_tagLists.size()); }
    std::vector<SceneObject*>& getVariables() { return m_variables; }
    const std::vector<SceneObject*>& getObjects() const { return m_objects.items(); }

private:
    void collectBelow(irr::scene::ISceneNode* node);

    bool m_quietMissingIds = false;
    std::map<irr::s32, SceneObjectHandle> m_idMap;
    std::map<irr::s32, irr::s32> m_missingIds;
    IndexedList<SceneObject>& tagList(irr::s32 tagId);

    std::vector<IndexedList<SceneObject>*> m_tagLists; // owned
    std::vector<SceneObject*> m_variables;
    IndexedList<SceneObject> m_objects;
};

// While above 0, no registry reports or remembers a missing id. Raised around look-ups that
// are expected to miss.
extern irr::s32 quietLookupDepth;

struct QuietLookup
{
    QuietLookup() { ++quietLookupDepth; }
    ~QuietLookup() { --quietLookupDepth; }
    QuietLookup(const QuietLookup&) = delete;
    QuietLookup& operator=(const QuietLookup&) = delete;
};

// The id space a ClassObject owns, or null for anything else.
ObjectRegistry* getOwnClassRegistry(SceneObject* classObject);
// The registry of a class instance, or null when the class has none (no class system yet).
ObjectRegistry* getClassRegistry(SceneObject* classObject);
// The level-wide registry, or null while no level manager exists.
ObjectRegistry* getLevelRegistry();
// Look-up inside one class instance (misses are never reported: class registries are quiet).
SceneObject* findChildById(SceneObject* classObject, irr::s32 id, irr::s32 typeFilter);
