/*
 * Makes the real platform layer, device and managers behind virtual methods, so a subclass can
 * replace one product and keep the rest. The managers and the platform pass to the caller through
 * unique_ptr; the device goes out through the caller's context, with an int for the result. The
 * factory keeps none of them. Its only state is the command-line source, which has to be set
 * before createPlatform runs to have any effect there.
 */
#include "app/ManagerFactory.h"

#include "app/DeviceCreation.h"
#include "camera/CameraManager.h"
#include "core/platform/EpicPlatform.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsManager.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "sound/SoundManager.h"

#include <IrrlichtDevice.h>

ManagerFactory::~ManagerFactory() = default;

std::unique_ptr<Platform> ManagerFactory::createPlatform()
{
    EpicPlatformOptions options;
    // Copied rather than moved, so the factory can make another platform from the same source. A
    // source set later does not reach a platform already made.
    options.commandLineValue = m_commandLineSource;
    return std::make_unique<EpicPlatform>(std::move(options));
}

int ManagerFactory::createDevice(DeviceCreationContext& context) { return createGameDevice(context); }

std::unique_ptr<ScreenManager> ManagerFactory::createScreenManager(irr::gui::IGUIEnvironment* environment)
{
    return std::make_unique<ScreenManager>(environment);
}

std::unique_ptr<LevelManager> ManagerFactory::createLevelManager() { return std::make_unique<LevelManager>(); }

std::unique_ptr<SoundManager> ManagerFactory::createSoundManager(int mode)
{
    return std::make_unique<SoundManager>(mode);
}

std::unique_ptr<SaveManager> ManagerFactory::createSaveManager() { return std::make_unique<SaveManager>(); }

std::unique_ptr<PhysicsManager> ManagerFactory::createPhysicsManager() { return std::make_unique<PhysicsManager>(); }

std::unique_ptr<EffectHandler> ManagerFactory::createEffectHandler(irr::IrrlichtDevice* device)
{
    return std::make_unique<EffectHandler>(device);
}

std::unique_ptr<ShaderManager> ManagerFactory::createShaderManager() { return std::make_unique<ShaderManager>(); }

std::unique_ptr<CameraManager> ManagerFactory::createCameraManager(int playerIndex)
{
    return std::make_unique<CameraManager>(playerIndex);
}

// A null device answers false to all three queries, so false alone does not prove that a window
// exists.
bool ManagerFactory::isWindowFocused(irr::IrrlichtDevice* device) { return device && device->isWindowFocused(); }
bool ManagerFactory::isWindowActive(irr::IrrlichtDevice* device) { return device && device->isWindowActive(); }
bool ManagerFactory::isWindowMinimized(irr::IrrlichtDevice* device) { return device && device->isWindowMinimized(); }
