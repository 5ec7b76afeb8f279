#include "objects/ObjectTypes.h"

void registerObjectTypes()
{
    registerMarkerType();
    registerJointTypes();
    registerNodePickType();
    registerCheckpointType();
    registerCutsceneType();
}
