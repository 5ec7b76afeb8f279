#include "input/InputManager.h"
#include "platform/input/ScriptedControllers.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Remembers the window the input hands to the controller layer.
class WindowRecorder : public hid::ScriptedControllers
{
public:
    explicit WindowRecorder(unsigned long* window) : m_window(window) {}
    void setTouchWindow(unsigned long window) override { *m_window = window; }

private:
    unsigned long* m_window;
};

irr::IrrlichtDevice* createDevice(irr::video::E_DRIVER_TYPE type)
{
    irr::SIrrlichtCreationParameters p;
    p.DriverType = type;
    p.WindowSize = irr::core::dimension2du(320, 240);
    p.LoggingLevel = irr::ELL_NONE;
    return irr::createDeviceEx(p);
}

// The engine's window is the one whose touches the layer reads; a device without an X11
// window hands none.
TEST(TouchWindowGlTest, TheEngineWindowReachesTheControllerLayer)
{
    struct Case
    {
        irr::video::E_DRIVER_TYPE type;
        bool window;
    } cases[] = {{irr::video::EDT_OPENGL, true}, {irr::video::EDT_NULL, false}};
    for (const Case& c : cases) {
        irr::IrrlichtDevice* device = createDevice(c.type);
        ASSERT_NE(device, nullptr);
        unsigned long window = 12345;
        {
            InputManager input;
            input.init(device, std::make_unique<WindowRecorder>(&window));
        }
        if (c.window) {
            EXPECT_NE(window, 12345u);
            EXPECT_EQ(window, device->getVideoDriver()->getExposedVideoData().OpenGLLinux.X11Window);
            EXPECT_NE(window, 0u);
        } else {
            EXPECT_EQ(window, 12345u); // never asked
        }
        device->drop();
    }
}

} // namespace
