// The tool demo in the windowless game: a creature caught in the level is in the pack after the
// game has been quit and started again.
#include "GameRun.h"
#include "StepClock.h"
#include "common/ProcessScope.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "levels/SaveManager.h"
#include "physics/PhysicsObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "scene/ClassObject.h"
#include "sound/SoundManager.h"
#include "triggers/ClassVariables.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Both tests follow one pattern: start the windowless game, gather results into local variables,
// shut the game down, put the global settings back, and only then check most of what was gathered.
// The late checks matter because a failing ASSERT leaves the test at once and would skip the
// shutdown. The first test enters the level, catches the creature, waits for the save and starts
// the game a second time in the same process. The second asks the sound manager for each sound by
// number or by event path.
constexpr const char* kToolLevel = "Content/Levels/ToolDemo.irr";
constexpr const char* kPlum = "Content/Definitions/Bugs/Plum.xml";
constexpr const char* kTrapDefinition = "Content/Definitions/Tools/SnapTrap.xml";
constexpr const char* kSauceDefinition = "Content/Definitions/Tools/Sauce_Fizzberry.xml";

// Queues the change and runs the game until the level is ready to play, for at most 20 seconds.
// Returns false if the change is refused or the time runs out.
bool enterToolDemo()
{
    if (game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, kToolLevel, true, false) != 0)
        return false;
    return test::runUntil(
        [] {
            // The path alone is not enough: the level must also have finished loading, with no
            // further change pending, and the player must have its prefab linked.
            LevelManager* levels = game.getLevelManager();
            PlayerObject* player = runState().getPlayer(0);
            return levels->getLevelPath() == kToolLevel && !levels->isLoading() && !levels->isLevelChangePending()
                   && player && player->hasLinkedPrefab();
        },
        20.0);
}

TEST(ToolDemoGameTest, ACaughtCreatureIsStillInThePackAfterARestart)
{
    test::TempDir tmp;
    // Stays in force until the test ends, so both starts of the game use the same data folder
    // inside the temporary one.
    test::ScopedVariable data("XDG_DATA_HOME", tmp.file("data").c_str());
    const int started = test::startWindowlessGame(tmp, "");
    ASSERT_EQ(started, 0);
    game.getGameTimer()->setInterval(0.0f);
    game.update();
    const bool entered = enterToolDemo();
    auto* plum = dynamic_cast<ClassObject*>(test::find("Plum"));
    PlayerObject* player = runState().getPlayer(0);
    SaveManager* saves = game.getSaveManager();
    // Whatever the level's start queued is written first.
    const bool settled = test::runUntil([] { return !game.getLevelManager()->isSaveQueued(); }, 10.0);
    // Read once no save is queued, so that the save seen after the catch is the catch's own.
    const int before = saves->getInventoryCount(kPlum);
    // Ends the capture already running and begins another, as gtest allows one at a time. What is
    // read after the catch is then the catch's output alone.
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    // Guarded, not asserted, because the game still has to be shut down below; the assertions
    // after the shutdown report what was absent.
    if (entered && plum && player)
        player->captureObject(plum);
    // The catch swings the hand net: its mesh and texture load without a complaint.
    const std::string printedByCatch = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    auto* hand = dynamic_cast<PhysicsObject*>(player ? player->getHandModel() : nullptr);
    const std::string handMesh = hand ? hand->getMeshFileName() : "";
    const int caught = saves->getInventoryCount(kPlum);
    // -1 stands for a creature that was not found, which differs from both a trigger that ran (1)
    // and one that did not.
    const float capturedTrigger = plum ? getVariableFloat(plum, "Caught") : -1.0f;
    // The first of a kind queues a save, which the level flow writes shortly.
    const bool queued = game.getLevelManager()->isSaveQueued();
    // The game runs on until the save has left the queue, before the shutdown ends the first run.
    const bool written = test::runUntil([] { return !game.getLevelManager()->isSaveQueued(); }, 10.0);
    game.shutdown();

    game.setManagerFactory(std::make_unique<test::WindowlessFactory>());
    const int restarted = game.init();
    // -1 marks a failed restart, so it cannot be mistaken for an empty pack, which counts 0.
    const int afterRestart = restarted == 0 ? game.getSaveManager()->getInventoryCount(kPlum) : -1;
    game.shutdown();
    testing::internal::GetCapturedStdout();
    // The factory, the flag and the folder override outlive this test, so they are reset for the
    // next one in the process.
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    ASSERT_TRUE(entered) << "the tool demo loads and its player links its prefab";
    ASSERT_NE(plum, nullptr);
    ASSERT_TRUE(settled);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(caught, 1) << "caught into the pack";
    EXPECT_EQ(capturedTrigger, 1.0f) << "the creature's capture trigger 10 ran";
    EXPECT_EQ(handMesh, "Content/Models/Tools/HandNet/HandNetAnimation.x") << "the hand holds the net";
    EXPECT_EQ(printedByCatch.find("Warning"), std::string::npos) << printedByCatch;
    EXPECT_TRUE(queued) << "the first of a kind queues a save";
    EXPECT_TRUE(written);
    ASSERT_EQ(restarted, 0);
    EXPECT_EQ(afterRestart, 1) << "still in the pack after the restart";
}

// The sounds the tool content names are in the game's bank: the UI sounds 52 (next sauce)
// and 400 (a creature let out of the pack) and the events of the trap's and the sauce's
// definitions, of the net and of the trap's escape countdown.
TEST(ToolDemoGameTest, TheToolContentsSoundsAreInTheBank)
{
    test::TempDir tmp;
    const int started = test::startWindowlessGame(tmp, "", std::make_unique<test::SteppedSoundFactory>());
    // Comes before the first ASSERT, so a failed start does not leave the capture running into the
    // next test.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(started, 0);
    SoundManager* sound = game.getSoundManager();
    ASSERT_NE(sound, nullptr);
    test::runUntil([sound] { return sound->areBanksLoaded(); }, 10.0);
    // Asked again after the wait, which may have ended by running out of time. If it is false the
    // lookups are skipped, and the assertion after the shutdown reports it.
    const bool loaded = sound->isAudioInitialised() && sound->areBanksLoaded();
    std::vector<std::string> missing;
    if (loaded) {
        for (int id : {52, 400})
            if (!sound->getSoundInstance(id).isValid())
                missing.push_back("sound " + std::to_string(id));
        std::vector<std::string> events = {"GameAudio/Sfx/Tools/BoxTrap/BugInside",
                                           "GameAudio/Sfx/Tools/BoxTrap/CountdownTimer/CountdownTimer",
                                           "GameAudio/Sfx/Tools/BoxTrap/CountdownTimer/TrapBreakFree"};
        // A definition, attribute set or attribute that is absent adds nothing here and raises no
        // error; it shows up only as a smaller event count below.
        for (const char* definition : {kTrapDefinition, kSauceDefinition})
            if (Definition* found = game.getLevelManager()->getDefinitionCache()->get(definition))
                if (AttributeSet* attributes = found->attributes)
                for (const char* name :
                     {"SoundToolPickup", "SoundToolBreak", "SoundToolCrumble", "SoundToolHold", "SoundToolToss"})
                    if (attributes->existsAttribute(name))
                        events.emplace_back(attributes->getAttributeAsString(name).c_str());
        // Three fixed paths, five from the trap and one from the sauce make 9. This guards against
        // passing with names that were never looked up. EXPECT lets the test carry on to the
        // shutdown.
        EXPECT_EQ(events.size(), 9u) << "five trap sounds and the sauce's";
        for (const std::string& event : events) {
            snd::EventInstance instance = sound->createEventInstance(event.c_str());
            if (!instance.isValid())
                missing.push_back(event);
            sound->releaseEvent(instance);
        }
    }
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    ASSERT_TRUE(loaded) << "the demo bank loads";
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list. It names just the first missing sound.
    EXPECT_TRUE(missing.empty()) << missing.front();
}

} // namespace
