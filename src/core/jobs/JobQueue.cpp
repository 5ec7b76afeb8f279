#include "core/jobs/JobQueue.h"

#include "core/jobs/WorkerJob.h"
#include "core/platform/Platform.h"

#include <chrono>

JobQueue::JobQueue(bool withThread)
{
    if (withThread) {
        running.exchange(true);
        thread = std::thread([this] { threadMain(); });
    }
}

JobQueue::~JobQueue()
{
    stop();
    for (WorkerJob* job : pendingJobs)
        job->drop();
    for (WorkerJob* job : finishedJobs)
        job->drop();
    pendingJobs.clear();
    finishedJobs.clear();
}

void JobQueue::stop()
{
    if (running.load()) {
        {
            // The stop is published under waitMutex so a thread about to wait cannot miss it.
            std::lock_guard<std::mutex> wait(waitMutex);
            running.exchange(false);
            wakeCondition.notify_all();
        }
    }
    if (thread.joinable())
        thread.join();
}

void JobQueue::threadMain()
{
    // Processor 0 belongs to the game thread.
    if (Platform* platform = Platform::getInstance())
        platform->setThreadAffinity("JobThread", 0xFFFFFFFEu);
    while (running.load()) {
        runPending();
        std::unique_lock<std::mutex> wait(waitMutex);
        // pendingJobs grows only in post, which holds waitMutex too, and shrinks only on this
        // thread: reading it under waitMutex alone cannot miss a post (and taking queueMutex
        // here would invert post's lock order).
        wakeCondition.wait(wait, [this] { return !running.load() || !pendingJobs.empty(); });
    }
}

void JobQueue::post(WorkerJob* job)
{
    if (!job)
        return;
    std::lock_guard<std::mutex> queue(queueMutex);
    if (job->queued)
        job->queued(job);
    std::lock_guard<std::mutex> wait(waitMutex);
    pendingJobs.push_back(job);
    wakeCondition.notify_all();
}

void JobQueue::runPending()
{
    for (;;) {
        WorkerJob* job = nullptr;
        {
            std::lock_guard<std::mutex> queue(queueMutex);
            if (pendingJobs.empty())
                return;
            job = pendingJobs.front();
        }
        if (job->work)
            job->work(job);
        {
            std::lock_guard<std::mutex> queue(queueMutex);
            finishedJobs.push_back(job);
            pendingJobs.erase(pendingJobs.begin());
        }
    }
}

void JobQueue::completeFinished()
{
    int count = 0;
    for (;;) {
        WorkerJob* job = nullptr;
        {
            std::lock_guard<std::mutex> queue(queueMutex);
            if (finishedJobs.empty())
                return;
            job = finishedJobs.front();
            finishedJobs.erase(finishedJobs.begin());
        }
        complete(job);
        ++count;
        if (completionLimit != 0 && count >= completionLimit)
            return;
    }
}

void JobQueue::waitAndComplete(WorkerJob* job)
{
    if (!job)
        return;
    while (!takeFinished(job))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    complete(job);
}

bool JobQueue::takeFinished(WorkerJob* job)
{
    std::lock_guard<std::mutex> queue(queueMutex);
    for (auto it = finishedJobs.begin(); it != finishedJobs.end(); ++it) {
        if (*it == job) {
            finishedJobs.erase(it);
            return true;
        }
    }
    return false;
}

void JobQueue::complete(WorkerJob* job)
{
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
    job->drop();
}

bool JobQueue::hasPendingJobs()
{
    std::lock_guard<std::mutex> queue(queueMutex);
    return !pendingJobs.empty();
}

void JobQueue::waitUntilIdle()
{
    while (hasPendingJobs())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
