// The sound configuration files (banks, sound ids, surface materials): any bytes read through
// the one reader leave the tables in a state every query answers without fault.
#include "sound/SoundManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    static SoundManager* sound = new SoundManager(0); // never started: no system, no device
    sound->clearSoundConfig();
    sound->loadSoundConfigText(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
    for (int id = -1; id < 4; ++id)
        (void)sound->getSoundEventName(id);
    (void)sound->getSurfaceMaterial("Content/Textures/Stone.dds");
    (void)sound->getBankPaths().size();
    return 0;
}
