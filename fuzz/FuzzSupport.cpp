#include "FuzzSupport.h"

#include "core/DeviceAccess.h"

#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {

irr::IrrlichtDevice* nullDevice()
{
    static irr::IrrlichtDevice* device = [] {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        irr::IrrlichtDevice* made = irr::createDeviceEx(params);
        setGameDevice(made);
        return made;
    }();
    return device;
}

namespace {

// The folder of this process; removed with everything in it when the process ends normally.
// A run the fuzzer stops on a finding leaves it behind, which is why scripts/fuzz.sh puts every
// process's folder under one of its own and removes that.
struct ScratchFolder
{
    std::filesystem::path path;
    ScratchFolder()
    {
        const char* parent = std::getenv("GAME_FUZZ_SCRATCH");
        const std::filesystem::path base =
            parent && *parent ? std::filesystem::path(parent) : std::filesystem::temp_directory_path();
        path = base / ("munchkits-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

} // namespace

const std::string& scratchFolder()
{
    static const ScratchFolder folder;
    static const std::string text = folder.path.string();
    return text;
}

std::string writeScratchFile(const std::string& name, const void* data, std::size_t size)
{
    const std::string path = scratchFolder() + "/" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

} // namespace fuzz
