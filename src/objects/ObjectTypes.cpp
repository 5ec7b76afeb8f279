/*
 * Gathers the registration calls of the object library, for scene-object types and trigger actions
 * alike, so that one call makes them all known. A new class family needs its own call here, or
 * this function leaves it unregistered.
 */
#include "objects/ObjectTypes.h"
#include "objects/BillboardObject.h"
#include "objects/CameraTriggerVolume.h"
#include "objects/CancelTriggerAction.h"
#include "objects/InstancedObject.h"
#include "objects/MoveObjectAction.h"
#include "objects/ObjectPropertyActions.h"
#include "objects/PresentationActions.h"
#include "objects/SpawnObjectAction.h"
#include "objects/TriggerControlActions.h"
#include "objects/VolumeLightObject.h"

void registerObjectTypes()
{
    registerMarkerType();
    registerJointTypes();
    registerNodePickType();
    registerCheckpointType();
    registerCutsceneType();
    registerTriggerControlActions();
    // These are trigger actions, entered through registerActionType under their action type index.
    registerPresentationActions();
    registerMoveObjectAction();
    registerSpawnObjectAction();
    registerObjectPropertyActions();
    registerCameraTriggerVolumeType();
    registerCancelTriggerAction();
    registerTextType();
    registerDataBindingType();
    registerVolumeLightType();
    registerInstancedType();
    registerLightType();
    registerBillboardType();
}
