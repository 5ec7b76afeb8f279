#include "platform/window/GlVendor.h"

#include "platform/window/XErrorTrap.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace xwindow {

bool readOpenGlVendor(std::string& vendor)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // A server without off-screen buffers answers with an error, which is not fatal here.
    beginErrorTrap(display);
    const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), configAttributes, &count);
    GLXPbuffer buffer = 0;
    GLXContext context = nullptr;
    if (configs && count > 0) {
        const int bufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        buffer = glXCreatePbuffer(display, configs[0], bufferAttributes);
        // Direct, as the engine's driver asks for it, so that the same renderer answers.
        context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    }
    const bool made = endErrorTrap(display) == 0 && buffer && context;
    bool read = false;
    if (made && glXMakeContextCurrent(display, buffer, buffer, context)) {
        if (const GLubyte* text = glGetString(GL_VENDOR)) {
            vendor = reinterpret_cast<const char*>(text);
            read = true;
        }
        glXMakeContextCurrent(display, None, None, nullptr);
    }
    // What the server refused may answer its release with an error too.
    beginErrorTrap(display);
    if (context)
        glXDestroyContext(display, context);
    if (buffer)
        glXDestroyPbuffer(display, buffer);
    endErrorTrap(display);
    if (configs)
        XFree(configs);
    XCloseDisplay(display);
    return read;
}

} // namespace xwindow
