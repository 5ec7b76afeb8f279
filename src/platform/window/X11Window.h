#pragma once

// The engine's X11 window, resized by the program itself. The engine device offers no resize of
// its own window: this asks the X server (and the window manager, when one runs) for the new
// size. The device learns it from the server's configure event, as after a resize by the player.

namespace xwindow {

// Gives the window a new size, and the size hints that keep the player from resizing it a size
// of their own. False, with nothing asked, without a display or window or for an empty size.
// The server's answer comes later: a window manager may still hold the window at another size.
bool resizeWindow(void* display, unsigned long window, unsigned width, unsigned height);

} // namespace xwindow
