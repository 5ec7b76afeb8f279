#pragma once

#include <X11/Xlib.h>

namespace xwindow {

// Xlib reports protocol errors to one handler per process, asynchronously. Between begin and
// end, errors of the one connection named are noted instead of reaching the program's handler
// (whose default ends the process); those of other connections go on to it. Not nested.
void beginErrorTrap(Display* display);
// The first error code of the requests made since begin (all answered first), 0 for none.
int endErrorTrap(Display* display);

} // namespace xwindow
