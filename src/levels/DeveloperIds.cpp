// (D) The duplicate object-id check (Home with the overlay on).
#include "levels/DeveloperTools.h"

#include "core/DeviceAccess.h"
#include "scene/SceneLog.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneSearch.h"

#include <ISceneManager.h>
#include <ISceneNode.h>
#include <IrrlichtDevice.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// Ids -1 and 0 mean "no id": any number of objects may carry them.
bool isRealId(irr::s32 id) { return id != -1 && id != 0; }

// One scope: the nodes its walk yields, grouped by id. The lines come out in the order a
// node-by-node comparison of the walk would give them: each group, when the walk first meets
// one of its members, with its members numbered in walk order; one pass and one map instead of
// comparing every pair. Returns the number of lines.
int reportScope(irr::scene::ISceneNode* root, std::vector<irr::scene::ISceneNode*>& walk,
                std::unordered_map<irr::s32, std::vector<irr::scene::ISceneNode*>>& groups)
{
    walk.clear();
    groups.clear();
    SceneObjectIterator it(root);
    while (irr::scene::ISceneNode* node = it.next()) {
        walk.push_back(node);
        if (isRealId(node->getID()))
            groups[node->getID()].push_back(node);
    }
    char line[96];
    int lines = 0;
    for (irr::scene::ISceneNode* node : walk) {
        auto found = groups.find(node->getID());
        if (found == groups.end())
            continue;
        const std::vector<irr::scene::ISceneNode*>& members = found->second;
        if (members.size() >= 2)
            for (size_t i = 0; i < members.size(); ++i) {
                std::snprintf(line, sizeof line, "ERROR: Multiple IDs (%zu) detected: %d", i + 1,
                              static_cast<int>(node->getID()));
                logWithObject(line, members[i], true);
                ++lines;
            }
        // Every member is reported now (or needs no report): the group is done.
        groups.erase(found);
    }
    return lines;
}

} // namespace

int DeveloperTools::checkDuplicateIds()
{
    irr::IrrlichtDevice* device = getGameDevice();
    irr::scene::ISceneManager* smgr = device ? sceneManagerOf(device) : nullptr;
    if (!smgr)
        return 0;
    irr::scene::ISceneNode* sceneRoot = smgr->getRootSceneNode();
    // Each class object has an id scope of its own; the level root has the rest.
    SceneNodeArray roots;
    collectSceneNodesOfType(SOT_CLASS, roots, sceneRoot);
    roots.push_back(sceneRoot);
    std::vector<irr::scene::ISceneNode*> walk;
    std::unordered_map<irr::s32, std::vector<irr::scene::ISceneNode*>> groups;
    int lines = 0;
    for (irr::u32 i = 0; i < roots.size(); ++i)
        lines += reportScope(roots[i], walk, groups);
    return lines;
}
