#include "objects/TriggerControlActions.h"

void registerTriggerControlActions() {}
