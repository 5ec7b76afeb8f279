#pragma once
// The time step the scripted games of the tests run on (Game::setFixedTimeStep): each update
// is a 60th of a second of game time, however long it takes to compute.
#include "app/Game.h"
#include "levels/LevelManager.h"

#include <chrono>

namespace test {

constexpr float kTestStepSeconds = 0.0167f;

// The step the game runs on now: kTestStepSeconds unless a test named a larger one (a test that
// mostly waits on animations may take fewer, longer steps; its checks are proved at that step).
inline double stepSeconds()
{
    const float fixed = game.getFixedTimeStep();
    return fixed > 0.0f ? fixed : kTestStepSeconds;
}

// How long a wait may stand on work that runs beside the game, on the wall clock.
constexpr std::chrono::seconds kOutsideWorkLimit{120};

// The game waits on work beside it: a level loading on the worker threads, a checkpoint being
// written. Such time is not the game's: waits bounded by game time do not count it.
inline bool waitsOnOutsideWork()
{
    LevelManager* levels = game.getLevelManager();
    return levels && (levels->isLoading() || levels->isSavingCheckpoint());
}

// Runs update (one step of the game) until done answers true or the game has run the seconds
// given, not counting the steps taken while it waits on outside work (at most
// kOutsideWorkLimit of the wall clock).
template <class Update, class Done>
bool stepGameUntil(Update update, Done done, double seconds)
{
    const auto giveUp = std::chrono::steady_clock::now() + kOutsideWorkLimit;
    for (double t = 0.0; t < seconds;) {
        update();
        if (done())
            return true;
        if (!waitsOnOutsideWork())
            t += stepSeconds();
        else if (std::chrono::steady_clock::now() > giveUp)
            return false;
    }
    return false;
}

} // namespace test
