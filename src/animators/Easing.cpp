/*
 * Maps a progress value t, normally 0 to 1, to an eased one. applyEasing filters out the types
 * that need no curve and passes the rest to the in, out or in/out function, which holds one
 * formula per type. Bounce and elastic have their own functions, also callable directly; the
 * elastic ones share a helper that fixes the ends and fills in defaults. No state is kept, and
 * results may leave the range 0 to 1 for back and elastic curves.
 */
#include "animators/Easing.h"

#include <cmath>

using irr::f32;
using irr::s32;

const irr::c8* const easeTypeLiterals[] = {"None",   "Back", "Bounce", "Circle", "Cubic", "Elastic", "Exponent",
                                           "Linear", "Quad", "Quart",  "Quint",  "Sine",  nullptr};
const irr::c8* const easeCurveLiterals[] = {"Ease In/Out", "Ease In", "Ease Out", nullptr};

namespace {

// Sets how far the back curves overshoot: the ease-in dips to about -0.1 near t = 0.42 before it
// rises.
constexpr f32 kBack = 1.70158f;
constexpr f32 kPi = 3.1415927f;
constexpr f32 kTwoPi = 6.2831855f;

// Fills in the defaults of an elastic curve: the period, then amplitude and phase shift.
void elasticShape(f32& a, f32& p, f32& q, f32 defaultPeriod)
{
    if (p == 0.f)
        p = defaultPeriod;
    // An amplitude below 1 is raised to 1, since asin(1 / a) has no value there. With a = 1 and p
    // = 0.3 the shift is a quarter period, 0.075; with a = 2 it is 0.025. This shift makes the
    // swing meet the curve's end value.
    if (a == 0.f || a < 1.f) {
        a = 1.f;
        q = p / 4.f;
    } else {
        q = p / kTwoPi * std::asin(1.f / a);
    }
}

// An elastic curve keeps its ends exactly, 0 at the start and 1 from the end on; between them
// the swing takes the amplitude, period and phase shift with their defaults filled in.
template <class Swing>
f32 elastic(f32 t, f32 a, f32 p, f32 defaultPeriod, Swing swing)
{
    if (t == 0.f)
        return 0.f;
    if (t >= 1.f)
        return 1.f;
    f32 q = 0.f;
    elasticShape(a, p, q, defaultPeriod);
    return swing(a, p, q);
}

f32 easeIn(f32 t, s32 type)
{
    switch (type) {
    case EASE_BACK: return t * t * ((kBack + 1.f) * t - kBack);
    // The ease-out bounce turned around in both time and value.
    case EASE_BOUNCE: return 1.f - bounceOut(1.f - t);
    // The root needs t between -1 and 1; outside that the result is NaN.
    case EASE_CIRCLE: return 1.f - std::sqrt(1.f - t * t);
    case EASE_CUBIC: return t * t * t;
    case EASE_ELASTIC: return elasticIn(t, 0.f, 0.f);
    // The power never reaches 0, so the start is a case of its own. Just after it, 2 to the power
    // -10 is about 0.00098, and the subtraction brings that close to 0.
    case EASE_EXPONENT: return t == 0.f ? 0.f : std::pow(2.f, 10.f * (t - 1.f)) - 0.001f;
    case EASE_QUAD: return t * t;
    case EASE_QUART: return t * t * t * t;
    case EASE_QUINT: return t * t * t * t * t;
    case EASE_SINE: return 1.f - std::cos(t * kPi / 2.f);
    default: return t;
    }
}

f32 easeOut(f32 t, s32 type)
{
    // u runs from -1 to 0, the distance left to the end. Cubic at t = 0.5 gives u = -0.5 and
    // -0.125 + 1 = 0.875.
    const f32 u = t - 1.f;
    switch (type) {
    case EASE_BACK: return u * u * ((kBack + 1.f) * u + kBack) + 1.f;
    case EASE_BOUNCE: return bounceOut(t);
    case EASE_CIRCLE: return std::sqrt(1.f - u * u);
    case EASE_CUBIC: return u * u * u + 1.f;
    case EASE_ELASTIC: return elasticOut(t, 0.f, 0.f);
    case EASE_EXPONENT: return t >= 1.f ? 1.f : 1.f - std::pow(2.f, -10.f * t);
    case EASE_QUAD: return -t * (t - 2.f);
    // An even power loses the sign of u, so it is subtracted from 1 where the odd powers are
    // added.
    case EASE_QUART: return 1.f - u * u * u * u;
    case EASE_QUINT: return u * u * u * u * u + 1.f;
    case EASE_SINE: return std::sin(t * kPi / 2.f);
    default: return t;
    }
}

f32 easeInOut(f32 t, s32 type)
{
    // x below 1 is the first half and x - 2 counts up to the end in the second. Cubic at t = 0.25
    // gives 0.0625 and at 0.75 gives 0.9375, mirror images that meet at 0.5.
    const f32 x = 2.f * t;
    switch (type) {
    case EASE_BACK: {
        // Each half is scaled by 0.5, so the larger factor keeps the dip at about 0.1.
        const f32 s = kBack * 1.525f;
        if (x < 1.f)
            return 0.5f * x * x * ((s + 1.f) * x - s);
        const f32 y = x - 2.f;
        return 0.5f * (y * y * ((s + 1.f) * y + s) + 2.f);
    }
    case EASE_BOUNCE:
        // Each half plays a full bounce at half height; both give 0.5 at t = 0.5.
        if (t < 0.5f)
            return 0.5f * (1.f - bounceOut(1.f - x));
        return 0.5f * bounceOut(x - 1.f) + 0.5f;
    case EASE_CIRCLE:
        if (x < 1.f)
            return -0.5f * (std::sqrt(1.f - x * x) - 1.f);
        return 0.5f * (std::sqrt(1.f - (x - 2.f) * (x - 2.f)) + 1.f);
    case EASE_CUBIC:
        if (x < 1.f)
            return 0.5f * x * x * x;
        return 0.5f * ((x - 2.f) * (x - 2.f) * (x - 2.f) + 2.f);
    case EASE_ELASTIC: return elasticInOut(t, 0.f, 0.f);
    case EASE_EXPONENT:
        if (t == 0.f)
            return 0.f;
        if (t >= 1.f)
            return 1.f;
        if (x < 1.f)
            return 0.5f * std::pow(2.f, 10.f * (x - 1.f));
        return 0.5f * (2.f - std::pow(2.f, -10.f * (x - 1.f)));
    case EASE_QUAD:
        if (x < 1.f)
            return 0.5f * x * x;
        return -0.5f * ((x - 1.f) * (x - 3.f) - 1.f);
    case EASE_QUART: {
        if (x < 1.f)
            return 0.5f * x * x * x * x;
        const f32 y = x - 2.f;
        return -0.5f * (y * y * y * y - 2.f);
    }
    case EASE_QUINT: {
        if (x < 1.f)
            return 0.5f * x * x * x * x * x;
        const f32 y = x - 2.f;
        return 0.5f * (y * y * y * y * y + 2.f);
    }
    case EASE_SINE: return -0.5f * (std::cos(kPi * t) - 1.f);
    default: return t;
    }
}

} // namespace

// Four parabolas of equal steepness that join at height 1, with low points 0, 0.75, 0.9375 and
// 0.984375. At t = 1 the last gives 0.015625 + 0.984375 = 1. The limits and offsets depend on each
// other, so changing one opens a jump.
f32 bounceOut(f32 t)
{
    if (t < 0.36363637f)
        return 7.5625f * t * t;
    if (t < 0.72727275f) {
        const f32 u = t - 0.54545456f;
        return 7.5625f * u * u + 0.75f;
    }
    if (t < 0.90909094f) {
        const f32 u = t - 0.8181818f;
        return 7.5625f * u * u + 0.9375f;
    }
    const f32 u = t - 0.95454544f;
    return 7.5625f * u * u + 0.984375f;
}

f32 elasticIn(f32 t, f32 a, f32 p)
{
    return elastic(t, a, p, 0.3f, [t](f32 amplitude, f32 period, f32 shift) {
        const f32 u = t - 1.f;
        // The swing grows as u goes from -1 to 0. With the default shift the sine is -1 at u = 0,
        // so the negated product arrives at 1.
        return -(amplitude * std::pow(2.f, 10.f * u) * std::sin((u - shift) * kTwoPi / period));
    });
}

f32 elasticOut(f32 t, f32 a, f32 p)
{
    return elastic(t, a, p, 0.3f, [t](f32 amplitude, f32 period, f32 shift) {
        // The swing fades as t grows; at t = 0 the sine is -1 and the sum starts at 0.
        return amplitude * std::pow(2.f, -10.f * t) * std::sin((t - shift) * kTwoPi / period) + 1.f;
    });
}

f32 elasticInOut(f32 t, f32 a, f32 p)
{
    // The longer default period suits the doubled time. The swing is strongest in the middle,
    // where both halves give 0.5 with the default amplitude.
    return elastic(t, a, p, 0.3f * 1.5f, [t](f32 amplitude, f32 period, f32 shift) {
        const f32 x = 2.f * t;
        const f32 u = x - 1.f;
        if (x < 1.f)
            return -0.5f * amplitude * std::pow(2.f, 10.f * u) * std::sin((u - shift) * kTwoPi / period);
        return 0.5f * amplitude * std::pow(2.f, -10.f * u) * std::sin((u - shift) * kTwoPi / period) + 1.f;
    });
}

f32 applyEasing(f32 t, s32 easeType, s32 easeCurve)
{
    // None, linear and numbers outside the known types return t unchanged, as does an unknown
    // curve below.
    if (easeType <= EASE_NONE || easeType > EASE_SINE || easeType == EASE_LINEAR)
        return t;
    switch (easeCurve) {
    case EASE_IN: return easeIn(t, easeType);
    case EASE_OUT: return easeOut(t, easeType);
    case EASE_IN_OUT: return easeInOut(t, easeType);
    default: return t;
    }
}
