#pragma once

#include "animators/Animator.h"
#include "core/Callback.h"
#include "core/Event.h"

// An animator made by code that runs for a fixed time and reports its progress (0..1)
// through Events; it starts disabled and its creator enables it. The delay clock runs first,
// then the elapsed time. A looping one wraps and never stops by itself.
class TimedAnimator : public Animator
{
public:
    TimedAnimator(irr::scene::ISceneNode* owner, irr::f32 duration, irr::s32 id);
    TimedAnimator(irr::scene::ISceneNode* owner, irr::f32 duration, irr::s32 id, const Callback<>& onFinished,
                  const Callback<irr::f32>& onProgress);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* newManager = 0) override;

    // Runs the end notifications at once; nothing when disabled.
    void stop();
    // stop() with the cancelled flag up during its notifications.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

    Event<> finished;
    Event<irr::f32> progressed;
    Event<TimedAnimator*> stopped;
    Event<TimedAnimator*, irr::f32> progressedWithSender;
    Callback<TimedAnimator*> stepCallback;
    // For the creating code; never read here.
    irr::core::stringc userText;
    void* userData1 = nullptr;
    void* userData2 = nullptr;

    irr::f32 getDuration() const { return m_duration; }
    irr::f32 getElapsed() const { return m_elapsed; }
    irr::scene::ISceneNode* getOwnerNode() const { return m_ownerNode; }
    void setStartDelay(irr::f32 seconds) { m_startDelay = seconds; }
    void setLoop(bool looping) { m_loop = looping; }

private:
    irr::f32 m_duration;
    irr::scene::ISceneNode* m_ownerNode; // the node this animator is attached to
    irr::f32 m_elapsed = 0.f;
    irr::f32 m_startDelay = 0.f;
    irr::f32 m_delayClock = 0.f;
    bool m_cancelled = false;
    bool m_loop = false;
};
