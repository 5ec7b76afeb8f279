#pragma once

// One way a character chooses its targets: the text naming the candidates, the range, the
// priority, the stopping distance and whether the player is meant. A plain value; the
// character keeps a list of them read from its attributes and writes them back.

#include <irrString.h>
#include <irrTypes.h>
#include <vector3d.h>

enum TargetPlayerMode : irr::s32
{
    TPM_WALKING = 0,
    TPM_RUNNING = 1,
    TPM_CROUCHING = 2,
    TPM_NOT_PLAYER = 3,
};

struct TargetSelector
{
    // The target text as configured ("Target" + N, LookTargetID or Targets); kept for saving.
    irr::core::stringc targetExpression;
    // 0 or less: unlimited; below 0 the selector is off.
    irr::f32 Distance = 0.0f;
    irr::f32 Priority = 0.0f;
    irr::f32 TargetLostScalar = 1.1f;
    // Below 0: the character's own stopping distance.
    irr::f32 StoppingDistance = -1.0f;
    irr::core::vector3df TargetOffset;
    irr::s32 playerMode = TPM_NOT_PLAYER;
    bool UseBoundingRadius = false;
    irr::s32 TargetDistanceShape = 0;
    bool RequireLineOfSight = false;

    bool operator==(const TargetSelector& other) const
    {
        return targetExpression == other.targetExpression && Distance == other.Distance && Priority == other.Priority
               && StoppingDistance == other.StoppingDistance && playerMode == other.playerMode;
    }
};
