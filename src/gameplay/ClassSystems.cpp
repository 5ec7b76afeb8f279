#include "gameplay/GameplayTypes.h"

ClassSystem* createClassSystem(const char*, SceneObject*, bool) { return nullptr; }
