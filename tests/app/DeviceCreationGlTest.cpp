#include "app/DeviceCreation.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/log/LogManager.h"
#include "core/platform/Platform.h"

#include "common/TempDir.h"

#include <IAttributes.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

namespace {

// The whole creation on a real OpenGL window.
TEST(DeviceCreationGlTest, OpenGlWindowWithTheGrantedAntiAliasingAndTheSystemBlock)
{
    test::TempDir tmp;
    setSettingsFolderOverride(tmp.file("Settings"));
    Settings::restoreDefaultsTable();
    Settings::setVideoDriverOverride(0);
    Settings settings("date");
    testing::internal::CaptureStdout();
    settings.load(false);
    settings.dropTemporaryDevice();
    settings.setInt("Graphics_FullscreenMode", 0);
    settings.setInt("Graphics_ScreenWidth", 640);
    settings.setInt("Graphics_ScreenHeight", 480);
    settings.setInt("Graphics_Antialiasing", 2);
    // Frames drawn into the window itself: no ambient occlusion.
    settings.setInt("Graphics_AOQuality", 0);
    settings.setBool("Graphics_Vsync", false);

    Platform platform;
    irr::core::array<irr::io::IFileArchive*> archives;
    irr::IrrlichtDevice* logDevice = nullptr;
    {
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_NULL;
        p.LoggingLevel = irr::ELL_NONE;
        logDevice = irr::createDeviceEx(p);
    }
    ASSERT_NE(logDevice, nullptr);
    auto log = std::make_unique<LogManager>(logDevice->getFileSystem(), "VERSION");

    DeviceCreationContext context;
    context.settings = &settings;
    context.platform = &platform;
    context.logManager = log.get();
    context.mountedArchives = &archives;
    const int result = createGameDevice(context);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(result, 0);
    ASSERT_NE(context.device, nullptr);
    irr::video::IVideoDriver* driver = context.device->getVideoDriver();
    EXPECT_EQ(context.device->getType(), irr::EIDT_X11);
    EXPECT_EQ(driver->getDriverType(), irr::video::EDT_OPENGL);
    EXPECT_EQ(context.screenSize, irr::core::dimension2du(640, 480));
    EXPECT_EQ(settings.getInt("Graphics_Antialiasing"), driver->getDriverAttributes().getAttributeAsInt("AntiAlias"));
    EXPECT_EQ(getGameDevice(), context.device);

    log.reset();
    const std::string text = test::TempDir::read(tmp.file("Settings/Log.txt"));
    EXPECT_NE(text.find("OS: Linux "), std::string::npos);
    EXPECT_NE(text.find("Video Driver: OpenGL"), std::string::npos);

    setGameDevice(nullptr);
    context.device->closeDevice();
    context.device->run();
    context.device->drop();
    logDevice->drop();
    setSettingsFolderOverride("");
}

} // namespace
