#pragma once

// What the fuzz targets that load whole game levels share: a work folder of their own and the
// game's every factory over the level device and real physics.

namespace fuzz {

// Enters a fresh folder /tmp/<prefix>_XXXXXX (removed at exit; aborts when it cannot be made),
// makes the level device and the physics, and registers every type the game registers.
void startGameTypes(const char* folderPrefix);

} // namespace fuzz
