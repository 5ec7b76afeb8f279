// The bell yard and the back court in the windowless game, started as the game starts, with the
// trigger log on: the ball rings the bell, the lever's deck lights the three lamps one by one in
// a shuffled order, the spun turntable blows the horn, the sprinkler wets the sign and the sign
// shows its drips, feeding Wembick raises the flag, the stone saves a checkpoint, the gate leads
// into the back court and the back court's dead end returns to the menu.
#include "GameRun.h"
#include "StepClock.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "objects/CheckpointObject.h"
#include "physics/PhysicsObject.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/StudioSystem.h"
#include "scene/NamedEvent.h"
#include "sound/SoundManager.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kYard = "Content/Levels/LogicThreeDemo.irr";
constexpr const char* kCourt = "Content/Levels/LogicThreeDemoExit.irr";
constexpr const char* kBell = "event:/GameAudio/Sfx/Logic/BellRing";
constexpr const char* kHorn = "event:/GameAudio/Sfx/Logic/HornBlow";
constexpr const char* kLogTriggers = "<bool name=\"System_LogTriggers\" value=\"true\" />\n";

using test::find;
using test::runUntil;

struct EventLog
{
    std::vector<std::string> names;
    void onEvent(const NamedEvent& event) { names.emplace_back(event.name.c_str()); }
    bool heard(const std::string& name) const { return std::find(names.begin(), names.end(), name) != names.end(); }
};

class LogicThreeDemoGameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing mixes the sound: an event once started stays an instance of its event.
        const int started =
            test::startWindowlessGame(m_settings, kLogTriggers, std::make_unique<test::SteppedSoundFactory>());
        m_log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0) << m_log;
        testing::internal::CaptureStdout();
        m_capturing = true;
        game.getGameTimer()->setInterval(0.0f);
        game.update();
    }
    void TearDown() override
    {
        namedEvent().removeHandler(&m_events, &EventLog::onEvent);
        if (m_capturing)
            m_log += testing::internal::GetCapturedStdout();
        m_capturing = false;
        // gtest's own failure messages went into the capture too.
        if (HasFailure())
            std::cerr << m_log;
        game.shutdown();
        game.setManagerFactory(nullptr);
        noVrFlag = false;
        triggerLoggingEnabled = false;
        setSettingsFolderOverride("");
    }

    // What the game has printed so far.
    const std::string& log()
    {
        if (m_capturing)
            m_log += testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        m_capturing = true;
        return m_log;
    }
    bool logged(const std::string& line) { return log().find(line) != std::string::npos; }

    static PlayerObject* player() { return runState().getPlayer(0); }
    static bool arrivedIn(const char* level)
    {
        LevelManager* levels = game.getLevelManager();
        return levels->getLevelPath() == level && !levels->isLoading() && !levels->isLevelChangePending() && player()
               && player()->hasLinkedPrefab();
    }
    static void enter(const char* level)
    {
        ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, level, true, false), 0);
        ASSERT_TRUE(runUntil([level] { return arrivedIn(level); }, 30.0)) << level;
    }
    static bool shown(const char* name)
    {
        irr::scene::ISceneNode* node = find(name);
        return node && node->isVisible();
    }
    // Instances of the sound event, -1 when the bank lacks it.
    static int instancesOf(const char* event)
    {
        snd::EventDescription description;
        int count = -1;
        SoundManager* sound = game.getSoundManager();
        if (sound && sound->getStudioSystem().getEvent(event, &description) == snd::Result::Ok)
            description.getInstanceCount(&count);
        return count;
    }
    static TriggerObject* trigger(const char* name) { return dynamic_cast<TriggerObject*>(find(name)); }
    // Stands the player in the trigger volume, its eyes a little over the ground.
    static void walkInto(const char* zone)
    {
        irr::scene::ISceneNode* node = find(zone);
        ASSERT_NE(node, nullptr) << zone;
        const irr::core::vector3df at = node->getAbsolutePosition();
        player()->teleport(irr::core::vector3df(at.X, 1.65f, at.Z));
    }

    test::TempDir m_settings;
    std::string m_log;
    bool m_capturing = false;
    EventLog m_events;
};

TEST_F(LogicThreeDemoGameTest, TheBellYardsScriptsAnswerTheBallTheLeverTheWheelTheSprinklerAndTheGate)
{
    enter(kYard);
    // Each script of the yard with the types it is made of.
    struct Script
    {
        const char* name;
        ConditionType condition;
        ActionType action;
    };
    const Script scripts[] = {
        {"BellRings", CT_OBJECT_COLLISION, AT_PLAY_SOUND},
        {"PullLever", CT_OBJECT_PICKED, AT_RUN_TRIGGER},
        {"LightLampA", CT_MANUAL_ACTIVATION_ONLY, AT_CHANGE_ATTRIBUTE},
        {"HornBlows", CT_OBJECT_VELOCITY, AT_PLAY_SOUND},
        {"SprinklerZone", CT_OBJECT_INSIDE, AT_CHANGE_ATTRIBUTE},
        {"SignGetsWet", CT_OBJECT_ATTRIBUTE, AT_CHANGE_ATTRIBUTE},
        {"FlagForWembick", CT_EVENT, AT_CHANGE_ATTRIBUTE},
        {"CheckpointZone", CT_OBJECT_INSIDE, AT_LEVEL_CHECKPOINT},
        {"ExitGate", CT_OBJECT_INSIDE, AT_END_LEVEL},
    };
    for (const Script& script : scripts) {
        TriggerObject* found = trigger(script.name);
        ASSERT_NE(found, nullptr) << script.name;
        EXPECT_EQ(found->getTriggerCondition(), script.condition) << script.name;
        EXPECT_EQ(found->getOnTriggerEvent(), script.action) << script.name;
    }

    // The ball has dropped onto the bell and rolled off it.
    auto* ball = dynamic_cast<PhysicsObject*>(find("Ball"));
    ASSERT_NE(ball, nullptr);
    EXPECT_TRUE(runUntil([ball] { return ball->getAbsolutePosition().Y < 1.0f; }, 10.0))
        << "the ball lands, at " << ball->getAbsolutePosition().Y;
    ASSERT_TRUE(runUntil([] { return game.getSoundManager()->areBanksLoaded(); }, 10.0));
    EXPECT_EQ(instancesOf(kHorn), 0) << "the bank has the horn, silent";
    EXPECT_TRUE(logged("[Trigger] BellRings_112")) << log();
    EXPECT_GE(instancesOf(kBell), 1) << "the bell rang";

    // Nobody aims at the lever, so it is not held. A hold with Interact also waits for the HUD's
    // pick progress, which the least HUD keeps at 0; so each pull here fires the lever's script
    // as its met condition would. Each runs the next lamp of a shuffled deck: three pulls light
    // the three lamps, one each.
    TriggerObject* lever = trigger("PullLever");
    EXPECT_FALSE(lever->isConditionMet());
    const char* const glows[] = {"LampGlowA", "LampGlowB", "LampGlowC"};
    auto lit = [&glows] { return std::count_if(std::begin(glows), std::end(glows), shown); };
    EXPECT_EQ(lit(), 0);
    for (int pull = 1; pull <= 3; ++pull) {
        TriggerEventInfo event;
        lever->runTriggerEvent(event);
        test::runFor(0.1);
        EXPECT_EQ(lit(), pull) << "pull " << pull;
    }

    // The turntable spun well over the horn's threshold.
    auto* wheel = dynamic_cast<PhysicsObject*>(find("Turntable"));
    ASSERT_NE(wheel, nullptr);
    wheel->setAngularVelocity(irr::core::vector3df(0.0f, 8.0f, 0.0f));
    const bool horn = runUntil([this] { return logged("[Trigger] HornBlows_143"); }, 2.0);
    EXPECT_TRUE(horn) << log();
    EXPECT_GE(instancesOf(kHorn), 1) << "the horn blew";

    // Under the sprinkler: the sign is tagged "Wet", and its watch shows the drips.
    auto* sign = dynamic_cast<SceneObject*>(find("Sign"));
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(shown("SignDrips"));
    EXPECT_FALSE(logged("[Trigger] SprinklerZone_153")) << "nothing stands in the zones before the player";
    EXPECT_FALSE(logged("[Trigger] CheckpointZone_172"));
    EXPECT_FALSE(logged("[Trigger] ExitGate_183"));
    walkInto("SprinklerZone");
    EXPECT_TRUE(runUntil([sign] { return std::string(sign->getTags()).find("Wet") != std::string::npos; }, 5.0))
        << sign->getTags() << "\n"
        << log();
    EXPECT_TRUE(logged("[Trigger] SprinklerZone_153")) << log();
    EXPECT_TRUE(runUntil([] { return shown("SignDrips"); }, 2.0)) << log();

    // Wembick fed at once: the game names the feeding, and the listener raises the flag.
    namedEvent().addHandler(&m_events, &EventLog::onEvent);
    BlorvinObject* wembick = asBlorvin(find("Wembick"));
    ASSERT_NE(wembick, nullptr);
    ASSERT_TRUE(runUntil([wembick] { return wembick->isBodyBuilt(); }, 10.0));
    EXPECT_FALSE(shown("Flag"));
    wembick->setBeingFed(true);
    wembick->setNextFeedPart(BPS_NOSE);
    wembick->feed("Bunlet", false, true);
    EXPECT_TRUE(runUntil([this] { return m_events.heard("Feeding_Wembick"); }, 5.0));
    EXPECT_TRUE(runUntil([] { return shown("Flag"); }, 2.0)) << log();
    EXPECT_TRUE(logged("[Trigger] FlagForWembick_162")) << log();

    // The stone by the start saves a checkpoint.
    auto* checkpoint = dynamic_cast<CheckpointObject*>(find("YardCheckpoint"));
    ASSERT_NE(checkpoint, nullptr);
    EXPECT_FALSE(checkpoint->isCheckpointSaved());
    walkInto("CheckpointZone");
    EXPECT_TRUE(runUntil([this] { return logged("[Trigger] CheckpointZone_172"); }, 5.0)) << log();
    EXPECT_TRUE(runUntil([checkpoint] { return checkpoint->isCheckpointSaved(); }, 5.0)) << log();
    // The save has run: the stone is reached and the level's current checkpoint.
    EXPECT_TRUE(runUntil([checkpoint] { return checkpoint->isConditionMet(); }, 10.0)) << log();
    EXPECT_TRUE(checkpoint->isActiveCheckpoint());

    // Through the gate into the back court.
    walkInto("ExitGate");
    EXPECT_TRUE(runUntil([this] { return logged("[Trigger] ExitGate_183"); }, 5.0)) << log();
    EXPECT_TRUE(runUntil([] { return arrivedIn(kCourt); }, 30.0)) << log();
}

// Only the player goes through the gate: the yard's ball rolling into it does not end the level.
TEST_F(LogicThreeDemoGameTest, TheBallRollingIntoTheGateLeavesTheYardAsItIs)
{
    enter(kYard);
    auto* ball = dynamic_cast<PhysicsObject*>(find("Ball"));
    irr::scene::ISceneNode* gate = find("ExitGate");
    ASSERT_TRUE(ball && gate);
    ball->teleport(gate->getAbsolutePosition());
    runUntil([] { return false; }, 2.0);
    EXPECT_FALSE(logged("[Trigger] ExitGate_183")) << log();
    EXPECT_TRUE(arrivedIn(kYard)) << game.getLevelManager()->getLevelPath().c_str();
}

TEST_F(LogicThreeDemoGameTest, TheBackCourtsDeadEndLeadsNowhereSoTheGameGoesBackToTheMenu)
{
    enter(kCourt);
    TriggerObject* deadEnd = trigger("DeadEnd");
    ASSERT_NE(deadEnd, nullptr);
    EXPECT_EQ(deadEnd->getOnTriggerEvent(), AT_END_LEVEL);
    walkInto("DeadEnd");
    EXPECT_TRUE(runUntil([this] { return logged("[Trigger] DeadEnd_110"); }, 5.0)) << log();
    LevelManager* levels = game.getLevelManager();
    EXPECT_TRUE(runUntil(
        [levels] {
            return levels->getLevelPath() == LevelManager::kInitialLevelPath && !levels->isLoading()
                   && !levels->isChangingLevel();
        },
        30.0))
        << levels->getLevelPath().c_str() << "\n"
        << log();
}

} // namespace
