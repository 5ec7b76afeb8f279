#include "objects/ObjectTypes.h"

void registerMarkerType() {}
