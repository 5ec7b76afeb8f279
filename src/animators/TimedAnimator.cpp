/*
 * Runs a clock up to a fixed duration and reports it to handlers and callbacks as a share from 0
 * to 1. Each step reports the time so far and then advances it, so the first report is 0; the step
 * that finds the duration reached calls stop(), which sends the final 1 and the end events.
 * cancel() takes the same way with a flag raised.
 */
#include "animators/TimedAnimator.h"

#include "core/RunState.h"

using namespace irr;

TimedAnimator::TimedAnimator(scene::ISceneNode* owner, f32 seconds, s32 id) : m_duration(seconds), m_ownerNode(owner)
{
    m_enabled = false;
    m_id = id;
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
    if (!m_enabled) {
        // A timer stopped from outside its own step still leaves the node when asked to.
        Animator::animateNode(node, timeMs);
        return;
    }
    // Handlers may take this animator off its node; it stays alive until the step is over.
    grab();
    m_ownerNode = node;
    if (m_elapsed >= m_duration) {
        m_elapsed = m_duration;
        stop();
    } else {
        const f32 p = m_elapsed / m_duration;
        progressed.fire(p);
        progressedWithSender.fire(this, p);
        if (!stepCallback.empty())
            stepCallback(this);
        const f32 delta = runState().getDeltaTime();
        // During the start delay the steps go on reporting 0, since m_elapsed stands still.
        m_delayClock += delta;
        if (m_delayClock >= m_startDelay)
            m_elapsed += delta;
        // The overshoot is kept: 1.05 s of a 1 s loop goes on at 0.05.
        if (m_loop && m_elapsed >= m_duration)
            m_elapsed -= m_duration;
    }
    Animator::animateNode(node, timeMs);
    drop();
}

void TimedAnimator::stop()
{
    if (!m_enabled)
        return;
    m_elapsed = m_duration;
    // Disabled before the handlers run, so one that calls stop() or cancel() again returns at the
    // guard. The clocks go back to 0 afterwards, ready for another run.
    m_enabled = false;
    progressed.fire(1.f);
    progressedWithSender.fire(this, 1.f);
    if (!stepCallback.empty())
        stepCallback(this);
    stopped.fire(this);
    finished.fire();
    m_elapsed = 0.f;
    m_delayClock = 0.f;
    if (m_removeWhenFinished) {
        m_removalPending = true;
        m_id = -1;
    }
}

void TimedAnimator::cancel()
{
    if (!m_enabled)
        return;
    m_cancelled = true;
    stop();
    m_cancelled = false;
}

scene::ISceneNodeAnimator* TimedAnimator::createClone(scene::ISceneNode* node, scene::ISceneManager*)
{
    return new TimedAnimator(node, m_duration, m_id);
}
