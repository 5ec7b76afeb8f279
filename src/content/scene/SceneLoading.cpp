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
    SceneFileLoader* loader = getSceneLoader();
    const bool loaded = loader->loadScene(path, nullptr, rootNode);
    // The pooled sets hold the video driver; none may outlive the load and, with it, the device.
    loader->releasePools();
    return loaded;
}
