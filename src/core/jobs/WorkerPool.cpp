#include "core/jobs/WorkerPool.h"

#include "core/jobs/JobQueue.h"
#include "core/jobs/WorkerJob.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<WorkerPool*> currentPool{nullptr};
// The queues with a thread of their own come first; MainThread is the last.
constexpr int kWorkerQueueCount = static_cast<int>(JobQueueId::MainThread);
std::atomic<std::thread::id> mainThreadId{};

} // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThreadId.load(); }

WorkerPool::WorkerPool()
{
    for (int i = 0; i < kQueueCount; ++i)
        m_queues[i] = std::make_unique<JobQueue>(i != static_cast<int>(JobQueueId::MainThread));
    mainThreadId = std::this_thread::get_id();
    currentPool = this;
}

void WorkerPool::waitForQueue(JobQueue* queue)
{
    // A job of this queue may itself wait for the main thread (runOnMainThreadAndWait):
    // keep serving that work while waiting, or neither side could go on.
    while (queue->hasPendingJobs()) {
        if (isMainThread())
            processMainThreadJobs();
        if (!queue->hasPendingJobs())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

WorkerPool::~WorkerPool()
{
    for (int i = 0; i < kWorkerQueueCount; ++i) {
        waitForQueue(m_queues[i].get());
        m_queues[i]->completeFinished();
    }
    // Every thread ends before any queue goes, so a job still running can post anywhere.
    for (int i = 0; i < kWorkerQueueCount; ++i)
        m_queues[i]->stop();
    for (int i = 0; i < kWorkerQueueCount; ++i)
        m_queues[i].reset();
    // Work that job threads handed over can still be waiting: run it here, since nobody
    // else will.
    m_queues[static_cast<int>(JobQueueId::MainThread)]->runPending();
    m_queues[static_cast<int>(JobQueueId::MainThread)]->completeFinished();
    m_queues[static_cast<int>(JobQueueId::MainThread)].reset();
    WorkerPool* self = this;
    currentPool.compare_exchange_strong(self, nullptr);
}

WorkerPool* WorkerPool::getInstance() { return currentPool.load(); }

JobQueue* WorkerPool::getQueue(JobQueueId queue) const
{
    const int index = static_cast<int>(queue);
    return (index >= 0 && index < kQueueCount) ? m_queues[index].get() : nullptr;
}

void WorkerPool::post(WorkerJob* job, JobQueueId queueId)
{
    JobQueue* queue = getQueue(queueId);
    if (!job || !queue)
        return;
    queue->post(job);
}

void WorkerPool::postToLogQueue(WorkerJob* job)
{
    JobQueue* queue = getQueue(JobQueueId::Log);
    if (!job || !queue)
        return;
    job->queue = queue;
    queue->post(job);
}

void WorkerPool::runOnMainThreadAndWait(WorkerJob* job)
{
    JobQueue* queue = getQueue(JobQueueId::MainThread);
    if (!job || !queue)
        return;
    queue->post(job);
    // Only this job: another job thread handing work over at the same time completes its
    // own, so neither returns while its completion still runs on the other thread.
    queue->waitAndComplete(job);
}

void WorkerPool::processMainThreadJobs()
{
    if (JobQueue* queue = getQueue(JobQueueId::MainThread))
        queue->runPending();
}

void WorkerPool::update()
{
    // Work handed over by job threads is served every tick too, not only while loading
    // frames are drawn, so a job waiting for the main thread never stalls.
    processMainThreadJobs();
    for (int i = 0; i < kWorkerQueueCount; ++i)
        if (m_queues[i])
            m_queues[i]->completeFinished();
}

void WorkerPool::flushQueue0()
{
    if (JobQueue* queue = getQueue(JobQueueId::Content)) {
        waitForQueue(queue);
        queue->completeFinished();
    }
}

void WorkerPool::flushAll()
{
    for (int i = 0; i < kWorkerQueueCount; ++i) {
        if (JobQueue* queue = queueAt(i)) {
            waitForQueue(queue);
            queue->completeFinished();
        }
    }
}

bool WorkerPool::hasPendingJobs()
{
    for (int i = 0; i < kWorkerQueueCount; ++i)
        if (m_queues[i] && m_queues[i]->hasPendingJobs())
            return true;
    return false;
}
