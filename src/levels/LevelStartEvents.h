#pragma once

#include <functional>

class SceneObject;

// What a LevelInfo runs at the start of a running level: its event-object children, which live
// in the scripting library above this one. The Game sets it; empty, a level start runs nothing.
std::function<void(SceneObject* levelInfo)>& levelStartEventRunner();
