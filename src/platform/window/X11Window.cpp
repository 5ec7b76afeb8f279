#include "platform/window/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xwindow {

bool resizeWindow(void* display, unsigned long window, unsigned width, unsigned height)
{
    if (!display || !window || width == 0 || height == 0)
        return false;
    auto* x = static_cast<Display*>(display);
    // The device fixed its window's size in the hints; a window manager holds the window to them.
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PSize | PMinSize | PMaxSize;
        hints->width = hints->min_width = hints->max_width = hints->base_width = static_cast<int>(width);
        hints->height = hints->min_height = hints->max_height = hints->base_height = static_cast<int>(height);
        XSetWMNormalHints(x, window, hints);
        XFree(hints);
    }
    XResizeWindow(x, window, width, height);
    XSync(x, False);
    return true;
}

} // namespace xwindow
