#pragma once
// Under xvfb-run a GL test is the X server's only client, and a server whose last client leaves
// resets itself: one connection held for the whole run keeps it up between devices. Including this header holds it, once per test program.

#include <gtest/gtest.h>

// Xlib's two calls, declared here so that its macros stay out of the tests that include this.
struct _XDisplay;
extern "C" {
_XDisplay* XOpenDisplay(const char* name);
int XCloseDisplay(_XDisplay* display);
}

namespace test {

class XDisplayHolder : public ::testing::Environment
{
public:
    void SetUp() override { m_display = XOpenDisplay(nullptr); }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

private:
    _XDisplay* m_display = nullptr;
};

inline const ::testing::Environment* const kXDisplayHolder = ::testing::AddGlobalTestEnvironment(new XDisplayHolder);

} // namespace test
