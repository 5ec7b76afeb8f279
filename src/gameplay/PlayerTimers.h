#pragma once

// The player's timed steps (grab, tool collection, delayed burning): a timer of the same id
// that still runs is finished first (its completion runs), so one kind never overlaps itself.

#include "animators/AnimatorUtils.h"
#include "animators/TimedAnimator.h"

namespace player_timers {

constexpr irr::s32 kToolCollectTimerId = 1554322;
constexpr irr::s32 kGrabTimerId = 1554323;
constexpr irr::s32 kBurnTimerId = 1554324;

// Enabled on the node and removed when it ends; the node owns it.
inline TimedAnimator* start(irr::scene::ISceneNode* node, irr::f32 seconds, irr::s32 id, const Callback<>& onFinished,
                            const Callback<irr::f32>& onProgress)
{
    finishTimedAnimatorById(node, id);
    auto* timer = new TimedAnimator(node, seconds, id, onFinished, onProgress);
    timer->setRemoveWhenFinished(true);
    return static_cast<TimedAnimator*>(addOrEnableAnimator(node, timer));
}

} // namespace player_timers
