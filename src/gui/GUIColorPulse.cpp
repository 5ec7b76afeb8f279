/*
 * Moves a phase between 0 and 1 by the frame time and colours an image element with the mix of two
 * colours at that phase; other element types are left alone.
 */
#include "gui/GUIColorPulse.h"

#include "core/RunState.h"

#include <IGUIImage.h>

#include <algorithm>

GUIColorPulse::GUIColorPulse(irr::video::SColor a, irr::video::SColor b, irr::u32 periodMs, bool wrap, bool pingPong,
                             irr::u32 startTimeMs)
    : m_a(a), m_b(b), m_period(periodMs), m_wrap(wrap), m_pingPong(pingPong), m_startTime(startTimeMs)
{}

void GUIColorPulse::update(irr::gui::IGUIElement* owner, bool)
{
    auto* image = dynamic_cast<irr::gui::IGUIImage*>(owner);
    if (!image || !m_enabled)
        return;
    float seconds = static_cast<float>(m_period) * 0.001f;
    if (seconds == 0.0f)
        seconds = 0.0001f;
    m_phase += m_direction * (runState().getDeltaTime() / seconds);
    if (m_wrap && !m_pingPong) {
        if (m_phase < 0.0f)
            m_phase += 1.0f;
        else if (m_phase > 1.0f)
            m_phase -= 1.0f;
    } else if (m_pingPong) {
        // Turning back at 0 needs wrap as well; without it the clamp below holds the phase at 0
        // after one swing out and back. At the top, 1.1 becomes 0.9.
        if (m_wrap && m_phase < 0.0f) {
            m_phase = -m_phase;
            m_direction = -m_direction;
        } else if (m_phase > 1.0f) {
            m_phase = 2.0f - m_phase;
            m_direction = -m_direction;
        }
    }
    m_phase = std::clamp(m_phase, 0.0f, 1.0f);
    // Phase 0 gives m_a and phase 1 gives m_b.
    irr::video::SColor c = m_b.getInterpolated(m_a, m_phase);
    if (m_alphaOnly) {
        const irr::video::SColor current = image->getColor();
        c = irr::video::SColor(c.getAlpha(), current.getRed(), current.getGreen(), current.getBlue());
    }
    image->setColor(c);
}
