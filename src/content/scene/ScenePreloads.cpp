#include "content/scene/ScenePreloads.h"

#include "content/scene/SceneFileLoader.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/ScenePreload.h"
#include "core/jobs/WorkerPool.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneServices.h"
#include "scene/SubLevelObject.h"

#include <chrono>
#include <map>
#include <string>

using namespace irr;

namespace {

// A sub-level root bound to the result of its file. The root is held by handle: a root that
// went, and another object made at its address, must not find the old binding.
struct Binding
{
    SceneObjectHandle root;
    core::stringc file; // the root's file when it was bound; a root pointed elsewhere binds again
    ScenePreloadResult* result = nullptr;
};

struct Bindings
{
    std::map<const SceneObject*, Binding> roots;
    u32 generation = 0; // the pool's result generation the bindings were made under
};

Bindings& bindings()
{
    static Bindings instance;
    return instance;
}

const PreloadedSceneRecord* preloadedRecord(SceneObject* root, s32 index)
{
    auto* subLevel = dynamic_cast<SubLevelObject*>(root);
    WorkerPool* pool = WorkerPool::getInstance();
    if (!subLevel || !pool)
        return nullptr;
    Bindings& known = bindings();
    // The pool freed its results since these were bound.
    if (known.generation != pool->getScenePreloadGeneration()) {
        known.roots.clear();
        known.generation = pool->getScenePreloadGeneration();
    }
    const core::stringc& file = subLevel->getFileName();
    ScenePreloadResult* result = nullptr;
    const auto found = known.roots.find(root);
    if (found != known.roots.end()) {
        if (found->second.root.get() == root && found->second.file == file)
            result = found->second.result;
        else
            known.roots.erase(found);
    }
    if (!result) {
        const std::vector<ScenePreloadEntry>& entries = pool->getScenePreloads();
        const s32 at = findScenePreloadEntry(entries, file, pathHash(file.c_str(), file.size()));
        if (at < 0)
            return nullptr;
        ScenePreloadResult* candidate = entries[static_cast<size_t>(at)].result.get();
        if (!candidate)
            return nullptr;
        // The level went on while its file was parsed again; the object that needs its record
        // now waits for that one parse (still serving work that job threads hand over).
        while (!candidate->isDone()) {
            const JobQueue* queue = pool->getQueue(JobQueueId::Content);
            if (!queue || !queue->isRunning())
                return nullptr; // shutting down: the parse will not run
            pool->processMainThreadJobs();
            candidate->waitDone(std::chrono::milliseconds(2));
        }
        known.roots[root] = Binding{SceneObjectHandle(root), file, candidate};
        result = candidate;
    }
    if (index < 0 || static_cast<size_t>(index) >= result->records.size())
        return nullptr;
    return &result->records[static_cast<size_t>(index)];
}

} // namespace

void loadSceneJob(WorkerJob* job)
{
    auto* preload = dynamic_cast<ScenePreloadJob*>(job);
    if (!preload || !preload->result)
        return;
    // The form that was loaded (a baked level in binary), so that records and load indices
    // come from the same file.
    const std::string filePath = preload->baseFolder + (preload->source.empty() ? preload->name : preload->source);
    ScenePreloadResult& result = *preload->result;
    if (!result.stopFlag()->load(std::memory_order_relaxed)) {
        SceneFileLoader loader(&result.records, result.stopFlag());
        loader.loadScene(filePath.c_str(), nullptr, nullptr);
    }
    result.markDone();
}

io::IAttributes* getPreloadedSceneItem(SceneObject* root, s32 index)
{
    const PreloadedSceneRecord* record = preloadedRecord(root, index);
    return record ? record->attributes.get() : nullptr;
}

io::IAttributes* getPreloadedSceneEntry(SceneObject* root, s32 index, s32 animatorIndex)
{
    const PreloadedSceneRecord* record = preloadedRecord(root, index);
    if (!record || animatorIndex < 0 || static_cast<size_t>(animatorIndex) >= record->animators.size())
        return nullptr;
    return record->animators[static_cast<size_t>(animatorIndex)].get();
}

void connectScenePreloads(WorkerPool& pool)
{
    pool.loadSceneJob = &loadSceneJob;
    sceneServices().getPreloadedSceneItem = &getPreloadedSceneItem;
    sceneServices().getPreloadedSceneEntry = &getPreloadedSceneEntry;
}

void disconnectScenePreloads(WorkerPool* pool)
{
    if (pool)
        pool->loadSceneJob = nullptr;
    sceneServices().getPreloadedSceneItem = nullptr;
    sceneServices().getPreloadedSceneEntry = nullptr;
    bindings().roots.clear();
}
