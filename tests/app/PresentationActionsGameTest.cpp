// Presentation actions in the running game: triggers read from a level file through the game's
// start-up switch the view to a fixed camera, open a clue card, run an effect over the game
// view and show a named hint.
#include "ClassLevelGameTest.h"
#include "app/Game.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "gui/GUINotification.h"
#include "gui/InventoryDialogBox.h"
#include "gui/LoadingOverlayInterface.h"
#include "gui/ScreenManager.h"
#include "levels/LoadingOverlay.h"
#include "levels/LoadingScreen.h"
#include "menus/FeedingScreen.h"

#include <gtest/gtest.h>

#include <IEventReceiver.h>
#include <IrrlichtDevice.h>

#include <string>

namespace {

// Each test writes its triggers into a level file, enters that level and polls the running game
// for the outcome. The triggers carry the condition "Immediately", so neither test has to walk a
// player into anything.
class PresentationActionsGameTest : public test::ClassLevelGameTest
{
protected:
    // The action and attributes go into the markup as they are, without escaping, so the caller
    // passes ready attribute elements. For example, trigger(20, "Set Camera", ...) gives a
    // TriggerObject with Id 20 whose OnTriggerEvent is "Set Camera", followed by the caller's
    // CameraID element.
    static std::string trigger(int id, const char* action, const std::string& attributes)
    {
        return "<node type=\"TriggerObject\"><attributes><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><enum name=\"TriggerCondition\" value=\"Immediately\" />"
                 "<enum name=\"OnTriggerEvent\" value=\""
               + action + "\" />" + attributes + "</attributes></node>\n";
    }
};

TEST_F(PresentationActionsGameTest, TriggersSwitchTheViewOpenACardRunAnEffectAndShowAHint)
{
    // The camera's Id and the first trigger's CameraID must both stay 10, as that number is their
    // only link. The camera's name matters too: the wait below recognises the view by "FixedView".
    const std::string level = write(
        "Presentation",
        "<node type=\"CameraObject\"><attributes><string name=\"Name\" value=\"FixedView\" />"
        "<int name=\"Id\" value=\"10\" /><vector3d name=\"Position\" value=\"0, 10, -14\" />"
        "<enum name=\"CameraMode\" value=\"FixedAngle\" /></attributes></node>\n"
            + trigger(20, "Set Camera", "<string name=\"CameraID\" value=\"10\" />")
            + trigger(21, "Change UI",
                      "<enum name=\"UIElement\" value=\"Notice\" /><string name=\"StringTitle\" value=\"Map\" />")
            + trigger(22, "Run Transition",
                      "<enum name=\"TransitionType\" value=\"CameraWet\" />"
                      "<bool name=\"CameraTransition\" value=\"true\" /><float name=\"HoldLength\" value=\"30\" />")
            + trigger(23, "Change Notification", "<string name=\"NotificationName\" value=\"PresentationHint\" />"));
    enter(level.c_str());

    CameraManager* cameras = CameraManager::forPlayer(0);
    ASSERT_NE(cameras, nullptr);
    ScreenManager* screens = game.getScreenManager();
    auto* overlay = static_cast<LoadingOverlay*>(screens->getLoadingOverlay(1));
    ASSERT_NE(overlay, nullptr);
    // All four results have to hold in the same poll, so an effect that ended before the last one
    // began would fail the test. The camera, hint and active screen are asked for afresh each time
    // because the triggers replace them while the game runs.
    const bool reached = test::runUntil(
        [&] {
            CameraObject* current = cameras->getCurrentCameraObject();
            GUINotification* hint = screens->getActiveNotification();
            return current && std::string(current->getName()) == "FixedView"
                   && dynamic_cast<ClueDialogBox*>(screens->getActiveScreen())
                   && !overlay->getOwnScreen()->getOverlays().empty() && hint
                   && hint->getNotificationName() == "PresentationHint";
        },
        10.0);
    EXPECT_TRUE(reached);
    EXPECT_EQ(overlay->getOwnScreen()->getOverlays().front().type, 11);
}

// A feeding menu opened by a trigger that forbids going back stays open through the back key;
// one that allows it closes.
TEST_F(PresentationActionsGameTest, TheFeedingMenuGoesBackOnlyWhenTheTriggerAllowsIt)
{
    // Whole frames, updated and drawn: a key counts as pressed from one drawn frame to the next.
    const auto frames = [](int count) {
        for (int i = 0; i < count; ++i) {
            game.update();
            game.render();
        }
    };
    // A null instance counts as not shown, and the null test comes first so that isShown() is not
    // called without a screen.
    const auto feedingShown = [] { return FeedingScreen::getInstance() && FeedingScreen::getInstance()->isShown(); };
    // The closable menu goes first. Its pass ends with no feeding screen left, so the second pass
    // cannot mistake an old menu for the one its own trigger opens.
    for (const bool allowBack : {true, false}) {
        SCOPED_TRACE(allowBack);
        const std::string level =
            write(allowBack ? "FeedingBack" : "FeedingNoBack",
                  trigger(30, "Change UI",
                          std::string("<enum name=\"UIElement\" value=\"Feeding Menu\" />"
                                      "<enum name=\"UIAction\" value=\"Show\" /><bool name=\"AllowBack\" value=\"")
                              + (allowBack ? "true" : "false") + "\" />"));
        enter(level.c_str());
        // The condition draws as well as asks, so each poll includes a rendered frame before it
        // looks for the menu.
        ASSERT_TRUE(test::runUntil(
            [&] {
                game.render();
                return feedingShown();
            },
            5.0))
            << "the trigger opens the feeding menu";
        // The press and the release get two whole frames each, four in all, so the key is seen
        // down in a drawn frame before it is let go.
        for (const bool down : {true, false}) {
            irr::SEvent event{};
            event.EventType = irr::EET_KEY_INPUT_EVENT;
            event.KeyInput.Key = irr::KEY_BACK;
            event.KeyInput.PressedDown = down;
            game.getDevice()->postEventFromUser(event);
            frames(2);
        }
        // Here closed means that the instance is gone, not merely hidden. With allowBack true the
        // wait ends as soon as that happens; with false it has to run its full 3 seconds, which is
        // what shows that the menu stayed.
        const bool closed = test::runUntil(
            [] {
                game.render();
                return FeedingScreen::getInstance() == nullptr;
            },
            3.0);
        EXPECT_EQ(closed, allowBack) << "the back key leaves the feeding menu only when allowed";
    }
}

} // namespace
