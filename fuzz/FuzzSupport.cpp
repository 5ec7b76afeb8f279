#include "FuzzSupport.h"

#include "core/DeviceAccess.h"

#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <unistd.h>

#include <cstdio>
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

const std::string& scratchFolder()
{
    static const std::string folder = [] {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("munchkits-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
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
