#include "core/jobs/ScenePreload.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace irr;

namespace {

ScenePreloadEntry entryFor(const char* path)
{
    ScenePreloadEntry entry;
    entry.path = path;
    entry.hash = pathHash(path, entry.path.size());
    entry.result = std::make_unique<ScenePreloadResult>();
    return entry;
}

TEST(ScenePreloadTest, PathHashSumsTheLastFifteenCharactersAsSignedBytes)
{
    EXPECT_EQ(pathHash("", 0), 0);
    EXPECT_EQ(pathHash(nullptr, 4), 0);
    EXPECT_EQ(pathHash("ab", 2), 'a' + 'b');
    // Only the tail counts: a longer path with the same last 15 characters hashes alike.
    EXPECT_EQ(pathHash("0123456789abcdefghij", 20), pathHash("56789abcdefghij", 15));
    EXPECT_EQ(pathHash("\xE9", 1), -23) << "bytes above 127 count as negative";
}

TEST(ScenePreloadTest, FindingAnEntryComparesHashThenText)
{
    std::vector<ScenePreloadEntry> entries;
    EXPECT_EQ(findScenePreloadEntry(entries, "a.irr", pathHash("a.irr", 5)), -1) << "empty list";
    entries.push_back(entryFor("ab.irr"));
    entries.push_back(entryFor("ba.irr"));
    entries.push_back(entryFor(""));
    entries.push_back(entryFor("ab.irr")); // a later duplicate is never the answer
    ASSERT_EQ(entries[0].hash, entries[1].hash) << "the fixture needs two texts of one hash";

    struct Case
    {
        const char* path;
        s32 expected;
    };
    const Case cases[] = {
        {"ab.irr", 0},  // the first of two equal entries
        {"ba.irr", 1},  // same hash, other text
        {"", 2},        // two empty texts are equal
        {"ab.ir", -1},  // a prefix is not the same text
        {"ab.irrr", -1} // nor is a longer one
    };
    for (const Case& c : cases) {
        const core::stringc path(c.path);
        EXPECT_EQ(findScenePreloadEntry(entries, path, pathHash(c.path, path.size())), c.expected) << c.path;
    }
    // A key whose hash does not match is not found, even with the same text.
    EXPECT_EQ(findScenePreloadEntry(entries, "ab.irr", entries[0].hash + 1), -1);
}

// A preload job body that waits for the gate, then writes its records, as a slow parse would.
struct SlowParse
{
    std::atomic<bool> gate{false};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::vector<std::string> names;

    std::function<void(WorkerJob*)> body()
    {
        return [this](WorkerJob* job) {
            auto* preload = dynamic_cast<ScenePreloadJob*>(job);
            ASSERT_NE(preload, nullptr);
            names.push_back(preload->baseFolder + preload->source);
            ++started;
            while (!gate.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int i = 0; i < 100; ++i) {
                PreloadedSceneRecord record;
                record.attributes.reset(createAttributeSet());
                record.attributes->addInt("Index", i);
                preload->result->records.push_back(std::move(record));
            }
            preload->result->markDone();
            ++finished;
        };
    }
    // Opens the gate from another thread a little later, while the caller blocks.
    std::thread openLater()
    {
        return std::thread([this] {
            while (started.load() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            gate = true;
        });
    }
};

TEST(ScenePreloadTest, EachFileIsRequestedOnceUntilThePreloadsAreCleared)
{
    WorkerPool pool;
    SlowParse parse;
    parse.gate = true;
    pool.requestScenePreload("Content/Levels/Early.irr");
    EXPECT_TRUE(pool.getScenePreloads().empty()) << "nothing is requested without a job body";

    pool.loadSceneJob = parse.body();
    pool.requestScenePreload("");
    pool.requestScenePreload("Content/Levels/Garden.irr");
    pool.requestScenePreload("Content/Levels/Pond.irr");
    pool.requestScenePreload("Content/Levels/Garden.irr");
    ASSERT_EQ(pool.getScenePreloads().size(), 2u);
    EXPECT_STREQ(pool.getScenePreloads()[0].path.c_str(), "Content/Levels/Garden.irr");
    EXPECT_STREQ(pool.getScenePreloads()[1].path.c_str(), "Content/Levels/Pond.irr");
    pool.flushQueue0();
    EXPECT_EQ(parse.finished.load(), 2);
    EXPECT_EQ(pool.getScenePreloads()[0].result->records.size(), 100u);

    const u32 generation = pool.getScenePreloadGeneration();
    pool.onLevelUnload();
    EXPECT_TRUE(pool.getScenePreloads().empty());
    EXPECT_NE(pool.getScenePreloadGeneration(), generation) << "holders of results can tell they went";
    pool.requestScenePreload("Content/Levels/Garden.irr");
    pool.flushQueue0();
    EXPECT_EQ(parse.finished.load(), 3) << "after an unload the same file is parsed again";
}

TEST(ScenePreloadTest, TheJobReadsTheFolderFixedWhenItWasPosted)
{
    WorkerPool pool;
    SlowParse parse;
    parse.gate = true;
    pool.loadSceneJob = parse.body();
    const std::string folder = std::filesystem::current_path().generic_string() + "/";
    pool.requestScenePreload("Content/Levels/Garden.irr");
    pool.requestScenePreload("/abs/Garden.irr");
    // A level read from its baked form is found by its own name and parsed from the baked file.
    pool.requestScenePreload("Content/Levels/Pond.irr", "Content/Levels/Pond.irrblvl");
    pool.flushQueue0();
    ASSERT_EQ(parse.names.size(), 3u);
    EXPECT_EQ(parse.names[0], folder + "Content/Levels/Garden.irr");
    EXPECT_EQ(parse.names[1], "/abs/Garden.irr");
    EXPECT_EQ(parse.names[2], folder + "Content/Levels/Pond.irrblvl");
    EXPECT_STREQ(pool.getScenePreloads()[2].path.c_str(), "Content/Levels/Pond.irr");
}

// An unload while a preload is still writing: the unload does not wait, the parse is told to
// stop, and its result lives on with its job (checked for real under the address sanitizer,
// which sees a write into freed records).
TEST(ScenePreloadTest, ClearingLetsGoOfAPreloadThatIsStillParsing)
{
    WorkerPool pool;
    SlowParse parse;
    pool.loadSceneJob = parse.body();
    pool.requestScenePreload("Content/Levels/Slow.irr");
    const std::shared_ptr<ScenePreloadResult> result = pool.getScenePreloads()[0].result;
    while (parse.started.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pool.onLevelUnload();
    EXPECT_EQ(parse.finished.load(), 0) << "the clear waited for the parse";
    EXPECT_TRUE(pool.getScenePreloads().empty());
    EXPECT_TRUE(result->stopFlag()->load()) << "the parse was not told to stop";
    parse.gate = true;
    pool.flushQueue0();
    EXPECT_EQ(parse.finished.load(), 1);
    EXPECT_TRUE(result->isDone());
}

TEST(ScenePreloadTest, DestroyingThePoolWaitsForAPreloadThatIsStillParsing)
{
    auto pool = std::make_unique<WorkerPool>();
    SlowParse parse;
    pool->loadSceneJob = parse.body();
    pool->requestScenePreload("Content/Levels/Slow.irr");
    std::thread opener = parse.openLater();
    pool.reset();
    EXPECT_EQ(parse.finished.load(), 1);
    opener.join();
}

} // namespace
