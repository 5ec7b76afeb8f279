// Settings of the leak check at exit, for the tests and benchmarks built with AddressSanitizer.

#if defined(__SANITIZE_ADDRESS__)
#define GAME_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef GAME_ADDRESS_SANITIZER

// Libraries stay loaded to the end. The leak check takes the data of each loaded library as a
// root; a library unloaded before it (the OpenGL driver the windowing library loads and closes)
// takes its roots away, and the blocks that only its data held show as leaks of an unknown
// module.
extern "C" int dlclose(void*) { return 0; }

// Leaks inside outside libraries, none through our calls: the message-bus library the
// multimedia library links drops a block at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

#endif
