/*
 * Finds, collects and visits nodes in the scene tree and elements in the GUI tree. Downward walks
 * are recursive and depth-first, handling a parent before its children, and many of them take a
 * null start to mean the root of the game's scene or GUI. Upward searches stop at the root of the
 * node's own scene manager. Type tests mostly go through matches, so a search for a base type also
 * finds the types that count as it. Nothing is kept between calls, and the child lists are walked
 * live, so a callback must not detach the node it is given from its parent.
 */
#include "scene/SceneSearch.h"

#include "core/DeviceAccess.h"
#include "scene/SceneObjectTypes.h"

#include <IGUIElement.h>
#include <IGUIEnvironment.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

#include <cstring>

using namespace irr;

namespace {

// A wildcard only where matchesOrAny is used, which is in the collecting functions. The find
// functions compare it like an ordinary id.
constexpr s32 kAnyType = static_cast<s32>(scene::ESNT_ANY);

scene::ISceneNode* gameSceneRoot()
{
    IrrlichtDevice* device = getGameDevice();
    scene::ISceneManager* smgr = device ? sceneManagerOf(device) : nullptr;
    return smgr ? smgr->getRootSceneNode() : nullptr;
}

gui::IGUIElement* gameGuiRoot()
{
    IrrlichtDevice* device = getGameDevice();
    gui::IGUIEnvironment* env = device ? device->getGUIEnvironment() : nullptr;
    return env ? env->getRootGUIElement() : nullptr;
}

// Null for a null node, which lets the upward searches call this before they check their argument.
// The root comes from the node's own manager, which need not be the game's.
scene::ISceneNode* ownSceneRoot(scene::ISceneNode* node)
{
    scene::ISceneManager* smgr = node ? node->getSceneManager() : nullptr;
    return smgr ? smgr->getRootSceneNode() : nullptr;
}

// A search for SOT_TRIGGER (2015) also accepts a checkpoint (2011), but not the other way round.
bool matches(scene::ISceneNode* node, s32 type)
{
    const s32 code = static_cast<s32>(node->getType());
    return code == type || isTypeDerived(code, type);
}

bool matchesOrAny(scene::ISceneNode* node, s32 type) { return type == kAnyType || matches(node, type); }

bool namesEqual(const char* a, const char* b)
{
    // strcmp must not get a null, so two nulls count as equal and a null never equals a string.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

gui::IGUIElement* findGui(gui::IGUIElement* element, const char* name, bool visibleOnly)
{
    if (namesEqual(element->getName(), name))
        return element;
    for (gui::IGUIElement* child : element->getChildren()) {
        // A hidden child is skipped with everything below it. The element the search starts from
        // is not tested, so a hidden start is still searched.
        if (visibleOnly && !child->isVisible())
            continue;
        if (gui::IGUIElement* found = findGui(child, name, visibleOnly))
            return found;
    }
    return nullptr;
}

void collectInClass(s32 type, SceneNodeArray& out, scene::ISceneNode* node, scene::ISceneNode* permitted)
{
    // A class instance other than the permitted one is left out with its whole subtree, and is not
    // collected itself even when its type matches. Plain sub-levels (2003) do not stop the walk,
    // since only 2037 counts as SOT_CLASS.
    if (node != permitted && isTypeDerived(static_cast<s32>(node->getType()), SOT_CLASS))
        return;
    if (matchesOrAny(node, type))
        out.push_back(node);
    for (scene::ISceneNode* child : node->getChildren())
        collectInClass(type, out, child, permitted);
}

// Shared by the int and float overloads of forEachGUIElement, which settle a null start before
// calling it.
template <typename Fn, typename Arg>
void visitGui(const Fn& visit, Arg argument, gui::IGUIElement* element)
{
    visit(element, argument);
    for (gui::IGUIElement* child : element->getChildren())
        visitGui(visit, argument, child);
}

} // namespace

// Returns the first match in depth-first order, which may lie deeper than a match in a later
// branch. The start itself is tested too.
scene::ISceneNode* findSceneNodeByType(scene::ISceneNode* start, s32 type)
{
    if (!start)
        start = gameSceneRoot();
    if (!start)
        return nullptr;
    if (matches(start, type))
        return start;
    for (scene::ISceneNode* child : start->getChildren())
        if (scene::ISceneNode* found = findSceneNodeByType(child, type))
            return found;
    return nullptr;
}

scene::ISceneNode* findParentOfType(scene::ISceneNode* node, s32 type)
{
    scene::ISceneNode* root = ownSceneRoot(node);
    if (!node || node == root)
        return nullptr;
    for (scene::ISceneNode* p = node->getParent(); p; p = p->getParent()) {
        // The match is tested before the root check, so the root itself can be returned here,
        // unlike in the searches that begin at the node itself.
        if (matches(p, type))
            return p;
        if (p == root)
            return nullptr;
    }
    return nullptr;
}

// Tests the node first, then its parents, and ends before the root is tested.
scene::ISceneNode* findAncestorOrSelfOfType(scene::ISceneNode* node, s32 type)
{
    scene::ISceneNode* root = ownSceneRoot(node);
    for (scene::ISceneNode* n = node; n && n != root; n = n->getParent())
        if (matches(n, type))
            return n;
    return nullptr;
}

// Compares ids without the derivation rules, so asking for SOT_SUB_LEVEL passes over a class
// instance, which findAncestorOrSelfOfType would return.
scene::ISceneNode* findAncestorOrSelfOfExactType(scene::ISceneNode* node, s32 type)
{
    scene::ISceneNode* root = ownSceneRoot(node);
    for (scene::ISceneNode* n = node; n && n != root; n = n->getParent())
        if (static_cast<s32>(n->getType()) == type)
            return n;
    return nullptr;
}

// A class instance counts as a sub-level, so the nearest of either kind is returned, and a node
// that is one itself gives itself.
scene::ISceneNode* findEnclosingSubLevel(scene::ISceneNode* node)
{
    return findAncestorOrSelfOfType(node, SOT_SUB_LEVEL);
}

// The position holds only until the parent's child list changes. A null node or one without a
// parent gives -1.
int getChildIndex(scene::ISceneNode* node)
{
    if (!node || !node->getParent())
        return -1;
    int index = 0;
    for (scene::ISceneNode* child : node->getParent()->getChildren()) {
        if (child == node)
            return index;
        ++index;
    }
    return -1;
}

gui::IGUIElement* findGUIElementByName(gui::IGUIElement* start, const char* name)
{
    if (!start)
        start = gameGuiRoot();
    return start ? findGui(start, name, false) : nullptr;
}

gui::IGUIElement* findVisibleGUIElementByName(gui::IGUIElement* start, const char* name)
{
    if (!start)
        start = gameGuiRoot();
    return start ? findGui(start, name, true) : nullptr;
}

// Matches are appended and out is not cleared, so several calls can gather into one array.
void collectSceneNodesOfType(s32 type, SceneNodeArray& out, scene::ISceneNode* start)
{
    if (!start)
        start = gameSceneRoot();
    if (!start)
        return;
    if (matchesOrAny(start, type))
        out.push_back(start);
    for (scene::ISceneNode* child : start->getChildren())
        collectSceneNodesOfType(type, out, child);
}

void collectSceneNodesOfTypeInClass(s32 type, SceneNodeArray& out, scene::ISceneNode* start,
                                    scene::ISceneNode* permitted)
{
    if (!start)
        start = gameSceneRoot();
    if (start)
        collectInClass(type, out, start, permitted);
}

// Passing the start as the permitted node lets the walk enter that instance but none nested in it.
// With a null start the permitted node is null too, so every class instance below the game's root
// is left out.
void collectSceneNodesOfTypeInOwnClass(s32 type, SceneNodeArray& out, scene::ISceneNode* start)
{
    collectSceneNodesOfTypeInClass(type, out, start, start);
}

// Looks one level down only and does not test the parent.
void collectChildrenOfType(s32 type, SceneNodeArray& out, scene::ISceneNode* parent)
{
    if (!parent)
        parent = gameSceneRoot();
    if (!parent)
        return;
    for (scene::ISceneNode* child : parent->getChildren())
        if (matchesOrAny(child, type))
            out.push_back(child);
}

void collectSceneNodeTree(SceneNodeArray& out, scene::ISceneNode* node)
{
    if (!node)
        return;
    // Keeps a node from being listed twice when calls with overlapping trees share one array. The
    // search is linear, so the cost grows with the square of the tree's size. A null node adds
    // nothing here rather than meaning the root.
    if (out.linear_search(node) < 0)
        out.push_back(node);
    for (scene::ISceneNode* child : node->getChildren())
        collectSceneNodeTree(out, child);
}

void forEachSceneNode(const SceneNodeVisitor& visit, int argument, scene::ISceneNode* start)
{
    if (!start)
        start = gameSceneRoot();
    if (!start)
        return;
    // The children are read after the visit, so those that the callback adds to this node are
    // visited as well.
    visit(start, argument);
    for (scene::ISceneNode* child : start->getChildren())
        forEachSceneNode(visit, argument, child);
}

// Takes the callable by value, so the walk does not depend on the caller's object staying
// unchanged.
void forEachSceneNodeCopy(SceneNodeVisitor visit, scene::ISceneNode* start) { forEachSceneNode(visit, 0, start); }

void applyToSceneNode(const SceneNodeVisitor& visit, int argument, scene::ISceneNode* node)
{
    if (node)
        visit(node, argument);
}

void forEachGUIElement(const std::function<void(gui::IGUIElement*)>& visit, gui::IGUIElement* start)
{
    if (!start)
        start = gameGuiRoot();
    if (!start)
        return;
    visit(start);
    for (gui::IGUIElement* child : start->getChildren())
        forEachGUIElement(visit, child);
}

void forEachGUIElement(const std::function<void(gui::IGUIElement*, int)>& visit, int argument, gui::IGUIElement* start)
{
    if (!start)
        start = gameGuiRoot();
    if (start)
        visitGui(visit, argument, start);
}

void forEachGUIElement(const std::function<void(gui::IGUIElement*, float)>& visit, float argument,
                       gui::IGUIElement* start)
{
    if (!start)
        start = gameGuiRoot();
    if (start)
        visitGui(visit, argument, start);
}

void updateAbsolutePositionTree(scene::ISceneNode* node)
{
    if (!node)
        return;
    // The parent goes first because a child's absolute transform is built from its parent's. In
    // the other order the children would use the old one.
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        updateAbsolutePositionTree(child);
}

void animateSceneNodeTree(scene::ISceneNode* node, u32 timeMs)
{
    if (!node)
        return;
    // A time of 0 means the device timer's current time, and stays 0 if there is no device or
    // timer.
    if (timeMs == 0) {
        IrrlichtDevice* device = getGameDevice();
        timeMs = device && device->getTimer() ? device->getTimer()->getTime() : 0;
    }
    const auto& animators = node->getAnimators();
    for (auto it = animators.begin(); it != animators.end();) {
        scene::ISceneNodeAnimator* animator = *it;
        ++it; // read before the call: an animator may remove itself
        animator->animateNode(node, timeMs);
    }
    // Runs after the animators, which may have moved the node, and before the children, whose
    // absolute transforms build on this one.
    node->updateAbsolutePosition();
    for (scene::ISceneNode* child : node->getChildren())
        animateSceneNodeTree(child, 0);
}

bool walkToRoot(scene::ISceneNode* node)
{
    while (node)
        node = node->getParent();
    return true;
}

void removeGUIChildren(gui::IGUIElement* element)
{
    if (!element)
        return;
    // The children are copied out first, because removeChild changes the list that the loop above
    // walks.
    core::array<gui::IGUIElement*> children;
    for (gui::IGUIElement* child : element->getChildren())
        children.push_back(child);
    for (u32 i = 0; i < children.size(); ++i)
        element->removeChild(children[i]);
}

// A type of 0 accepts every node, and null entries are skipped. Squared distances give the same
// order without a square root: 3 and 4 units compare as 9 and 16. On a tie the earlier entry
// stays, and null comes back when nothing fits.
scene::ISceneNode* findNearestObjectOfType(const SceneNodeArray& nodes, const core::vector3df& position, s32 type)
{
    scene::ISceneNode* best = nullptr;
    f32 bestDistance = 0;
    for (u32 i = 0; i < nodes.size(); ++i) {
        scene::ISceneNode* node = nodes[i];
        if (!node || (type != 0 && !matches(node, type)))
            continue;
        const f32 d = node->getAbsolutePosition().getDistanceFromSQ(position);
        if (!best || d < bestDistance) {
            best = node;
            bestDistance = d;
        }
    }
    return best;
}
