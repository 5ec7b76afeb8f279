// Config.xml as a player's machine may hold it: any bytes in place of the settings file load to
// a full set of settings (the defaults where the file says nothing usable) without a crash.
#include "FuzzSupport.h"

#include "core/Settings.h"
#include "core/SettingsFolder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::nullDevice();
    setSettingsFolderOverride(fuzz::scratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::writeScratchFile("Config.xml", data, size);
    Settings settings("fuzz");
    settings.load(false);
    if (!settings.hasKey("Graphics_MaxFPS") || !settings.hasKey("System_BuildDate"))
        __builtin_trap(); // every default is there after any load
    return 0;
}
