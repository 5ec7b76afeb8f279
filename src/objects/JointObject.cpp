#include "objects/ObjectTypes.h"

void registerJointTypes() {}
