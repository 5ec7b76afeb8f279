#include "platform/window/GlVendor.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace xwindow {

namespace {

// X errors of the probe's own requests (a server without off-screen buffers) are noted, not
// fatal: Xlib's default handler would end the process.
Display* probeDisplay = nullptr;
int probeError = 0;
XErrorHandler previousHandler = nullptr;

int noteProbeError(Display* display, XErrorEvent* error)
{
    if (display == probeDisplay) {
        if (probeError == 0)
            probeError = error->error_code;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

bool readOpenGlVendor(std::string& vendor)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    probeDisplay = display;
    probeError = 0;
    previousHandler = XSetErrorHandler(noteProbeError);

    bool read = false;
    const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), configAttributes, &count);
    if (configs && count > 0) {
        const int bufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        const GLXPbuffer buffer = glXCreatePbuffer(display, configs[0], bufferAttributes);
        // Direct, as the engine's driver asks for it, so that the same renderer answers.
        const GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
        XSync(display, False);
        if (buffer && context && probeError == 0 && glXMakeContextCurrent(display, buffer, buffer, context)) {
            if (const GLubyte* text = glGetString(GL_VENDOR)) {
                vendor = reinterpret_cast<const char*>(text);
                read = true;
            }
            glXMakeContextCurrent(display, None, None, nullptr);
        }
        if (context)
            glXDestroyContext(display, context);
        if (buffer)
            glXDestroyPbuffer(display, buffer);
    }
    if (configs)
        XFree(configs);
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    previousHandler = nullptr;
    probeDisplay = nullptr;
    XCloseDisplay(display);
    return read;
}

} // namespace xwindow
