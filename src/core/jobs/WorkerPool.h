#pragma once

#include <array>
#include <memory>

class JobQueue;
class WorkerJob;

// True on the thread that constructed the WorkerPool (the main thread).
bool isMainThread();

// Runs work off the main thread on five job queues:
// 0 content, settings and saves; 1 texture reloads; 2 log writes; 3 platform queries of the
// save-slot screen; 4 work that job threads hand to the main thread (no thread of its own).
// Queues 0 to 3 have one worker thread each. Finished jobs are completed on the main thread
// once per tick.
class WorkerPool
{
public:
    static constexpr int kQueueCount = 5;
    static constexpr int kMainThreadQueue = 4;
    static constexpr int kLogQueue = 2;

    WorkerPool();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool that currently exists, or null.
    static WorkerPool* getInstance();

    // The caller's reference passes to the queue. Nothing happens for a null job or a queue
    // index outside 0 to 4.
    void post(WorkerJob* job, int queueIndex);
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

    JobQueue* getQueue(int index) const;

private:
    void waitForQueue(JobQueue* queue);

    std::array<std::unique_ptr<JobQueue>, kQueueCount> queues;
};
