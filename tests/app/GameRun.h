#pragma once
// Running the whole game in a test: finding a level's node by name and updating the game on
// the real clock until something holds.
#include "app/Game.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <chrono>
#include <functional>
#include <thread>

namespace test {

inline irr::scene::ISceneNode* find(const char* name)
{
    return game.getDevice()->getSceneManager()->getSceneNodeFromName(name);
}

// Updates the game until done answers true or the time runs out.
inline bool runUntil(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        game.update();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return false;
}

} // namespace test
