// The open tool wheel drawn by a real OpenGL driver: six rotated wedges round the middle of
// the screen and the arrow turned toward the pointer, read back by pixel probes.
#include "HudGlDevice.h"
#include "common/FrameClock.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"
#include "input/InputManager.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using irr::video::SColor;

constexpr irr::u32 kWidth = 960;
constexpr irr::u32 kHeight = 540;
constexpr int kArt = 64;
constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};

class ToolWheelGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = test::openHudGlDevice(kWidth, kHeight);
        if (!m_device)
            GTEST_SKIP() << "no OpenGL device (run under Xvfb)";
        m_driver = m_device->getVideoDriver();
        runState().runtimeActive = true;
        setSettingsFolderOverride(m_tmp.file("Settings"));
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->getContextQueries().isWindowFocused = [] { return true; };
        // The pointer moves freely, as over a screen that holds the game.
        m_input->getContextQueries().isScreenBlockingGame = [] { return true; };
        m_input->init(m_device, std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        InputManager::setInstance(m_input.get());
    }
    void TearDown() override
    {
        if (m_hud)
            m_hud->remove();
        hudServices() = HudServices();
        InputManager::setInstance(nullptr);
        if (m_device)
            m_device->setEventReceiver(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        setSettingsFolderOverride("");
        runState().runtimeActive = false;
        test::closeHudGlDevice(m_device);
    }

    // A picture held by the driver under a content path: colour where inside(x, y) holds
    // (coordinates from -1 to 1 about its middle, y down), clear elsewhere.
    template <typename Inside>
    void addArt(const char* path, SColor colour, Inside inside)
    {
        irr::video::IImage* image = m_driver->createImage(irr::video::ECF_A8R8G8B8, {kArt, kArt});
        for (int y = 0; y < kArt; ++y)
            for (int x = 0; x < kArt; ++x) {
                const float u = (x + 0.5f) / kArt * 2.0f - 1.0f, v = (y + 0.5f) / kArt * 2.0f - 1.0f;
                image->setPixel(x, y, inside(u, v) ? colour : SColor(0, 0, 0, 0));
            }
        m_driver->addTexture(path, image);
        image->drop();
    }

    // The pointer moves to the point, as the window system would tell it.
    void pointAt(int x, int y)
    {
        m_device->getCursorControl()->setPosition(x, y);
        m_device->run();
        irr::SEvent event{};
        event.EventType = irr::EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
        event.MouseInput.X = x;
        event.MouseInput.Y = y;
        m_input->OnEvent(event);
        m_clock.setFrameDelta(0.05f);
        m_input->update(0.05f);
        m_input->endFrame();
    }

    irr::video::IImage* drawFrame() { return test::drawElementFrame(m_driver, m_target, m_hud, kWidth, kHeight); }

    test::TempDir m_tmp;
    irr::IrrlichtDevice* m_device = nullptr;
    irr::video::IVideoDriver* m_driver = nullptr;
    irr::video::ITexture* m_target = nullptr;
    std::unique_ptr<InputManager> m_input;
    test::FrameClock m_clock;
    GUIHud* m_hud = nullptr;
};

bool near(SColor actual, SColor expected) { return test::nearColor(actual, expected, 60); }

TEST_F(ToolWheelGlTest, SixWedgesRingTheMiddleAndTheArrowFollowsThePointer)
{
    const SColor blue(255, 40, 80, 255), red(255, 255, 0, 0), black(255, 0, 0, 0);
    const float pi = 3.14159265f;
    // The solid wedge: the sector 30 degrees either side of straight up, between 40% and 95%
    // of the radius, as the art of the wedge at the top.
    addArt("Content/Screens/HUD/WedgeSixSolid.dds", blue, [pi](float u, float v) {
        const float r = std::hypot(u, v);
        const float off = std::fabs(std::atan2(u, -v));
        return r > 0.4f && r < 0.95f && off < pi / 6.0f - 0.05f;
    });
    addArt("Content/Screens/HUD/WedgeSixOutline.dds", blue, [](float, float) { return false; });
    // The arrow: a bar from the middle up to two thirds of its radius.
    addArt("Content/Screens/HUD/ToolSelectorArrow.dds", red,
           [](float u, float v) { return std::fabs(u) < 0.12f && v < -0.1f && v > -0.66f; });

    m_hud = new GUIHud(m_device->getGUIEnvironment(), m_device->getGUIEnvironment()->getRootGUIElement(), 0);
    m_hud->drop();
    m_hud->setToolWheelOpen(true);
    ASSERT_TRUE(m_hud->isToolWheelBackdropVisible());
    const int cx = kWidth / 2, cy = kHeight / 2;
    // 150 to the right of the middle: past the arrow's 50, below the limit of 300.
    pointAt(cx + 150, cy);

    irr::video::IImage* shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    const auto pixel = [&](float radius, float degrees) {
        const float a = degrees * pi / 180.0f;
        return shot->getPixel(static_cast<irr::u32>(cx + radius * std::cos(a)),
                              static_cast<irr::u32>(cy + radius * std::sin(a)));
    };
    // The holder is 600 reference pixels: 300 on 540 lines, a radius of 150.
    for (int wedge = 0; wedge < 6; ++wedge) {
        const float degrees = -90.0f + (wedge - 2) * 60.0f;
        const SColor got = pixel(105.0f, degrees);
        EXPECT_TRUE(near(got, blue)) << "wedge " << wedge << ": " << got.getRed() << " " << got.getGreen() << " "
                                     << got.getBlue();
        // Between two wedges the background shows.
        EXPECT_TRUE(near(pixel(105.0f, degrees + 30.0f), black)) << "gap after wedge " << wedge;
    }
    // The arrow (166 pixels across) points right, toward the pointer, and not elsewhere.
    EXPECT_TRUE(near(pixel(40.0f, 0.0f), red));
    EXPECT_TRUE(near(pixel(40.0f, 180.0f), black));
    EXPECT_TRUE(near(pixel(40.0f, -90.0f), black));
    shot->drop();

    // Back at the middle the arrow hides.
    pointAt(cx + 10, cy);
    shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(near(pixel(40.0f, 0.0f), black));
    shot->drop();

    m_hud->setToolWheelOpen(false);
    shot = drawFrame();
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(near(pixel(105.0f, -90.0f), black)) << "a shut wheel draws nothing";
    shot->drop();
}

} // namespace
