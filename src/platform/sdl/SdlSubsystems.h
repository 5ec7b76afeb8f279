#pragma once

#include <cstdint>

namespace sdl {

// SDL's subsystems start and stop through these, from any thread. SDL counts its subsystems
// without a lock (the sound output and the game controllers both start its event subsystem),
// so the calls take turns here. Same flags and results as SDL_InitSubSystem / SDL_QuitSubSystem.
bool startSubsystems(std::uint32_t flags);
void stopSubsystems(std::uint32_t flags);

} // namespace sdl
