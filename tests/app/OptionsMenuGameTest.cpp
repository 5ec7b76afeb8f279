// The options menu in the running game: opened from the main menu and from the pause screen by
// the confirm menu code on the focused entry, its audio page changes the master volume, and leaving
// the page leaves Config.xml holding the new level.
#include "GameRun.h"
#include "core/Settings.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIMenuButton.h"
#include "gui/GUIOptionSlider.h"
#include "gui/PauseScreen.h"
#include "gui/ScreenManager.h"
#include "input/EventKeyCode.h"

#include "menus/AudioOptionsScreen.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/OptionsScreen.h"
#include <IGUIEnvironment.h>
#include <IrrlichtDevice.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

GUIScreen* active() { return game.getScreenManager()->getActiveScreen(); }

template <class T>
T* activeAs()
{
    return dynamic_cast<T*>(active());
}

// A menu code (confirm, back, left...) as the input system hands it to the GUI (the active
// screen's focused element, else the screen), then the game updated for a moment.
void send(irr::u32 code)
{
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.PressedDown = true;
    setEventKeyCode(event.KeyInput, code);
    ScreenManager* screens = game.getScreenManager();
    irr::gui::IGUIElement* target = screens->getActiveFocusedElement();
    if (!target)
        target = screens->getActiveScreen();
    if (target)
        target->OnEvent(event);
    test::runFor(0.1);
}

// Focuses the entry and confirms, as a player does after moving onto it.
void choose(GUIScreen* screen, irr::gui::IGUIElement* entry)
{
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(entry, nullptr);
    screen->setFocusedElement(entry);
    test::runFor(0.1);
    send(MenuConfirm);
}

class OptionsMenuGameTest : public test::WindowlessGameTest
{
protected:
    bool keepsFrontEnd() const override { return true; }

    // Config.xml's text (written as UTF-16: its ASCII read with the zero bytes left out).
    static std::string config()
    {
        std::ifstream file(Settings::getInstance()->getFilePath().c_str(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        std::string text = bytes.str();
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        return text;
    }

    // From the options menu on top: the audio page, the master volume stepped down by two with
    // the left code, and back out to the menu.
    void lowerMasterVolumeByTwo(OptionsScreen* menu)
    {
        ASSERT_TRUE(test::runUntil([menu] { return menu->isShown(); }, 5.0)) << "the menu's intro";
        ASSERT_NO_FATAL_FAILURE(choose(menu, menu->findEntry(OptionsScreen::kAudioId)));
        ASSERT_TRUE(test::runUntil([] { return activeAs<AudioOptionsScreen>() != nullptr; }, 5.0));
        auto* page = activeAs<AudioOptionsScreen>();
        auto* master = dynamic_cast<GUIOptionSlider*>(page->getRow(0));
        ASSERT_NE(master, nullptr);
        const int before = master->getValue();
        page->setFocusedElement(master);
        send(MenuLeft);
        send(MenuLeft);
        EXPECT_EQ(master->getValue(), before - 2);
        EXPECT_EQ(Settings::getInstance()->getInt("Audio_VolumeMaster"), before - 2);
        send(MenuBack);
        ASSERT_TRUE(test::runUntil([menu] { return active() == menu; }, 5.0)) << "back to the options menu";
        const std::string line = "name=\"Audio_VolumeMaster\" value=\"" + std::to_string(before - 2) + "\"";
        // The store writes on a worker.
        EXPECT_TRUE(test::runUntil([&line] { return config().find(line) != std::string::npos; }, 5.0))
            << "Config.xml holds the level after leaving";
        ASSERT_TRUE(test::runUntil([menu] { return menu->isShown(); }, 5.0)) << "the menu's intro again";
    }
};

TEST_F(OptionsMenuGameTest, TheOptionsOpenFromTheMainMenuAndFromThePauseScreen)
{
    ASSERT_TRUE(test::runUntil([] { return activeAs<GUIMainScreen>() != nullptr; }, 30.0));
    ASSERT_TRUE(reachesLevel(LevelManager::kInitialLevelPath));
    ASSERT_TRUE(test::runUntil(
        [] {
            GUIMainScreen* title = activeAs<GUIMainScreen>();
            return title && title->getPromptText() && title->getPromptText()->isVisible();
        },
        10.0))
        << "the start prompt shows once no fade runs";
    // What the title screen does on its confirm.
    game.getScreenManager()->openMainMenuScreen(0);
    ASSERT_TRUE(test::runUntil([] { return activeAs<MainMenuScreen>() != nullptr; }, 5.0)) << "the main menu";
    MainMenuScreen* mainMenu = activeAs<MainMenuScreen>();
    ASSERT_TRUE(test::runUntil([mainMenu] { return mainMenu->isShown(); }, 5.0));
    ASSERT_NO_FATAL_FAILURE(choose(mainMenu, mainMenu->getOptionsEntry()));
    ASSERT_TRUE(test::runUntil([] { return activeAs<OptionsScreen>() != nullptr; }, 5.0));
    OptionsScreen* menu = activeAs<OptionsScreen>();
    EXPECT_TRUE(menu->isFrontEnd());
    EXPECT_NE(menu->findEntry(OptionsScreen::kResetId), nullptr);
    ASSERT_NO_FATAL_FAILURE(lowerMasterVolumeByTwo(menu));
    send(MenuBack);
    ASSERT_TRUE(test::runUntil([mainMenu] { return active() == mainMenu; }, 5.0)) << "back to the main menu";

    // In a level, the pause screen's entry opens the in-game menu.
    game.getScreenManager()->clearAllStacks();
    enter("Content/Levels/Demo.irr");
    ScreenManager* screens = game.getScreenManager();
    screens->setPaused(true);
    auto* pause = dynamic_cast<PauseScreen*>(screens->getPauseScreen());
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(test::runUntil([pause] { return active() == pause && pause->isShown(); }, 5.0));
    ASSERT_NO_FATAL_FAILURE(choose(pause, pause->getEntry(PauseScreen::kOptionsText)));
    ASSERT_TRUE(test::runUntil([] { return activeAs<OptionsScreen>() != nullptr; }, 5.0));
    menu = activeAs<OptionsScreen>();
    EXPECT_FALSE(menu->isFrontEnd());
    EXPECT_EQ(menu->findEntry(OptionsScreen::kResetId), nullptr) << "no reset in game";
    ASSERT_NO_FATAL_FAILURE(lowerMasterVolumeByTwo(menu));
    send(MenuBack);
    ASSERT_TRUE(test::runUntil([pause] { return active() == pause; }, 5.0)) << "back to the pause screen";
}

} // namespace
