#include "content/scene/SceneLoading.h"

#include "content/scene/LevelNodeStep.h"
#include "content/scene/SceneFileLoader.h"
#include "core/RunState.h"
#include "core/jobs/WorkerPool.h"
#include "scene/SceneServices.h"
#include "scene/SubLevelObject.h"

#include <filesystem>
#include <string>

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

namespace {

// Reads file into the scene for the scene file named path (the same file, or its baked form).
bool loadSceneFrom(const char* path, const char* file, irr::scene::ISceneNode* rootNode,
                   irr::scene::ISceneUserDataSerializer* serializer)
{
    SubLevelObject::LoadingFile loading(path);
    const bool loaded = getSceneLoader()->loadScene(file, serializer, rootNode);
    // Not while levels are baked: nothing returns to a loaded state then.
    if (runState().runtimeActive && path && *path)
        if (WorkerPool* pool = WorkerPool::getInstance())
            pool->requestScenePreload(path, file);
    return loaded;
}

} // namespace

bool loadScene(const char* path, irr::scene::ISceneNode* rootNode, irr::scene::ISceneUserDataSerializer* serializer)
{
    return loadSceneFrom(path, path, rootNode, serializer);
}

std::string bakedLevelPath(const char* path)
{
    const std::string given = path ? path : "";
    if (given.size() < 4 || given.compare(given.size() - 4, 4, ".irr") != 0)
        return given;
    const std::string baked = given + "blvl";
    std::error_code bakedError, sourceError;
    const auto bakedTime = std::filesystem::last_write_time(baked, bakedError);
    if (bakedError)
        return given;
    const auto sourceTime = std::filesystem::last_write_time(given, sourceError);
    if (sourceError || bakedTime < sourceTime)
        return given;
    return baked;
}

bool loadLevelScene(const char* path, irr::scene::ISceneUserDataSerializer* serializer)
{
    // The level baker reads the XML it bakes.
    const std::string file = runState().runtimeActive ? bakedLevelPath(path) : std::string(path ? path : "");
    return loadSceneFrom(path, file.c_str(), nullptr, serializer);
}
