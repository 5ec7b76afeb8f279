#include "platform/sdl/SdlSubsystems.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The sound output starts SDL's audio on a thread of its own while the game thread starts the
// controllers; both start SDL's event subsystem. Taking turns, every start is matched by its
// stop and SDL ends with nothing running, whatever the interleaving.
TEST(SdlSubsystems, StartsAndStopsFromSeveralThreadsAtOnce)
{
    ASSERT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    const Uint32 kinds[] = {SDL_INIT_AUDIO, SDL_INIT_GAMECONTROLLER, SDL_INIT_AUDIO, SDL_INIT_EVENTS};
    std::vector<std::thread> threads;
    for (Uint32 kind : kinds)
        threads.emplace_back([kind] {
            for (int i = 0; i < 200; ++i) {
                ASSERT_TRUE(sdl::startSubsystems(kind)) << SDL_GetError();
                sdl::stopSubsystems(kind);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0u);
}

} // namespace
