#include "triggers/EventCondition.h"

void registerEventCondition() {}
