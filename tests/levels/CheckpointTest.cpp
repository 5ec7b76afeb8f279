/*
 * Runs checkpoint saves, delayed saves and baked levels through a LevelManager, with the files in
 * a temporary folder. Most tests load a small level, queue a save and call processLevelEvents,
 * where the queued work is carried out, then judge the outcome by files on disk, log lines and
 * object positions. Object 10 is the one that gets moved, object 12 the one handed in as the
 * checkpoint.
 */
#include "LevelTestSupport.h"

#include "content/scene/LevelSerializer.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerPool.h"
#include "levels/LevelMetrics.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"

#include "common/FrameClock.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace irr;
namespace fs = std::filesystem;

namespace {

// Listener for levelEntered that keeps the flag of each call in order, so one comparison checks
// both how often the event fired and with what value.
struct EnteredRecorder
{
    void entered(bool fromCheckpoint) { values.push_back(fromCheckpoint); }
    std::vector<bool> values;
};

class CheckpointTest : public test::LevelFixture
{
protected:
    // Looks the object up afresh at each call, so a test that restarts or reloads the level does
    // not go on using a pointer from before. Gives null when there is no level registry.
    SceneObject* byId(s32 id)
    {
        ObjectRegistry* level = sceneServices().getLevelRegistry();
        return level ? level->findObjectById(id, 0) : nullptr;
    }
    // The name is not built from the level's own: Meadow.irr is checkpointed here.
    std::string checkpointFile() const { return tmp().file("saves/AutoCheckpoint.irrblvl"); }
};

TEST_F(CheckpointTest, ACheckpointIsWrittenAsABinaryLevelAndRestartsTheLevelWhereItWasTaken)
{
    const std::string path = tmp().write("Meadow.irr", test::smallLevel("Meadow", 10));
    LevelManager& levels = makeLevels(true);
    levels.loadLevel(path.c_str(), false, false, true);
    levels.getLevelMetrics()->totalLevelTime = 12.5f;
    // Differs from the position a fresh start gives, so the test can tell a restart from the
    // checkpoint apart from a restart of the level.
    byId(10)->setPosition(core::vector3df(5.0f, 6.0f, 7.0f));
    SceneObject* checkpoint = byId(12);

    levels.queueSaveCheckpoint(checkpoint);
    int behind = 0;
    // Queued behind the save, the counter shows whether the queue was held up by the write.
    levels.queueCallback([&behind] { ++behind; });
    levels.processLevelEvents();
    EXPECT_EQ(behind, 1) << "written at once without a worker pool, so nothing waits";
    EXPECT_FALSE(levels.isSavingCheckpoint());
    EXPECT_EQ(countLog("Saving checkpoint complete."), 1);
    ASSERT_TRUE(fs::exists(checkpointFile()));
    EXPECT_TRUE(m_saves->hasAutoSave());
    EXPECT_EQ(m_saves->getAutoSavePath(), path.c_str());
    EXPECT_FLOAT_EQ(m_saves->getAutoSaveTime(), 12.5f);
    EXPECT_EQ(levels.getLevelInfo()->getID(), 0) << "the LevelInfo's id is put back";

    // Progress after the checkpoint is lost by the restart.
    byId(10)->setPosition(core::vector3df(-1.0f, -1.0f, -1.0f));
    levels.getLevelMetrics()->totalLevelTime = 40.0f;
    EnteredRecorder entered;
    // Added after the first load, so the values hold the restart's entry alone.
    levels.levelEntered.addHandler(&entered, &EnteredRecorder::entered);
    levels.queueRestartFromCheckpoint();
    levels.processLevelEvents();
    ASSERT_NE(byId(10), nullptr);
    EXPECT_EQ(byId(10)->getPosition(), core::vector3df(5.0f, 6.0f, 7.0f));
    EXPECT_TRUE(levels.isLoadedFromCheckpoint());
    EXPECT_EQ(entered.values, std::vector<bool>{true});
    EXPECT_EQ(levels.getLevelPath(), path.c_str());

    // A fresh start of the level discards it.
    levels.queueRestartLevel();
    levels.processLevelEvents();
    EXPECT_FALSE(levels.isLoadedFromCheckpoint());
    // Neither the checkpoint's 5, 6, 7 nor the later -1, -1, -1: nothing of the earlier run is
    // carried over.
    EXPECT_EQ(byId(10)->getPosition(), core::vector3df(1.0f, 2.0f, 3.0f));
}

TEST_F(CheckpointTest, ARefusedSaveClearsTheCheckpointFlagSoTheQueueGoesOn)
{
    const std::string path = tmp().write("Meadow.irr", test::smallLevel("Meadow", 10));
    LevelManager& levels = makeLevels(true);
    levels.loadLevel(path.c_str(), false, false, true);
    m_saves->setSavingAllowed(false);
    levels.queueSaveCheckpoint(byId(12));
    int behind = 0;
    levels.queueCallback([&behind] { ++behind; });
    levels.processLevelEvents();
    EXPECT_EQ(behind, 1);
    EXPECT_FALSE(levels.isSavingCheckpoint());
    EXPECT_EQ(countLog("Saving checkpoint failed."), 1);
    // The completion line is logged after a refused save too, so it marks the end of the attempt.
    // The failure line and the missing file tell the outcome.
    EXPECT_EQ(countLog("Saving checkpoint complete."), 1);
    EXPECT_FALSE(fs::exists(checkpointFile()));
    EXPECT_EQ(levels.restartLevel(false), 0) << "no write holds the restart";
}

TEST_F(CheckpointTest, WithAWorkerPoolTheEventsBehindWaitForBothFiles)
{
    const std::string path = tmp().write("Meadow.irr", test::smallLevel("Meadow", 10));
    LevelManager& levels = makeLevels(true);
    levels.loadLevel(path.c_str(), false, false, true);
    // The pool is not handed to the level manager; that it exists is enough to let the save write
    // in the background.
    WorkerPool pool;
    levels.queueSaveCheckpoint(byId(12));
    int behind = 0;
    levels.queueCallback([&behind] { ++behind; });
    levels.processLevelEvents();
    // The write may or may not be done by now, so neither answer is fixed. What must hold is that
    // the two agree: -1 exactly while the checkpoint is being saved.
    EXPECT_EQ(levels.restartLevel(false) == -1, levels.isSavingCheckpoint())
        << "a restart while the write runs is refused";
    // The flush finishes the writes, and the next processLevelEvents lets the queue move on to the
    // callback. Both are needed before the counter can be relied on.
    pool.flushAll();
    levels.processLevelEvents();
    EXPECT_EQ(behind, 1);
    EXPECT_TRUE(fs::exists(checkpointFile()));
    EXPECT_TRUE(fs::exists(tmp().file("saves/Munchkits.save")));
    EXPECT_FALSE(levels.isSavingCheckpoint());
}

TEST_F(CheckpointTest, TheDelayedSaveWaitsForTwoSecondsOfSavablePlay)
{
    LevelManager& levels = makeLevels(true);
    bool savable = true;
    levels.hooks().isPlayerSavable = [&savable] { return savable; };
    // The flag's address serves as a non-null player, and the hook above answers for it. It is no
    // PlayerObject, so nothing may read through it, and the last line takes it out before the flag
    // goes out of scope.
    runState().setPlayer(reinterpret_cast<PlayerObject*>(&savable), 0);
    const std::string file = tmp().file("saves/Munchkits.save");
    // Removed so that the checks below can only find a file written by the delayed save.
    fs::remove(file);
    test::FrameClock clock;
    auto tick = [&] {
        clock.setFrameDelta(0.1f);
        levels.updateQueuedSave(2.0f);
    };
    levels.queueSave();
    // A second request while one is waiting joins it, hence the single log line.
    levels.queueSave();
    EXPECT_EQ(countLog("Save queued."), 1);
    // Fifteen ticks of 0.1 make 1.5 seconds, short of the 2.0 needed. The unsavable tick sets the
    // count back, so 19 more (1.9 seconds) still write nothing and the twentieth completes the
    // wait. Without the reset, five would have been enough.
    for (int i = 0; i < 15; ++i)
        tick();
    savable = false;
    tick();
    savable = true;
    for (int i = 0; i < 19; ++i)
        tick();
    EXPECT_FALSE(fs::exists(file)) << "the time restarts after an unsavable moment";
    tick();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(levels.isSaveQueued());
    runState().setPlayer(nullptr, 0);
}

TEST_F(CheckpointTest, ScenesReachTheSaveThroughTheirHooks)
{
    LevelManager& levels = makeLevels(true);
    SceneServices& services = sceneServices();
    ASSERT_TRUE(services.getSaveCategory && services.queueSave && services.setInventoryCount);
    EXPECT_EQ(services.getSaveCategory(SC_Variables), m_saves->getCategory(SC_Variables));
    const u32 generation = services.getSaveGeneration();
    m_saves->selectSlot(2);
    EXPECT_NE(services.getSaveGeneration(), generation) << "kept sets must be fetched again";
    services.setInventoryCount("Content/Definitions/Lantern.xml", 2);
    s32 count = 0;
    // The return value tells whether the item is known; the number itself comes back through the
    // second argument.
    EXPECT_TRUE(services.getInventoryCount("Content/Definitions/Lantern.xml", count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(services.getInventoryCount("Content/Definitions/Nothing.xml", count));
    services.queueSave();
    EXPECT_TRUE(levels.isSaveQueued());
    m_saves.reset();
    EXPECT_FALSE(services.getSaveCategory) << "cleared with the save manager";
    EXPECT_TRUE(services.getLevelRegistry) << "the level's hooks stay";
}

// Counts how often it was asked to store its physics state.
class StoreProbe : public SceneObject
{
public:
    StoreProbe(scene::ISceneNode* parent, scene::ISceneManager* smgr) : SceneObject(parent, smgr, -1, SOT_SCENE_OBJECT)
    {
        setIsDebugObject(true); // not written
    }
    void storePhysicsState() override { ++stored; }
    int stored = 0;
};

TEST_F(CheckpointTest, EveryObjectStoresItsPhysicsStateBeforeTheCheckpointIsWritten)
{
    const std::string path = tmp().write("Meadow.irr", test::smallLevel("Meadow", 10));
    LevelManager& levels = makeLevels(true);
    levels.loadLevel(path.c_str(), false, false, true);
    auto* top = new StoreProbe(smgr()->getRootSceneNode(), smgr());
    // The parent node holds its own reference, so after the drop the scene owns the probe and the
    // pointer stays good while the node is in it.
    top->drop();
    auto* nested = new StoreProbe(byId(10), smgr());
    nested->drop();
    // Adds up both counters when beforeCheckpoint fires. The start value of -1 tells a listener
    // that never ran from one that ran too early and saw 0.
    struct Seen
    {
        StoreProbe* top;
        StoreProbe* nested;
        int atBefore = -1;
        void before() { atBefore = top->stored + nested->stored; }
    } seen{top, nested};
    levels.beforeCheckpoint.addHandler(&seen, &Seen::before);
    levels.queueSaveCheckpoint(byId(12));
    levels.processLevelEvents();
    EXPECT_EQ(countLog("Saving checkpoint complete."), 1);
    EXPECT_EQ(top->stored, 1);
    EXPECT_EQ(nested->stored, 1) << "the walk reaches objects below other objects";
    EXPECT_EQ(seen.atBefore, 2) << "stored before the checkpoint's listeners run";
    // The listener is a local of this test, so it must be taken off before it goes away.
    levels.beforeCheckpoint.removeHandler(&seen, &Seen::before);
}

TEST_F(CheckpointTest, ABakedLevelIsTheBinaryFormOfTheSceneAndLoadsBack)
{
    const std::string path = tmp().write("Meadow.irr", test::smallLevel("Meadow", 10));
    LevelManager& levels = makeLevels(false);
    levels.loadLevel(path.c_str(), false, false, true);
    byId(10)->setPosition(core::vector3df(4.0f, 4.0f, 4.0f));
    ASSERT_EQ(levels.saveLevel(path.c_str(), true), 0);
    const std::string baked = tmp().file("Meadow.irrblvl");
    ASSERT_TRUE(fs::exists(baked)) << "the .irr name becomes .irrblvl";
    // Unloaded first, so that the moved position found below can only come from the baked file.
    levels.unloadLevel(true);
    levels.loadLevel(baked.c_str(), false, false, true);
    ASSERT_NE(byId(10), nullptr);
    EXPECT_EQ(byId(10)->getPosition(), core::vector3df(4.0f, 4.0f, 4.0f));
    EXPECT_NE(byId(12), nullptr);
    EXPECT_EQ(levels.saveLevel("", true), -1);
}

} // namespace
