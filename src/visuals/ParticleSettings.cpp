/*
 * Gives a particle settings record deep-copy behaviour and defines the label tables for its
 * enumerated options. Copy construction runs through the assignment operator, so that operator is
 * the single place that decides what a copy contains. Fields are assigned one by one, except the
 * texture animation, which is cloned because the record holds it through a unique_ptr.
 */
#include "visuals/ParticleSettings.h"

#include "content/texture/TextureAnimation.h"

// Each of these tables ends in nullptr so that a reader can find the end without a separate count.
// A label's position is its index: here "Point" is 0, "Spline" is 8 and the terminator sits at 9.
// Inserting or reordering entries shifts the later indices, and new labels must go before the
// nullptr.
const irr::c8* const particleEmitterTypeLiterals[] = {"Point", "Ring",          "Box",  "Cylinder", "Sphere",
                                                      "Mesh",  "Animated Mesh", "Node", "Spline",   nullptr};
const irr::c8* const particleBlendTypeLiterals[] = {"Alpha Blend", "Additive", nullptr};
const irr::c8* const particleSortTypeLiterals[] = {"None", "Depth", "Youngest", nullptr};
const irr::c8* const particleFaceLiterals[] = {"None", "Camera", "Up", "Normal", nullptr};
const irr::c8* const particleScaleTypeLiterals[] = {"Easing", "Size Over Time", "Start/End Scale", nullptr};

// Defaulted here, where TextureAnimation is a complete type, because constructor cleanup may need
// to destroy the unique_ptr member.
ParticleSettings::ParticleSettings() = default;

// Members are first default-initialised, then overwritten by the assignment. A field left out of
// operator= would therefore hold its default in a new copy, but keep its old value in an existing
// target.
ParticleSettings::ParticleSettings(const ParticleSettings& other) { *this = other; }

// The unique_ptr member rules out a compiler-generated copy, so a field added to the class must
// also be added here.
ParticleSettings& ParticleSettings::operator=(const ParticleSettings& other)
{
    // Self-assignment returns early, which keeps the current animation object instead of replacing
    // it with a clone of itself.
    if (this == &other)
        return *this;
    meshObjectId = other.meshObjectId;
    meshFilePath = other.meshFilePath;
    meshBufferIndex = other.meshBufferIndex;
    normalDirectionModifier = other.normalDirectionModifier;
    useNormalDirection = other.useNormalDirection;
    everyMeshVertex = other.everyMeshVertex;
    minStartSize = other.minStartSize;
    maxStartSize = other.maxStartSize;
    maxEndSize = other.maxEndSize;
    startScale = other.startScale;
    endScale = other.endScale;
    startDirection = other.startDirection;
    gravity = other.gravity;
    box = other.box;
    center = other.center;
    normal = other.normal;
    pivotRotationSpeed = other.pivotRotationSpeed;
    pivotRotationPosition = other.pivotRotationPosition;
    pivotRotationObjectId = other.pivotRotationObjectId;
    pivotRotationAffector = other.pivotRotationAffector;
    startRotation = other.startRotation;
    scaleInEaseCurve = other.scaleInEaseCurve;
    scaleInEaseType = other.scaleInEaseType;
    scaleInEaseTime = other.scaleInEaseTime;
    scaleInStartSize = other.scaleInStartSize;
    scaleOutEaseCurve = other.scaleOutEaseCurve;
    scaleOutEaseType = other.scaleOutEaseType;
    scaleOutEaseTime = other.scaleOutEaseTime;
    scaleOutEndSize = other.scaleOutEndSize;
    scaleVelocityEaseCurve = other.scaleVelocityEaseCurve;
    scaleVelocityEaseType = other.scaleVelocityEaseType;
    scaleVelocityEaseTime = other.scaleVelocityEaseTime;
    scaleVelocityEndAmount = other.scaleVelocityEndAmount;
    deathParticleSystemId = other.deathParticleSystemId;
    trailParticleSystemId = other.trailParticleSystemId;
    postRenderParticleSystemId = other.postRenderParticleSystemId;
    minStartColor = other.minStartColor;
    maxStartColor = other.maxStartColor;
    minParticlesPerSecond = other.minParticlesPerSecond;
    maxParticlesPerSecond = other.maxParticlesPerSecond;
    particlesPerDistance = other.particlesPerDistance;
    directionNoise = other.directionNoise;
    sineAmplitude = other.sineAmplitude;
    sinePeriod = other.sinePeriod;
    depthFade = other.depthFade;
    minLifeTime = other.minLifeTime;
    maxLifeTime = other.maxLifeTime;
    maxAngleDegrees = other.maxAngleDegrees;
    gravityFullEffectMs = other.gravityFullEffectMs;
    fadeInTime = other.fadeInTime;
    fadeOutTime = other.fadeOutTime;
    boxScale = other.boxScale;
    boxBotScale = other.boxBotScale;
    boxTopScale = other.boxTopScale;
    offset = other.offset;
    radius = other.radius;
    ringThickness = other.ringThickness;
    length = other.length;
    outlineOnly = other.outlineOnly;
    globalParticles = other.globalParticles;
    transformDirection = other.transformDirection;
    rotateToVelocity = other.rotateToVelocity;
    burstSpawn = other.burstSpawn;
    face = other.face;
    sortType = other.sortType;
    scaleVelocityBySize = other.scaleVelocityBySize;
    scaleType = other.scaleType;
    attractPoint = other.attractPoint;
    attractPointId = other.attractPointId;
    attractSpeed = other.attractSpeed;
    attractionAffector = other.attractionAffector;
    hasAttractPoint = other.hasAttractPoint;
    prewarm = other.prewarm;
    ignoreCameraY = other.ignoreCameraY;
    rotationSpeed = other.rotationSpeed;
    // The path and the animation are copied independently: the clone is made from the other
    // record's object, not loaded from this path. If the other record has no animation, the
    // target's existing one is released and the pointer becomes null.
    animFilePath = other.animFilePath;
    // Each record owns its own animation: a shared one would be deleted twice.
    textureAnimation = other.textureAnimation ? std::make_unique<TextureAnimation>(*other.textureAnimation) : nullptr;
    loop = other.loop;
    framesPerSecond = other.framesPerSecond;
    addNodeVelocity = other.addNodeVelocity;
    return *this;
}

// Destroying the unique_ptr deletes the TextureAnimation, which requires its full definition; the
// include above provides it.
ParticleSettings::~ParticleSettings() = default;
