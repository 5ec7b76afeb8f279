// A level's triggers in the running game, on a clock the test steps: one slows the game to half
// speed (every frame delta halves once, the unscaled one keeps its length, and removing the
// trigger restores normal speed), one unlocks an achievement (not in a user-made copy of the
// level), one sends an event, and one cancels a cutscene another has started.
#include "StepClock.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/platform/Platform.h"
#include "gameplay/Challenges.h"
#include "objects/CutsceneObject.h"
#include "scene/NamedEvent.h"
#include "triggers/Action.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using test::StepClock;

// A platform that grants every achievement it is asked for.
class GrantingPlatform : public Platform
{
public:
    bool unlockAchievement(const char*) override { return true; }
};

class GrantingFactory : public test::WindowlessFactory
{
public:
    std::unique_ptr<Platform> createPlatform() override { return std::make_unique<GrantingPlatform>(); }
};

std::string trigger(const char* name, int id, const char* condition, const char* action, const std::string& extra)
{
    return std::string("<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"") + name
           + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /><enum name=\"TriggerCondition\" value=\""
           + condition + "\" /><enum name=\"OnTriggerEvent\" value=\"" + action + "\" />" + extra
           + "</attributes></node>\n";
}

class GameEventActionsGameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_level = "Content/Levels/GameEventActions_p" + std::to_string(static_cast<long>(getpid())) + ".irr";
        std::ofstream(m_level)
            << "<?xml version=\"1.0\"?>\n<irr_scene>\n"
            << "<node type=\"CutsceneObject\"><attributes><string name=\"Name\" value=\"Tape\" />"
               "<int name=\"Id\" value=\"30\" /><float name=\"CutsceneDuration\" value=\"10\" />"
               "</attributes></node>\n"
            << trigger("Slow", 10, "Immediately", "Change Time Scale", "<float name=\"TimeScale\" value=\"0.5\" />")
            << trigger("Award", 11, "Immediately", "Unlock Achievement",
                       "<enum name=\"AchievementID\" value=\"Pair\" />")
            << trigger("Bell", 12, "Immediately", "Send Event", "<string name=\"SendEventName\" value=\"Bell_Rang\" />")
            << trigger("Starter", 13, "Immediately", "Run Trigger", "<expression name=\"ObjectIDs\" value=\"30\" />")
            << trigger("Stopper", 14, "Manual Activation Only", "Cancel Trigger",
                       "<expression name=\"ObjectIDs\" value=\"30\" />")
            << "</irr_scene>\n";
        namedEvent().addHandler(this, &GameEventActionsGameTest::onEvent);
    }
    void TearDown() override
    {
        namedEvent().removeHandler(this, &GameEventActionsGameTest::onEvent);
        if (m_started) {
            testing::internal::GetCapturedStdout();
            game.shutdown();
            game.setManagerFactory(nullptr);
            noVrFlag = false;
            setSettingsFolderOverride("");
        }
        std::remove(m_level.c_str());
    }
    void onEvent(const NamedEvent& event) { m_events.emplace_back(event.name.c_str()); }

    // Starts the game (a user-made launch when asked), enters the level and steps until its
    // immediate triggers have fired.
    void enter(bool userMade)
    {
        const int started = test::startWindowlessGame(m_settings, "", std::make_unique<GrantingFactory>());
        m_started = true;
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0);
        if (userMade)
            game.getLevelManager()->setLaunchMode(3);
        game.getGameTimer()->setInterval(0.0f);
        m_clock.install();
        testing::internal::CaptureStdout();
        ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, m_level.c_str(), true, false),
                  0);
        ASSERT_TRUE(stepUntil([this] { return heard("Bell_Rang"); }, 20.0)) << m_level;
    }
    bool stepUntil(const std::function<bool()>& done, double seconds)
    {
        for (double t = 0.0; t < seconds; t += StepClock::kStepSeconds) {
            step();
            if (done())
                return true;
        }
        return false;
    }
    void step()
    {
        game.update();
    }
    bool heard(const std::string& name) const
    {
        for (const std::string& event : m_events)
            if (event == name)
                return true;
        return false;
    }
    static bool pairUnlocked()
    {
        const Achievement* pair = game.getChallenges()->findAchievement("Pair");
        return pair && pair->unlocked;
    }

    test::TempDir m_settings;
    StepClock m_clock;
    std::string m_level;
    std::vector<std::string> m_events;
    bool m_started = false;
};

TEST_F(GameEventActionsGameTest, SlowMotionHalvesEachFrameOnceAndTheLevelsActionsRun)
{
    ASSERT_NO_FATAL_FAILURE(enter(false));
    auto* tape = dynamic_cast<CutsceneObject*>(test::find("Tape"));
    ASSERT_NE(tape, nullptr);
    ASSERT_TRUE(stepUntil([&] { return tape->isPlaying(); }, 2.0));
    EXPECT_FLOAT_EQ(game.getTimeScale(), 0.5f);

    const float before = tape->getElapsed();
    step();
    EXPECT_NEAR(game.getUnscaledDeltaTime(), StepClock::kStepSeconds, 1e-6);
    EXPECT_NEAR(game.getDeltaTime(), 0.5 * StepClock::kStepSeconds, 1e-6);
    // An object that plays by the frame delta moves half a step, not a quarter.
    EXPECT_NEAR(tape->getElapsed() - before, 0.5 * StepClock::kStepSeconds, 1e-5);
    EXPECT_TRUE(pairUnlocked());
    // Written back, the id is a choice of the game's achievement list, with its texts beside it.
    auto* award = dynamic_cast<TriggerObject*>(test::find("Award"));
    ASSERT_NE(award, nullptr);
    AttributeSet* written = createAttributeSet();
    award->getAction()->serializeAttributes(written, nullptr);
    EXPECT_EQ(written->getAttributeType("AchievementID"), irr::io::EAT_ENUM);
    EXPECT_TRUE(written->getAttributeAsStringW("AchievementName") == L"A Pair");
    written->drop();

    // The cancel jumps the cutscene to its end; it finishes on the next frame.
    auto* stopper = dynamic_cast<TriggerObject*>(test::find("Stopper"));
    ASSERT_NE(stopper, nullptr);
    TriggerEventInfo event;
    stopper->runTriggerEvent(event);
    EXPECT_FLOAT_EQ(tape->getElapsed(), 10.f);
    step();
    EXPECT_FALSE(tape->isPlaying());

    // The slow-down ends with the trigger that owns it.
    test::find("Slow")->remove();
    EXPECT_FLOAT_EQ(game.getTimeScale(), 1.f);
    step();
    EXPECT_NEAR(game.getDeltaTime(), StepClock::kStepSeconds, 1e-6);
}

TEST_F(GameEventActionsGameTest, AUserMadeCopyUnlocksNoAchievement)
{
    ASSERT_NO_FATAL_FAILURE(enter(true));
    step();
    EXPECT_FALSE(pairUnlocked());
    const std::string printed = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_NE(printed.find("a user-made level unlocks no achievement; \"Pair\""), std::string::npos) << printed;
}

} // namespace
