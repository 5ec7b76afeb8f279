/*
 * Answers for the current tick's time, the screen's measures and the players from one object, made
 * on the first runState() call. The timers are borrowed pointers; without the frame timer the
 * game-time getters give 0. Real time comes from the engine's clock, or from a counter that
 * stepRealTime() advances once setFixedRealTimeStep() was given a positive step.
 */
#include "core/RunState.h"

#include "core/Timer.h"

#include <ITimer.h>

float globalPhysicsStep = 0.0167f;

RunState& runState()
{
    static RunState state;
    return state;
}

float RunState::getDeltaTime() const
{
    if (!gameTimer)
        return 0.0f;
    const float speed = engineTimer ? engineTimer->getSpeed() : 1.0f;
    return gameTimer->getElapsed() * speed;
}

float RunState::getDeltaTimeClamped() const
{
    const float dt = getDeltaTime();
    return dt > 1.0f ? 1.0f : dt;
}

float RunState::getUnscaledDeltaTime() const { return gameTimer ? gameTimer->getElapsed() : 0.0f; }
irr::u32 RunState::getTimeMs() const { return gameTimer ? gameTimer->getMilliseconds() : 0; }
float RunState::getTimeSeconds() const { return gameTimer ? gameTimer->getSeconds() : 0.0f; }

irr::u32 RunState::getRealTimeMs() const
{
    if (m_realTimeStep > 0.0f)
        return static_cast<irr::u32>(m_steppedRealTime);
    return engineTimer ? engineTimer->getRealTime() : 0;
}

void RunState::setFixedRealTimeStep(float seconds)
{
    // Only the change from real to stepped time takes over the engine's clock, so the time does
    // not jump back; a new positive step keeps the counter.
    if (seconds > 0.0f && m_realTimeStep <= 0.0f)
        m_steppedRealTime = engineTimer ? engineTimer->getRealTime() : 0.0;
    m_realTimeStep = seconds > 0.0f ? seconds : 0.0f;
}

void RunState::stepRealTime()
{
    // The sum is a double and is cut to whole milliseconds only when read, so the fraction of a
    // 16.7 ms step is not lost.
    if (m_realTimeStep > 0.0f)
        m_steppedRealTime += static_cast<double>(m_realTimeStep) * 1000.0;
}

void RunState::setScreenSize(int width, int height, float scale, float referenceHeight)
{
    screenWidth = width;
    screenHeight = height;
    screenSize.set(static_cast<irr::u32>(width > 0 ? width : 0), static_cast<irr::u32>(height > 0 ? height : 0));
    aspectRatio = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    if (scale > 0.0f)
        uiScale = scale;
    if (referenceHeight > 0.0f)
        uiReferenceHeight = referenceHeight;
}

int RunState::getRenderWidth() const
{
    irr::core::dimension2du size;
    if (offscreenSize && offscreenSize(size))
        return static_cast<int>(size.Width);
    return screenWidth;
}

int RunState::getRenderHeight() const
{
    irr::core::dimension2du size;
    if (offscreenSize && offscreenSize(size))
        return static_cast<int>(size.Height);
    return screenHeight;
}

PlayerObject* RunState::getPlayer(irr::u32 index) const
{
    return index < m_players.size() ? m_players[index] : nullptr;
}

// Player 0 has to be set first: setPlayer(p, 1) on an empty list pads slot 0 with null, and the
// check at the end then clears the list, p included.
void RunState::setPlayer(PlayerObject* player, irr::u32 index)
{
    while (m_players.size() < index + 1)
        m_players.push_back(nullptr);
    m_players[index] = player;
    if (m_players[0] == nullptr)
        m_players.clear();
}
