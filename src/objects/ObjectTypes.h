#pragma once
// The general scene objects' classes, made by the scene-object factory by type id.

// Registers every class of this library with the factory's type table.
void registerObjectTypes();

// One per class family; each lives beside its class.
void registerJointTypes();
void registerMarkerType();
void registerCheckpointType();
void registerCutsceneType();
void registerNodePickType();
void registerCameraTriggerVolumeType();
void registerTextType();
void registerDataBindingType();
void registerLightType();
