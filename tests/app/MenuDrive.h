#pragma once
// Driving the front end's screens on a real window as a player does: the screen in front, a row
// focused and confirmed with Return, the start prompt, and a picture of the next frame kept where
// an environment variable says.
#include "GlGame.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "menus/GUIMainScreen.h"
#include "render/EffectHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace test {

inline void wait(double seconds)
{
    updateUntil([] { return false; }, seconds);
}

inline GUIScreen* active()
{
    ScreenManager* screens = ScreenManager::getInstance();
    return screens ? screens->getActiveScreen() : nullptr;
}

template <class T>
T* activeAs()
{
    return dynamic_cast<T*>(active());
}

// Drawn frames, however long they take: widgets that settle for some frames count these.
inline void frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

// Focuses the row on its screen and presses Return, as a player does after moving onto it.
inline void choose(GUIScreen* screen, irr::gui::IGUIElement* row)
{
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(row, nullptr);
    screen->setFocusedElement(row);
    wait(0.1);
    tap(irr::KEY_RETURN);
}

// The root screen is in front with its start prompt showing.
inline bool promptShown()
{
    GUIMainScreen* title = activeAs<GUIMainScreen>();
    return title && title->getPromptText() && title->getPromptText()->isVisible();
}

// Saves the next frame where the variable says (nothing without it), through a file named
// name.png in the folder.
inline void keepFrame(const std::string& folder, const char* variable, const char* name)
{
    const char* path = std::getenv(variable);
    if (!path)
        return;
    game.getEffectHandler()->requestScreenshot(folder, name, ".png");
    for (int i = 0; i < 20 && game.getEffectHandler()->isScreenshotRequested(); ++i)
        frame();
    std::error_code error;
    std::filesystem::copy_file(folder + name + ".png", path, std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << "no screenshot for " << variable;
}

} // namespace test
