#include "platform/window/XErrorTrap.h"

namespace xwindow {

namespace {

Display* trappedDisplay = nullptr;
int trappedError = 0;
XErrorHandler previousHandler = nullptr;

int trapError(Display* display, XErrorEvent* error)
{
    if (display == trappedDisplay) {
        if (trappedError == 0)
            trappedError = error->error_code;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

void beginErrorTrap(Display* display)
{
    XSync(display, False);
    trappedDisplay = display;
    trappedError = 0;
    previousHandler = XSetErrorHandler(trapError);
}

int endErrorTrap(Display* display)
{
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    previousHandler = nullptr;
    trappedDisplay = nullptr;
    return trappedError;
}

} // namespace xwindow
