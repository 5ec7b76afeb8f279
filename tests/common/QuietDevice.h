#pragma once

#include <irrlicht.h>

namespace test {

// Makes the device the settings ask for when they probe the video modes, without its log lines.
inline irr::IrrlichtDevice* quietDevice(const irr::SIrrlichtCreationParameters& params)
{
    irr::SIrrlichtCreationParameters quiet = params;
    quiet.LoggingLevel = irr::ELL_NONE;
    return irr::createDeviceEx(quiet);
}

} // namespace test
