// Bakes the navigation meshes of levels, as the level baker will: loads each level with the
// run-time flag off, builds every NavMeshObject from the geometry its ObjectIDs name and
// writes its navigation-mesh file (keeping the off-mesh connections and disabled places the
// file already holds).
//   bake_navmesh Content/Levels/NavDemo.irr [more levels...]     (from the repository root)
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "navigation/NavMeshObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <ILogger.h>
#include <ISceneManager.h>
#include <irrlicht.h>

#include <cstdio>
#include <vector>

using namespace irr;

namespace {

// Walks the tree depth first, adding a parent before its children. The starting node itself is not
// tested. The pointers are borrowed and last only as long as the scene.
void collectNavMeshes(scene::ISceneNode* node, std::vector<NavMeshObject*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (auto* nav = dynamic_cast<NavMeshObject*>(child))
            out.push_back(nav);
        collectNavMeshes(child, out);
    }
}

} // namespace

// Returns 2 for missing arguments, 1 if there is no device or anything failed, and 0 otherwise. A
// failing level or mesh is counted and the run goes on with the next.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bake_navmesh LEVEL.irr [LEVEL.irr...]\n");
        return 2;
    }
    SIrrlichtCreationParameters params;
    // Baking needs geometry but no picture, so the null driver lets it run without a display.
    params.DriverType = video::EDT_NULL;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device)
        return 1;
    device->getLogger()->setLogLevel(ELL_WARNING);
    setGameDevice(device);
    scene::ISceneManager* smgr = device->getSceneManager();
    (new SceneObjectFactory(smgr))->drop();
    registerPhysicsTypes(nullptr);
    registerNavigationTypes();
    // Must be set before the first level loads.
    runState().runtimeActive = false;

    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const core::stringc level = argv[i];
        // A fresh registry per level keeps the object ids of one level from mixing with those of
        // another.
        ObjectRegistry registry;
        sceneServices().getLevelRegistry = [&registry] { return &registry; };
        sceneServices().getLevelFileName = [level] { return level; };
        if (!loadScene(level.c_str())) {
            std::fprintf(stderr, "bake_navmesh: could not load %s\n", level.c_str());
            ++failures;
            continue;
        }
        // Has to precede the builds, which find their geometry through object ids.
        registry.rebuildIds(nullptr, smgr->getRootSceneNode());
        std::vector<NavMeshObject*> meshes;
        collectNavMeshes(smgr->getRootSceneNode(), meshes);
        for (NavMeshObject* nav : meshes) {
            // A path stored in the level wins; the default only fills a blank one.
            if (nav->getNavMeshPath().empty())
                nav->setNavMeshPath(nav->defaultNavMeshPath().c_str());
            // If the build fails, save is not called, so the existing file is not overwritten.
            if (!nav->buildNavigation() || !nav->save()) {
                std::fprintf(stderr, "bake_navmesh: %s: %s failed\n", level.c_str(), nav->getName());
                ++failures;
                continue;
            }
            std::printf("%s: %s -> %s (%d tiles)\n", level.c_str(), nav->getName(), nav->getNavMeshPath().c_str(),
                        nav->getTileCount());
        }
        // Destroys the nodes, so the pointers in meshes are invalid from here on.
        smgr->clear();
        // This getter refers to the local registry, which ends with this pass of the loop.
        sceneServices().getLevelRegistry = nullptr;
        sceneServices().getLevelFileName = nullptr;
    }
    setGameDevice(nullptr);
    device->drop();
    // The count is reduced to 0 or 1 because many systems keep only eight bits of an exit status:
    // 256 failures would read as success.
    return failures ? 1 : 0;
}
