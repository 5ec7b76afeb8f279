#pragma once

// Makes an element's colour breathe between two colours: the menu buttons' highlight swings
// its alpha between 255 and 150 this way.

#include "gui/GUIElementAnimator.h"

#include <SColor.h>
#include <irrTypes.h>

class GUIColorPulse : public GUIElementAnimator
{
public:
    // wrap: the phase runs round; pingPong: it turns at the ends. periodMs 0 still moves.
    GUIColorPulse(irr::video::SColor a, irr::video::SColor b, irr::u32 periodMs, bool wrap, bool pingPong,
                  irr::u32 startTimeMs);

    void update(irr::gui::IGUIElement* owner, bool timeRunning) override;
    // Only the alpha changes; the owner keeps its red, green and blue.
    void setAlphaOnly(bool on) { m_alphaOnly = on; }
    void setEnabled(bool on) { m_enabled = on; }
    float getPhase() const { return m_phase; }
    irr::u32 getStartTime() const { return m_startTime; }

private:
    irr::video::SColor m_a;
    irr::video::SColor m_b;
    irr::u32 m_period;
    bool m_alphaOnly = false;
    bool m_wrap;
    bool m_pingPong;
    bool m_enabled = true;
    irr::u32 m_startTime;
    float m_direction = 1.0f;
    float m_phase = 0.0f;
};
