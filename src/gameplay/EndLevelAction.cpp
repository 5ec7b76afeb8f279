#include "gameplay/EndLevelAction.h"

void registerEndLevelAction() {}
