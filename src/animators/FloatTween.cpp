#include "animators/FloatTween.h"

#include <algorithm>

using irr::f32;

f32 FloatTween::update(f32 dt, bool forward)
{
    previous = value;
    if (duration < 0.f)
        return value;
    if (forward ? elapsed >= duration : elapsed <= 0.f)
        return value;
    if (delay != 0.f) {
        delayElapsed += dt;
        if (delayElapsed <= delay)
            return value;
        // The delay is used once; the whole frame still counts for the run.
        delay = 0.f;
        delayElapsed = 0.f;
    }
    const f32 old = elapsed;
    elapsed = std::clamp(forward ? old + dt : old - dt, 0.f, duration);
    const f32 t = elapsed / duration;
    if (t < 1.f || elapsed == old) {
        if (ease == EaseLinear)
            value = from + (to - from) * t;
        else if (ease == EaseSmooth)
            value = from + (to - from) * (3.f * t * t - 2.f * t * t * t);
    } else {
        elapsed = duration;
        value = to;
        finished.fire();
    }
    value = std::clamp(value, std::min(from, to), std::max(from, to));
    return value;
}

bool FloatTween::updateRepeating(f32 cycleDuration, f32 dt)
{
    update(dt, true);
    if (delay != 0.f)
        return false;
    if (value != to && elapsed != duration)
        return false;
    duration = cycleDuration;
    from = 0.f;
    to = 1.f;
    value = 0.f;
    elapsed = 0.f;
    delayElapsed = 0.f;
    ease = 0;
    return true;
}

irr::s32 IntTween::update(irr::f32 dt, bool forward)
{
    previous = value;
    if (duration < 0.f)
        return value;
    if (forward ? elapsed >= duration : elapsed <= 0.f)
        return value;
    if (delay != 0.f) {
        delayElapsed += dt;
        if (delayElapsed <= delay)
            return value;
        delay = 0.f;
        delayElapsed = 0.f;
    }
    const f32 old = elapsed;
    elapsed = std::clamp(forward ? old + dt : old - dt, 0.f, duration);
    const f32 t = elapsed / duration;
    const f32 span = static_cast<f32>(to - from);
    if (t < 1.f || elapsed == old) {
        if (ease == FloatTween::EaseLinear)
            value = static_cast<irr::s32>(static_cast<f32>(from) + span * t);
        else if (ease == FloatTween::EaseSmooth)
            value = static_cast<irr::s32>(static_cast<f32>(from) + span * (3.f * t * t - 2.f * t * t * t));
    } else {
        elapsed = duration;
        value = to;
        finished.fire();
    }
    value = std::clamp(value, std::min(from, to), std::max(from, to));
    return value;
}

irr::f32 approachClamped(irr::f32 current, irr::f32 target, irr::f32 maxStep)
{
    if (current < target)
        return std::min(current + maxStep, target);
    return std::max(current - maxStep, target);
}
