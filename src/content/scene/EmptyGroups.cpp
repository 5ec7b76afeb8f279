#include "content/scene/EmptyGroups.h"

#include "content/scene/SceneFileLoader.h"
#include "scene/SceneObject.h"
#include "scene/SceneSearch.h"

#include <ISceneManager.h>
#include <ISceneNode.h>

#include <cmath>
#include <typeinfo>
#include <vector>

using namespace irr;

namespace {

constexpr f32 kOriginTolerance = 0.000001f;

bool hasPathChild(scene::ISceneNode* node)
{
    for (scene::ISceneNode* child : node->getChildren())
        if (sceneObjectCast(child, SOT_SPLINE) || sceneObjectCast(child, SOT_WAYPOINT))
            return true;
    return false;
}

using ChildList = core::list<scene::ISceneNode*>;

// Where the last group handed its children to an engine node: groups come in list order, so
// the next one under the same node is found by looking on from there.
struct EnginePlace
{
    scene::ISceneNode* parent = nullptr;
    ChildList::Iterator place;
};

ChildList::Iterator findChild(ChildList& children, scene::ISceneNode* child, EnginePlace& last,
                              scene::ISceneNode* parent)
{
    if (last.parent == parent)
        for (auto it = last.place; it != children.end(); ++it)
            if (*it == child)
                return it;
    auto it = children.begin();
    while (it != children.end() && *it != child)
        ++it;
    return it;
}

// Moves every child of the group into the parent at the group's place, keeping their order.
void handChildrenToParent(scene::ISceneNode* group, scene::ISceneNode* parent, EnginePlace& last)
{
    std::vector<scene::ISceneNode*> moving;
    for (scene::ISceneNode* child : group->getChildren())
        moving.push_back(child);
    NodeExtensions* into = nodeExtensions(parent);
    s32 at = into ? getChildIndex(group) : -1;
    for (scene::ISceneNode* child : moving) {
        child->grab(); // while it is between parents
        if (into)
            into->addChildAt(child, at++);
        else
            parent->addChild(child);
        if (NodeExtensions* ext = nodeExtensions(child))
            ext->setAbsoluteTransformDirty();
        child->drop();
    }
    if (into || moving.empty())
        return;
    // The engine's own nodes (the scene root) only append: the children just appended move from
    // the end of the list to the group's place. Only the order changes, which nothing else
    // keeps; moving the siblings behind the group instead would cost each collapse the level.
    auto& children = const_cast<ChildList&>(parent->getChildren());
    for (size_t i = 0; i < moving.size(); ++i) {
        auto tail = children.getLast();
        children.erase(tail);
    }
    // The group stays in the list until the deletion queue runs, so its place stays valid.
    const ChildList::Iterator place = findChild(children, group, last, parent);
    for (scene::ISceneNode* child : moving)
        children.insert_before(place, child);
    last = {parent, place};
}

} // namespace

bool isCollapsibleGroup(scene::ISceneNode* node)
{
    auto* group = dynamic_cast<SceneObject*>(node);
    if (!group || typeid(*group) != typeid(SceneObject) || group->getTypeId() != SOT_SCENE_OBJECT)
        return false;
    scene::ISceneNode* parent = group->getParent();
    const core::vector3df& position = group->getPosition();
    return parent && !group->isDebugObject() && std::fabs(position.X) <= kOriginTolerance
           && std::fabs(position.Y) <= kOriginTolerance && std::fabs(position.Z) <= kOriginTolerance
           && group->getRotation() == core::vector3df(0, 0, 0) && group->getScale() == core::vector3df(1, 1, 1)
           && (group->getID() == -1 || group->getID() == 0) && group->getAnimators().empty()
           && !isTriggerBehaviorOrWaypoint(parent) && group->isVisible() && group->getTagIds().empty()
           && !hasPathChild(group);
}

int collapseEmptyGroups(scene::ISceneManager* smgr)
{
    if (!smgr)
        return 0;
    core::array<scene::ISceneNode*> found;
    smgr->getSceneNodesFromType(scene::ESNT_EMPTY, found, smgr->getRootSceneNode());
    int collapsed = 0;
    EnginePlace last;
    // Asked again for each group: an outer group handed over an inner one, whose parent changed.
    for (u32 i = 0; i < found.size(); ++i) {
        scene::ISceneNode* group = found[i];
        if (!isCollapsibleGroup(group))
            continue;
        handChildrenToParent(group, group->getParent(), last);
        ++collapsed;
        if (group->getReferenceCount() == 1)
            smgr->addToDeletionQueue(group);
    }
    return collapsed;
}
