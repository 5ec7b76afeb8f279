#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class WorkerJob;

// One job queue of the WorkerPool: a list of pending jobs served by one thread (or by the
// main thread, for the queue without a thread) and a list of finished jobs waiting for
// completion.
class JobQueue
{
public:
    // withThread: start a worker thread that serves the queue.
    explicit JobQueue(bool withThread);
    // Stops and joins the thread. Jobs still listed are dropped without being completed.
    ~JobQueue();
    // Stops and joins the thread; the queue still takes posts, which then never run.
    void stop();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Any thread. The job's reference passes to the queue.
    void post(WorkerJob* job);
    // Runs the work of every pending job on the calling thread, oldest first.
    void runPending();
    // Completes finished jobs on the calling thread (all of them when completionLimit is 0).
    void completeFinished();
    // Waits until this one job has run, then completes it on the calling thread; other
    // finished jobs stay listed for whoever completes them. Polls every 100 ms.
    void waitAndComplete(WorkerJob* job);
    // Returns once no job is pending or running; polls every 100 ms.
    void waitUntilIdle();

    bool hasPendingJobs();
    // Blocks until no job is pending or the time has passed, woken as the last pending job
    // returns; whether the queue is idle.
    bool waitIdleFor(std::chrono::milliseconds timeout);
    bool isRunning() const { return m_running.load(); }

    // Visits every pending and then every finished job under the queue lock.
    template <typename Fn>
    void forEachJob(Fn&& fn)
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        for (WorkerJob* job : m_pendingJobs)
            fn(job);
        for (WorkerJob* job : m_finishedJobs)
            fn(job);
    }

    int completionLimit = 0;

private:
    void threadMain();
    bool takeFinished(WorkerJob* job);
    static void complete(WorkerJob* job);

    std::thread m_thread;
    std::mutex m_queueMutex; // guards both job lists
    std::mutex m_waitMutex;  // pairs with wakeCondition
    std::condition_variable m_wakeCondition;
    std::condition_variable m_idleCondition; // with queueMutex: pendingJobs became empty
    std::vector<WorkerJob*> m_pendingJobs;   // the first one is running until its work returns
    std::vector<WorkerJob*> m_finishedJobs;
    std::atomic<bool> m_running{false};
};
