#include "objects/ObjectTypes.h"

void registerCutsceneType() {}
