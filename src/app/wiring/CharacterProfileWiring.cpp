// The worker pool's look at the characters' profile cache: the pool preloads the listed
// profiles at init and empties the cache when a level unloads and when it goes.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterProfileCache.h"
#include "core/jobs/WorkerPool.h"

void connectCharacterProfileWiring(Game& game)
{
    WorkerPool* pool = game.getWorkerPool();
    if (!pool)
        return;
    WorkerPool::CharacterProfileHooks& hooks = pool->characterProfiles;
    hooks.getCharacterProfile = [](const char* path) { characterProfileCache().get(path); };
    hooks.clearProfiles = [] { characterProfileCache().clear(); };
    hooks.releaseProfiles = [] { characterProfileCache().shutdown(); };
}

void disconnectCharacterProfileWiring(Game& game)
{
    if (WorkerPool* pool = game.getWorkerPool())
        pool->characterProfiles = WorkerPool::CharacterProfileHooks();
    characterProfileCache().shutdown();
}
