#pragma once

// The settings of one particle effect: one record per particle object, read every update by
// its system node and its rendering, filled and saved by the object's attribute read and write.
// Attribute names are given beside the fields; sizes are (width, height).

#include "scene/ObjectReference.h"

#include <SColor.h>
#include <dimension2d.h>
#include <irrString.h>
#include <vector2d.h>
#include <vector3d.h>

#include <memory>

class ParticleAffector;
class TextureAnimation;

enum ParticleEmitterType : irr::s32
{
    PET_POINT = 0,
    PET_RING,
    PET_BOX,
    PET_CYLINDER,
    PET_SPHERE,
    PET_MESH,
    PET_ANIMATED_MESH,
    PET_NODE,
    PET_SPLINE,
};

enum ParticleBlendType : irr::s32
{
    PBT_ALPHA_BLEND = 0,
    PBT_ADDITIVE,
};

enum ParticleSortType : irr::s32
{
    PST_NONE = 0,
    PST_DEPTH,
    PST_YOUNGEST,
};

enum ParticleFace : irr::s32
{
    PF_NONE = 0,
    PF_CAMERA,
    PF_UP,
    PF_NORMAL,
};

enum ParticleScaleType : irr::s32
{
    PSCT_EASING = 0,
    PSCT_SIZE_OVER_TIME,
    PSCT_START_END_SCALE,
};

// Null-terminated literal lists, as the level files spell the values. The ease function and
// ease direction lists are the animators' easeTypeLiterals and easeCurveLiterals.
extern const irr::c8* const particleEmitterTypeLiterals[];
extern const irr::c8* const particleBlendTypeLiterals[];
extern const irr::c8* const particleSortTypeLiterals[];
extern const irr::c8* const particleFaceLiterals[];
extern const irr::c8* const particleScaleTypeLiterals[];

struct ParticleSettings
{
    ParticleSettings();
    // Copies every field: references anew from their text, the texture animation as a copy of
    // its own (never shared), the two affector pointers as they are.
    ParticleSettings(const ParticleSettings& other);
    ParticleSettings& operator=(const ParticleSettings& other);
    ~ParticleSettings();

    ObjectReference meshObjectId;                          // "MeshObjectID"
    irr::core::stringc meshFilePath;                       // "MeshFilePath"
    irr::s32 meshBufferIndex = -1;                         // "MeshBufferIndex"
    irr::f32 normalDirectionModifier = 100.0f;             // "NormalDirectionModifier"
    bool useNormalDirection = true;                        // "UseNormalDirection"
    bool everyMeshVertex = true;                           // "EveryMeshVertex"
    irr::core::dimension2df minStartSize{1.0f, 1.0f};      // "MinStartSize"
    irr::core::dimension2df maxStartSize{2.0f, 2.0f};      // "MaxStartSize"
    irr::core::dimension2df maxEndSize{20.0f, 20.0f};      // "MaxEndSize"
    irr::core::dimension2df startScale{1.0f, 1.0f};        // "StartScale"
    irr::core::dimension2df endScale{1.0f, 1.0f};          // "EndScale"
    irr::core::vector3df startDirection{0.0f, 10.0f, 0.0f}; // "StartDirection", units per second
    irr::core::vector3df gravity;                          // "Gravity"
    irr::core::vector3df box{3.0f, 3.0f, 3.0f};            // "Box", half extents
    irr::core::vector3df center;                           // "Center"
    irr::core::vector3df normal{0.0f, 1.0f, 0.0f};         // "Normal"
    irr::core::vector3df pivotRotationSpeed;               // "PivotRotationSpeed", degrees per second
    irr::core::vector3df pivotRotationPosition;            // "PivotRotationPosition"
    ObjectReference pivotRotationObjectId;                 // "PivotRotationObjectID"
    ParticleAffector* pivotRotationAffector = nullptr;     // set by the build; the node holds it
    irr::core::vector2df startRotation;                    // "StartRotation" (min, max)
    irr::s32 scaleInEaseCurve = 0;                         // "ScaleInEaseCurve", ease function
    irr::s32 scaleInEaseType = 2;                          // "ScaleInEaseType", ease direction
    irr::u32 scaleInEaseTime = 0;                          // "ScaleInEaseTime", ms
    irr::f32 scaleInStartSize = 0.0f;                      // "ScaleInStartSize"
    irr::s32 scaleOutEaseCurve = 0;                        // "ScaleOutEaseCurve"
    irr::s32 scaleOutEaseType = 1;                         // "ScaleOutEaseType"
    irr::u32 scaleOutEaseTime = 0;                         // "ScaleOutEaseTime", ms
    irr::f32 scaleOutEndSize = 0.0f;                       // "ScaleOutEndSize"
    irr::s32 scaleVelocityEaseCurve = 0;                   // "ScaleVelocityEaseCurve"
    irr::s32 scaleVelocityEaseType = 1;                    // "ScaleVelocityEaseType"
    irr::u32 scaleVelocityEaseTime = 0;                    // "ScaleVelocityEaseTime", ms
    irr::f32 scaleVelocityEndAmount = 0.0f;                // "ScaleVelocityEndAmount"
    ObjectReference deathParticleSystemId;                 // "DeathParticleSystemID"
    ObjectReference trailParticleSystemId;                 // "TrailParticleSystemID"
    ObjectReference postRenderParticleSystemId;            // "PostRenderParticleSystemID"
    irr::video::SColor minStartColor{0xFFFFFFFFu};         // "MinStartColor"
    irr::video::SColor maxStartColor{0xFFFFFFFFu};         // "MaxStartColor"
    irr::u32 minParticlesPerSecond = 30;                   // "MinParticlesPerSecond"
    irr::u32 maxParticlesPerSecond = 40;                   // "MaxParticlesPerSecond"
    irr::core::vector2df particlesPerDistance;             // "ParticlesPerDistance" (min, max)
    irr::f32 directionNoise = 0.0f;                        // "DirectionNoise"
    irr::f32 sineAmplitude = 0.0f;                         // "SineAmplitude"
    irr::f32 sinePeriod = 20.0f;                           // "SinePeriod", units of 60 ms
    irr::f32 depthFade = 1.0f;                             // "DepthFade"
    irr::u32 minLifeTime = 800;                            // "MinLifeTime", ms
    irr::u32 maxLifeTime = 1000;                           // "MaxLifeTime", ms; also the prewarm span
    irr::s32 maxAngleDegrees = 0;                          // "MaxAngleDegrees"
    irr::u32 gravityFullEffectMs = 1000;                   // "GravityFullEffectMS"
    irr::u32 fadeInTime = 0;                               // "FadeInTime", ms
    irr::u32 fadeOutTime = 0;                              // "FadeOutTime", ms
    irr::core::vector3df boxScale;                         // "BoxScale"
    irr::f32 boxBotScale = 1.0f;                           // "BoxBotScale"
    irr::f32 boxTopScale = 1.0f;                           // "BoxTopScale"
    irr::core::vector3df offset;                           // "Offset"
    irr::f32 radius = 5.0f;                                // "Radius" / "SpacingDistance"
    irr::f32 ringThickness = 1.0f;                         // "RingThickness"
    irr::f32 length = 10.0f;                               // "Length"
    bool outlineOnly = false;                              // "OutlineOnly"
    bool globalParticles = true;                           // "GlobalParticles"
    bool transformDirection = false;                       // "TransformDirection"
    bool rotateToVelocity = false;                         // "RotateToVelocity"
    bool burstSpawn = false;                               // "BurstSpawn"
    irr::s32 face = PF_CAMERA;                             // "Face"
    irr::s32 sortType = PST_NONE;                          // "SortType"
    irr::f32 scaleVelocityBySize = 0.0f;                   // "ScaleVelocityBySize"
    irr::s32 scaleType = PSCT_EASING;                      // "ScaleType"
    irr::core::vector3df attractPoint;                     // "AttractPoint"
    ObjectReference attractPointId;                        // "AttractPointID"
    irr::f32 attractSpeed = 1.0f;                          // "AttractSpeed"
    ParticleAffector* attractionAffector = nullptr;        // set by the build; the node holds it
    bool hasAttractPoint = false;                          // "HasAttractPoint"
    bool prewarm = false;                                  // "Prewarm"
    bool ignoreCameraY = false;                            // "IgnoreCameraY"
    irr::f32 rotationSpeed = 0.0f;                         // "RotationSpeed"
    irr::core::stringc animFilePath;                       // "AnimFilePath"
    std::unique_ptr<TextureAnimation> textureAnimation;    // made by the build from "AnimFilePath"
    bool loop = true;                                      // "Loop"
    irr::f32 framesPerSecond = 30.0f;                      // "FramesPerSecond"; 0 keeps the file's
    irr::f32 addNodeVelocity = 0.0f;                       // "AddNodeVelocity"
};
