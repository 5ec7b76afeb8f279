// InputRemapping.xml as a player's machine may hold it: any bytes in place of the controls file
// are read (or refused for the shipped controls) without a crash.
#include "FuzzSupport.h"

#include "core/SettingsFolder.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

InputManager* manager = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setSettingsFolderOverride(fuzz::scratchFolder());
    manager = new InputManager(); // lives for the process, as the game's does for a run
    manager->init(fuzz::nullDevice());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeScratchFile("InputRemapping.xml", data, size);
    InputActionMap* map = manager->getActionMap(0, 0);
    map->read(path.c_str());
    map->clearBindings();
    return 0;
}
