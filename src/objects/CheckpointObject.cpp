#include "objects/ObjectTypes.h"

void registerCheckpointType() {}
