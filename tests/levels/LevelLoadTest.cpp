/*
 * Runs the level manager through loads, unloads, restarts and saves of small scene files, then
 * looks at what is left in the scene, the registries, the caches and the log. A test either queues
 * a change and lets processLevelEvents carry it out, or calls loadLevel and unloadLevel itself, in
 * which case it unloads the old level before loading the next. Objects are found by id through the
 * scene hooks, which exist only once a manager has been made. Tests that switch the run state or
 * replace an object class set it again before they end.
 */
#include "LevelTestSupport.h"

#include "content/scene/DefinitionCache.h"
#include "content/scene/SceneLoading.h"
#include "content/scene/ScenePreloads.h"
#include "core/jobs/ScenePreload.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/LogManager.h"
#include "levels/DeveloperTools.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/LoadingScreen.h"
#include "scene/NodeLabels.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "scene/SubLevelObject.h"

#include <IMeshCache.h>
#include <ISceneNode.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>
#include <SMeshBuffer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

using namespace irr;

namespace {

// Writes down the level manager's events in the order they fire.
struct EventRecorder
{
    explicit EventRecorder(LevelManager& m)
    {
        m.beforeUnload.addHandler(this, &EventRecorder::beforeUnload);
        m.afterUnload.addHandler(this, &EventRecorder::afterUnload);
        m.beforeLoad.addHandler(this, &EventRecorder::beforeLoad);
        m.afterLoad.addHandler(this, &EventRecorder::afterLoad);
        m.levelEntered.addHandler(this, &EventRecorder::entered);
        m.levelDeserialized.addHandler(this, &EventRecorder::deserialized);
        m.restarted.addHandler(this, &EventRecorder::restarted);
    }
    void beforeUnload() { names.push_back("beforeUnload"); }
    void afterUnload() { names.push_back("afterUnload"); }
    void beforeLoad() { names.push_back("beforeLoad"); }
    void afterLoad() { names.push_back("afterLoad"); }
    // The argument becomes part of the name, so that one comparison of the list checks both the
    // order and the flag.
    void entered(bool same) { names.push_back(same ? "levelEntered(true)" : "levelEntered(false)"); }
    void deserialized() { names.push_back("levelDeserialized"); }
    void restarted() { names.push_back("restarted"); }
    std::vector<std::string> names;
};

class LevelLoadTest : public test::LevelFixture
{
protected:
    SceneObject* byId(s32 id)
    {
        // The hook is empty until a level manager fills it, so it is tested before the call, and a
        // missing registry reads as "no such object".
        ObjectRegistry* level = sceneServices().getLevelRegistry ? sceneServices().getLevelRegistry() : nullptr;
        return level ? level->findObjectById(id, 0) : nullptr;
    }
};

TEST_F(LevelLoadTest, LevelChangeFiresTheEventsInOrderAndRebuildsTheRegistries)
{
    // The ids of the two levels differ, so finding 10 or 20 tells which level is in the scene.
    const std::string first = tmp().write("First.irr", test::smallLevel("First", 10));
    const std::string second = tmp().write("Second.irr", test::smallLevel("Second", 20));
    LevelManager& levels = makeLevels(false);
    levels.queueLoadLevel(first.c_str(), false, false);
    levels.processLevelEvents();
    ASSERT_NE(byId(10), nullptr) << "ids are found through the scene hooks the level manager fills";
    EXPECT_STREQ(byId(10)->getName(), "First");
    EXPECT_EQ(levels.getLevelPath(), first.c_str());
    EXPECT_EQ(levels.getLastGameplayLevelPath(), first.c_str());
    EXPECT_TRUE(levels.isLevelReady());

    EventRecorder recorder(levels);
    // This call only queues the change, and zero means it was accepted. Nothing is unloaded or
    // loaded before processLevelEvents runs.
    ASSERT_EQ(levels.getLoadingScreen()->queueLevelChange(nullptr, second.c_str(), false, false), 0);
    levels.processLevelEvents();
    // levelDeserialized fires three times for one change: inside the unload, inside the load just
    // before afterLoad, and once more at the very end. A handler must therefore bear being called
    // again. levelEntered carries false because the new path differs from the old one.
    EXPECT_EQ(recorder.names,
              (std::vector<std::string>{"beforeUnload", "levelDeserialized", "afterUnload", "beforeLoad",
                                        "levelDeserialized", "afterLoad", "levelEntered(false)", "levelDeserialized"}));
    EXPECT_EQ(byId(10), nullptr);
    ASSERT_NE(byId(20), nullptr);
    EXPECT_STREQ(byId(20)->getName(), "Second");
    EXPECT_EQ(countLog(std::string("~~~~~~~~~~~~~~~  LOADING LEVEL: ") + second), 1);
    // The kind lists follow the objects: the first level's two scene objects are gone.
    EXPECT_EQ(levels.getObjectRegistry()->getKindList(LevelObjectRegistry::AllObjects).size(), 4u)
        << "two level objects, the LevelInfo made for a level without one and its holder of generated nodes";
    // Neither file has a LevelInfo, so the line is logged once for First and once for Second.
    EXPECT_EQ(countLog("ERROR: Could not find LevelInfo, so creating one instead."), 2);
    EXPECT_FALSE(levels.isLevelChangePending());
}

TEST_F(LevelLoadTest, TheGameStartsInTheMainScreenLevel)
{
    LevelManager& levels = makeLevels(false);
    levels.loadInitialLevel();
    EXPECT_EQ(countLog("Loading initial level."), 1);
    EXPECT_STREQ(levels.getLevelPath().c_str(), "Content/Levels/MainScreen_Background.irr");
    EXPECT_TRUE(levels.isMainMenuLevel());
    EXPECT_EQ(levels.getQueuedLevelEventCount(), 0u) << "the first level loads inside start-up";
    ASSERT_NE(byId(1), nullptr);
    EXPECT_STREQ(byId(1)->getName(), "MenuBackdrop");
    EXPECT_TRUE(levels.getLastGameplayLevelPath().empty()) << "the menu background is no gameplay level";
}

TEST_F(LevelLoadTest, RippleEmittersAreListedOnceAndForgottenWithTheLevel)
{
    LevelManager& levels = makeLevels(false);
    scene::ISceneNode* first = smgr()->addEmptySceneNode();
    scene::ISceneNode* second = smgr()->addEmptySceneNode();
    levels.addRippleEmitter(first);
    // The second add of the same node and the null after it must both leave the list as it was, so
    // that four calls give two entries in the order they were first added.
    levels.addRippleEmitter(first);
    levels.addRippleEmitter(nullptr);
    levels.addRippleEmitter(second);
    EXPECT_EQ(levels.getRippleEmitters(), (std::vector<scene::ISceneNode*>{first, second}));
    levels.removeRippleEmitter(first);
    EXPECT_EQ(levels.getRippleEmitters(), std::vector<scene::ISceneNode*>{second});
    // The list holds plain node pointers, so it has to be emptied when the unload takes the nodes
    // away.
    levels.unloadLevel(true);
    EXPECT_TRUE(levels.getRippleEmitters().empty());
}

TEST_F(LevelLoadTest, AnUnreadableLevelFallsBackToTheOldOne)
{
    const std::string first = tmp().write("First.irr", test::smallLevel("First", 10));
    const std::string broken = tmp().write("Broken.irr", "this is no scene");
    LevelManager& levels = makeLevels(false);
    levels.loadLevel(first.c_str(), false, false, true);
    // The unload leaves the level path in place. That path is what a failed load goes back to, so
    // the fallback works although the old scene is already gone.
    levels.unloadLevel(false);
    levels.loadLevel(broken.c_str(), false, false, true);
    EXPECT_EQ(levels.getLevelPath(), first.c_str());
    EXPECT_NE(byId(10), nullptr);
    levels.unloadLevel(true);
    // The first failure was a file that exists but holds no scene. This one is a file that does
    // not exist, after a full unload, and it ends in the same level.
    levels.loadLevel(tmp().file("Missing.irr").c_str(), false, false, true);
    EXPECT_EQ(levels.getLevelPath(), first.c_str());
}

TEST_F(LevelLoadTest, RestartWithoutCheckpointReloadsTheLevelFile)
{
    const std::string first = tmp().write("First.irr", test::smallLevel("First", 10));
    LevelManager& levels = makeLevels(false);
    levels.loadLevel(first.c_str(), false, false, true);
    // Moved away from the place given in the file, so that finding it at (1, 2, 3) again proves
    // that the object was built anew.
    byId(10)->setPosition(core::vector3df(9.0f, 9.0f, 9.0f));
    EventRecorder recorder(levels);
    levels.queueRestartLevel();
    levels.processLevelEvents();
    ASSERT_NE(byId(10), nullptr);
    EXPECT_EQ(byId(10)->getPosition(), core::vector3df(1.0f, 2.0f, 3.0f));
    // The first three names are beforeUnload, levelDeserialized and afterUnload, which puts
    // "restarted" at index 3.
    EXPECT_EQ(recorder.names[3], "restarted") << "between the unload and the load";
    // Counted from the end, because levelDeserialized comes last, after levelEntered.
    EXPECT_EQ(recorder.names[recorder.names.size() - 2], "levelEntered(true)") << "the same level again";
}

TEST_F(LevelLoadTest, IdsAreGivenInTheScopeAndOnlyOutsideTheRunningGame)
{
    const std::string first = tmp().write("First.irr", test::smallLevel("First", 40));
    LevelManager& levels = makeLevels(false);
    levels.loadLevel(first.c_str(), false, false, true);
    SceneServices& services = sceneServices();
    ASSERT_TRUE(services.registerObjectId);

    auto* spare = new SceneObject(smgr()->getRootSceneNode(), smgr(), 40);
    // The parent node holds its own reference, so dropping the creator's leaves the object alive
    // in the scene. The same is done for each node made below.
    spare->drop();
    EXPECT_EQ(services.registerObjectId(spare, -1), 0) << "the running game gives no ids";
    EXPECT_EQ(spare->getID(), 40);

    runState().runtimeActive = false;
    // 40 and 42 are the level's objects; the cube's 41 is an engine node's, which no look-up sees.
    EXPECT_EQ(services.registerObjectId(spare, -1), 41);
    EXPECT_EQ(byId(41), spare);
    // A second argument other than -1 is where the search begins: 42 is taken by the level, so 43
    // is given. The object has one id at a time, so 41 becomes free again.
    EXPECT_EQ(services.registerObjectId(spare, 42), 43);
    EXPECT_EQ(byId(43), spare);
    EXPECT_EQ(byId(40)->getName(), std::string("First"));
    auto* free = new SceneObject(smgr()->getRootSceneNode(), smgr(), 50);
    free->drop();
    EXPECT_EQ(services.registerObjectId(free, -1), 50) << "a free id is kept";
    ASSERT_NE(byId(40), nullptr);
    scene::ISceneNode* copy = byId(40)->clone();
    EXPECT_EQ(copy->getID(), 41) << "a copy made while editing gets the first free id (41 was let go)";
    EXPECT_EQ(byId(41), copy);
    runState().runtimeActive = true;
    // The free function obeys the same rule as the hook: while the game runs it returns zero and
    // leaves the id alone, even though 60 was asked for.
    EXPECT_EQ(registerObjectId(free, 60), 0);
    EXPECT_EQ(free->getID(), 50);

    // Objects made while the game runs without an id get one from the spawn range.
    auto* spawned = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
    spawned->drop();
    services.registerSpawnedObject(spawned);
    // Spawned objects count up from a fixed first id and do not take the next gap among the
    // level's ids.
    EXPECT_EQ(spawned->getID(), LevelManager::kFirstSpawnedId);
    auto* next = new SceneObject(smgr()->getRootSceneNode(), smgr(), 0);
    next->drop();
    // An id of 0 counts as missing just as -1 does. This object gets the second spawn id, since
    // the one before it took the first.
    assignIdIfMissing(next);
    assignIdIfMissing(free);
    EXPECT_EQ(free->getID(), 50) << "an object with an id keeps it";
    EXPECT_EQ(next->getID(), LevelManager::kFirstSpawnedId + 1);
    EXPECT_EQ(byId(LevelManager::kFirstSpawnedId + 1), next);
}

TEST_F(LevelLoadTest, DuplicateIdsAreReportedOncePerObjectWithinAScope)
{
    LevelManager& levels = makeLevels(false);
    // Three objects share 7 and one has 8. The ids 0 and -1 also occur twice each, but they stand
    // for "no id" and must not be reported.
    for (s32 id : {7, 7, 7, 8, 0, 0, -1, -1}) {
        auto* o = new SceneObject(smgr()->getRootSceneNode(), smgr(), id);
        o->setName("Dup");
        o->drop();
    }
    // Made before the check, whose messages are read back from the log file below.
    LogManager logFile(fileSystem(), "DuplicateCheck");
    levels.enableDeveloperTools(true);
    // Each of the three holders of 7 is reported, the first one included, so the result is 3 and
    // not the two surplus objects. The messages number them from (1) to (3).
    EXPECT_EQ(levels.getDeveloperTools()->checkDuplicateIds(), 3);
    const std::string text = test::TempDir::read(tmp().file("Settings/Log.txt"));
    EXPECT_NE(text.find("ERROR: Multiple IDs (1) detected: 7  -->Dup_@7"), std::string::npos);
    EXPECT_NE(text.find("ERROR: Multiple IDs (3) detected: 7  -->Dup_@7"), std::string::npos);
    EXPECT_EQ(text.find("detected: 8"), std::string::npos);
    EXPECT_EQ(text.find("detected: 0"), std::string::npos);
    EXPECT_EQ(text.find("detected: -1"), std::string::npos);
}

TEST_F(LevelLoadTest, TheDefinitionCacheIsClearedByEveryUnload)
{
    const std::string first = tmp().write("First.irr", test::smallLevel("First", 10));
    LevelManager& levels = makeLevels(false);
    DefinitionCache* cache = levels.getDefinitionCache();
    ASSERT_NE(cache, nullptr);
    const char* lantern = "Content/Definitions/Lantern.xml";
    ASSERT_NE(cache->get(lantern), nullptr);
    // Taken after the first get, so it already includes the reading of this definition. The second
    // get must leave it unchanged.
    const size_t reads = cache->fileReadCount();
    cache->get(lantern);
    EXPECT_EQ(cache->fileReadCount(), reads) << "kept while the level lives";
    levels.loadLevel(first.c_str(), false, false, true);
    levels.unloadLevel(false);
    cache->get(lantern);
    EXPECT_GT(cache->fileReadCount(), reads) << "read again after the unload";
}

TEST_F(LevelLoadTest, APartialUnloadKeepsSharedMeshesAndAFullOneDropsTheUnused)
{
    LevelManager& levels = makeLevels(false);
    scene::IMeshCache* cache = smgr()->getMeshCache();
    // Both meshes are built and held in the same way, so the partial unload can tell them apart by
    // their names alone: the one with "_unique_" in it goes and the other stays.
    for (const char* name : {"Content/Models/Rock_unique_load.obj", "Content/Models/Tree.obj"}) {
        auto* mesh = new scene::SAnimatedMesh(new scene::SMesh());
        // The animated mesh took its own reference to the inner mesh, so the one from new is given
        // up here.
        mesh->Meshes[0]->drop();
        cache->addMesh(name, mesh);
        // From here on the cache is the only holder, which is what makes a mesh unused for the
        // full unload.
        mesh->drop();
    }
    levels.unloadLevel(false);
    ASSERT_EQ(cache->getMeshCount(), 1u);
    EXPECT_STREQ(core::stringc(cache->getMeshName(0u).getPath()).c_str(), "Content/Models/Tree.obj");
    levels.unloadLevel(true);
    EXPECT_EQ(cache->getMeshCount(), 0u);
    // One mesh was left after the partial unload, so a count of zero can come only from the full
    // one.
    EXPECT_EQ(countLog("Outstanding mesh count: 0 "), 1);
}

TEST_F(LevelLoadTest, AFullUnloadDropsTheModelTexturesNothingHoldsAndUnhooksThemFromCachedMeshes)
{
    LevelManager& levels = makeLevels(false);
    video::IVideoDriver* video = driver();
    // The driver owns the textures it makes this way, so the test does not drop them. It drops
    // only the reference it takes with grab.
    auto make = [video](const char* name) { return video->addTexture(core::dimension2du(4, 4), name); };
    video::ITexture* rock = make("Content/Models/Rock.dds");
    video::ITexture* moss = make("Content/Models/Moss.dds");
    video::ITexture* held = make("Content/Models/Held.dds");
    make("Content/Models/Editor/White.dds");
    make("Content/Models/Environment/Skybox/Sky.dds");
    make("Content/FX/Noise.dds");
    held->grab(); // someone besides the driver

    levels.collectModelTextures();
    levels.collectModelTextures();
    std::vector<video::ITexture*> listed = levels.getModelTextures();
    // The order of the list is no part of the check, so both sides are sorted by address before
    // they are compared.
    std::sort(listed.begin(), listed.end());
    std::vector<video::ITexture*> expected{rock, moss, held};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected) << "each once; the editor's and the skyboxes' are never listed";

    // A mesh the next level may use again keeps its place in the cache.
    auto* buffer = new scene::SMeshBuffer();
    buffer->getMaterial().setTexture(0, rock);
    buffer->getMaterial().setTexture(1, moss);
    // The last slot holds the texture that survives. It shows that clearing takes out the freed
    // textures one by one and does not wipe the whole material.
    buffer->getMaterial().setTexture(video::MATERIAL_MAX_TEXTURES - 1, held);
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
    // Counts how often it is asked for a frame: a skinned mesh skins itself each time.
    struct CountingMesh : scene::SAnimatedMesh
    {
        using SAnimatedMesh::SAnimatedMesh;
        scene::IMesh* getMesh(s32 frame, s32 detail, s32 start, s32 end) override
        {
            ++asked;
            return SAnimatedMesh::getMesh(frame, detail, start, end);
        }
        int asked = 0;
    };
    // The test keeps its own reference to this mesh until the end. The cache therefore does not
    // hold it alone, and the full unload leaves it where its material can be looked at.
    auto* animated = new CountingMesh(mesh);
    mesh->drop();
    smgr()->getMeshCache()->addMesh("Content/Models/Rock.obj", animated);

    const u32 before = video->getTextureCount();
    levels.unloadLevel(false);
    EXPECT_EQ(video->getTextureCount(), before) << "a partial unload frees no texture";
    // Set back to zero so that requests made during the partial unload are not counted.
    animated->asked = 0;
    levels.unloadLevel(true);
    EXPECT_EQ(animated->asked, 1) << "the cached mesh is walked once for all the textures dropped";
    // Only Rock and Moss go. Held has a second holder, and the editor, skybox and FX textures were
    // never on the list of model textures.
    EXPECT_EQ(video->getTextureCount(), before - 2);
    EXPECT_EQ(video->findTexture("Content/Models/Rock.dds"), nullptr);
    EXPECT_EQ(video->findTexture("Content/Models/Moss.dds"), nullptr);
    EXPECT_EQ(video->findTexture("Content/Models/Held.dds"), held);
    EXPECT_NE(video->findTexture("Content/Models/Editor/White.dds"), nullptr);
    EXPECT_NE(video->findTexture("Content/FX/Noise.dds"), nullptr);
    // A material keeps a plain pointer and no reference, so a slot left as it was would point at
    // freed memory the next time the mesh is drawn.
    EXPECT_EQ(buffer->getMaterial().getTexture(0), nullptr) << "no cached material points at a freed texture";
    EXPECT_EQ(buffer->getMaterial().getTexture(1), nullptr);
    EXPECT_EQ(buffer->getMaterial().getTexture(video::MATERIAL_MAX_TEXTURES - 1), held);
    animated->drop();
    held->drop();
}

// Sub-levels read from their own files are written bare; the flag is put back afterwards.
TEST_F(LevelLoadTest, ABakedLevelLeavesOutTheContentsOfItsSubLevels)
{
    const std::string path = tmp().write("Outer.irr", test::smallLevel("Outer", 10));
    LevelManager& levels = makeLevels(false);
    levels.loadLevel(path.c_str(), false, false, true);
    scene::ISceneNode* subLevel = createSubLevelObject(smgr()->getRootSceneNode(), smgr());
    subLevel->drop();
    // The id 777 is used nowhere else in the level, so a search for it after the reload tells
    // whether the contents were written.
    auto* inside = new SceneObject(subLevel, smgr(), 777);
    inside->drop();
    // With true the level is written in its baked form, beside the given path and with "blvl"
    // added to the name: Outer.irr gives Outer.irrblvl.
    ASSERT_EQ(levels.saveLevel(path.c_str(), true), 0);
    // Saving must leave the live object unmarked, since the level may go on being used afterwards.
    EXPECT_FALSE(inside->isDebugObject());
    levels.unloadLevel(false);
    levels.loadLevel(tmp().file("Outer.irrblvl").c_str(), false, false, true);
    core::array<scene::ISceneNode*> subLevels;
    smgr()->getSceneNodesFromType(static_cast<scene::ESCENE_NODE_TYPE>(SOT_SUB_LEVEL), subLevels);
    EXPECT_EQ(subLevels.size(), 1u) << "the sub-level itself is written";
    EXPECT_EQ(smgr()->getSceneNodeFromId(777), nullptr) << "its own file brings its contents back";
}

} // namespace

namespace {

// Holds queue 0 until opened, so that whatever is posted behind it waits.
class QueueGate
{
public:
    // The job gets a copy of the shared pointer and not of this object's address, so the flag
    // stays valid if the worker is still asleep in its loop when the gate is destroyed. The member
    // is initialised before this body runs.
    explicit QueueGate(WorkerPool& pool)
    {
        auto* job = new WorkerJob;
        job->work = [open = m_open](WorkerJob*) {
            while (!open->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        pool.post(job, JobQueueId::Content);
    }
    // Opening here lets the worker go on even when a test leaves its scope early. Without it the
    // job would loop forever and the queue would never drain.
    ~QueueGate() { open(); }
    // A copy would share the flag, and the end of either one would open the gate for both.
    QueueGate(const QueueGate&) = delete;
    QueueGate& operator=(const QueueGate&) = delete;
    void open() { *m_open = true; }

private:
    std::shared_ptr<std::atomic<bool>> m_open = std::make_shared<std::atomic<bool>>(false);
};

} // namespace

TEST_F(LevelLoadTest, ABakedLevelBesideItsXmlIsReadWhenItIsNotOlder)
{
    const std::string xml = tmp().write("Garden.irr", test::smallLevel("Xml", 10));
    const std::string baked = xml + "blvl";
    LevelManager& levels = makeLevels(false);
    // The baked form holds other objects than the XML, so that the scene tells which was read.
    levels.loadLevel(tmp().write("Source.irr", test::smallLevel("Baked", 30)).c_str(), false, false, true);
    // Saves the scene with id 30 under the name of the file with id 10. Garden.irr itself keeps
    // its XML, and only Garden.irrblvl is added.
    ASSERT_EQ(levels.saveLevel(xml.c_str(), true), 0);
    levels.unloadLevel(true);
    const auto xmlTime = std::filesystem::last_write_time(xml);

    struct Case
    {
        const char* what;
        // Subtracted from the time of the XML: 10 puts the baked file ten seconds before it, so
        // the XML wins, and -10 puts it ten seconds after, so the baked file wins. Equal times
        // also favour the baked file.
        int bakedAge; // seconds the baked file is older than the XML (negative: newer)
        bool runtime;
        s32 expectedId;
    };
    const Case cases[] = {
        {"baked after the XML", -10, true, 30},
        {"baked at the same time", 0, true, 30},
        {"XML edited after baking", 10, true, 10},
        {"the level baker always reads the XML", -10, false, 10},
    };
    for (const Case& c : cases) {
        // The times are set by hand, because two files written moments apart may carry the same
        // time or differ by chance.
        std::filesystem::last_write_time(baked, xmlTime - std::chrono::seconds(c.bakedAge));
        runState().runtimeActive = c.runtime;
        EXPECT_EQ(levels.loadLevel(xml.c_str(), false, false, true), 0) << c.what;
        EXPECT_NE(byId(c.expectedId), nullptr) << c.what;
        // The other file's id must be missing, which rules out that both files were read into one
        // scene.
        EXPECT_EQ(byId(c.expectedId == 10 ? 30 : 10), nullptr) << c.what;
        EXPECT_EQ(levels.getLevelPath(), xml.c_str()) << c.what << ": the level keeps its own name";
        levels.unloadLevel(true);
    }
    runState().runtimeActive = true;

    std::filesystem::last_write_time(baked, xmlTime);
    EXPECT_EQ(bakedLevelPath(xml.c_str()), baked);
    // A baked file without its XML is not chosen, so asking for Lone.irr gives back Lone.irr.
    // Likewise a baked path, an XML without a baked file and an empty path come back unchanged.
    tmp().write("Lone.irrblvl", "");
    const std::string unbaked = tmp().write("Pond.irr", "");
    for (const std::string& path :
         {baked, tmp().file("Lone.irr"), unbaked, std::string(tmp().file("GARDEN.IRR")), std::string()})
        EXPECT_EQ(bakedLevelPath(path.c_str()), path) << "no baked file stands for " << path;
}

// The level goes on while its file is parsed again in the background: the load returns with
// that parse still queued behind other work.
TEST_F(LevelLoadTest, ALoadDoesNotWaitForTheBackgroundParseOfItsFile)
{
    const std::string level = tmp().write("Meadow.irr", test::smallLevel("Meadow", 10));
    WorkerPool pool;
    connectScenePreloads(pool);
    LevelManager& levels = makeLevels(false);
    {
        // Closed once the load has begun (the queues are flushed before anything of it).
        struct GateOnLoad
        {
            WorkerPool* pool;
            std::unique_ptr<QueueGate> owned;
            // Atomic because the loading thread sets it while the timeout thread waits for it. The
            // owning pointer beside it is touched by the loading side only.
            std::atomic<QueueGate*> gate{nullptr};
            void beforeLoad()
            {
                // Made here and not before the load, because flushing the queues would wait for a
                // gate that nobody has opened yet.
                owned = std::make_unique<QueueGate>(*pool);
                // Set only after the gate is complete, so a pointer that is not null can be used
                // at once.
                gate = owned.get();
            }
        } closer{&pool};
        levels.beforeLoad.addHandler(&closer, &GateOnLoad::beforeLoad);
        std::atomic<bool> loaded{false};
        std::thread timeout([&closer, &loaded] {
            // Only so that a load that waits fails instead of hanging the suite.
            for (int i = 0; i < 500 && !loaded.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The gate may not exist yet if the load is slow to begin, so the thread waits for it
            // before opening it.
            while (!closer.gate.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            closer.gate.load()->open();
        });
        EXPECT_EQ(levels.loadLevel(level.c_str(), false, false, true), 0);
        ASSERT_EQ(pool.getScenePreloads().size(), 1u);
        // The parse sits behind the closed gate, so it cannot be done yet if the load returned by
        // itself. Had the load waited, the timeout would have opened the gate and the result would
        // be done.
        EXPECT_FALSE(pool.getScenePreloads()[0].result->isDone()) << "the load waited for the parse";
        loaded = true;
        // The thread uses the closer and the flag by reference, so it has to end before this block
        // does.
        timeout.join();
        levels.beforeLoad.removeHandler(&closer, &GateOnLoad::beforeLoad);
    }
    EXPECT_NE(byId(10), nullptr);
    levels.unloadLevel(true);
    EXPECT_TRUE(pool.getScenePreloads().empty());
    // The fixture's manager would outlive this local pool, so it is destroyed first. Only then are
    // the preloads disconnected, while the pool still exists.
    m_levels.reset();
    disconnectScenePreloads(&pool);
}

namespace {

// Counts the level-loaded calls it hears; the one named "Eraser" deletes the object named
// "Victim" when it hears it, as a handler that tidies the level up may.
class LoadedProbe : public SceneObject
{
public:
    LoadedProbe(scene::ISceneNode* parent, scene::ISceneManager* manager) : SceneObject(parent, manager, -1, SOT_MARKER)
    {}
    scene::ESCENE_NODE_TYPE getType() const override { return static_cast<scene::ESCENE_NODE_TYPE>(SOT_MARKER); }
    void onLevelLoaded() override
    {
        // Noted before anything is deleted, so that the list shows the order in which the objects
        // were told.
        heard.push_back(getName());
        if (std::string(getName()) == "Eraser")
            if (scene::ISceneNode* victim = SceneManager->getSceneNodeFromName("Victim"))
                victim->remove();
    }
    // Shared by all probes, since the loader makes them and the test holds no pointer to any. It
    // also outlasts the probes that are deleted.
    static std::vector<std::string> heard;
};
std::vector<std::string> LoadedProbe::heard;

// The inner text goes behind the attributes and inside the node, so nested calls build a parent
// with its children.
std::string probeNode(const std::string& name, const std::string& inner = "")
{
    return "<node type=\"MarkerObject\"><attributes><string name=\"Name\" value=\"" + name + "\" /></attributes>"
           + inner + "</node>";
}

TEST_F(LevelLoadTest, EveryLoadedObjectHearsOnceThatTheLevelIsInPlace)
{
    // From here on the loader makes a probe for each marker node in a file. The registration is
    // not tied to this test, so it is replaced at the end.
    registerSceneObjectClass(SOT_MARKER, [](scene::ISceneNode* parent, scene::ISceneManager* manager) {
        return static_cast<scene::ISceneNode*>(new LoadedProbe(parent, manager));
    });
    LoadedProbe::heard.clear();
    // Nested under plain objects and under each other, and one deleted by an earlier one.
    const std::string level = tmp().write(
        "Probes.irr", "<?xml version=\"1.0\"?>\n<irr_scene>\n" + probeNode("Top", probeNode("Child"))
                          + "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"Holder\" />"
                            "</attributes>"
                          + probeNode("Eraser") + probeNode("Victim") + "</node>\n</irr_scene>\n");
    LevelManager& levels = makeLevels(false);
    // A value that the handler cannot produce here, so the check for zero also fails if afterLoad
    // never fires.
    size_t heardAtAfterLoad = 99;
    struct Watch
    {
        size_t* at;
        void afterLoad() { *at = LoadedProbe::heard.size(); }
    } watch{&heardAtAfterLoad};
    levels.afterLoad.addHandler(&watch, &Watch::afterLoad);
    ASSERT_EQ(levels.loadLevel(level.c_str(), false, false, true), 0);
    levels.afterLoad.removeHandler(&watch, &Watch::afterLoad);
    EXPECT_EQ(heardAtAfterLoad, 0u) << "told after the load's events, not before";
    EXPECT_EQ(LoadedProbe::heard, (std::vector<std::string>{"Top", "Child", "Eraser"}))
        << "in scene order, once each; a deleted object is skipped";
    EXPECT_EQ(smgr()->getSceneNodeFromName("Victim"), nullptr);

    // A reload tells the new objects once more; an unload tells nobody.
    LoadedProbe::heard.clear();
    levels.unloadLevel(false);
    EXPECT_TRUE(LoadedProbe::heard.empty());
    ASSERT_EQ(levels.loadLevel(level.c_str(), false, false, true), 0);
    // Victim comes back from the file and is erased again, so three of the four probes are heard
    // as before.
    EXPECT_EQ(LoadedProbe::heard.size(), 3u);
    levels.unloadLevel(false);
    registerSceneObjectClass(SOT_MARKER, nullptr);
}

} // namespace
