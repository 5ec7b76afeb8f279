// The wind court in the windowless game, started as the game starts and run on the fixed-step
// clock with the trigger log on: the gate slides open over two seconds, halfway after one; the
// gallery's camera volume takes the view while the player stands on its mosaic and gives it
// back when they step off; the lookout flies a camera over the court with the controls off and
// then gives back view and controls; the fan blows the crates along the channel; and the pad
// throws its ball onto the target, whose landing point the marker shows beforehand.
#include "StepClock.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "gameplay/PlayerObject.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

constexpr const char* kCourt = "Content/Levels/LogicFourDemo.irr";
constexpr const char* kLogTriggers = "<bool name=\"System_LogTriggers\" value=\"true\" />\n";
constexpr unsigned kSeed = 4;

using irr::core::vector3df;
using test::find;

class LogicFourDemoGameTest : public test::SteppedLevelGameTest
{
protected:
    void SetUp() override
    {
        enterLevel(kCourt, kLogTriggers, kSeed);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(stepUntil([] { return player() && player()->hasLinkedPrefab(); }, 5.0)) << "the player is built";
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
        triggerLoggingEnabled = false;
    }

    static PlayerObject* player() { return runState().getPlayer(0); }
    static TriggerObject* trigger(const char* name) { return dynamic_cast<TriggerObject*>(find(name)); }
    static vector3df at(const char* name)
    {
        irr::scene::ISceneNode* node = find(name);
        return node ? node->getAbsolutePosition() : vector3df(1e9f, 1e9f, 1e9f);
    }
    // Stands the player in the middle of the zone, on the ground.
    static void walkInto(const char* zone)
    {
        const vector3df middle = at(zone);
        player()->teleport(vector3df(middle.X, 1.65f, middle.Z));
    }
    static const char* viewName()
    {
        CameraManager* cameras = CameraManager::forPlayer(0);
        CameraObject* current = cameras ? cameras->getCurrentCameraObject() : nullptr;
        return current ? current->getName() : "";
    }
    static bool viewIs(const char* name) { return std::string(viewName()) == name; }
    static bool jumpFree()
    {
        InputActionMap* map = InputManager::getInstance()->getActionMap(0, 0);
        return map->isActionUnblocked(map->findAction("Jump"));
    }
    // What the game printed from the level's entry on (the capture stops: tests look last).
    bool logged(const char* text) { return printed().find(text) != std::string::npos; }
};

TEST_F(LogicFourDemoGameTest, TheCourtsScriptsAreMadeOfTheirTypes)
{
    struct Script
    {
        const char* name;
        irr::s32 sceneType;
        ConditionType condition;
        ActionType action;
    };
    const Script scripts[] = {
        {"GateZone", SOT_TRIGGER, CT_OBJECT_INSIDE, AT_MOVE_OBJECT},
        {"FanDraft", SOT_FORCE_VOLUME, CT_OBJECT_INSIDE, AT_ADD_FORCE},
        {"ThrowPad", SOT_TRIGGER, CT_OBJECT_INSIDE, AT_ADD_FORCE},
        {"GalleryVolume", SOT_CAMERA_TRIGGER_VOLUME, CT_OBJECT_INSIDE, AT_SET_CAMERA},
        {"Lookout", SOT_TRIGGER, CT_OBJECT_INSIDE, AT_PLAYER_CONTROLS},
    };
    for (const Script& script : scripts) {
        TriggerObject* found = trigger(script.name);
        ASSERT_NE(found, nullptr) << script.name;
        EXPECT_EQ(static_cast<irr::s32>(found->getType()), script.sceneType) << script.name;
        ASSERT_NE(found->getCondition(), nullptr) << script.name;
        EXPECT_EQ(found->getCondition()->getTypeIndex(), script.condition) << script.name;
        EXPECT_EQ(found->getOnTriggerEvent(), script.action) << script.name;
    }
    // Nothing is met before the player steps anywhere.
    stepUntil([] { return false; }, 1.0);
    for (const char* zone : {"GateZone", "ThrowPad", "GalleryVolume", "Lookout"})
        EXPECT_FALSE(trigger(zone)->isConditionMet()) << zone;
    EXPECT_TRUE(viewIs("PlayerCamera")) << viewName();
}

TEST_F(LogicFourDemoGameTest, TheGateSlidesOpenOverTwoSecondsHalfwayAfterOne)
{
    irr::scene::ISceneNode* gate = find("Gate");
    ASSERT_NE(gate, nullptr);
    const vector3df shut = gate->getAbsolutePosition();
    stepUntil([] { return false; }, 1.0);
    EXPECT_EQ(gate->getAbsolutePosition(), shut) << "shut until the player comes";

    walkInto("GateZone");
    // The first step of the move is the first step it is seen away from the shut pose.
    ASSERT_TRUE(stepUntil([&] { return gate->getAbsolutePosition().X < shut.X - 1e-4f; }, 3.0));
    EXPECT_TRUE(trigger("GateZone")->isConditionMet());
    const float open = -6.2f;
    int steps = 1;
    auto stepTo = [&](double seconds) {
        for (; steps * test::StepClock::kStepSeconds < seconds - 1e-9; ++steps)
            stepUntil([] { return true; }, 1.0);
    };
    stepTo(1.0);
    EXPECT_NEAR(gate->getAbsolutePosition().X, (shut.X + open) / 2.f, 0.15f) << "halfway after a second";
    stepTo(1.9);
    EXPECT_GT(gate->getAbsolutePosition().X, open + 0.05f) << "still sliding";
    stepTo(2.05);
    EXPECT_NEAR(gate->getAbsolutePosition().X, open, 1e-3f) << "open after two seconds";
    EXPECT_NEAR(gate->getAbsolutePosition().Y, shut.Y, 1e-3f);
    EXPECT_NEAR(gate->getAbsolutePosition().Z, shut.Z, 1e-3f);
    stepUntil([] { return false; }, 1.0);
    EXPECT_NEAR(gate->getAbsolutePosition().X, open, 1e-3f) << "and stays open";
    EXPECT_TRUE(logged("[Trigger] GateZone_121"));
}

TEST_F(LogicFourDemoGameTest, TheGalleryTakesTheViewWhileThePlayerStandsOnItsMosaic)
{
    TriggerObject* gallery = trigger("GalleryVolume");
    ASSERT_NE(gallery, nullptr);
    walkInto("GalleryVolume");
    EXPECT_TRUE(stepUntil([&] { return gallery->isConditionMet() && viewIs("GalleryView"); }, 3.0)) << viewName();
    // It watches the player from its balcony.
    stepUntil([] { return false; }, 0.5);
    EXPECT_TRUE(viewIs("GalleryView"));

    player()->teleport(vector3df(0.f, 1.65f, 20.f));
    EXPECT_TRUE(stepUntil([&] { return !gallery->isConditionMet() && viewIs("PlayerCamera"); }, 3.0)) << viewName();
    EXPECT_TRUE(logged("[Trigger] GalleryVolume_180"));
}

TEST_F(LogicFourDemoGameTest, TheLookoutFliesOverTheCourtWithTheControlsOffThenGivesBoth)
{
    irr::scene::ISceneNode* flyCamera = find("FlyCamera");
    ASSERT_NE(flyCamera, nullptr);
    const vector3df from = flyCamera->getAbsolutePosition();
    EXPECT_TRUE(jumpFree());

    walkInto("Lookout");
    ASSERT_TRUE(stepUntil([] { return viewIs("FlyCamera"); }, 3.0)) << viewName();
    EXPECT_FALSE(jumpFree()) << "the controls are off for the flight";
    // On its way across the front of the court.
    stepUntil([] { return false; }, 2.0);
    const vector3df midway = flyCamera->getAbsolutePosition();
    EXPECT_GT(midway.X, from.X + 10.f) << midway.X;
    EXPECT_LT(midway.X, 15.f) << midway.X;
    EXPECT_TRUE(viewIs("FlyCamera"));
    EXPECT_FALSE(jumpFree());

    // After the flight: the player's own view and the controls again, for good.
    EXPECT_TRUE(stepUntil([] { return viewIs("PlayerCamera") && jumpFree(); }, 3.5)) << viewName();
    EXPECT_NEAR(flyCamera->getAbsolutePosition().X, 20.f, 1e-3f);
    stepUntil([] { return false; }, 1.0);
    EXPECT_TRUE(viewIs("PlayerCamera"));
    EXPECT_TRUE(jumpFree());
    EXPECT_TRUE(logged("[Trigger] Lookout_200"));
}

TEST_F(LogicFourDemoGameTest, TheFanBlowsTheCratesAlongTheChannelAndThePadThrowsTheBallOntoTheTarget)
{
    const char* const crates[] = {"Crate1", "Crate2", "Crate3"};
    float start[3];
    for (int k = 0; k < 3; ++k)
        start[k] = at(crates[k]).Z;
    const vector3df target = at("Target");
    ASSERT_NE(find("Ball"), nullptr);
    // Before the throw, seen from beside the pad (the marker hides while a wall stands between
    // the view and it), the end of the throw's line puts the marker on the target.
    player()->teleport(vector3df(19.f, 1.65f, 22.f));
    stepUntil([] { return false; }, 0.5);
    const vector3df marker = at("LandingMarker");
    EXPECT_TRUE(find("LandingMarker")->isVisible());
    EXPECT_NEAR(marker.X, target.X, 1.8f) << "the marker shows where the ball will land";
    EXPECT_NEAR(marker.Z, target.Z, 1.8f);

    // On the pad beside the ball's post.
    player()->teleport(at("ThrowPad") + vector3df(2.5f, 0.65f, 0.f));
    EXPECT_TRUE(stepUntil([] { return trigger("ThrowPad")->isConditionMet(); }, 1.0)) << "the pad sees the player";
    stepUntil([] { return false; }, 3.0);
    for (int k = 0; k < 3; ++k) {
        const vector3df now = at(crates[k]);
        EXPECT_GT(now.Z, start[k] + 3.f) << crates[k] << " blown along";
        EXPECT_NEAR(now.X, -15.f, 1.6f) << crates[k] << " kept in the channel";
    }
    const vector3df ball = at("Ball");
    EXPECT_NEAR(ball.X, target.X, 1.8f) << "the ball lies on the target";
    EXPECT_NEAR(ball.Z, target.Z, 1.8f);
    EXPECT_GT(ball.Y, target.Y) << "on it, not beside it";
    EXPECT_LT(ball.Y, target.Y + 1.5f);
}

} // namespace
