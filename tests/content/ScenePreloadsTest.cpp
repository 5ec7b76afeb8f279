#include "LevelSceneSupport.h"

#include "content/scene/LevelSerializer.h"
#include "content/scene/SceneLoading.h"
#include "content/scene/ScenePreloads.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/ScenePreload.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "scene/SceneObject.h"
#include "scene/SceneServices.h"
#include "scene/SubLevelObject.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace {

// The files must sit in the content folder; the process id keeps test processes running side
// by side from writing and removing each other's files.
std::string contentFile(const char* name)
{
    return "Content/Levels/ScenePreloadsTest" + std::to_string(getpid()) + name + ".irr";
}
const std::string kInnerFile = contentFile("Inner");
const std::string kOtherFile = contentFile("Other");
const std::string kOuterFile = contentFile("Outer");
const char* const kInner = kInnerFile.c_str();
const char* const kOther = kOtherFile.c_str();
const char* const kOuter = kOuterFile.c_str();

std::string node(const std::string& name, const std::string& position, const std::string& inside = "")
{
    return "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"" + name
           + "\" /><vector3d name=\"Position\" value=\"" + position + "\" /></attributes>" + inside + "</node>\n";
}

std::string sceneFile(const std::string& nodes)
{
    return "<?xml version=\"1.0\"?>\n<irr_scene>\n" + nodes + "</irr_scene>\n";
}

std::string subLevelNode(const std::string& name, const std::string& file)
{
    return "<node type=\"SubLevelObject\"><attributes><string name=\"Name\" value=\"" + name
           + "\" /><path name=\"SubLevelFileName\" value=\"" + file + "\" /></attributes></node>\n";
}

// Holds queue 0 until opened, so that a preload posted behind it is still pending. The flag
// is shared with the job, which may still look at it after the gate has gone.
class Gate
{
public:
    explicit Gate(WorkerPool& pool)
    {
        auto* job = new WorkerJob;
        job->work = [open = m_open](WorkerJob*) {
            while (!open->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        pool.post(job, JobQueueId::Content);
    }
    ~Gate() { open(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    void open() { *m_open = true; }

private:
    std::shared_ptr<std::atomic<bool>> m_open = std::make_shared<std::atomic<bool>>(false);
};

class ScenePreloadsTest : public test::LevelSceneTest
{
protected:
    void SetUp() override
    {
        test::LevelSceneTest::SetUp();
        m_pool = std::make_unique<WorkerPool>();
        connectScenePreloads(*m_pool);
        runState().runtimeActive = true;
        writeContentFile(kInner, sceneFile(node("Probe", "1, 2, 3")
                                           + node("Second", "0, 0, 0",
                                                  "<animators><attributes><string name=\"Type\" value=\"a\" />"
                                                  "</attributes><attributes><string name=\"Type\" value=\"b\" />"
                                                  "</attributes></animators>")));
        writeContentFile(kOther, sceneFile(node("Elsewhere", "7, 7, 7")));
    }
    void TearDown() override
    {
        runState().runtimeActive = false;
        root()->removeAll();
        disconnectScenePreloads(m_pool.get());
        m_pool.reset();
        releaseSceneLoader();
        sceneServices() = SceneServices();
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        test::LevelSceneTest::TearDown();
    }
    void writeContentFile(const std::string& path, const std::string& text)
    {
        std::ofstream(path) << text;
        m_files.push_back(path);
    }
    SubLevelObject* makeRoot(const char* file)
    {
        auto* subLevel = new SubLevelObject(root(), smgr());
        subLevel->drop(); // the scene keeps it
        subLevel->setFileName(file);
        return subLevel;
    }
    std::vector<std::string> requestedPaths() const
    {
        std::vector<std::string> paths;
        for (const ScenePreloadEntry& entry : m_pool->getScenePreloads())
            paths.emplace_back(entry.path.c_str());
        return paths;
    }
    static std::string nameOf(io::IAttributes* set)
    {
        return set ? set->getAttributeAsString("Name").c_str() : "(null)";
    }

    std::unique_ptr<WorkerPool> m_pool;
    std::vector<std::string> m_files;
};

TEST_F(ScenePreloadsTest, ObjectsOfASubLevelReturnToTheAttributesOfItsFile)
{
    writeContentFile(kOuter, sceneFile(subLevelNode("Left", kInner) + subLevelNode("Right", kInner)));
    ASSERT_TRUE(loadScene(kOuter));
    // Two sub-levels of one file: the file is parsed once.
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{kInner, kOuter}));
    m_pool->flushQueue0();

    auto* left = dynamic_cast<SubLevelObject*>(smgr()->getSceneNodeFromName("Left"));
    ASSERT_NE(left, nullptr);
    SceneObject* probe = isSceneObjectType(smgr()->getSceneNodeFromName("Probe", left));
    ASSERT_NE(probe, nullptr);
    probe->setPosition(core::vector3df(9.f, 9.f, 9.f));
    probe->resetToLoadedState();
    EXPECT_EQ(probe->getPosition(), core::vector3df(1.f, 2.f, 3.f));

    // After an unload the old records are gone and the file is parsed again on its next load.
    m_pool->onLevelUnload();
    EXPECT_TRUE(requestedPaths().empty());
    EXPECT_EQ(probe->getLoadedAttributes(), nullptr);
    root()->removeAll();
    ASSERT_TRUE(loadScene(kOuter));
    EXPECT_EQ(requestedPaths(), (std::vector<std::string>{kInner, kOuter}));

    // The level baker runs without the runtime flag: nothing is parsed for it.
    m_pool->onLevelUnload();
    runState().runtimeActive = false;
    ASSERT_TRUE(loadScene(kOuter));
    EXPECT_TRUE(requestedPaths().empty());
}

TEST_F(ScenePreloadsTest, LookUpsWaitForTheirFileAndAnswerIndicesInRange)
{
    SubLevelObject* subLevel = makeRoot(kInner);
    {
        // Still parsing, behind other work: the look-up waits for this file's records.
        Gate gate(*m_pool);
        m_pool->requestScenePreload(kInner);
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.open();
        });
        EXPECT_EQ(nameOf(getPreloadedSceneItem(subLevel, 0)), "Probe");
        opener.join();
    }

    struct Case
    {
        SceneObject* root;
        s32 index;
        s32 animator; // -2: the node's own attributes
        const char* expected;
    };
    auto* plain = new SceneObject(root(), smgr());
    plain->drop();
    const Case cases[] = {
        {subLevel, 0, -2, "Probe"},  {subLevel, 1, -2, "Second"},
        {subLevel, 2, -2, nullptr},  // index = record count
        {subLevel, -1, -2, nullptr}, // negative
        {subLevel, 1, 0, "a"},       {subLevel, 1, 1, "b"},
        {subLevel, 1, 2, nullptr},                              // animator index = animator count
        {subLevel, 1, -1, nullptr},  {subLevel, 0, 0, nullptr}, // a record without animators
        {subLevel, 2, 0, nullptr},   {nullptr, 0, -2, nullptr},
        {plain, 0, -2, nullptr}, // not a sub-level: no file of its own
    };
    for (const Case& c : cases) {
        io::IAttributes* set = c.animator == -2 ? getPreloadedSceneItem(c.root, c.index)
                                                : getPreloadedSceneEntry(c.root, c.index, c.animator);
        const std::string where = std::to_string(c.index) + "/" + std::to_string(c.animator);
        if (!c.expected)
            EXPECT_EQ(set, nullptr) << where;
        else if (c.animator == -2)
            EXPECT_EQ(nameOf(set), c.expected) << where;
        else
            EXPECT_EQ(std::string(set ? set->getAttributeAsString("Type").c_str() : ""), c.expected) << where;
    }
    // The scene services answer the same, for the objects' own look-ups.
    EXPECT_EQ(sceneServices().getPreloadedSceneItem(subLevel, 1), getPreloadedSceneItem(subLevel, 1));
}

// The records must follow the file whose load indices the objects got: a baked file need not
// match its XML source record for record.
TEST_F(ScenePreloadsTest, ABakedFileIsParsedInItsBinaryForm)
{
    const std::string baked = std::string(kInner) + "blvl";
    auto* object = new SceneObject(root(), smgr());
    object->drop();
    object->setName("OnlyInTheBakedFile");
    ASSERT_NE(LevelSerializer(smgr()).saveScene(baked.c_str(), nullptr, true), 0);
    m_files.push_back(baked);
    root()->removeAll();

    SubLevelObject* subLevel = makeRoot(baked.c_str());
    m_pool->requestScenePreload(baked.c_str());
    EXPECT_EQ(nameOf(getPreloadedSceneItem(subLevel, 0)), "OnlyInTheBakedFile");
    EXPECT_EQ(getPreloadedSceneItem(subLevel, 1), nullptr);
}

TEST_F(ScenePreloadsTest, ARootThatGoesOrTakesAnotherFileIsBoundAgain)
{
    m_pool->requestScenePreload(kInner);
    m_pool->requestScenePreload(kOther);
    m_pool->flushQueue0();
    SubLevelObject* subLevel = makeRoot(kInner);
    EXPECT_EQ(nameOf(getPreloadedSceneItem(subLevel, 0)), "Probe");
    subLevel->setFileName(kOther);
    EXPECT_EQ(nameOf(getPreloadedSceneItem(subLevel, 0)), "Elsewhere");

    // Objects made one after another often share an address: the new one must answer for
    // its own file, not for the binding of the one that went.
    for (int i = 0; i < 8; ++i) {
        subLevel->remove();
        subLevel = makeRoot(i % 2 ? kOther : kInner);
        EXPECT_EQ(nameOf(getPreloadedSceneItem(subLevel, 0)), i % 2 ? "Elsewhere" : "Probe") << i;
    }
}

TEST_F(ScenePreloadsTest, TheJobReadsTheFolderOfItsRequestNotTheCurrentOne)
{
    const std::filesystem::path home = std::filesystem::current_path();
    const std::string file = "Moved.irr";
    tmp().write(file, sceneFile(node("FromTheOldFolder", "0, 0, 0")));
    SubLevelObject* subLevel = makeRoot(file.c_str());
    {
        Gate gate(*m_pool);
        std::filesystem::current_path(tmp().path());
        m_pool->requestScenePreload(file.c_str());
        std::filesystem::current_path(home); // the folder changes before the job runs
    }
    m_pool->flushQueue0();
    EXPECT_EQ(nameOf(getPreloadedSceneItem(subLevel, 0)), "FromTheOldFolder");
}

// A level unload, or the pool's end, while a long file is still being parsed: the parse
// writes into its result until it returns, so the result must outlive it (the address
// sanitizer build reports a write into freed records).
TEST_F(ScenePreloadsTest, SlowPreloadSurvivesAnUnloadAndThePoolsEnd)
{
    std::string nodes;
    for (int i = 0; i < 20000; ++i)
        nodes += node("N" + std::to_string(i), std::to_string(i) + ", 0, 0",
                      "<materials><attributes><float name=\"Shininess\" value=\"2\" /></attributes></materials>");
    const std::string big = tmp().write("Big.irr", sceneFile(nodes));

    m_pool->requestScenePreload(big.c_str());
    std::weak_ptr<ScenePreloadResult> result = m_pool->getScenePreloads()[0].result;
    const bool finishedEarly = result.lock()->isDone();
    m_pool->onLevelUnload();
    EXPECT_TRUE(requestedPaths().empty());
    if (finishedEarly)
        GTEST_LOG_(INFO) << "the parse finished before the unload; the race was not exercised";
    m_pool->flushQueue0();
    EXPECT_TRUE(result.expired()) << "the result goes with its job";

    // Let go of before it starts: the parse makes no records.
    std::shared_ptr<ScenePreloadResult> held;
    {
        Gate gate(*m_pool);
        m_pool->requestScenePreload(big.c_str());
        held = m_pool->getScenePreloads()[0].result;
        m_pool->onLevelUnload();
    }
    m_pool->flushQueue0();
    EXPECT_TRUE(held->isDone());
    EXPECT_TRUE(held->records.empty());

    m_pool->requestScenePreload(big.c_str());
    m_pool.reset();
    EXPECT_EQ(WorkerPool::getInstance(), nullptr);
}

} // namespace
