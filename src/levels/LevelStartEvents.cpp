/*
 * Keeps one shared runner, created empty on the first call.
 */
#include "levels/LevelStartEvents.h"

std::function<void(SceneObject* levelInfo)>& levelStartEventRunner()
{
    static std::function<void(SceneObject*)> runner;
    return runner;
}
