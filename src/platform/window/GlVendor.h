#pragma once

#include <string>

namespace xwindow {

// The vendor text of the X server's OpenGL (what the engine's OpenGL driver reports as its
// vendor), read through a context on a 1 x 1 off-screen buffer: no window opens and no engine
// device is made. False, with `vendor` untouched, without a display, a GLX off-screen buffer
// or a context.
bool readOpenGlVendor(std::string& vendor);

} // namespace xwindow
