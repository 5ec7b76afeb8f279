#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests never open a real audio or game-controller device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Test binaries run side by side; a game pinned to the first processor would stall the rest.
    setenv("GAME_THREAD_AFFINITY", "off", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
