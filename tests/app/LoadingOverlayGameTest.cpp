// The loading overlays in the started game: the screen manager hands out all three, kind 1
// runs its own fades at the end of every tick the game is not blocked and starts over after a
// level unload, and the level's fades reach the screen through kinds 0 and 2.
#include "GameRun.h"
#include "app/Game.h"
#include "gui/GUIScreen.h"
#include "gui/LoadingOverlayInterface.h"
#include "gui/ScreenManager.h"
#include "levels/LoadingOverlay.h"

#include <IGUIEnvironment.h>
#include <gtest/gtest.h>

namespace {

class LoadingOverlayGameTest : public test::WindowlessGameTest
{
protected:
    LoadingOverlay* overlay(int kind)
    {
        LoadingOverlayInterface* found = game.getScreenManager()->getLoadingOverlay(kind);
        return found ? dynamic_cast<LoadingOverlay*>(found) : nullptr;
    }
    // The rain screen as the player starts it.
    static LoadingTransition rain()
    {
        LoadingTransition t;
        t.overlay = 1;
        t.type = 11;
        t.fadeInTime = 1.0f;
        t.fadeOutTime = 0.5f;
        t.holdTime = 99999.0f;
        return t;
    }
};

TEST_F(LoadingOverlayGameTest, TheThreeOverlaysExistAndKindOneRunsAtTheEndOfTicks)
{
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_NE(overlay(kind), nullptr) << "kind " << kind;
        EXPECT_EQ(overlay(kind)->getOverlayKind(), kind);
        EXPECT_EQ(overlay(kind)->getID(), ScreenManager::kLoadingOverlayId);
    }
    LoadingScreen* own = overlay(1)->getOwnScreen();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, game.getLevelManager()->getLoadingScreen());
    EXPECT_TRUE(own->services().frameTime) << "its fades keep time under any driver";
    EXPECT_TRUE(own->services().drawShaderTransition);

    // The game's ticks advance it, a little each tick: the fade in takes a second.
    game.getGameTimer()->setInterval(1.0f / 60.0f);
    own->runTransition(rain());
    ASSERT_TRUE(test::runUntil([&] { return own->getOverlays()[0].progress > 0.0f; }, 5.0));
    EXPECT_LT(own->getOverlays()[0].progress, 0.5f);
    ASSERT_TRUE(test::runUntil([&] { return own->isOverlayTransitionShowing(11) && own->getOverlays()[0].isFull(); },
                               5.0));

    // A screen that stops the game holds it.
    own->runTransition([] {
        LoadingTransition end = rain();
        end.fadeInTime = 0.0f;
        end.holdTime = 0.0f;
        return end;
    }());
    irr::gui::IGUIEnvironment* env = game.getDevice()->getGUIEnvironment();
    auto* menu = new GUIScreen(env, env->getRootGUIElement(), nullptr, -1, irr::core::recti(0, 0, 10, 10));
    game.getScreenManager()->pushScreen(menu, nullptr);
    menu->drop();
    ASSERT_TRUE(game.isGameBlocked());
    for (int i = 0; i < 40; ++i)
        game.update();
    ASSERT_EQ(own->getOverlays().size(), 1u);
    EXPECT_FLOAT_EQ(own->getOverlays()[0].progress, 1.0f);

    // Unblocked, the fade out runs and the rain goes.
    game.getScreenManager()->popScreen(menu, true);
    ASSERT_TRUE(test::runUntil([&] { return !own->isOverlayTransitionActive(11); }, 5.0));
    EXPECT_TRUE(own->getOverlays().empty());
}

TEST_F(LoadingOverlayGameTest, ALevelChangeEmptiesKindOneAndIsDrawnByTheLevelOverlays)
{
    LoadingScreen* own = overlay(1)->getOwnScreen();
    own->runTransition(rain());
    game.update();
    ASSERT_TRUE(own->isOverlayTransitionActive(11));

    // The level change's fade is the default "Fade": kind 0 draws it, kind 2 does not.
    LoadingScreen* levelScreen = game.getLevelManager()->getLoadingScreen();
    ASSERT_EQ(levelScreen->queueLevelChange(nullptr, "Content/Levels/Demo.irr", true, false), 0);
    game.update();
    EXPECT_EQ(levelScreen->getTransitionType(), 1);
    EXPECT_EQ(overlay(0)->getLoadingScreen(), levelScreen);
    EXPECT_EQ(overlay(2)->getLoadingScreen(), nullptr);
    ASSERT_TRUE(test::runUntil(
        [&] {
            LevelManager* levels = game.getLevelManager();
            return levels->getLevelPath() == "Content/Levels/Demo.irr" && !levels->isLoading()
                   && !levels->isLevelChangePending();
        },
        20.0));
    EXPECT_FALSE(own->isOverlayTransitionActive(11)) << "the unload emptied it";
    EXPECT_TRUE(own->getOverlays().empty());
}

} // namespace
