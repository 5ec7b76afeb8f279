#include "animators/TimedAnimator.h"

#include "core/RunState.h"


using namespace irr;

TimedAnimator::TimedAnimator(scene::ISceneNode* owner, f32 seconds, s32 id) : duration(seconds), ownerNode(owner)
{
    Enabled = false;
    ID = id;
}

TimedAnimator::TimedAnimator(scene::ISceneNode* owner, f32 seconds, s32 id, const Callback<>& onFinished,
                             const Callback<f32>& onProgress)
    : TimedAnimator(owner, seconds, id)
{
    if (!onFinished.empty())
        finished.addHandler(onFinished);
    if (!onProgress.empty())
        progressed.addHandler(onProgress);
}

void TimedAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (!Enabled)
        return;
    // Handlers may take this animator off its node; it stays alive until the step is over.
    grab();
    ownerNode = node;
    if (elapsed >= duration) {
        elapsed = duration;
        stop();
    } else {
        const f32 p = elapsed / duration;
        progressed.fire(p);
        progressedWithSender.fire(this, p);
        if (!stepCallback.empty())
            stepCallback(this);
        const f32 delta = runState().getDeltaTime();
        delayClock += delta;
        if (delayClock >= startDelay)
            elapsed += delta;
        if (loop && elapsed >= duration)
            elapsed -= duration;
    }
    Animator::animateNode(node, timeMs);
    drop();
}

void TimedAnimator::stop()
{
    if (!Enabled)
        return;
    elapsed = duration;
    Enabled = false;
    progressed.fire(1.f);
    progressedWithSender.fire(this, 1.f);
    if (!stepCallback.empty())
        stepCallback(this);
    stopped.fire(this);
    finished.fire();
    elapsed = 0.f;
    delayClock = 0.f;
    if (removeWhenFinished) {
        removalPending = true;
        ID = -1;
    }
}

void TimedAnimator::cancel()
{
    if (!Enabled)
        return;
    cancelled = true;
    stop();
    cancelled = false;
}

scene::ISceneNodeAnimator* TimedAnimator::createClone(scene::ISceneNode* node, scene::ISceneManager*)
{
    return new TimedAnimator(node, duration, ID);
}
