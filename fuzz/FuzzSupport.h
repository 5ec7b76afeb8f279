#pragma once

// What several fuzz targets share: a null-driver device that the game's code reaches as its
// current device (logging quiet), and a private scratch folder for files the decoders read.

#include <string>

namespace irr {
class IrrlichtDevice;
}

namespace fuzz {

// Made once, on first use; the game's current device from then on.
irr::IrrlichtDevice* nullDevice();
// A folder of this process, made once and removed when the process ends: under the folder
// GAME_FUZZ_SCRATCH names when it is set (scripts/fuzz.sh sets one in the build folder), else
// under the system's temporary folder.
const std::string& scratchFolder();
// Writes the bytes to a file in the scratch folder; answers its path.
std::string writeScratchFile(const std::string& name, const void* data, std::size_t size);

} // namespace fuzz
