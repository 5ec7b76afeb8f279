#include "gameplay/PickedCondition.h"

void registerPickedCondition() {}
