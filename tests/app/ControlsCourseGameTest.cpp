// The controls course in the running game (IslandLevelsGameTest reads its load's log): its player
// stands at the start, walks over the stepping stones (the walking hint's zone counting the visit), is
// stopped by the low bar while standing (the crouch hint going once it crouches), beats the sprint
// lane's clock running; its exit gate leads on to the forest, or in demo mode to the level the
// level select chose to follow the course.
#include "GameRun.h"
#include "ScriptedGame.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "gameplay/Challenges.h"
#include "gameplay/PlayerObject.h"
#include "gui/DialogBox.h"
#include "gui/GUIMenuScreen.h"
#include "gui/GUINotification.h"
#include "gui/ScreenManager.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelList.h"
#include "menus/LevelSelectScreen.h"
#include "objects/TextObject.h"
#include "scene/VariableObject.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace irr;

constexpr const char* kCourse = "Content/Levels/Church_DemoControls.irr";
// The course's layout, as tools/content/make_controls_course.py lays it out: the lane runs
// along +z, the stream's stones end at 22 and the low bar's near face is at 26.5.
constexpr f32 kStreamEnd = 22.0f;
constexpr f32 kBarNear = 26.5f;
constexpr f32 kBarFar = 29.5f;
constexpr f32 kGapNear = 70.0f, kGapFar = 72.0f;
constexpr f32 kSprintStart = 34.0f;

PlayerObject* player() { return runState().getPlayer(0); }

class ControlsCourseGameTest : public test::WindowlessGameTest
{
protected:
    void SetUp() override
    {
        WindowlessGameTest::SetUp();
        if (HasFatalFailure())
            return;
        enter(kCourse);
        ASSERT_TRUE(test::runUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0));
        // The view looks down the lane and the pointer does not turn it.
        auto* camera = dynamic_cast<CameraObject*>(test::find("PlayerCamera"));
        ASSERT_NE(camera, nullptr);
        camera->setLookSensitivity(0.0f);
        InputManager::getInstance()->getMouse()->setMouseInputActive(false);
        camera->setWorldRotation(core::vector3df(0, 0, 0));
        camera->updateAbsolutePosition();
    }

    // Holds the keys until the player's feet pass z (true) or the time runs out (false).
    static bool walkPast(f32 z, std::initializer_list<EKEY_CODE> keys, double seconds)
    {
        game.getInputManager()->endFrame();
        for (EKEY_CODE key : keys)
            test::postKey(key, true);
        const bool passed = test::runUntil([&] { return player()->getAbsolutePosition().Z > z; }, seconds);
        for (EKEY_CODE key : keys)
            test::postKey(key, false);
        test::runFor(0.3);
        return passed;
    }
    // The game's frames as the real loop runs them: each update ends its input frame, so that
    // keys posted between frames arrive the way the window system delivers them.
    static bool play(const std::function<bool()>& done, double seconds)
    {
        return test::stepGameUntil(
            [] {
                game.update();
                game.getInputManager()->endFrame();
            },
            done, seconds);
    }
    static void playFor(double seconds)
    {
        play([] { return false; }, seconds);
    }
    // Plays until done, with watch seeing each frame first.
    static bool playWatched(const std::function<void()>& watch, const std::function<bool()>& done, double seconds)
    {
        return play(
            [&] {
                watch();
                return done();
            },
            seconds);
    }
    static void tap(EKEY_CODE key)
    {
        test::postKey(key, true);
        playFor(0.1);
        test::postKey(key, false);
        playFor(0.1);
    }
    static f32 z() { return player()->getAbsolutePosition().Z; }
    static bool sprinterEarned()
    {
        const Achievement* sprinter = game.getChallenges()->findAchievement("Sprinter");
        return sprinter && (sprinter->unlocked || sprinter->shownLocally);
    }
    // From the start over the stones and under the bar, as the hints teach it: W held, C tapped
    // from a stop to crouch (C held while walking is the crouch-walk's own key) and tapped again
    // beyond the bar to stand. W stays held. watch sees each frame.
    static void crossTheStonesAndTheBar(const std::function<void()>& watch)
    {
        auto holdUntil = [&](const std::function<bool()>& done, double seconds) {
            return playWatched(watch, done, seconds);
        };
        playFor(0.5);
        test::postKey(KEY_KEY_W, true);
        ASSERT_TRUE(holdUntil([] { return z() > kBarNear - 2.5f; }, 20.0)) << "over the stones, at z " << z();
        test::postKey(KEY_KEY_W, false);
        playFor(0.3);
        GUINotification* crouchHint = ScreenManager::getInstance()->findNotification("CourseCrouch");
        ASSERT_NE(crouchHint, nullptr);
        EXPECT_TRUE(crouchHint->isVisible() && !crouchHint->isDismissed()) << "the crouch hint comes before the bar";
        tap(KEY_KEY_C);
        EXPECT_TRUE(player()->isCrouched()) << "C crouches";
        EXPECT_TRUE(crouchHint->isDismissed()) << "and the hint goes once the player crouches";
        test::postKey(KEY_KEY_W, true);
        ASSERT_TRUE(holdUntil([] { return z() > kBarFar + 1.0f; }, 10.0)) << "crouched under the bar, at z " << z();
        tap(KEY_KEY_C);
        EXPECT_FALSE(player()->isCrouched()) << "C again stands";
    }
};

TEST_F(ControlsCourseGameTest, IsTheFirstLevelWithItsPlayerAtTheStart)
{
    EXPECT_EQ(std::string(getFirstLevelPath().c_str()), kCourse) << "a new game starts in the course";
    const core::vector3df at = player()->getAbsolutePosition();
    EXPECT_NEAR(at.X, 0.0f, 0.5f);
    EXPECT_NEAR(at.Z, 0.0f, 0.5f);
    EXPECT_GT(at.Y, 0.0f) << "standing on the start pad";
}

TEST_F(ControlsCourseGameTest, WalksOverTheStonesUpToTheLowBar)
{
    auto* walkHint = dynamic_cast<TriggerObject*>(test::find("CourseWalkZone"));
    ASSERT_NE(walkHint, nullptr);
    EXPECT_FALSE(walkHint->isConditionMet());

    ASSERT_TRUE(walkPast(kStreamEnd, {KEY_KEY_W}, 20.0)) << "at z " << player()->getAbsolutePosition().Z;
    EXPECT_GT(player()->getAbsolutePosition().Y, 0.0f) << "still on the course";
    EXPECT_NEAR(player()->getAbsolutePosition().X, 0.0f, 3.5f) << "between the hedges";
    EXPECT_TRUE(walkHint->isConditionMet()) << "the walking hint's zone saw the player";

    // Standing, the bar stops the player before it.
    EXPECT_FALSE(walkPast(kBarNear, {KEY_KEY_W}, 3.0));
    EXPECT_LT(player()->getAbsolutePosition().Z, kBarNear);
}

// A standing jump on the flat start pad: it rises about half a hedge (the hedges are 3 high),
// falls back to where it started within a second, and no faster than a fall from that height.
TEST_F(ControlsCourseGameTest, AStandingJumpRisesAboutHalfAHedgeAndComesDownSoftly)
{
    playFor(1.5); // the jump lock-out after the level's start runs out
    const f32 ground = player()->getAbsolutePosition().Y;
    f32 top = ground, fastestFall = 0.0f, last = ground;
    double airborne = 0.0;
    test::postKey(KEY_SPACE, true);
    playFor(0.1);
    test::postKey(KEY_SPACE, false);
    for (double t = 0.1; t < 1.5; t += test::kTestStepSeconds) {
        playFor(test::kTestStepSeconds);
        const f32 y = player()->getAbsolutePosition().Y;
        top = std::max(top, y);
        fastestFall = std::max(fastestFall, (last - y) / test::kTestStepSeconds);
        airborne += y > ground + 0.05f ? test::kTestStepSeconds : 0.0;
        last = y;
    }
    EXPECT_GT(top - ground, 1.0f) << "the jump leaves the ground";
    EXPECT_LT(top - ground, 2.0f) << "and stays below the hedges' tops";
    EXPECT_LT(fastestFall, 20.0f) << "m/s: it lands softly";
    EXPECT_LT(airborne, 1.0) << "s in the air";
    EXPECT_NEAR(player()->getAbsolutePosition().Y, ground, 0.05f) << "back on the pad";
}

// The whole lane by held keys, as the hints teach it: walk over the stones, crouch under the bar
// (C, and C again to stand), sprint (Shift) down the lane, jump (Space) the gap just before its
// edge, and walk on through the gate, which ends the level. The player never drops below the
// ground on the way, so the lane never starts over.
TEST_F(ControlsCourseGameTest, TheWholeLaneIsWalkedAndJumpedByHeldKeys)
{
    const f32 standing = player()->getAbsolutePosition().Y;
    f32 lowest = standing;
    f32 furthest = 0.0f;
    auto watch = [&] {
        const core::vector3df at = player()->getAbsolutePosition();
        lowest = std::min(lowest, at.Y);
        furthest = std::max(furthest, at.Z);
    };
    auto holdUntil = [&](const std::function<bool()>& done, double seconds) {
        return playWatched(watch, done, seconds);
    };

    ASSERT_NO_FATAL_FAILURE(crossTheStonesAndTheBar(watch));
    // The sprint lane's clock starts as the player steps onto it, and a sprint to its far end
    // beats it.
    auto* clock = dynamic_cast<VariableObject*>(test::find("SprintClock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getValue(), 0.0f) << "the clock waits for the sprinter";
    EXPECT_FALSE(sprinterEarned());
    test::postKey(KEY_LSHIFT, true);
    ASSERT_TRUE(holdUntil([&] { return z() > kSprintStart + 2.0f; }, 10.0));
    EXPECT_GT(clock->getValue(), 2.0f) << "the clock runs from its three seconds";
    auto* digits = dynamic_cast<TextObject*>(test::find("SprintClockDigits"));
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(std::wstring(digits->getText().c_str()), L"00:02") << "its board reads the seconds left";
    ASSERT_TRUE(holdUntil([&] { return z() > kGapNear - 0.8f; }, 10.0)) << "sprinting down the lane, at z " << z();
    EXPECT_TRUE(sprinterEarned()) << "the sprint beat the clock, " << clock->getValue() << " s to spare";
    EXPECT_EQ(digits->getMaterial(0).DiffuseColor, video::SColor(0xff1e8a2a)) << "the clock's digits turn green";
    test::postKey(KEY_SPACE, true);
    const bool over = holdUntil([&] { return z() > kGapFar + 1.0f; }, 3.0);
    test::postKey(KEY_SPACE, false);
    test::postKey(KEY_LSHIFT, false);
    EXPECT_TRUE(over) << "the jump clears the gap; at z " << z() << ", y " << player()->getAbsolutePosition().Y;
    EXPECT_GT(lowest, standing - 0.5f) << "never below the ground on the way";
    LevelManager* levels = game.getLevelManager();
    const bool through = holdUntil(
        [levels] { return levels->getLevelPath() == "Content/Levels/Forest_Inner.irr" && !levels->isLoading(); }, 10.0);
    test::postKey(KEY_KEY_W, false);
    EXPECT_TRUE(through) << "the gate ends the lane; got as far as z " << furthest;
}

// Walked slowly to the gap, the player stops with its feet's rim on the edge and hangs there;
// stepping on, it drops into the gap from rest, as any fall starts, not at the speed of a fall
// as long as it hung.
TEST_F(ControlsCourseGameTest, OffTheGapsEdgeTheFallStartsFromRest)
{
    ASSERT_NO_FATAL_FAILURE(crossTheStonesAndTheBar([] {}));
    ASSERT_TRUE(play([] { return player()->getAbsolutePosition().Z > kGapNear + 0.35f; }, 5.0));
    test::postKey(KEY_KEY_W, false);
    playFor(1.0);
    const f32 hanging = player()->getAbsolutePosition().Y;
    EXPECT_GT(hanging, 1.0f) << "held on the edge";
    test::postKey(KEY_KEY_W, true);
    f32 last = hanging, steepest = 0.0f;
    play(
        [&] {
            const f32 y = player()->getAbsolutePosition().Y;
            steepest = std::max(steepest, last - y);
            last = y;
            return false;
        },
        0.4);
    test::postKey(KEY_KEY_W, false);
    EXPECT_LT(last, hanging - 1.0f) << "it drops into the gap";
    EXPECT_LT(steepest, 0.5f) << "the longest drop in one step of its first 0.4 s (a fall from rest reaches 0.37)";
}

// The gate's zone, as the script places it, and the player's eye over its feet.
const core::vector3df kExitGate(0.0f, 0.0f, 83.5f);
const core::vector3df kEye(0.0f, 1.65f, 0.0f);

TEST_F(ControlsCourseGameTest, TheExitGateLeadsOnToTheForestOrToTheDemosChosenLevel)
{
    EXPECT_STREQ(LevelSelectScreen::kControlsLevelPath, kCourse) << "the demo question's course is this level";
    struct Case
    {
        bool demo;
        const char* chosen;
        const char* reached;
    };
    const Case cases[] = {{false, "", "Content/Levels/Forest_Inner.irr"},
                          {true, "Content/Levels/PhysicsDemo.irr", "Content/Levels/PhysicsDemo.irr"},
                          {true, "", LevelManager::kInitialLevelPath}};
    for (const Case& c : cases) {
        if (game.getLevelManager()->getLevelPath() != kCourse)
            ASSERT_NO_FATAL_FAILURE(enter(kCourse));
        ASSERT_TRUE(test::runUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0));
        demoModeEnabled = c.demo;
        game.getLevelManager()->setNextLevelPath(c.chosen);
        player()->teleport(kExitGate + kEye);
        const bool reached = reachesLevel(c.reached);
        demoModeEnabled = false;
        EXPECT_TRUE(reached) << c.reached << " " << game.getLevelManager()->getLevelPath().c_str();
    }
}

// In demo mode the level select asks before a level that is not a first one; "yes" plays the
// course, whose gate then leads to the level chosen.
TEST_F(ControlsCourseGameTest, TheDemoQuestionsYesPlaysTheCourseThenTheChosenLevel)
{
    constexpr const char* kChosen = "Content/Levels/PhysicsDemo.irr";
    // Away from the course first, so that arriving there shows.
    ASSERT_NO_FATAL_FAILURE(enter("Content/Levels/NavDemo.irr"));
    demoModeEnabled = true;
    LevelManager* levels = game.getLevelManager();
    auto* screen = new LevelSelectScreen(nullptr, game.getDevice()->getGUIEnvironment(), false, 2, levels);
    game.getScreenManager()->pushScreen(screen, nullptr);
    screen->drop();
    GUIMenuButton* chosen = nullptr;
    for (GUIMenuButton* option : screen->getOptions())
        if (std::string(option->getName()) == kChosen)
            chosen = option;
    ASSERT_NE(chosen, nullptr) << "the level select lists the level";
    screen->onLevelPressed(chosen);
    DialogBox* question = screen->getDemoQuestion();
    ASSERT_NE(question, nullptr) << "the workshop is no first level";
    question->chooseOption(question->getOptionElement(0));

    // The select's outro, the fade and the load: the course, with the chosen level to follow.
    const bool inCourse = reachesLevel(kCourse);
    const std::string next = levels->getNextLevelPath().c_str();
    ASSERT_TRUE(inCourse) << levels->getLevelPath().c_str();
    EXPECT_EQ(next, kChosen);
    ASSERT_TRUE(test::runUntil([] { return player() && player()->hasLinkedPrefab(); }, 10.0));
    player()->teleport(kExitGate + kEye);
    const bool reached = reachesLevel(kChosen);
    demoModeEnabled = false;
    EXPECT_TRUE(reached) << levels->getLevelPath().c_str();
}

} // namespace
