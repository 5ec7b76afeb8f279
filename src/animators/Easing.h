#pragma once

#include <irrTypes.h>

// The shape of an eased progress; the literal names index the values.
enum EaseType : irr::s32
{
    EASE_NONE = 0,
    EASE_BACK,
    EASE_BOUNCE,
    EASE_CIRCLE,
    EASE_CUBIC,
    EASE_ELASTIC,
    EASE_EXPONENT,
    EASE_LINEAR,
    EASE_QUAD,
    EASE_QUART,
    EASE_QUINT,
    EASE_SINE,
};

// Which end of the progress is eased.
enum EaseCurve : irr::s32
{
    EASE_IN_OUT = 0,
    EASE_IN,
    EASE_OUT,
};

// Null-terminated literal tables, for attribute lists that offer the two choices by name.
extern const irr::c8* const easeTypeLiterals[];
extern const irr::c8* const easeCurveLiterals[];

// Maps a linear progress (0..1) to the eased one. Unknown types and curves, "None" and
// "Linear" return t unchanged. Single precision throughout.
irr::f32 applyEasing(irr::f32 t, irr::s32 easeType, irr::s32 easeCurve);

// The building blocks, for effects that pass their own amplitude and period (0 = default).
irr::f32 bounceOut(irr::f32 t);
irr::f32 elasticIn(irr::f32 t, irr::f32 amplitude, irr::f32 period);
irr::f32 elasticOut(irr::f32 t, irr::f32 amplitude, irr::f32 period);
irr::f32 elasticInOut(irr::f32 t, irr::f32 amplitude, irr::f32 period);
