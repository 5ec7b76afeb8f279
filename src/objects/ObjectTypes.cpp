#include "objects/ObjectTypes.h"
#include "objects/TriggerControlActions.h"

void registerObjectTypes()
{
    registerMarkerType();
    registerJointTypes();
    registerNodePickType();
    registerCheckpointType();
    registerCutsceneType();
    registerTriggerControlActions();
    registerCameraTriggerVolumeType();
}
