#include "objects/ObjectTypes.h"
#include "objects/BillboardObject.h"
#include "objects/CameraTriggerVolume.h"
#include "objects/CancelTriggerAction.h"
#include "objects/MoveObjectAction.h"
#include "objects/ObjectPropertyActions.h"
#include "objects/PresentationActions.h"
#include "objects/SpawnObjectAction.h"
#include "objects/TriggerControlActions.h"

void registerObjectTypes()
{
    registerMarkerType();
    registerJointTypes();
    registerNodePickType();
    registerCheckpointType();
    registerCutsceneType();
    registerTriggerControlActions();
    registerPresentationActions();
    registerMoveObjectAction();
    registerSpawnObjectAction();
    registerObjectPropertyActions();
    registerCameraTriggerVolumeType();
    registerCancelTriggerAction();
    registerBillboardType();
}
