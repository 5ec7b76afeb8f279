#include "gui/TimerSticker.h"

#include "sound/SoundManager.h"

#include <cmath>
#include <cwchar>

using namespace irr;

TimerSticker::TimerSticker(InputActionMap* actions, const c8* tickSound)
    : m_actions(actions), m_tickSound(tickSound ? tickSound : "")
{
    m_text.reserve(16);
}

TimerSticker::~TimerSticker() { stopSounds(); }

s32 TimerSticker::stageFor(f32 value, f32 maximum)
{
    const f32 share = maximum > 0.f ? value / maximum : 1.f;
    if (share < 0.3f || value < 3.f)
        return STAGE_RED;
    if (share < 0.7f || value < 7.f)
        return STAGE_YELLOW;
    return STAGE_GREEN;
}

video::SColor TimerSticker::getStageColor() const
{
    switch (m_stage) {
    case STAGE_RED: return video::SColor(255, 230, 40, 30);
    case STAGE_YELLOW: return video::SColor(255, 245, 200, 30);
    default: return video::SColor(255, 60, 200, 60);
    }
}

void TimerSticker::update(bool visible, const core::recti& rect, f32 scale)
{
    m_visible = visible;
    m_rect = rect;
    m_scale = scale;
    m_stage = stageFor(m_value, m_maximum);
    const s32 seconds = m_value > 0.f ? static_cast<s32>(std::ceil(m_value)) : 0;
    // The text changes once a second (or when the count freezes), not every frame.
    const s32 shown = m_frozen ? -1 : seconds;
    if (shown != m_shownSeconds || m_text.empty()) {
        m_shownSeconds = shown;
        // Written into the text's own storage (room for any count), so it allocates nothing.
        wchar_t digits[16];
        std::swprintf(digits, 16, L"%d", seconds);
        m_text = m_frozen ? L"!" : digits;
    }
    SoundManager* sound = SoundManager::getInstance();
    // A whole second passed since the previous value: the creature rumbles in the trap.
    const bool secondPassed = m_value > 0.f && std::floor(m_previousValue) > std::floor(m_value);
    if (visible && secondPassed && !m_rumbleSound.empty()) {
        ++m_rumbles;
        if (sound)
            sound->playEvent(m_rumbleSound.c_str());
    }
    const bool counting = visible && m_value > 0.f;
    if (!counting) {
        stopSounds();
        return;
    }
    if (sound && !m_soundsPaused && !m_tickSound.empty() && !sound->isEventPlaying(m_tick)) {
        if (m_tick.isValid())
            sound->stopAndClearEvent(m_tick);
        m_tick = sound->createEventInstance(m_tickSound.c_str());
        if (m_tick.isValid()) {
            if (m_soundNode)
                sound->set3DAttributesFromNode(m_tick, m_soundNode);
            sound->startEvent(m_tick);
        }
    } else if (sound && m_soundNode && m_tick.isValid()) {
        sound->set3DAttributesFromNode(m_tick, m_soundNode);
    }
}

void TimerSticker::setSoundsPaused(bool paused)
{
    if (paused == m_soundsPaused)
        return;
    m_soundsPaused = paused;
    if (SoundManager* sound = SoundManager::getInstance(); sound && m_tick.isValid())
        sound->setEventPaused(m_tick, paused);
}

void TimerSticker::setAnimationPaths(const c8* green, const c8* yellow, const c8* red)
{
    m_animationPaths[STAGE_GREEN] = green ? green : "";
    m_animationPaths[STAGE_YELLOW] = yellow ? yellow : "";
    m_animationPaths[STAGE_RED] = red ? red : "";
}

void TimerSticker::stopSounds()
{
    if (!m_tick.isValid())
        return;
    if (SoundManager* sound = SoundManager::getInstance())
        sound->stopAndClearEvent(m_tick);
    m_tick = snd::EventInstance();
}

bool TimerSticker::isSoundPlaying() const
{
    const SoundManager* sound = SoundManager::getInstance();
    return sound && m_tick.isValid() && sound->isEventPlaying(m_tick);
}
