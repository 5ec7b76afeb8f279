/*
 * Passes start and stop requests to SDL one at a time under a single mutex shared by both
 * functions.
 */
#include "platform/sdl/SdlSubsystems.h"

#include <SDL.h>

#include <mutex>

namespace sdl {

namespace {

std::mutex& subsystemMutex()
{
    // Built on the first call, which C++ makes thread-safe, so it is ready even for callers
    // running during static initialization.
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool startSubsystems(std::uint32_t flags)
{
    std::lock_guard<std::mutex> lock(subsystemMutex());
    return SDL_InitSubSystem(flags) == 0;
}

void stopSubsystems(std::uint32_t flags)
{
    std::lock_guard<std::mutex> lock(subsystemMutex());
    SDL_QuitSubSystem(flags);
}

} // namespace sdl
