#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define GAME_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef GAME_ADDRESS_SANITIZER
// Under AddressSanitizer libraries stay loaded to the end. The leak check at exit takes the
// data of each loaded library as a root; a library unloaded before it (the OpenGL driver the
// windowing library loads and closes) takes its roots away, and the blocks that only its data
// held show as leaks of an unknown module. The program's own dlclose calls stay harmless.
extern "C" int dlclose(void*) { return 0; }

// Leaks inside outside libraries, none through our calls: the message-bus library the
// multimedia library links drops a block at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

int main(int argc, char** argv)
{
    // Tests never open a real audio or game-controller device.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Test binaries run side by side; a game pinned to the first processor would stall the rest.
    setenv("GAME_THREAD_AFFINITY", "off", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
