/*
 * Keeps, for one class instance or for the level, a map from ids to scene objects, the member
 * objects with a separate list of the variables among them, and one object list per tag. The free
 * functions choose the registry to ask and return null when there is none. rebuildIds and
 * collectObjects fill the map and the lists by walking the node tree, and neither goes into nested
 * class instances, whose members belong to other registries.
 */
#include "scene/ObjectRegistry.h"

#include "scene/ClassObject.h"

#include "core/RunState.h"

#include "core/log/Log.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"

#include <ISceneManager.h>
#include <ISceneNode.h>

#include <algorithm>
#include <cstdio>

using namespace irr;

// While this is above 0, a missing id is neither logged nor remembered, so a later lookup that is
// not quiet can still report it.
s32 quietLookupDepth = 0;

namespace {

const std::vector<SceneObject*> kNoObjects;

bool isClassNode(scene::ISceneNode* node) { return sceneObjectCast(node, SOT_CLASS) != nullptr; }

bool removeFirst(std::vector<SceneObject*>& list, SceneObject* object)
{
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

bool runtimeActive() { return runState().runtimeActive; }

} // namespace

ObjectRegistry* getOwnClassRegistry(SceneObject* classObject)
{
    auto* cls = dynamic_cast<ClassObject*>(classObject);
    return cls ? &cls->getRegistry() : nullptr;
}

ObjectRegistry* getClassRegistry(SceneObject* classObject)
{
    // A class instance owns its id space; the hook answers for stand-ins that do not.
    if (ObjectRegistry* own = getOwnClassRegistry(classObject))
        return own;
    return classObject && sceneServices().getClassRegistry ? sceneServices().getClassRegistry(classObject) : nullptr;
}

ObjectRegistry* getLevelRegistry()
{
    return sceneServices().getLevelRegistry ? sceneServices().getLevelRegistry() : nullptr;
}

SceneObject* findChildById(SceneObject* classObject, s32 id, s32 typeFilter)
{
    ObjectRegistry* registry = getClassRegistry(classObject);
    return registry ? registry->findObjectById(id, typeFilter, classObject) : nullptr;
}

// ---- ids ---------------------------------------------------------------------------------------

void ObjectRegistry::registerIds(scene::ISceneNode* root, scene::ISceneNode* current)
{
    if (!current)
        return;
    // A nested class instance registers its own id here but not those of its members. Children go
    // before their parent, so if a node and its child both have id 5, the child keeps it.
    if (current == root || !isClassNode(current))
        for (scene::ISceneNode* child : current->getChildren())
            registerIds(root, child);
    const s32 id = current->getID();
    if (id == 0 || id == -1)
        return;
    SceneObject* object = isSceneObjectType(current);
    if (!object)
        return; // engine nodes answer to no id of the level
    if (m_idMap.count(id))
        return; // the first registration wins
    m_idMap.emplace(id, SceneObjectHandle(object));
}

void ObjectRegistry::rebuildIds(scene::ISceneNode* root, scene::ISceneNode* sceneRoot)
{
    m_idMap.clear();
    // Forgetting the reported ids lets a miss be logged again after the rebuild.
    m_missingIds.clear();
    scene::ISceneNode* start = root ? root : sceneRoot;
    registerIds(start, start);
}

void ObjectRegistry::unregisterId(SceneObject* object)
{
    if (!object)
        return;
    const s32 id = object->getID();
    if (id == 0 || id == -1)
        return;
    auto it = m_idMap.find(id);
    // The entry stays with an empty handle, so later lookups of this id return null without
    // reporting it as missing.
    if (it != m_idMap.end())
        it->second.reset();
}

SceneObject* ObjectRegistry::findObjectById(s32 id, s32 typeFilter, scene::ISceneNode* context)
{
    if (id == 0 || id == -1)
        return nullptr;
    auto it = m_idMap.find(id);
    if (it == m_idMap.end()) {
        if (!m_quietMissingIds && runtimeActive())
            reportMissingId(id, context);
        return nullptr;
    }
    SceneObject* candidate = it->second.get();
    // A wrong type gives null without a report, because the id itself does exist.
    if (candidate && typeFilter != 0 && !isTypeDerived(candidate->getType(), typeFilter))
        return nullptr;
    return candidate;
}

SceneObject* ObjectRegistry::reportMissingId(s32 id, scene::ISceneNode* context)
{
    if (m_missingIds.count(id))
        return nullptr;
    if (quietLookupDepth == 0) {
        m_missingIds.emplace(id, id);
        char line[64];
        // The text takes 36 characters and a 32-bit id at most 11, so the line fits the buffer
        // with its ending zero.
        std::snprintf(line, sizeof(line), "ERROR: Could not find SceneNode ID: %d", id);
        if (context)
            logWithObject(line, context);
        else
            logConcat(line, nullptr);
    }
    return nullptr;
}

// ---- member lists --------------------------------------------------------------------------------

void ObjectRegistry::addObject(SceneObject* object)
{
    if (!object)
        return;
    m_objects.add(object);
    // Variables are listed a second time on their own; the search keeps one that is added again
    // from appearing there twice.
    if (isTypeDerived(object->getType(), SOT_VARIABLE)
        && std::find(m_variables.begin(), m_variables.end(), object) == m_variables.end())
        m_variables.push_back(object);
}

void ObjectRegistry::removeObject(SceneObject* object)
{
    m_objects.remove(object);
    removeFirst(m_variables, object);
}

void ObjectRegistry::clearObjectLists()
{
    m_objects.clear();
    m_variables.clear();
}

void ObjectRegistry::collectObjects(SceneObject* root)
{
    clearObjectLists();
    if (!root)
        return;
    addObject(root);
    collectBelow(root);
}

void ObjectRegistry::collectBelow(scene::ISceneNode* node)
{
    // Nested class instances keep their members in their own registries.
    for (scene::ISceneNode* child : node->getChildren()) {
        // The nested instance itself is left out as well, although registerIds does record its id.
        // Engine nodes are not listed, but the walk goes on below them.
        if (isClassNode(child))
            continue;
        if (SceneObject* object = isSceneObjectType(child))
            addObject(object);
        collectBelow(child);
    }
}

// ---- tags ----------------------------------------------------------------------------------------

IndexedList<SceneObject>& ObjectRegistry::tagList(s32 tagId)
{
    // Creates the missing lists so that the tag id is the index: id 3 in an empty registry makes
    // four lists. tagId must not be negative, as the cast would turn it into a huge count; the
    // callers check that first.
    while (m_tagLists.size() <= static_cast<size_t>(tagId))
        m_tagLists.push_back(new IndexedList<SceneObject>());
    return *m_tagLists[static_cast<size_t>(tagId)];
}

s32 ObjectRegistry::addToTagList(SceneObject* object, s32 tagId)
{
    if (tagId < 0)
        return -1;
    IndexedList<SceneObject>& list = tagList(tagId);
    if (!object)
        return -1;
    list.add(object);
    return static_cast<s32>(list.indexOf(object));
}

void ObjectRegistry::addToTagLists(SceneObject* object)
{
    if (!object)
        return;
    // An object re-parented into a class it already lists stays listed once.
    for (s32 tagId : object->getTagIds())
        if (tagId >= 0)
            tagList(tagId).add(object);
}

void ObjectRegistry::removeFromTagList(SceneObject* object, s32 tagId)
{
    if (tagId < 0 || static_cast<size_t>(tagId) >= m_tagLists.size())
        return;
    m_tagLists[static_cast<size_t>(tagId)]->removeBySwap(object);
    static TagRef elements;
    if (tagId == elements.get("Elements") && sceneServices().setElementsDirty)
        sceneServices().setElementsDirty();
}

void ObjectRegistry::removeFromTagLists(SceneObject* object)
{
    if (!object)
        return;
    for (s32 tagId : object->getTagIds())
        if (tagId >= 0 && static_cast<size_t>(tagId) < m_tagLists.size())
            m_tagLists[static_cast<size_t>(tagId)]->remove(object);
}

const std::vector<SceneObject*>& ObjectRegistry::getTagList(s32 tagId) const
{
    if (tagId < 0 || static_cast<size_t>(tagId) >= m_tagLists.size())
        return kNoObjects;
    // The result refers to the live list, so it follows later changes and must not be kept past
    // clear(), which deletes the list.
    return m_tagLists[static_cast<size_t>(tagId)]->items();
}

void ObjectRegistry::clear()
{
    // The registry owns these lists but not the objects in them. Ids and member lists stay;
    // rebuildIds and clearObjectLists empty those.
    for (IndexedList<SceneObject>* list : m_tagLists)
        delete list;
    m_tagLists.clear();
}
