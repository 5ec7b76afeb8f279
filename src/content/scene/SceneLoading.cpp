#include "content/scene/SceneLoading.h"

#include "content/scene/LevelNodeStep.h"
#include "content/scene/SceneFileLoader.h"
#include "core/RunState.h"
#include "core/jobs/WorkerPool.h"
#include "scene/SceneServices.h"
#include "scene/SubLevelObject.h"

namespace {

SceneFileLoader* sceneLoader = nullptr; // one reference, dropped by releaseSceneLoader

} // namespace

SceneFileLoader* getSceneLoader()
{
    if (!sceneLoader)
        sceneLoader = new SceneFileLoader();
    if (!sceneServices().loadSceneFile) {
        // Sub-levels and class instances read their files through the same loader.
        sceneServices().loadSceneFile = [](const char* path, irr::scene::ISceneNode* root) {
            return loadScene(path, root);
        };
        LevelNodeStep::setSubLevelLoadedHandler([](irr::scene::ISceneNode* node) {
            if (auto* subLevel = dynamic_cast<SubLevelObject*>(node))
                subLevel->onLoadFinished();
        });
    }
    return sceneLoader;
}

void releaseSceneLoader()
{
    if (sceneLoader)
        sceneLoader->drop();
    sceneLoader = nullptr;
    sceneServices().loadSceneFile = nullptr;
    LevelNodeStep::setSubLevelLoadedHandler(nullptr);
}

bool loadScene(const char* path, irr::scene::ISceneNode* rootNode, irr::scene::ISceneUserDataSerializer* serializer)
{
    SubLevelObject::LoadingFile loading(path);
    const bool loaded = getSceneLoader()->loadScene(path, serializer, rootNode);
    // Not while levels are baked: nothing returns to a loaded state then.
    if (runState().runtimeActive && path && *path)
        if (WorkerPool* pool = WorkerPool::getInstance())
            pool->requestScenePreload(path);
    return loaded;
}
