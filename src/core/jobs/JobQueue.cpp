/*
 * Moves jobs from a pending list to a finished list: work runs on the thread that serves the
 * queue, the later steps on whichever thread completes the job. post appends and wakes the server,
 * runPending moves a job over once its work returns, and completeFinished or waitAndComplete takes
 * it out, calls its steps and drops the queue's reference. Where both mutexes are held,
 * m_queueMutex is taken first.
 */
#include "core/jobs/JobQueue.h"

#include "core/jobs/WorkerJob.h"
#include "core/platform/Platform.h"

#include <chrono>

JobQueue::JobQueue(bool withThread)
{
    if (withThread) {
        // Set before the thread starts, since threadMain leaves its loop on reading false.
        m_running.exchange(true);
        m_thread = std::thread([this] { threadMain(); });
    }
}

JobQueue::~JobQueue()
{
    // Joined first, so the worker cannot be running a job that is dropped below.
    stop();
    for (WorkerJob* job : m_pendingJobs)
        job->drop();
    for (WorkerJob* job : m_finishedJobs)
        job->drop();
    m_pendingJobs.clear();
    m_finishedJobs.clear();
}

void JobQueue::stop()
{
    if (m_running.load()) {
        {
            // The stop is published under waitMutex so a thread about to wait cannot miss it.
            std::lock_guard<std::mutex> wait(m_waitMutex);
            m_running.exchange(false);
            m_wakeCondition.notify_all();
        }
    }
    // runPending does not look at m_running, so a thread inside it empties the pending list before
    // this join returns.
    if (m_thread.joinable())
        m_thread.join();
}

void JobQueue::threadMain()
{
    // Processor 0 belongs to the game thread.
    if (Platform* platform = Platform::getInstance())
        platform->setThreadAffinity("JobThread", 0xFFFFFFFEu);
    while (m_running.load()) {
        runPending();
        std::unique_lock<std::mutex> wait(m_waitMutex);
        // pendingJobs grows only in post, which holds waitMutex too, and shrinks only on this
        // thread: reading it under waitMutex alone cannot miss a post (and taking queueMutex
        // here would invert post's lock order).
        m_wakeCondition.wait(wait, [this] { return !m_running.load() || !m_pendingJobs.empty(); });
    }
}

void JobQueue::post(WorkerJob* job)
{
    if (!job)
        return;
    std::lock_guard<std::mutex> queue(m_queueMutex);
    // Called with m_queueMutex held, so this step must not call back into the same queue: the
    // mutex is not recursive.
    if (job->queued)
        job->queued(job);
    std::lock_guard<std::mutex> wait(m_waitMutex);
    m_pendingJobs.push_back(job);
    m_wakeCondition.notify_all();
}

void JobQueue::runPending()
{
    for (;;) {
        WorkerJob* job = nullptr;
        {
            std::lock_guard<std::mutex> queue(m_queueMutex);
            if (m_pendingJobs.empty())
                return;
            // Left in the list while its work runs, so hasPendingJobs and waitIdleFor still count
            // it. The queue needs a single server at a time, or two would take the same front job.
            job = m_pendingJobs.front();
        }
        if (job->work)
            job->work(job);
        {
            std::lock_guard<std::mutex> queue(m_queueMutex);
            // Both lists change under one lock, so forEachJob finds the job in one of them. Posts
            // append at the end, so the first pending entry is still this job.
            m_finishedJobs.push_back(job);
            m_pendingJobs.erase(m_pendingJobs.begin());
            if (m_pendingJobs.empty())
                m_idleCondition.notify_all();
        }
    }
}

void JobQueue::completeFinished()
{
    int count = 0;
    for (;;) {
        WorkerJob* job = nullptr;
        {
            std::lock_guard<std::mutex> queue(m_queueMutex);
            if (m_finishedJobs.empty())
                return;
            job = m_finishedJobs.front();
            m_finishedJobs.erase(m_finishedJobs.begin());
        }
        // Runs without the lock, so a job's steps may post to this queue.
        complete(job);
        ++count;
        // With a limit of 3 and 5 finished jobs, 2 stay listed for the next call.
        if (completionLimit != 0 && count >= completionLimit)
            return;
    }
}

void JobQueue::waitAndComplete(WorkerJob* job)
{
    if (!job)
        return;
    // The job must have been posted here and be completed by nobody else, or this loop never ends.
    while (!takeFinished(job))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    complete(job);
}

bool JobQueue::takeFinished(WorkerJob* job)
{
    std::lock_guard<std::mutex> queue(m_queueMutex);
    for (auto it = m_finishedJobs.begin(); it != m_finishedJobs.end(); ++it) {
        if (*it == job) {
            m_finishedJobs.erase(it);
            return true;
        }
    }
    return false;
}

void JobQueue::complete(WorkerJob* job)
{
    // Sub-jobs get only their finished step, before the parent's own steps; their work and
    // completed are not called.
    for (WorkerJob* sub : job->subJobs) {
        if (sub->finished)
            sub->finished(sub);
        sub->drop();
    }
    job->subJobs.clear();
    if (job->completed)
        job->completed(job);
    if (job->finished)
        job->finished(job);
    // Last, because this may delete the job.
    job->drop();
}

bool JobQueue::waitIdleFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> queue(m_queueMutex);
    return m_idleCondition.wait_for(queue, timeout, [this] { return m_pendingJobs.empty(); });
}

bool JobQueue::hasPendingJobs()
{
    std::lock_guard<std::mutex> queue(m_queueMutex);
    return !m_pendingJobs.empty();
}

void JobQueue::waitUntilIdle()
{
    while (hasPendingJobs())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
