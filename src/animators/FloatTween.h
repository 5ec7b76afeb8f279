#pragma once

#include "core/Event.h"

#include <irrTypes.h>

// One number run from a start value to an end value over a time, with an optional start delay
// and an Event at the end of a forward run. It has no constructor of its own: an owner sets its
// fields to start a run and calls update once per frame. Plain fields, updated in place.
//
// Starting a run: value = from, to, duration, elapsed = 0, delayElapsed = 0, ease.
// Making it inactive: duration = -1 and the rest 0.
struct FloatTween
{
    // The ease modes; any other value leaves value alone while the run lasts (a plain timer).
    static constexpr irr::s32 EaseLinear = 1;
    static constexpr irr::s32 EaseSmooth = 2;

    // Fired when a forward run reaches its end.
    Event<> finished;
    irr::f32 value = 0.f;
    irr::f32 from = 0.f;
    irr::f32 to = 0.f;
    irr::f32 previous = 0.f;
    irr::f32 duration = -1.f; // seconds; negative means inactive
    irr::f32 elapsed = 0.f;   // kept within 0 ... duration
    irr::f32 delay = 0.f;     // seconds to wait before the run starts, used once
    irr::f32 delayElapsed = 0.f;
    irr::s32 ease = 0;

    // Moves the run by dt seconds forwards or backwards; returns the value after it. A duration
    // of 0 never runs and never fires; a backward run ends at from without firing.
    irr::f32 update(irr::f32 dt, bool forward = true);

    // A periodic tick: advances forwards by dt; once the run has ended, restarts it from 0 to 1
    // over the given duration as a plain timer and answers true. Answers false while the start
    // delay runs. A fresh all-zero tween reports a cycle at its first update, then one per
    // duration.
    bool updateRepeating(irr::f32 cycleDuration, irr::f32 dt);
};

// The same run over whole numbers: update follows FloatTween::update step for step and keeps
// the eased value truncated to an integer, clamped between from and to.
struct IntTween
{
    Event<> finished;
    irr::s32 value = 0;
    irr::s32 from = 0;
    irr::s32 to = 0;
    irr::s32 previous = 0;
    irr::f32 duration = -1.f;
    irr::f32 elapsed = 0.f;
    irr::f32 delay = 0.f;
    irr::f32 delayElapsed = 0.f;
    irr::s32 ease = 0;

    irr::s32 update(irr::f32 dt, bool forward = true);
};

// current moved towards target by at most maxStep (maxStep >= 0); target once within reach.
irr::f32 approachClamped(irr::f32 current, irr::f32 target, irr::f32 maxStep);
