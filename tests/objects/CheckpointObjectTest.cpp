/*
 * Checks the life of a checkpoint, from the request for a save, through the level manager's queue
 * and the serializer, to a restart from the written file. A request only marks the checkpoint and
 * queues an event; processLevelEvents() then runs the save, after which the checkpoint counts as
 * reached and active. The tests load a small level from text and record sounds and camera switches
 * through hooks. Loading replaces the scene's objects, so checkpoints are looked up again after a
 * restart.
 */
#include "levels/LevelTestSupport.h"

#include "camera/CameraObject.h"
#include "content/scene/LevelSerializer.h"
#include "core/attributes/AttributeSet.h"
#include "levels/LevelInfo.h"
#include "objects/CheckpointObject.h"
#include "objects/ObjectTypes.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace irr;
namespace fs = std::filesystem;

namespace {

// A level with two cameras (30 the level's initial one, 31 a checkpoint's spawn camera), a
// spawn checkpoint 20 with the given SpawnCameraID text and a plain checkpoint 21.
std::string checkpointLevel(const char* spawnCamera)
{
    // A null argument leaves the attribute out of the level altogether, which is how the tests get
    // a spawn checkpoint without a camera.
    std::string spawn =
        spawnCamera ? std::string("<string name=\"SpawnCameraID\" value=\"") + spawnCamera + "\" />" : std::string();
    return "<?xml version=\"1.0\"?>\n<irr_scene>\n"
           "<node type=\"LevelInfo\"><attributes><string name=\"InitialCameraID\" value=\"30\" /></attributes></node>\n"
           "<node type=\"CameraObject\"><attributes><int name=\"Id\" value=\"30\" /></attributes></node>\n"
           "<node type=\"CameraObject\"><attributes><int name=\"Id\" value=\"31\" /></attributes></node>\n"
           "<node type=\"CheckpointObject\"><attributes><string name=\"Name\" value=\"Spawn\" />"
           "<int name=\"Id\" value=\"20\" /><vector3d name=\"Position\" value=\"4.0, 0.0, -2.0\" />"
           "<bool name=\"UseCheckpointAsSpawn\" value=\"true\" />"
           + spawn
           + "</attributes></node>\n"
             "<node type=\"CheckpointObject\"><attributes><string name=\"Name\" value=\"Plain\" />"
             "<int name=\"Id\" value=\"21\" /></attributes></node>\n"
             "</irr_scene>\n";
}

class CheckpointObjectTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        // The node types have to be known before a level is loaded, since the loader creates the
        // cameras and checkpoints from their type names.
        registerCameraTypes();
        registerCheckpointType();
        // Camera 0 as far as the level sees it: the last camera switched to.
        levelInfoServices().switchToCamera = [this](SceneObject* camera) {
            // A switch to no camera is recorded as 0, so it still shows up in the list and cannot
            // pass for no switch at all.
            m_cameras.push_back(camera ? camera->getID() : 0);
            m_currentCamera.set(camera);
            return true;
        };
        levelInfoServices().getCurrentCamera = [this] { return m_currentCamera.get(); };
    }
    void TearDown() override
    {
        // The services are global and their callbacks capture this fixture, so they are replaced
        // before the fixture goes away. Otherwise a later call would reach a destroyed object.
        levelInfoServices() = LevelInfoServices{};
        LevelFixture::TearDown();
    }
    // The level manager over saves, wired to the checkpoints as the Game wires it, with the
    // level loaded.
    LevelManager& loadLevel(const char* spawnCamera = "31")
    {
        m_path = tmp().write("Yard.irr", checkpointLevel(spawnCamera));
        LevelManager& levels = makeLevels(true);
        // The hooks are connected before the level loads, so that they are in place when the
        // checkpoints are created. The recording sound hook is set after them, so it is the one
        // that stays.
        connectCheckpointHooks(levels);
        levels.hooks().playSound = [this](int id) { m_sounds.push_back(id); };
        levels.loadLevel(m_path.c_str(), false, false, true);
        return levels;
    }
    CheckpointObject* checkpoint(s32 id)
    {
        // Gives null when there is no level registry, no object with this id, or one of another
        // type. The pointer belongs to the loaded level and must be fetched again after a reload.
        ObjectRegistry* level = sceneServices().getLevelRegistry();
        return level ? dynamic_cast<CheckpointObject*>(level->findObjectById(id, SOT_CHECKPOINT)) : nullptr;
    }
    // Valid only after loadLevel(), which creates the level manager this reaches through.
    LevelSerializer& serializer() { return *m_levels->getSerializer(); }
    std::string checkpointFile() const { return tmp().file("saves/AutoCheckpoint.irrblvl"); }

    std::string m_path;
    std::vector<int> m_sounds;
    // Ids in the order the level switched to them, so tests can check both which cameras were used
    // and that no further switch took place.
    std::vector<s32> m_cameras;
    SceneObjectHandle m_currentCamera;
};

TEST_F(CheckpointObjectTest, TwoRequestsQueueOneSaveThatMakesTheCheckpointCurrentAndReached)
{
    LevelManager& levels = loadLevel();
    CheckpointObject* spawn = checkpoint(20);
    CheckpointObject* plain = checkpoint(21);
    ASSERT_TRUE(spawn && plain) << "the factory makes type 2011";
    EXPECT_TRUE(isTypeDerived(SOT_CHECKPOINT, SOT_TRIGGER));

    // The first request sets the saved mark and fills the queue. The second finds the mark and
    // stops there, which is why the log below holds one save and no queue error.
    spawn->requestSave();
    spawn->requestSave();
    EXPECT_TRUE(spawn->isCheckpointSaved());
    // The saved mark appears as soon as the request is queued, but reached and active follow only
    // when the save itself has run.
    EXPECT_FALSE(spawn->isConditionMet()) << "reached only once its save ran";
    levels.processLevelEvents();
    EXPECT_EQ(countLog("Level Event: Saving Checkpoint."), 1);
    EXPECT_EQ(countLog("ERROR: Failed to queue additional level event: LET_SaveCheckpoint."), 0)
        << "the second request never reaches the queue";
    EXPECT_EQ(m_sounds, std::vector<int>{LevelSerializer::kCheckpointSoundId});
    EXPECT_EQ(serializer().getCheckpoint(), spawn);
    EXPECT_TRUE(spawn->isActiveCheckpoint());
    EXPECT_TRUE(spawn->isConditionMet());
    EXPECT_TRUE(fs::exists(checkpointFile()));
    // The expected position is the one given to checkpoint 20 in the level text.
    EXPECT_EQ(levels.getLevelInfo()->getPosition(), core::vector3df(4.0f, 0.0f, -2.0f))
        << "a spawn checkpoint stores its own pose as the spawn";

    // Saving at another checkpoint moves the active mark, since only one can be current. Reached
    // is kept on both, because it records that a save once ran there.
    plain->requestSave();
    levels.processLevelEvents();
    EXPECT_EQ(serializer().getCheckpoint(), plain);
    EXPECT_FALSE(spawn->isActiveCheckpoint());
    EXPECT_TRUE(plain->isActiveCheckpoint());
    EXPECT_TRUE(spawn->isConditionMet() && plain->isConditionMet());
    EXPECT_EQ(m_sounds.size(), 2u);
}

TEST_F(CheckpointObjectTest, TheCurrentCheckpointAskedAgainAfterAResetPlaysNoSoundAndWritesNothing)
{
    LevelManager& levels = loadLevel();
    CheckpointObject* spawn = checkpoint(20);
    spawn->requestSave();
    levels.processLevelEvents();
    ASSERT_EQ(countLog("Saving checkpoint complete."), 1);

    // The reset clears the object's three marks, yet the serializer still holds this checkpoint as
    // its current one. The new request is therefore accepted and queued, but running it saves
    // nothing.
    spawn->resetCheckpoint();
    EXPECT_FALSE(spawn->isCheckpointSaved() || spawn->isActiveCheckpoint() || spawn->isConditionMet());
    spawn->requestSave();
    EXPECT_TRUE(spawn->isCheckpointSaved()) << "a reset checkpoint may ask again";
    levels.processLevelEvents();
    // The one sound and the one log line both come from the first save, so the repeat added
    // neither.
    EXPECT_EQ(m_sounds.size(), 1u);
    EXPECT_EQ(countLog("Saving checkpoint complete."), 1);
}

TEST_F(CheckpointObjectTest, ARequestTheQueueDidNotTakeIsNotMarkedAndCanBeAskedAgain)
{
    LevelManager& levels = loadLevel();
    CheckpointObject* spawn = checkpoint(20);
    CheckpointObject* plain = checkpoint(21);
    // The plain checkpoint takes the queue's place for a save first. The spawn's request is then
    // refused with an error and its mark stays clear; a mark set anyway would block later
    // requests.
    plain->requestSave();
    spawn->requestSave();
    EXPECT_EQ(countLog("ERROR: Failed to queue additional level event: LET_SaveCheckpoint."), 1);
    EXPECT_FALSE(spawn->isCheckpointSaved());
    levels.processLevelEvents();

    // Behind a level change the request is dropped without a word, and not marked either.
    levels.queueRestartLevel();
    spawn->requestSave();
    EXPECT_FALSE(spawn->isCheckpointSaved());
    levels.processLevelEvents();

    // The restart loaded the level anew, so the earlier pointers no longer refer to objects in the
    // scene. The fresh checkpoint can then save as usual.
    spawn = checkpoint(20);
    spawn->requestSave();
    levels.processLevelEvents();
    EXPECT_TRUE(spawn->isActiveCheckpoint());
    EXPECT_EQ(serializer().getCheckpoint(), spawn);
}

TEST_F(CheckpointObjectTest, AWriteRefusedBesideAnotherLeavesTheMarksAndTheCurrentCheckpoint)
{
    LevelManager& levels = loadLevel();
    CheckpointObject* spawn = checkpoint(20);
    CheckpointObject* plain = checkpoint(21);
    spawn->requestSave();
    levels.processLevelEvents();

    // Raising the flag by hand imitates a write in progress without needing a real one to overlap.
    levels.getCheckpointSavingFlag()->store(true); // another write still runs
    plain->requestSave();
    levels.processLevelEvents();
    // The refused write must change nothing: the serializer and the active mark stay with the
    // spawn checkpoint, and the plain one does not become reached even though its event was
    // processed.
    EXPECT_EQ(serializer().getCheckpoint(), spawn);
    EXPECT_TRUE(spawn->isActiveCheckpoint());
    EXPECT_FALSE(plain->isActiveCheckpoint());
    EXPECT_FALSE(plain->isConditionMet());
    // The imitated write is ended and the queue run once more, so the test does not finish with
    // the flag still raised.
    levels.getCheckpointSavingFlag()->store(false);
    levels.processLevelEvents();
}

TEST_F(CheckpointObjectTest, RestartingFromTheCheckpointStartsWithItsSpawnCamera)
{
    struct Case
    {
        const char* spawnCamera; // the spawn checkpoint's SpawnCameraID
        bool saveSpawn;          // saved at the spawn checkpoint, else at the plain one
        std::vector<s32> cameras;
    };
    // In the last case the fresh start switches to 30, so 30 is the current camera when the plain
    // checkpoint saves, and the restart brings it back. In the first, the spawn's own camera 31
    // takes precedence over it.
    const Case cases[] = {
        {"31", true, {31}},
        {nullptr, true, {}}, // an empty spawn camera suppresses the level's initial one
        {"31", false, {30}}, // a checkpoint that is no spawn leaves the level's (the camera current then)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spawnCamera ? c.spawnCamera : "none");
        LevelManager& levels = loadLevel(c.spawnCamera);
        // The list is empty at the start of each pass, so this also shows that loading switches
        // the camera exactly once.
        EXPECT_EQ(m_cameras, std::vector<s32>{30}) << "a fresh start takes InitialCameraID";
        checkpoint(c.saveSpawn ? 20 : 21)->requestSave();
        levels.processLevelEvents();
        // The switch made by the fresh start is forgotten here, so that the comparison below sees
        // only those made by the restart.
        m_cameras.clear();
        levels.queueRestartFromCheckpoint();
        levels.processLevelEvents();
        ASSERT_TRUE(levels.isLoadedFromCheckpoint());
        // The restart rebuilt the scene, so the checkpoint has to be looked up again by its id.
        CheckpointObject* current = checkpoint(c.saveSpawn ? 20 : 21);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(serializer().getCheckpoint(), current) << "the active one is current again";
        EXPECT_TRUE(current->isCheckpointSaved() && current->isConditionMet() && current->isActiveCheckpoint());
        EXPECT_FALSE(checkpoint(c.saveSpawn ? 21 : 20)->isConditionMet());
        EXPECT_EQ(m_cameras, c.cameras);
        m_cameras.clear();
        // The scene is cleared while its managers still exist, then the level manager goes before
        // the saves it works over. Removing the folder keeps this pass's checkpoint file from
        // reaching the next case.
        smgr()->clear();
        m_levels.reset();
        m_saves.reset();
        fs::remove_all(tmp().file("saves"));
    }
}

TEST_F(CheckpointObjectTest, AttributesKeepTheSpawnCameraOnlyForASpawnAndAdoptOnlyWithAnAutomaticSave)
{
    LevelManager& levels = loadLevel();
    CheckpointObject* plain = checkpoint(21);
    // The first read below depends on there being no automatic save yet, so the starting state is
    // made certain.
    ASSERT_FALSE(m_saves->hasAutoSave());

    AttributeSet in;
    in.addBool("UseCheckpointAsSpawn", false);
    in.addString("SpawnCameraID", "31");
    in.addBool("CheckpointSaved", true);
    in.addBool("IsActiveCheckpoint", true);
    plain->deserializeAttributes(&in);
    EXPECT_FALSE(plain->getSpawnCameraReference().isSet()) << "read only for a spawn";
    EXPECT_TRUE(plain->isCheckpointSaved() && plain->isConditionMet());
    EXPECT_TRUE(plain->isActiveCheckpoint());
    // The object takes its marks from the attributes either way. Becoming the serializer's current
    // checkpoint needs an automatic save as well, since the active mark alone does not prove that
    // there is a file to restart from.
    EXPECT_EQ(serializer().getCheckpoint(), nullptr) << "no automatic save: nothing adopted";

    // The same set is read a second time with only this flag changed, so the adoption can be put
    // down to it. No sound is recorded, because adopting a checkpoint is not a save.
    m_saves->setAutoSaveExists(true);
    plain->deserializeAttributes(&in);
    EXPECT_EQ(serializer().getCheckpoint(), plain);
    EXPECT_TRUE(m_sounds.empty());

    // Written: the four own attributes, SpawnCameraID only for a spawn.
    CheckpointObject* spawn = checkpoint(20);
    ASSERT_STREQ(spawn->getSpawnCameraReference().getText(), "31");
    AttributeSet out;
    spawn->serializeAttributes(&out);
    EXPECT_STREQ(out.getAttributeAsString("SpawnCameraID").c_str(), "31");
    // Turning the spawn switch off is enough to keep the camera out of the output, even though the
    // checkpoint was loaded with one.
    spawn->setUseCheckpointAsSpawn(false);
    AttributeSet withoutSpawn;
    spawn->serializeAttributes(&withoutSpawn);
    EXPECT_FALSE(withoutSpawn.existsAttribute("SpawnCameraID"));
    for (const char* name : {"UseCheckpointAsSpawn", "CheckpointSaved", "IsActiveCheckpoint"})
        EXPECT_TRUE(withoutSpawn.existsAttribute(name)) << name;
    for (const char* name : {"TriggerCondition", "OnTriggerEvent", "BoundType"})
        EXPECT_FALSE(withoutSpawn.existsAttribute(name)) << "no trigger block: " << name;

    // A set without the own attributes leaves them alone.
    AttributeSet bare;
    // Both marks were set by the earlier reads. An empty set must not turn them back to false, so
    // a missing attribute means unchanged.
    plain->deserializeAttributes(&bare);
    EXPECT_TRUE(plain->isCheckpointSaved() && plain->isActiveCheckpoint());
    (void)levels;
}

TEST_F(CheckpointObjectTest, ACloneIsFreshButKeepsTheSpawnSettings)
{
    LevelManager& levels = loadLevel();
    CheckpointObject* spawn = checkpoint(20);
    // The original is saved first so that it carries every mark. Otherwise the clear marks on the
    // copy would prove nothing.
    spawn->requestSave();
    levels.processLevelEvents();
    ASSERT_TRUE(spawn->isActiveCheckpoint() && spawn->isConditionMet());

    auto* copy = dynamic_cast<CheckpointObject*>(spawn->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), spawn->getParent());
    // The marks describe a save made at the original. A copy that took them over would claim to be
    // active beside it and could not ask for a save of its own.
    EXPECT_FALSE(copy->isCheckpointSaved() || copy->isActiveCheckpoint());
    EXPECT_TRUE(copy->getUseCheckpointAsSpawn());
    EXPECT_STREQ(copy->getSpawnCameraReference().getText(), "31");
    EXPECT_EQ(copy->getPosition(), spawn->getPosition());
}

TEST_F(CheckpointObjectTest, ItNeverRunsAsATriggerAndShowsItsStateToTheEditor)
{
    loadLevel();
    CheckpointObject* plain = checkpoint(21);
    // Whatever trigger settings it has, the running frames test nothing and build no shape.
    plain->setTriggerCondition(1);
    // Five frames at 0, 16, 32, 48 and 64 milliseconds give the trigger logic a chance to run if
    // it were going to.
    for (u32 t = 0; t < 5; ++t)
        smgr()->getRootSceneNode()->OnAnimate(t * 16);
    EXPECT_FALSE(plain->isConditionMet());
    EXPECT_FALSE(plain->hasPhysicsShape());

    struct Case
    {
        bool visible;
        bool reached;
        s32 state;
    };
    // A visible checkpoint gives 0 before it is reached and 1 afterwards. A hidden one gives 2 in
    // both cases, so visibility is decided ahead of reached.
    for (const Case& c : {Case{true, false, 0}, Case{true, true, 1}, Case{false, false, 2}, Case{false, true, 2}}) {
        // One object serves all four cases, so the reset removes the reached mark left by the case
        // before. Without it the third case would start out reached.
        plain->resetCheckpoint();
        if (c.reached)
            plain->markReached();
        plain->setVisible(c.visible);
        EXPECT_EQ(plain->getEditorState(), c.state) << c.visible << c.reached;
    }
}

} // namespace
