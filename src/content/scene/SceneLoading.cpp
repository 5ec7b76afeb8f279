#include "content/scene/SceneLoading.h"

#include "content/scene/LevelNodeStep.h"
#include "content/scene/SceneFileLoader.h"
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

bool loadScene(const char* path, irr::scene::ISceneNode* rootNode)
{
    // The level manager's user-data serializer and the background preload of the same file
    // join here once they exist.
    SubLevelObject::LoadingFile loading(path);
    return getSceneLoader()->loadScene(path, nullptr, rootNode);
}
