#pragma once

#include <irrArray.h>
#include <irrTypes.h>
#include <vector3d.h>

#include <functional>

namespace irr {
namespace scene {
class ISceneNode;
}
namespace gui {
class IGUIElement;
}
} // namespace irr

// Finding, collecting and visiting nodes of the scene graph and elements of the GUI tree.
// A null start means the root of the Game's scene (or GUI). A node matches type T when its
// type code is T or derives from it; the code 'any_' matches every node in the collecting
// functions. Walks are pre-order, children in list order. Collecting functions append and
// never grab.

using SceneNodeArray = irr::core::array<irr::scene::ISceneNode*>;
using SceneNodeVisitor = std::function<void(irr::scene::ISceneNode*, int)>;

irr::scene::ISceneNode* findSceneNodeByType(irr::scene::ISceneNode* start, irr::s32 type);
// The first ancestor of the type, up to and including the scene root.
irr::scene::ISceneNode* findParentOfType(irr::scene::ISceneNode* node, irr::s32 type);
// The node itself or an ancestor below the scene root.
irr::scene::ISceneNode* findAncestorOrSelfOfType(irr::scene::ISceneNode* node, irr::s32 type);
irr::scene::ISceneNode* findAncestorOrSelfOfExactType(irr::scene::ISceneNode* node, irr::s32 type);
irr::scene::ISceneNode* findEnclosingSubLevel(irr::scene::ISceneNode* node);
// Position among the parent's children; -1 without a parent.
int getChildIndex(irr::scene::ISceneNode* node);

irr::gui::IGUIElement* findGUIElementByName(irr::gui::IGUIElement* start, const char* name);
// Descends only into visible children; the start element is tested even when hidden.
irr::gui::IGUIElement* findVisibleGUIElementByName(irr::gui::IGUIElement* start, const char* name);

void collectSceneNodesOfType(irr::s32 type, SceneNodeArray& out, irr::scene::ISceneNode* start = nullptr);
// Class instances other than the permitted one are neither collected nor entered.
void collectSceneNodesOfTypeInClass(irr::s32 type, SceneNodeArray& out, irr::scene::ISceneNode* start,
                                    irr::scene::ISceneNode* permittedClass);
void collectSceneNodesOfTypeInOwnClass(irr::s32 type, SceneNodeArray& out, irr::scene::ISceneNode* start);
void collectChildrenOfType(irr::s32 type, SceneNodeArray& out, irr::scene::ISceneNode* parent = nullptr);
// Adds the node and its subtree, each node once however often it is called.
void collectSceneNodeTree(SceneNodeArray& out, irr::scene::ISceneNode* node);

void forEachSceneNode(const SceneNodeVisitor& visit, int argument, irr::scene::ISceneNode* start = nullptr);
void forEachSceneNodeCopy(SceneNodeVisitor visit, irr::scene::ISceneNode* start);
void applyToSceneNode(const SceneNodeVisitor& visit, int argument, irr::scene::ISceneNode* node);
void forEachGUIElement(const std::function<void(irr::gui::IGUIElement*)>& visit,
                       irr::gui::IGUIElement* start = nullptr);
void forEachGUIElement(const std::function<void(irr::gui::IGUIElement*, int)>& visit, int argument,
                       irr::gui::IGUIElement* start = nullptr);
void forEachGUIElement(const std::function<void(irr::gui::IGUIElement*, float)>& visit, float argument,
                       irr::gui::IGUIElement* start = nullptr);
// Parents always before their children.
void updateAbsolutePositionTree(irr::scene::ISceneNode* node);
// Animates each node's animators (time 0 = the device clock now), then its transform.
void animateSceneNodeTree(irr::scene::ISceneNode* node, irr::u32 timeMs);
// Always true; callers use it as the ancestor test that every node passes.
bool walkToRoot(irr::scene::ISceneNode* node);

void removeGUIChildren(irr::gui::IGUIElement* element);
// The nearest listed node of the type (0 = any) to the position; ties keep the earlier one.
irr::scene::ISceneNode* findNearestObjectOfType(const SceneNodeArray& nodes, const irr::core::vector3df& position,
                                                irr::s32 type);
