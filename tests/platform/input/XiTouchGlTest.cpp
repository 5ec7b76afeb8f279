#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/input/ControllerBackend.h"
#include "platform/input/SdlControllers.h"
#include "platform/input/XiTouch.h"

namespace {

int quietHandler(Display*, XErrorEvent*) { return 0; }

// A mapped window on the test's display (Xvfb: the input extension without touch screens),
// and the layer's log lines.
class XiTouchGlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            GTEST_SKIP() << "no X display";
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 320, 240, 0, 0, 0);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
        hid::setLogFunction([this](const std::string& line) { m_lines.push_back(line); });
    }
    void TearDown() override
    {
        hid::setLogFunction(nullptr);
        if (m_display) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    std::vector<std::string> m_lines;
};

TEST_F(XiTouchGlTest, AWindowWithoutTouchScreensReportsNoneAndKeepsListening)
{
    hid::XiTouch touch;
    ASSERT_TRUE(touch.open(m_window));
    EXPECT_TRUE(touch.isOpen());
    EXPECT_EQ(touch.countTouchScreens(), 0);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("no touch screen"), std::string::npos) << m_lines[0];

    // A resize reaches our connection as well; nothing of it becomes a touch.
    XResizeWindow(m_display, m_window, 400, 300);
    XSync(m_display, False);
    std::deque<hid::TouchEvent> events;
    touch.pump(events, 16);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(m_lines.size(), 1u);
}

// A window id the server does not know fails the opening with one line; the error is ours and
// the process's handler for other connections is the one it was before.
TEST_F(XiTouchGlTest, AnUnknownWindowFailsWithOneLine)
{
    XErrorHandler before = XSetErrorHandler(quietHandler);
    hid::XiTouch touch;
    EXPECT_FALSE(touch.open(m_window + 0x1000));
    EXPECT_FALSE(touch.isOpen());
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("Touch: no touch input from window"), std::string::npos) << m_lines[0];
    EXPECT_EQ(XSetErrorHandler(before), quietHandler);
    std::deque<hid::TouchEvent> events;
    touch.pump(events, 16); // closed: nothing, no crash
    EXPECT_TRUE(events.empty());
}

// The controller layer opens the window's touch on request and still answers touches without
// one.
TEST_F(XiTouchGlTest, ControllersReadTheWindowTheyAreGiven)
{
    hid::SdlControllers controllers;
    controllers.setTouchWindow(m_window);
    EXPECT_TRUE(controllers.getWindowTouch().isOpen());
    EXPECT_EQ(controllers.getWindowTouch().countTouchScreens(), 0);
    controllers.pump();
    hid::TouchEvent event;
    EXPECT_FALSE(controllers.pollTouch(event));
    controllers.setTouchWindow(0);
    EXPECT_FALSE(controllers.getWindowTouch().isOpen());
}

} // namespace
