/*
 * Covers the screen with one picture, counts game time and then queues the way back to the main
 * menu. show() builds the screen and hands it to the ScreenManager; after that OnPostRender() runs
 * the timer and draw() places the picture by coverRect(). The level manager's queue does the
 * actual leaving.
 */
#include "menus/ThanksScreen.h"

#include "core/RunState.h"
#include "core/log/Log.h"
#include "gui/ScreenManager.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

using namespace irr;

ThanksScreen::ThanksScreen(gui::IGUIEnvironment* environment, LevelManager* levels)
    : GUIScreen(environment, environment->getRootGUIElement(), nullptr, kElementId, core::recti(0, 0, 100, 100)),
      m_levels(levels)
{
    setBackEnabled(false);
    setLetsGameRun(true);
    if (video::IVideoDriver* driver = environment->getVideoDriver()) {
        m_picture = driver->getTexture(kPicturePath);
        if (!m_picture)
            logFormat("Warning: the thanks picture \"%s\" could not be loaded.", kPicturePath);
    }
    // Called on the base class by name, so this pass does not advance the timer.
    GUIScreen::OnPostRender(environment->getVideoDriver() ? runState().getTimeMs() : 0);
    // No fade covers the picture.
    if (LoadingScreen* loading = m_levels ? m_levels->getLoadingScreen() : nullptr)
        loading->setTransitionProgress(0.0f);
}

// The returned pointer carries no reference of its own. Null without an environment or a
// ScreenManager.
ThanksScreen* ThanksScreen::show(gui::IGUIEnvironment* environment, LevelManager* levels)
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!environment || !screens)
        return nullptr;
    auto* screen = new ThanksScreen(environment, levels);
    screens->pushScreen(screen, nullptr);
    screen->drop(); // the GUI tree and the screen stack hold it
    return screen;
}

core::recti ThanksScreen::coverRect(s32 screenWidth, s32 screenHeight, u32 width, u32 height)
{
    // A picture without a size cannot be scaled: nothing is drawn.
    if (width == 0 || height == 0 || screenWidth <= 0 || screenHeight <= 0)
        return {};
    const f32 w = static_cast<f32>(width), h = static_cast<f32>(height);
    const f32 sw = static_cast<f32>(screenWidth), sh = static_cast<f32>(screenHeight);
    // A 1920 x 1080 picture on a 1280 x 1024 screen becomes about 1820 wide, so 270 pixels hang
    // over on each side.
    if (sw / sh <= 1.7777778f) {
        const s32 b = static_cast<s32>((w * sh / h - sw) / 2.0f);
        return core::recti(-b, 0, screenWidth + b, screenHeight);
    }
    // The same picture on 2560 x 1080 becomes 1440 high and hangs over by 180 above and below.
    const s32 b = static_cast<s32>((h * sw / w - sh) / 2.0f);
    return core::recti(0, -b, screenWidth, screenHeight + b);
}

void ThanksScreen::OnPostRender(u32 timeMs)
{
    // A negative timer means the return is queued, so it is not queued twice.
    if (m_timer >= 0.0f) {
        m_timer += runState().getDeltaTime();
        if (m_timer > kShownSeconds && m_levels) {
            m_timer = -1.0f;
            m_levels->queueCurrentTransition();
            m_levels->queueClearMenus();
            m_levels->queueReturnToMainMenu();
        }
    }
    GUIScreen::OnPostRender(timeMs);
}

void ThanksScreen::draw()
{
    if (!isVisible())
        return;
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (driver && m_picture) {
        const core::dimension2du screen = driver->getScreenSize();
        const core::dimension2du size = m_picture->getOriginalSize();
        // The empty rectangle for a picture without a size fails the test below, and nothing is
        // drawn.
        const core::recti target =
            coverRect(static_cast<s32>(screen.Width), static_cast<s32>(screen.Height), size.Width, size.Height);
        if (target.getWidth() > 0 && target.getHeight() > 0)
            driver->draw2DImage(m_picture, target,
                                core::recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)), nullptr,
                                nullptr, true);
    }
    GUIScreen::draw();
}
