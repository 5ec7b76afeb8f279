#include "gameplay/GameplayTypes.h"

void registerPlayerType() {}
