#pragma once

// What the frame loop publishes for every library below the Game: the clock of the current
// tick, the run flags, the screen's measures, the players and the frame's events. The Game
// writes it on the main thread; the rest of the game reads it and listens to its events.

#include "core/Event.h"

#include <dimension2d.h>
#include <irrArray.h>
#include <irrTypes.h>

#include <functional>

namespace irr {
class ITimer;
}
class PlayerObject;
class Timer;

// The length of one physics step in seconds, set by the Game from the frame cap.
extern float globalPhysicsStep;

class RunState
{
public:
    // ---- the clock ----
    // The game's frame timer (null outside a run) and the engine timer whose speed scales
    // game time (null without a device). Both belong to the Game.
    Timer* gameTimer = nullptr;
    irr::ITimer* engineTimer = nullptr;

    // Scaled seconds of the current tick (the frame timer's elapsed time times the engine
    // timer's speed); 0 without a frame timer.
    float getDeltaTime() const;
    float getDeltaTimeClamped() const; // at most 1 s
    float getUnscaledDeltaTime() const;
    irr::u32 getTimeMs() const;
    float getTimeSeconds() const;
    // Milliseconds of the clock that runs on while the game stands still (loading fades,
    // motion blur between two drawn frames): the engine's real time, or, while the game runs
    // on a fixed time step, the steps taken so far (the frame loop steps it once per update).
    irr::u32 getRealTimeMs() const;
    void setFixedRealTimeStep(float seconds);
    void stepRealTime();

    // ---- run flags ----
    // The level runs its objects (set once physics exists, cleared while levels are baked).
    bool runtimeActive = false;
    // The window lost the focus and the timers stand still.
    bool paused = false;
    // The game keeps updating without the window focus (a debug setting).
    bool updateOnFocusLost = false;
    // On while the render pipeline draws. The engine's scene draw animates the scene again;
    // the scene ran its tick already, so nodes skip their animation while this is on.
    bool renderOnlyPass = false;
    // The developer overlay (Shift+Pause in developer mode): developer-only keys and drawing act
    // while it is on. Off at start; never saved.
    bool developerOverlay = false;

    // ---- the screen ----
    int screenWidth = 1280;
    int screenHeight = 720;
    float uiReferenceHeight = 1080.0f; // the height layouts are made for
    float uiScale = 1.0f;
    float aspectRatio = 1.0f;
    irr::core::dimension2du screenSize;
    // Values of 0 or less leave the scale and the reference height unchanged.
    void setScreenSize(int width, int height, float scale, float referenceHeight);
    // The size the scene is drawn at: the offscreen target's while the render pipeline
    // draws offscreen (the hook then fills size and answers true), the screen's otherwise.
    std::function<bool(irr::core::dimension2du& size)> offscreenSize;
    int getRenderWidth() const;
    int getRenderHeight() const;

    // ---- players ----
    // Not owned: they belong to the level. Clearing player 0 clears them all.
    PlayerObject* getPlayer(irr::u32 index) const;
    void setPlayer(PlayerObject* player, irr::u32 index);
    irr::u32 getPlayerCount() const { return m_players.size(); }

    // ---- the frame's events, fired by the Game without arguments ----
    Event<> initialized;
    Event<> preTick;
    Event<> runningTick;
    Event<> tick;
    Event<> endOfTick;
    Event<> viewRendered;
    Event<> screensReset;
    Event<> focusRegained;

    // ---- the frame on its way to the window ----
    // The frame loop shows a drawn frame only once the next tick has run, while the renderer
    // finishes drawing it. Code that draws into the window between two ticks (a splash, a
    // loading frame, a bake through the window) shows that frame first: the Game sets the
    // hook, which does nothing when no frame waits.
    std::function<void()> showWaitingFrame;
    void showFrameBeforeDrawing() const
    {
        if (showWaitingFrame)
            showWaitingFrame();
    }

private:
    irr::core::array<PlayerObject*> m_players;
    float m_realTimeStep = 0.0f;
    double m_steppedRealTime = 0.0; // ms, under a fixed step
};

RunState& runState();
