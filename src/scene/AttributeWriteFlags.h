#pragma once

#include <IAttributeExchangingObject.h>

// The game's own attribute write options. The engine's EARWF_* bits occupy the low bits,
// so these start well above them and combine with them freely.
// Checkpoints and saves: run-time values and values at their defaults are written too.
constexpr irr::s32 EARWF_FULL_STATE = 0x100;
// Behaviour blocks: every attribute is written.
constexpr irr::s32 EARWF_WRITE_ALL = 0x200;

inline bool hasWriteFlag(const irr::io::SAttributeReadWriteOptions* options, irr::s32 flag)
{
    return options && (options->Flags & flag) != 0;
}
