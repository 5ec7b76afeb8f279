/*
 * Turns a scene node into text, as a readable label or as a reference made of ids, and hands out
 * object ids and unique numbers. The label functions build on appendSceneNodeName; the forms with
 * classes also climb through getEnclosingClass until it gives null. Text is added to what the
 * caller passes in, and a null node adds nothing. Id registration goes through optional hooks in
 * sceneServices.
 */
#include "scene/NodeLabels.h"

#include "core/RunState.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeFactory.h>

#include <cstring>
#include <vector>

namespace {

// Starts one below the first number handed out.
unsigned int uniqueNumberCounter = 60708090u;

void appendInt(irr::core::stringc& text, int value) { text += irr::core::stringc(value); }

} // namespace

irr::scene::ISceneNode* getEnclosingClass(irr::scene::ISceneNode* node)
{
    SceneObject* object = isSceneObjectType(node);
    return object ? object->getEnclosingClass() : nullptr;
}

void appendSceneNodeName(irr::core::stringc& text, irr::scene::ISceneNode* node)
{
    if (!node)
        return;
    const char* name = node->getName();
    if (name && name[0]) {
        text += name;
        return;
    }
    // Type names are short identifiers; 64 characters hold any of them.
    char typeName[64] = {};
    // The type name comes from the second registered factory. With fewer than two, or a type it
    // has no name for, the result is "()".
    irr::scene::ISceneManager* smgr = node->getSceneManager();
    irr::scene::ISceneNodeFactory* factory =
        (smgr && smgr->getRegisteredSceneNodeFactoryCount() > 1) ? smgr->getSceneNodeFactory(1) : nullptr;
    if (factory) {
        const char* found = factory->getCreateableSceneNodeTypeName(node->getType());
        if (found) {
            // At most 63 characters are copied; the zeroed array supplies the terminator.
            std::strncpy(typeName, found, sizeof(typeName) - 1);
            if (typeName[0] >= 'a' && typeName[0] <= 'z')
                typeName[0] = static_cast<char>(typeName[0] - 'a' + 'A');
        }
    }
    text += "(";
    text += typeName;
    text += ")";
}

void appendSceneNodeLabel(irr::core::stringc& text, irr::scene::ISceneNode* node, bool forceId)
{
    if (!node)
        return;
    appendSceneNodeName(text, node);
    // A node named Door with id 12 gives Door_12; with id 0 or -1 it stays Door unless forceId is
    // set.
    if (forceId || node->getID() > 0) {
        text += "_";
        appendInt(text, node->getID());
    }
}

void appendSceneNodeLabelWithClasses(irr::core::stringc& text, irr::scene::ISceneNode* node, bool forceId)
{
    if (!node)
        return;
    appendSceneNodeName(text, node);
    text += "_";
    // Goes from the innermost class outwards: Door with id 5 in class 20, itself inside class 30,
    // gives Door_20.30.5.
    for (irr::scene::ISceneNode* cls = getEnclosingClass(node); cls; cls = getEnclosingClass(cls)) {
        appendInt(text, cls->getID());
        text += ".";
    }
    if (forceId || node->getID() > 0)
        appendInt(text, node->getID());
}

irr::core::stringc getSceneNodeLabel(irr::scene::ISceneNode* node, bool forceId)
{
    static irr::core::stringc label;
    label = "";
    appendSceneNodeLabel(label, node, forceId);
    return label;
}

void appendObjectReferenceText(irr::scene::ISceneNode* node, irr::core::stringc& text)
{
    if (!node)
        return;
    const int id = node->getID();
    if (id == 0 || id == -1)
        return;
    std::vector<int> classIds;
    for (irr::scene::ISceneNode* cls = getEnclosingClass(node); cls; cls = getEnclosingClass(cls))
        classIds.push_back(cls->getID());
    text += "@";
    // Here the outermost class comes first: the same node becomes @30.20.5.
    for (auto it = classIds.rbegin(); it != classIds.rend(); ++it) {
        appendInt(text, *it);
        text += ".";
    }
    appendInt(text, id);
}

unsigned int nextUniqueNumber() { return ++uniqueNumberCounter; }

irr::s32 registerObjectId(SceneObject* object, irr::s32 requestedId)
{
    // 0 means that nothing was registered, as is the case for every call while the game runs.
    if (!object || runState().runtimeActive || !sceneServices().registerObjectId)
        return 0;
    return sceneServices().registerObjectId(object, requestedId);
}

void assignIdIfMissing(SceneObject* object)
{
    // Both 0 and -1 count as missing; an object with another id keeps it.
    if (!object || (object->getID() != 0 && object->getID() != -1))
        return;
    if (sceneServices().registerSpawnedObject)
        sceneServices().registerSpawnedObject(object);
}
