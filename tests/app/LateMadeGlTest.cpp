// What the start-up leaves until it is wanted, met as a player meets it on the real start-up:
// the title shows without the screens of play and with only the render targets its frames draw
// with; the first level started from the menu finds every target made behind its loading
// screen, so none of its frames makes one, and its HUD and the pause screen, first opened there,
// draw over it. LATEMADE_PAUSE_FRAME names a picture file for a look at the paused level.
#include "GlGame.h"
#include "MenuDrive.h"
#include "gui/GUIScreen.h"
#include "gui/HudScreenInterface.h"
#include "gui/ScreenManager.h"
#include "levels/LevelList.h"
#include "menus/GUIMainScreen.h"
#include "menus/MainMenuScreen.h"
#include "menus/SaveSlotScreen.h"
#include "render/EffectHandler.h"

#include <IGUIElement.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using test::active;
using test::activeAs;
using test::choose;
using test::frame;
using test::settledIn;
using test::updateUntil;

// The next frame as the window shows it, GUI included, through a screenshot file in the folder.
irr::video::IImage* shownFrame(const std::string& folder, const char* name)
{
    EffectHandler* effects = game.getEffectHandler();
    effects->requestScreenshot(folder, name, ".png");
    for (int i = 0; i < 20 && effects->isScreenshotRequested(); ++i)
        frame();
    return game.getVideoDriver()->createImageFromFile((folder + name + ".png").c_str());
}

// The part of the pixels (every fourth one) that differ clearly between two frames.
double changedPart(irr::video::IImage* a, irr::video::IImage* b)
{
    const irr::core::dimension2du size = a->getDimension();
    if (b->getDimension() != size)
        return 1.0;
    int changed = 0, all = 0;
    for (irr::u32 y = 0; y < size.Height; y += 4)
        for (irr::u32 x = 0; x < size.Width; x += 4) {
            const irr::video::SColor p = a->getPixel(x, y), q = b->getPixel(x, y);
            ++all;
            changed += std::abs(static_cast<int>(p.getLuminance()) - static_cast<int>(q.getLuminance())) > 20 ? 1 : 0;
        }
    return all ? static_cast<double>(changed) / all : 0.0;
}

using LateMadeGlTest = test::MenuGlTest;

TEST_F(LateMadeGlTest, TheFirstLevelFromTheMenuHasWhatTheTitleLeftForIt)
{
    ASSERT_EQ(test::startGlGame(m_settings.string(), test::glWindowEntries(320, 180)), 0);
    ASSERT_TRUE(updateUntil([] { return settledIn(LevelManager::kInitialLevelPath); }, 60.0));
    ASSERT_TRUE(updateUntil(test::promptShown, 10.0));
    ScreenManager* screens = game.getScreenManager();
    EffectHandler* effects = game.getEffectHandler();
    EXPECT_FALSE(screens->hasLevelScreens()) << "the title shows none of the screens of play";
    EXPECT_EQ(screens->getHud(), nullptr);
    EXPECT_LT(effects->countMadeTargets(), effects->countPlannedTargets())
        << "the title makes only the targets its frames draw with";

    test::tap(irr::KEY_RETURN);
    ASSERT_TRUE(
        updateUntil([] { return MainMenuScreen::getInstance() && active() == MainMenuScreen::getInstance(); }, 5.0));
    MainMenuScreen* menu = MainMenuScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(menu, menu->getNewGameEntry()));
    ASSERT_TRUE(
        updateUntil([] { return SaveSlotScreen::getInstance() && active() == SaveSlotScreen::getInstance(); }, 5.0));
    SaveSlotScreen* slots = SaveSlotScreen::getInstance();
    ASSERT_NO_FATAL_FAILURE(choose(slots, slots->getSlotButton(0)));
    const std::string first = getFirstLevelPath().c_str();
    ASSERT_TRUE(updateUntil([&] { return settledIn(first); }, 60.0)) << game.getLevelManager()->getLevelPath().c_str();

    const std::size_t made = effects->countMadeTargets();
    EXPECT_EQ(made, effects->countPlannedTargets()) << "every target made as the level loaded";
    EXPECT_NE(effects->getShadowMap(), nullptr);
    test::frames(30);
    EXPECT_EQ(effects->countMadeTargets(), made) << "no frame of the level made one";
    ASSERT_TRUE(screens->hasLevelScreens());
    ASSERT_NE(screens->getHud(), nullptr);
    EXPECT_TRUE(screens->getHud()->getElement()->isVisible()) << "the HUD shows over the level";

    // The pause screen, first opened now, comes up over the level and draws.
    irr::video::IImage* playing = shownFrame(m_shots, "Playing");
    test::press(irr::KEY_ESCAPE);
    ASSERT_TRUE(updateUntil([screens] { return screens->isPauseScreenVisible(); }, 5.0));
    test::frames(40);
    EXPECT_EQ(active(), screens->getPauseScreen());
    irr::video::IImage* paused = shownFrame(m_shots, "Paused");
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(paused, nullptr);
    if (const char* path = std::getenv("LATEMADE_PAUSE_FRAME"))
        game.getVideoDriver()->writeImageToFile(paused, path);
    EXPECT_GT(changedPart(playing, paused), 0.2) << "the pause screen's backdrop and entries cover the level";
    playing->drop();
    paused->drop();
}

} // namespace
