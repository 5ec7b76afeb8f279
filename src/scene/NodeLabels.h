#pragma once

// Readable labels for scene objects (log lines, editor lists) and run-time object numbers.

#include <irrString.h>

#include <irrTypes.h>

namespace irr {
namespace scene {
class ISceneNode;
}
} // namespace irr
class SceneObject;

// The ClassObject a scene object sits in; null at top level and for engine nodes.
irr::scene::ISceneNode* getEnclosingClass(irr::scene::ISceneNode* node);

// The node's name, or "(" + its type name with a capital first letter + ")" when unnamed.
void appendSceneNodeName(irr::core::stringc& text, irr::scene::ISceneNode* node);
// Name, then "_" and the id when forced or above 0.
void appendSceneNodeLabel(irr::core::stringc& text, irr::scene::ISceneNode* node, bool forceId);
// Name, "_", the enclosing ClassObjects' ids innermost first each followed by ".", then the id.
void appendSceneNodeLabelWithClasses(irr::core::stringc& text, irr::scene::ISceneNode* node, bool forceId);
// Main thread only (one shared scratch text).
irr::core::stringc getSceneNodeLabel(irr::scene::ISceneNode* node, bool forceId);
// "@" + enclosing ClassObject ids outermost first + the node's id, joined with "."; nothing
// for a node without id.
void appendObjectReferenceText(irr::scene::ISceneNode* node, irr::core::stringc& text);

// Numbers for objects that need an id at run time; main thread only.
unsigned int nextUniqueNumber();

// Gives an object an id while a level is edited or baked, through the level manager: the first
// free id at or above requestedId (the object's own id when -1), registered in its scope;
// -1 when none was wanted. While the game runs, or without a level manager: 0, nothing changes.
irr::s32 registerObjectId(SceneObject* object, irr::s32 requestedId);
// An object without an id (0 or -1) gets the first free one from the spawned-object range and
// is registered; one with an id is left alone.
void assignIdIfMissing(SceneObject* object);
