#pragma once

#include <array>
#include <memory>

class JobQueue;
class WorkerJob;

// True on the thread that constructed the WorkerPool (the main thread).
bool isMainThread();

// The job queues, by what runs on them.
enum class JobQueueId : int
{
    Content = 0,       // content, settings and saves
    TextureReload = 1, // textures loaded again
    Log = 2,           // writes to the log file
    SaveSlots = 3,     // platform queries of the save-slot screen
    MainThread = 4,    // work job threads hand to the main thread; no thread of its own
};

// Runs work off the main thread on the five job queues. Every queue but MainThread has one
// worker thread. Finished jobs are completed on the main thread once per tick.
class WorkerPool
{
public:
    static constexpr int kQueueCount = 5;

    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool that currently exists, or null.
    static WorkerPool* getInstance();

    // The caller's reference passes to the queue. Nothing happens for a null job.
    void post(WorkerJob* job, JobQueueId queue);
    void postToLogQueue(WorkerJob* job);
    // Job threads only: posts to queue 4, waits until the main thread has run it, then
    // completes it on the calling thread. Jobs that other job threads handed over are left
    // to them.
    void runOnMainThreadAndWait(WorkerJob* job);
    // Runs queue 4's pending jobs on the calling (main) thread.
    void processMainThreadJobs();
    // Once per tick on the main thread.
    void update();
    // Main thread only: wait for the queue(s) to run dry, then complete.
    void flushQueue0();
    void flushAll();
    bool hasPendingJobs();

    JobQueue* getQueue(JobQueueId queue) const;

private:
    void waitForQueue(JobQueue* queue);
    JobQueue* queueAt(int index) const { return m_queues[index].get(); }

    std::array<std::unique_ptr<JobQueue>, kQueueCount> m_queues;
};
