/*
 * Runs a timed animation that reports its progress to listeners. Each update measures the time
 * since the previous one, reports the current progress and only then advances m_elapsed; stop
 * sends the closing reports and marks the tween for removal.
 */
#include "gui/GUITween.h"

#include "core/RunState.h"
#include "gui/GUIImage.h"

#include <IGUIElement.h>

namespace {
// A long frame (a hitch, a level load) advances a tween by at most this many seconds.
constexpr float kMaxStep = 0.25f;
} // namespace

GUITween::GUITween(const std::string& name, irr::gui::IGUIElement* owner, StepCallback step, float duration,
                   irr::s32 id)
    : m_step(std::move(step)), m_duration(duration), m_id(id), m_owner(owner)
{
    m_name = name;
    m_autoRemove = true;
    if (owner)
        m_startRect = owner->getRelativePosition();
}

GUITween::GUITween(const std::string& name, irr::gui::IGUIElement* owner, float duration, irr::s32 id)
    : GUITween(name, owner, StepCallback(), duration, id)
{}

GUITween* GUITween::create(const std::string& name, GUIImage* owner, StepCallback step, float duration)
{
    if (!owner)
        return nullptr;
    // Must come before addAnimator, or the new tween would be removed with the old ones of its
    // name.
    owner->removeAnimatorsNamed(name);
    auto* tween = new GUITween(name, owner, std::move(step), duration, -1);
    owner->addAnimator(tween);
    // Leaves the owner with the reference, so the returned pointer is good only while the owner
    // keeps the tween.
    tween->drop();
    return tween;
}

float GUITween::getValue(irr::s32 key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? 0.0f : it->second;
}

void GUITween::report(float p)
{
    progress.fire(p);
    progressWithSender.fire(this, p);
    if (m_step)
        m_step(this);
}

void GUITween::update(irr::gui::IGUIElement* owner, bool timeRunning)
{
    const irr::u32 now = runState().getTimeMs();
    if (m_lastTime == 0)
        m_lastTime = now;
    if (!m_running)
        return;
    m_owner = owner;
    // The comparison keeps the unsigned subtraction from wrapping if the clock goes back.
    float step = now > m_lastTime ? static_cast<float>(now - m_lastTime) * 0.001f : 0.0f;
    if (step > kMaxStep)
        step = kMaxStep;
    // Taken even while time stands still, so a pause does not count as one long step afterwards.
    m_lastTime = now;
    if (!timeRunning)
        step = 0.0f;

    m_delayClock += step;
    if (m_startDelay > m_delayClock) {
        if (timeRunning)
            return;
        step = 0.0f;
    }
    // The end is noticed one update after it is reached, and stop then reports the final 1.
    if (m_elapsed >= m_duration && !m_loop) {
        m_elapsed = m_duration;
        stop();
        return;
    }
    // Guards the division: a looping tween of zero duration reports 1.
    report(m_duration > 0.0f ? m_elapsed / m_duration : 1.0f);

    m_elapsed += m_speed * step;
    if (m_elapsed >= m_duration) {
        if (m_pingPong) {
            m_speed = -m_speed;
            // The overshoot is mirrored: with a duration of 2, an elapsed 2.1 becomes 1.9 and runs
            // backwards.
            m_elapsed = m_duration - (m_elapsed - m_duration);
        } else if (m_loop) {
            // The overshoot carries into the next round: 2.1 of 2 becomes 0.1.
            m_elapsed -= m_duration;
        }
    }
    if (m_elapsed < 0.0f && m_pingPong) {
        m_elapsed = -m_elapsed;
        m_speed = -m_speed;
    }
}

void GUITween::stop()
{
    if (!m_running)
        return;
    m_elapsed = m_duration;
    // Cleared before the events fire, so a handler that calls stop again returns at once.
    m_running = false;
    progress.fire(1.0f);
    progressWithSender.fire(this, 1.0f);
    stopped.fire(this);
    if (m_step)
        m_step(this);
    finished.fire();
    // Reset only after the reports, so handlers still read the full duration from getElapsed.
    m_elapsed = 0.0f;
    m_delayClock = 0.0f;
    if (m_autoRemove) {
        m_finished = true;
        m_id = -1;
    }
}
