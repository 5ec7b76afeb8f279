#pragma once

// A named timed animation that a GUI element owns. It changes nothing by itself: it measures
// the game clock since it started and reports progress 0..1 through its Events and an
// optional step callback; the creating code changes the element by that progress.

#include "core/Event.h"
#include "gui/GUIElementAnimator.h"

#include <rect.h>

#include <functional>
#include <map>
#include <string>

class GUIImage;

class GUITween : public GUIElementAnimator
{
public:
    using StepCallback = std::function<void(GUITween*)>;

    GUITween(const std::string& name, irr::gui::IGUIElement* owner, StepCallback step, float duration, irr::s32 id);
    GUITween(const std::string& name, irr::gui::IGUIElement* owner, float duration, irr::s32 id);

    // Replaces every animator of that name on the owner (without stopping it) and returns the
    // new tween, which the owner holds; null without an owner.
    static GUITween* create(const std::string& name, GUIImage* owner, StepCallback step, float duration);

    void update(irr::gui::IGUIElement* owner, bool timeRunning) override;
    // Reports progress 1, stopped and finished, in that order, and marks the tween for removal.
    void stop() override;

    void setValue(irr::s32 key, float value) { m_values[key] = value; }
    float getValue(irr::s32 key) const;
    bool hasValue(irr::s32 key) const { return m_values.count(key) != 0; }

    void setStartDelay(float seconds) { m_startDelay = seconds; }
    void setLoop(bool loop) { m_loop = loop; }
    void setPingPong(bool pingPong) { m_pingPong = pingPong; }
    float getDuration() const { return m_duration; }
    float getElapsed() const { return m_elapsed; }
    bool isRunning() const { return m_running; }
    irr::s32 getId() const { return m_id; }
    const irr::core::recti& getStartRect() const { return m_startRect; }
    irr::gui::IGUIElement* getOwner() const { return m_owner; }
    const std::string& getText() const { return m_text; }
    void setText(const std::string& text) { m_text = text; }

    Event<> finished;
    Event<float> progress;
    Event<GUITween*> stopped;
    Event<GUITween*, float> progressWithSender;

private:
    void report(float p);

    StepCallback m_step;
    std::map<irr::s32, float> m_values;
    std::string m_text;
    float m_duration;
    irr::core::recti m_startRect;
    irr::s32 m_id;
    irr::gui::IGUIElement* m_owner; // not grabbed: the owner holds the tween
    irr::u32 m_lastTime = 0;        // 0 until the first update took the clock
    float m_elapsed = 0.0f;
    float m_startDelay = 0.0f;
    float m_delayClock = 0.0f;
    float m_speed = 1.0f; // -1 on the way back of a ping-pong
    bool m_running = true;
    bool m_loop = false;
    bool m_pingPong = false;
};
