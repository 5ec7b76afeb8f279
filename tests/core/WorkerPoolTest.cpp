/*
 * Exercises the pool that carries jobs from a posting thread to a queue's own thread and back to
 * the main thread. A job goes through queued on the poster, work on the queue's thread, then
 * completed and finished on the thread that calls update or a flush, after which it is released.
 * Queue 4 runs the other way: its work runs on the main thread while the job thread that handed it
 * over waits and then completes it. Tests count deletions to check ownership, and the last two
 * cover the pool's table of voiceover amplitudes.
 */
#include "core/jobs/WorkerPool.h"
#include "common/TempDir.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerJob.h"
#include "core/log/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what happened to a job, and on which thread, under a lock.
struct Trace
{
    // Guards steps alone. A thread id is stored before add takes the lock, so whoever sees the
    // step in a snapshot also sees its id.
    std::mutex mutex;
    std::vector<std::string> steps;
    std::thread::id workThread;
    std::thread::id completedThread;
    std::thread::id queuedThread;

    void add(const std::string& step)
    {
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(step);
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }
};

// A job that notes its destruction.
class CountedJob : public WorkerJob
{
public:
    // The counter is only referenced, so it must still exist when the last job is deleted; a job
    // goes when its last reference is dropped.
    explicit CountedJob(std::atomic<int>& deleted) : m_deletedCount(deleted) {}
    ~CountedJob() override { ++m_deletedCount; }

private:
    std::atomic<int>& m_deletedCount;
};

WorkerJob* tracedJob(Trace& trace, std::atomic<int>& deleted)
{
    auto* job = new CountedJob(deleted);
    job->queued = [&trace](WorkerJob*) {
        trace.queuedThread = std::this_thread::get_id();
        trace.add("queued");
    };
    job->work = [&trace](WorkerJob*) {
        trace.workThread = std::this_thread::get_id();
        trace.add("work");
    };
    job->completed = [&trace](WorkerJob*) {
        trace.completedThread = std::this_thread::get_id();
        trace.add("completed");
    };
    job->finished = [&trace](WorkerJob*) { trace.add("finished"); };
    return job;
}

TEST(WorkerPoolTest, JobPassesThroughEveryStepOnItsThread)
{
    WorkerPool pool;
    Trace trace;
    std::atomic<int> deleted{0};
    // Holds the job thread until the posting side has looked.
    std::atomic<bool> released{false};
    auto* gate = new CountedJob(deleted);
    gate->work = [&released](WorkerJob*) {
        while (!released.load())
            std::this_thread::yield();
    };
    // The gate goes first: jobs of one queue run one after another, so the traced job cannot start
    // its work before the first check below.
    pool.post(gate, JobQueueId::Content);
    pool.post(tracedJob(trace, deleted), JobQueueId::Content);
    // queued runs on the posting thread before post returns.
    EXPECT_EQ(trace.snapshot(), std::vector<std::string>{"queued"});
    EXPECT_EQ(trace.queuedThread, std::this_thread::get_id());
    released = true;

    // Waits for the work of both jobs but completes neither, which is why nothing is deleted yet.
    pool.getQueue(JobQueueId::Content)->waitUntilIdle();
    EXPECT_EQ(trace.snapshot(), (std::vector<std::string>{"queued", "work"}));
    EXPECT_NE(trace.workThread, std::this_thread::get_id());
    EXPECT_EQ(deleted.load(), 0);

    pool.update();
    EXPECT_EQ(trace.snapshot(), (std::vector<std::string>{"queued", "work", "completed", "finished"}));
    EXPECT_EQ(trace.completedThread, std::this_thread::get_id());
    EXPECT_EQ(deleted.load(), 2);
}

TEST(WorkerPoolTest, EveryQueueRunsAndCompletesItsJobs)
{
    WorkerPool pool;
    std::atomic<int> deleted{0};
    std::atomic<int> worked{0};
    std::atomic<int> completed{0};
    // Covers queues 0 to 3, which have job threads of their own; queue 4 is left out because its
    // work runs on the main thread. The counters are atomic since several threads may raise worked
    // at once.
    for (int queue = 0; queue < 4; ++queue) {
        for (int i = 0; i < 10; ++i) {
            auto* job = new CountedJob(deleted);
            job->work = [&worked](WorkerJob*) { ++worked; };
            job->completed = [&completed](WorkerJob*) { ++completed; };
            pool.post(job, static_cast<JobQueueId>(queue));
        }
    }
    pool.flushAll();
    EXPECT_EQ(worked.load(), 40);
    EXPECT_EQ(completed.load(), 40);
    EXPECT_EQ(deleted.load(), 40);
    EXPECT_FALSE(pool.hasPendingJobs());
}

TEST(WorkerPoolTest, JobsOfOneQueueRunInPostingOrder)
{
    WorkerPool pool;
    std::vector<int> order; // written only by queue 2's thread, read after the flush
    std::atomic<int> deleted{0};
    for (int i = 0; i < 50; ++i) {
        auto* job = new CountedJob(deleted);
        job->work = [&order, i](WorkerJob*) { order.push_back(i); };
        pool.postToLogQueue(job);
        // The job can still be read here although its work may already have run: it is released
        // only on completion, and that waits for the flush below.
        EXPECT_EQ(job->queue, pool.getQueue(JobQueueId::Log));
    }
    pool.flushAll();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(WorkerPoolTest, JobWithoutCallbacksIsStillCompletedAndDeleted)
{
    WorkerPool pool;
    std::atomic<int> deleted{0};
    // No callback is set, so each step has to be skipped when empty, while the job still reaches
    // the point where it is released.
    pool.post(new CountedJob(deleted), JobQueueId::TextureReload);
    pool.flushAll();
    EXPECT_EQ(deleted.load(), 1);
}

TEST(WorkerPoolTest, WaitUntilIdleReturnsOnlyAfterWorkReturned)
{
    WorkerPool pool;
    std::atomic<bool> workDone{false};
    std::atomic<int> deleted{0};
    auto* job = new CountedJob(deleted);
    job->work = [&workDone](WorkerJob*) {
        // The sleep leaves the work unfinished for a while, so a wait that only checked whether
        // the job had started would return before the flag is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        workDone = true;
    };
    pool.post(job, JobQueueId::Content);
    pool.getQueue(JobQueueId::Content)->waitUntilIdle();
    EXPECT_TRUE(workDone.load());
    // Completes the job while the counter still exists. Locals go in reverse order, so leaving
    // this to the pool's destructor would raise a counter that is already gone.
    pool.update();
}

TEST(WorkerPoolTest, CompletingWithNothingFinishedReturnsAtOnce)
{
    WorkerPool pool;
    pool.update();
    pool.getQueue(JobQueueId::SaveSlots)->completeFinished();
    EXPECT_FALSE(pool.hasPendingJobs());
}

TEST(WorkerPoolTest, NullJobsAndUnknownQueuesAreIgnored)
{
    WorkerPool pool;
    pool.post(nullptr, JobQueueId::Content);
    pool.postToLogQueue(nullptr);
    pool.runOnMainThreadAndWait(nullptr);

    std::atomic<int> deleted{0};
    bool anyCallback = false;
    // Valid indexes run from 0 to 4, so these lie just below, just above and far above the range.
    for (int index : {-1, 5, 99}) {
        auto* job = new CountedJob(deleted);
        job->queued = [&anyCallback](WorkerJob*) { anyCallback = true; };
        pool.post(job, static_cast<JobQueueId>(index));
        // The queue did not take the reference.
        job->drop();
    }
    EXPECT_FALSE(anyCallback);
    EXPECT_EQ(deleted.load(), 3);
}

TEST(WorkerPoolTest, DestroyingThePoolRunsAndCompletesPendingJobs)
{
    // The counters stand outside the inner scope because the pool's destructor still runs the
    // callbacks and deletes the jobs when that scope ends.
    std::atomic<int> worked{0};
    std::atomic<int> completed{0};
    std::atomic<int> deleted{0};
    {
        WorkerPool pool;
        for (int queue = 0; queue < 4; ++queue) {
            for (int i = 0; i < 5; ++i) {
                auto* job = new CountedJob(deleted);
                job->work = [&worked](WorkerJob*) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    ++worked;
                };
                job->completed = [&completed](WorkerJob*) { ++completed; };
                pool.post(job, static_cast<JobQueueId>(queue));
            }
        }
    }
    EXPECT_EQ(worked.load(), 20);
    EXPECT_EQ(completed.load(), 20);
    EXPECT_EQ(deleted.load(), 20);
    EXPECT_EQ(WorkerPool::getInstance(), nullptr);
}

TEST(WorkerPoolTest, JobPostedDuringDestructionIsReleasedWithoutCompletion)
{
    std::atomic<int> deleted{0};
    std::atomic<bool> lateCompleted{false};
    std::atomic<bool> queue0Completed{false};
    {
        WorkerPool pool;
        // Completed by the destructor once it has waited for queue 0.
        auto* first = new CountedJob(deleted);
        first->completed = [&queue0Completed](WorkerJob*) { queue0Completed = true; };
        pool.post(first, JobQueueId::Content);
        auto* poster = new CountedJob(deleted);
        // Runs on queue 1 and waits for a flag that goes up only when the destructor completes
        // queue 0. So the late job below reaches queue 0 when the destructor is already done with
        // it.
        poster->work = [&](WorkerJob*) {
            while (!queue0Completed.load())
                std::this_thread::yield();
            // The flag goes up while queue 0's completion loop still runs. Work handed to the
            // main thread now runs only once the destructor waits for queue 1, after that loop.
            WorkerPool::getInstance()->runOnMainThreadAndWait(new CountedJob(deleted));
            auto* late = new CountedJob(deleted);
            late->completed = [&lateCompleted](WorkerJob*) { lateCompleted = true; };
            WorkerPool::getInstance()->post(late, JobQueueId::Content);
        };
        pool.post(poster, JobQueueId::TextureReload);
    }
    EXPECT_FALSE(lateCompleted.load());
    // Four jobs were made: first, poster, the handed-over one and late. The late job is released
    // like the others although its completed callback never ran.
    EXPECT_EQ(deleted.load(), 4);
}

TEST(WorkerPoolTest, SubJobsFinishWithTheirParent)
{
    WorkerPool pool;
    std::vector<std::string> order;
    std::atomic<int> deleted{0};
    auto* parent = new CountedJob(deleted);
    for (int i = 0; i < 2; ++i) {
        auto* sub = new CountedJob(deleted);
        sub->finished = [&order, i](WorkerJob*) { order.push_back("sub" + std::to_string(i)); };
        // The parent takes over the reference; the test drops none, and the final count of three
        // is the parent plus its two sub-jobs.
        parent->subJobs.push_back(sub);
    }
    parent->completed = [&order](WorkerJob*) { order.push_back("completed"); };
    parent->finished = [&order](WorkerJob*) { order.push_back("finished"); };
    pool.post(parent, JobQueueId::Content);
    pool.flushQueue0();
    EXPECT_EQ(order, (std::vector<std::string>{"sub0", "sub1", "completed", "finished"}));
    EXPECT_EQ(deleted.load(), 3);
}

TEST(WorkerPoolTest, MainThreadWorkHandedOverByAJobRunsAtTheNextTick)
{
    WorkerPool pool;
    std::atomic<int> deleted{0};
    std::thread::id mainWorkThread;
    std::thread::id handoverCompletedThread;
    std::thread::id jobThread;
    std::atomic<bool> jobReturned{false};

    auto* outer = new CountedJob(deleted);
    outer->work = [&](WorkerJob*) {
        jobThread = std::this_thread::get_id();
        EXPECT_FALSE(isMainThread());
        auto* inner = new CountedJob(deleted);
        inner->work = [&](WorkerJob*) { mainWorkThread = std::this_thread::get_id(); };
        inner->completed = [&](WorkerJob*) { handoverCompletedThread = std::this_thread::get_id(); };
        // Blocks this job thread until the main thread has run the inner work and the inner
        // completion has then run back here.
        WorkerPool::getInstance()->runOnMainThreadAndWait(inner);
        jobReturned = true;
    };
    pool.post(outer, JobQueueId::Content);
    EXPECT_TRUE(isMainThread());

    // The main thread ticks; the handed-over work runs in one of these ticks.
    while (!jobReturned.load()) {
        pool.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pool.flushAll();
    EXPECT_EQ(mainWorkThread, std::this_thread::get_id());
    EXPECT_EQ(handoverCompletedThread, jobThread);
    EXPECT_EQ(deleted.load(), 2);
}

TEST(WorkerPoolTest, FlushServesMainThreadWorkOfTheJobItWaitsFor)
{
    WorkerPool pool;
    std::atomic<int> deleted{0};
    std::atomic<bool> innerRan{false};
    auto* outer = new CountedJob(deleted);
    // The outer work cannot end until the main thread serves the inner job, and the main thread is
    // itself waiting in the flush for the outer work.
    outer->work = [&](WorkerJob*) {
        auto* inner = new CountedJob(deleted);
        inner->work = [&](WorkerJob*) { innerRan = true; };
        WorkerPool::getInstance()->runOnMainThreadAndWait(inner);
    };
    pool.post(outer, JobQueueId::Content);
    // Without serving queue 4 while it waits, this flush would never return.
    pool.flushQueue0();
    EXPECT_TRUE(innerRan.load());
    EXPECT_EQ(deleted.load(), 2);
}

TEST(WorkerPoolTest, CompletionLimitBoundsOneCall)
{
    WorkerPool pool;
    std::atomic<int> completed{0};
    std::atomic<int> deleted{0};
    // The limit applies to each completing call, so five finished jobs need three updates: 2, then
    // 4, then 5 in total.
    pool.getQueue(JobQueueId::Content)->completionLimit = 2;
    for (int i = 0; i < 5; ++i) {
        auto* job = new CountedJob(deleted);
        job->completed = [&completed](WorkerJob*) { ++completed; };
        pool.post(job, JobQueueId::Content);
    }
    // All five jobs must have finished their work first; otherwise an update could find fewer than
    // two ready and the counts would vary.
    pool.getQueue(JobQueueId::Content)->waitUntilIdle();
    pool.update();
    EXPECT_EQ(completed.load(), 2);
    pool.update();
    EXPECT_EQ(completed.load(), 4);
    pool.update();
    EXPECT_EQ(completed.load(), 5);
}

TEST(WorkerPoolTest, PostsFromManyThreadsAllArrive)
{
    WorkerPool pool;
    std::atomic<int> worked{0};
    std::atomic<int> deleted{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&pool, &worked, &deleted, t] {
            for (int i = 0; i < 25; ++i) {
                auto* job = new CountedJob(deleted);
                job->work = [&worked](WorkerJob*) { ++worked; };
                // Each poster goes round queues 0 to 3 from a different start: poster 1 begins
                // with 1, 2, 3, 0. So a queue can receive jobs from several threads at the same
                // time.
                pool.post(job, static_cast<JobQueueId>((t + i) % 4));
            }
        });
    }
    // Joined before the flush, so that all 100 posts are in and none arrives after it.
    for (std::thread& poster : posters)
        poster.join();
    pool.flushAll();
    EXPECT_EQ(worked.load(), 100);
    EXPECT_EQ(deleted.load(), 100);
}

TEST(WorkerPoolTest, EachJobThreadWaitsForTheCompletionOfItsOwnHandedOverWork)
{
    WorkerPool pool;
    std::atomic<int> deleted{0};
    // Plain values: each is written by its own handed-over job's completion and read by the
    // job thread that handed it over, once the hand-over returns.
    int results[2] = {0, 0};
    // The start values tell failures apart: -1 means the job thread never read its result, 0 that
    // the hand-over returned before the completion had stored it.
    int seen[2] = {-1, -1};
    for (int q = 0; q < 2; ++q) {
        auto* outer = new CountedJob(deleted);
        outer->work = [&, q](WorkerJob*) {
            auto* inner = new CountedJob(deleted);
            inner->completed = [&, q](WorkerJob*) {
                // A slow completion: the other job thread wakes meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                results[q] = q + 1;
            };
            WorkerPool::getInstance()->runOnMainThreadAndWait(inner);
            seen[q] = results[q];
        };
        pool.post(outer, static_cast<JobQueueId>(q));
    }
    // Both hand-overs wait in queue 4 before the main thread serves them in one go.
    auto handedOver = [&pool] {
        int count = 0;
        pool.getQueue(JobQueueId::MainThread)->forEachJob([&count](WorkerJob*) { ++count; });
        return count;
    };
    while (handedOver() < 2)
        std::this_thread::yield();
    // One call runs the work of both; the slow completions then run on their own job threads,
    // where neither wake-up may be mistaken for the other's.
    pool.processMainThreadJobs();
    pool.flushAll();
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(deleted.load(), 4);
}

} // namespace

namespace {

TEST(VoiceoverAmplitudeTableTest, TracksAreReadByLowerCasedPathAndEmptyPiecesAddNoSample)
{
    test::TempDir tmp;
    // Greeting holds an empty piece, blanks around the 2 and a closing comma, yet gives three
    // samples. Odd appears twice, differing only in case, so both entries fall on one lower-cased
    // key.
    const std::string path =
        tmp.write("Amplitudes.xml", "<?xml version=\"1.0\"?>\n<attributes>\n"
                                    "<string name=\"Voiceovers/Pimsey/Greeting\" "
                                    "value=\"0.5000,,1.2500, 2 ,\"/>\n"
                                    "<string name=\"Voiceovers/Odd\" value=\"x,nan,inf,3junk,\"/>\n"
                                    "<string name=\"voiceovers/odd\" value=\"7,\"/>\n"
                                    "<string name=\"Voiceovers/Silent\" value=\",,\"/>\n"
                                    "</attributes>\n");
    // Takes away lines reported earlier, so that the check after the missing file sees only what
    // that load reports.
    takeEarlyProblemLines();
    WorkerPool pool;
    pool.loadVoiceoverAmplitudes(tmp.file("Missing.xml"));
    EXPECT_EQ(pool.getVoiceoverAmplitudes("Voiceovers/Pimsey/Greeting"), nullptr);
    EXPECT_TRUE(takeEarlyProblemLines().empty()) << "a missing table is not a problem";

    pool.loadVoiceoverAmplitudes(path);
    const std::vector<float>* greeting = pool.getVoiceoverAmplitudes("voiceovers/pimsey/greeting");
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(*greeting, (std::vector<float>{0.5f, 1.25f, 2.0f}));
    EXPECT_EQ(pool.getVoiceoverAmplitudes("VOICEOVERS/PIMSEY/GREETING"), greeting) << "asked in any case";
    // The later of two equal names wins; what is not a finite number reads 0.
    const std::vector<float>* odd = pool.getVoiceoverAmplitudes("voiceovers/odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(*odd, (std::vector<float>{7.0f}));
    // A path whose value has no samples is still in the table: the result is an empty list, not
    // null.
    ASSERT_NE(pool.getVoiceoverAmplitudes("voiceovers/silent"), nullptr);
    EXPECT_TRUE(pool.getVoiceoverAmplitudes("voiceovers/silent")->empty());

    // Read without the file, because there the later entry replaces this one. The pieces x, nan
    // and inf give 0 each, so the samples keep their positions, and 3junk gives the 3 it starts
    // with.
    AttributeSet odds;
    odds.addString("Voiceovers/Odd", "x,nan,inf,3junk,");
    VoiceoverAmplitudeTable table;
    readVoiceoverAmplitudes(odds, table);
    EXPECT_EQ(table["voiceovers/odd"], (std::vector<float>{0.0f, 0.0f, 0.0f, 3.0f}));

    pool.clearVoiceoverAmplitudes();
    EXPECT_EQ(pool.getVoiceoverAmplitudes("voiceovers/pimsey/greeting"), nullptr);
}

// The table the repository ships is the amplitude tool's output and reads back whole.
TEST(VoiceoverAmplitudeTableTest, TheShippedTableReadsBack)
{
    WorkerPool pool;
    pool.init(nullptr, "");
    const std::vector<float>* greeting = pool.getVoiceoverAmplitudes("voiceovers/pimsey/greeting");
    ASSERT_NE(greeting, nullptr);
    // Only length and sign are checked, so a table made again with other sample values still
    // passes.
    EXPECT_GT(greeting->size(), 10u);
    for (float sample : *greeting)
        EXPECT_GE(sample, 0.0f);
}

} // namespace
