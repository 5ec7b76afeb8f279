#include "app/DeviceCreation.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/log/LogManager.h"
#include "core/platform/Platform.h"
#include "platform/window/GlVendor.h"

#include "common/TempDir.h"

#include <IAttributes.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Settings of a first start in a folder of the test's own, loaded, their temporary device
// dropped. What loading prints stays captured for the caller.
std::unique_ptr<Settings> firstStartSettings(test::TempDir& tmp)
{
    setSettingsFolderOverride(tmp.file("Settings"));
    Settings::restoreDefaultsTable();
    Settings::setVideoDriverOverride(0);
    auto settings = std::make_unique<Settings>("date");
    testing::internal::CaptureStdout();
    settings->load(false);
    settings->dropTemporaryDevice();
    return settings;
}

// The whole creation on a real OpenGL window.
TEST(DeviceCreationGlTest, OpenGlWindowWithTheGrantedAntiAliasingAndTheSystemBlock)
{
    test::TempDir tmp;
    std::unique_ptr<Settings> made = firstStartSettings(tmp);
    Settings& settings = *made;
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

// The first start reads the graphics vendor without a device of its own: the off-screen probe
// reads what the engine's OpenGL driver reports, and the first-run step runs on it, without
// the warning of a vendor it could not read.
TEST(DeviceCreationGlTest, TheFirstStartReadsTheVendorTheOpenGlDriverReports)
{
    std::string probed;
    ASSERT_TRUE(xwindow::readOpenGlVendor(probed));
    EXPECT_FALSE(probed.empty());

    irr::SIrrlichtCreationParameters p;
    p.DriverType = irr::video::EDT_OPENGL;
    p.WindowSize = irr::core::dimension2du(64, 64);
    p.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(p);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(probed, device->getVideoDriver()->getVendorInfo().c_str());
    device->closeDevice();
    device->run();
    device->drop();

    test::TempDir tmp;
    std::unique_ptr<Settings> settings = firstStartSettings(tmp);
    settings->applyFirstRunDefaults();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(settings->getBool("System_Initialized"));
    EXPECT_EQ(output.find("Could not open the video driver"), std::string::npos) << output;
    setSettingsFolderOverride("");
}

} // namespace
