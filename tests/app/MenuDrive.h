#pragma once
// Driving the front end's screens on a real window as a player does: the screen in front, a row
// focused and confirmed with Return, the start prompt, and a picture of the next frame kept where
// an environment variable says.
#include "GlGame.h"
#include "common/TempDir.h"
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

// Drawn frames for the seconds of game time given.
inline void wait(double seconds) { drawFor(seconds); }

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

// A key held down for a few drawn frames and let go for a few more: however slow the frames, the
// game sees the press and the release on frames of their own.
inline void press(irr::EKEY_CODE key)
{
    for (bool down : {true, false}) {
        postKeyEvent(key, down);
        frames(3);
        wait(0.05);
    }
}

// Focuses the row on its screen and presses Return, as a player does after moving onto it.
inline void choose(GUIScreen* screen, irr::gui::IGUIElement* row)
{
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(row, nullptr);
    screen->setFocusedElement(row);
    frames(2);
    wait(0.1);
    press(irr::KEY_RETURN);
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

// A game on a real window with its settings and pictures in a temporary folder, stopped after
// each test.
class MenuGlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings = m_data.path() / "Settings";
        std::filesystem::create_directories(m_settings);
        m_shots = m_data.path().string() + "/";
    }
    void TearDown() override { stopGlGame(); }

    TempDir m_data;
    std::filesystem::path m_settings;
    std::string m_shots;
};

} // namespace test
