#include "content/scene/SceneLoading.h"

#include "content/scene/SceneFileLoader.h"

namespace {

SceneFileLoader* sceneLoader = nullptr; // one reference, dropped by releaseSceneLoader

} // namespace

SceneFileLoader* getSceneLoader()
{
    if (!sceneLoader)
        sceneLoader = new SceneFileLoader();
    return sceneLoader;
}

void releaseSceneLoader()
{
    if (sceneLoader)
        sceneLoader->drop();
    sceneLoader = nullptr;
}

bool loadScene(const char* path, irr::scene::ISceneNode* rootNode)
{
    // The level manager's user-data serializer and the background preload of the same file
    // join here once they exist.
    return getSceneLoader()->loadScene(path, nullptr, rootNode);
}
