// The Game's window taking a new size while it runs: the display options' resolution.

#include "app/Game.h"
#include "core/log/Log.h"
#include "platform/window/X11Window.h"
#include "render/EffectHandler.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SExposedVideoData.h>

bool Game::applyScreenSize(irr::core::dimension2du size)
{
    irr::video::IVideoDriver* driver = m_device ? m_device->getVideoDriver() : nullptr;
    if (!driver || size.Width == 0 || size.Height == 0)
        return false;
    // The software renderers present through an image the device sizes with the window, and the
    // null driver has no window: only an OpenGL window changes here.
    if (driver->getDriverType() != irr::video::EDT_OPENGL)
        return false;
    if (m_fullscreenMode != 0) {
        // The window covers the desktop whatever the size: the scene is drawn at the stored
        // size and scaled to the screen.
        if (m_effectHandler)
            m_effectHandler->createRenderTargets();
        return true;
    }
    const irr::video::SExposedVideoData data = driver->getExposedVideoData();
    if (!xwindow::resizeWindow(data.OpenGLLinux.X11Display, data.OpenGLLinux.X11Window, size.Width, size.Height)) {
        logMessage("Warning: the game's window cannot be resized while it runs; the new size waits for the next start.");
        return false;
    }
    // The device hears of the new size from the server's configure event later; the driver
    // takes it now, so that the next frame already draws at it.
    driver->OnResize(size);
    followWindowSize();
    return true;
}
