#include "animators/FloatTween.h"

#include <algorithm>

using irr::f32;

namespace {

// One step of a run, shared by the float and the whole-number tween: the value type V is what
// the eased position is stored as (truncated for integers), kept between from and to.
template <typename Tween, typename V>
V stepTween(Tween& tween, f32 dt, bool forward)
{
    tween.previous = tween.value;
    if (tween.duration < 0.f)
        return tween.value;
    if (forward ? tween.elapsed >= tween.duration : tween.elapsed <= 0.f)
        return tween.value;
    if (tween.delay != 0.f) {
        tween.delayElapsed += dt;
        if (tween.delayElapsed <= tween.delay)
            return tween.value;
        // The delay is used once; the whole frame still counts for the run.
        tween.delay = 0.f;
        tween.delayElapsed = 0.f;
    }
    const f32 old = tween.elapsed;
    tween.elapsed = std::clamp(forward ? old + dt : old - dt, 0.f, tween.duration);
    const f32 t = tween.elapsed / tween.duration;
    const f32 from = static_cast<f32>(tween.from);
    const f32 span = static_cast<f32>(tween.to) - from;
    if (t < 1.f || tween.elapsed == old) {
        if (tween.ease == FloatTween::EaseLinear)
            tween.value = static_cast<V>(from + span * t);
        else if (tween.ease == FloatTween::EaseSmooth)
            tween.value = static_cast<V>(from + span * (3.f * t * t - 2.f * t * t * t));
    } else {
        tween.elapsed = tween.duration;
        tween.value = tween.to;
        tween.finished.fire();
    }
    tween.value = std::clamp(tween.value, std::min(tween.from, tween.to), std::max(tween.from, tween.to));
    return tween.value;
}

} // namespace

f32 FloatTween::update(f32 dt, bool forward) { return stepTween<FloatTween, f32>(*this, dt, forward); }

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

irr::s32 IntTween::update(irr::f32 dt, bool forward) { return stepTween<IntTween, irr::s32>(*this, dt, forward); }

irr::f32 approachClamped(irr::f32 current, irr::f32 target, irr::f32 maxStep)
{
    if (current < target)
        return std::min(current + maxStep, target);
    return std::max(current - maxStep, target);
}
