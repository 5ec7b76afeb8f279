#pragma once

// Readable labels for scene objects (log lines, editor lists) and run-time object numbers.

#include <irrString.h>

namespace irr {
namespace scene {
class ISceneNode;
}
} // namespace irr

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
