// The WorkerPool's scene-loading entry, kept beside the loader it drives.
#include "content/WorkerPool.h"
#include "content/scene/SceneFileLoader.h"

void SceneFileLoaderRelease::operator()(SceneFileLoader* loader) const
{
    if (loader)
        loader->drop();
}

SceneFileLoader* WorkerPool::getSceneLoader()
{
    if (!sceneLoader)
        sceneLoader.reset(new SceneFileLoader());
    return sceneLoader.get();
}

bool WorkerPool::loadScene(const char* path, irr::scene::ISceneNode* rootNode)
{
    // The level manager's user-data serializer and the background preload of the same file
    // join here once they exist.
    SceneFileLoader* loader = getSceneLoader();
    const bool loaded = loader->loadScene(path, nullptr, rootNode);
    // The pooled sets hold the video driver; none may outlive the load and, with it, the device.
    loader->releasePools();
    return loaded;
}
