#pragma once

// Where the Game gets its device, its platform layer and its managers, and how it reads the
// window's state. The default makes the real ones; tests substitute recording managers or
// a windowless device.

#include <irrString.h>

#include <functional>
#include <memory>

namespace irr {
class IrrlichtDevice;
namespace gui {
class IGUIEnvironment;
}
} // namespace irr

class CameraManager;
class EffectHandler;
class LevelManager;
class PhysicsManager;
class Platform;
class SaveManager;
class ScreenManager;
class ShaderManager;
class SoundManager;
struct DeviceCreationContext;

class ManagerFactory
{
public:
    virtual ~ManagerFactory();

    // The default is the online-services platform; it reads its keys through the source.
    virtual std::unique_ptr<Platform> createPlatform();
    void setCommandLineSource(std::function<irr::core::stringc(const char* key)> source)
    {
        m_commandLineSource = std::move(source);
    }
    // Fills context.device (and the screen size); 0 on success, -1 when no device opens.
    virtual int createDevice(DeviceCreationContext& context);

    virtual std::unique_ptr<ScreenManager> createScreenManager(irr::gui::IGUIEnvironment* environment);
    virtual std::unique_ptr<LevelManager> createLevelManager();
    virtual std::unique_ptr<SoundManager> createSoundManager(int mode);
    virtual std::unique_ptr<SaveManager> createSaveManager();
    virtual std::unique_ptr<PhysicsManager> createPhysicsManager();
    virtual std::unique_ptr<EffectHandler> createEffectHandler(irr::IrrlichtDevice* device);
    virtual std::unique_ptr<ShaderManager> createShaderManager();
    virtual std::unique_ptr<CameraManager> createCameraManager(int playerIndex);

    virtual bool isWindowFocused(irr::IrrlichtDevice* device);
    virtual bool isWindowActive(irr::IrrlichtDevice* device);
    virtual bool isWindowMinimized(irr::IrrlichtDevice* device);

protected:
    std::function<irr::core::stringc(const char* key)> m_commandLineSource;
};
