#pragma once

// The keys of the player's target ranges in character and behaviour files: one per way of
// moving, with the player mode each range is for.

#include "characters/TargetSelector.h"

struct PlayerDistanceKey
{
    const irr::c8* key;
    irr::s32 mode;
};

inline constexpr PlayerDistanceKey playerDistanceKeys[] = {
    {"PlayerWalkDistance", TPM_WALKING}, {"PlayerRunDistance", TPM_RUNNING}, {"PlayerCrouchDistance", TPM_CROUCHING}};
