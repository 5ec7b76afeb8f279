#include "objects/ObjectTypes.h"

void registerNodePickType() {}
