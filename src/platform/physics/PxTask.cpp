/*
 * Runs tasks in dependency order, on worker threads or inline. A light task reaches its task
 * manager when its count falls to zero, the manager passes it to the dispatcher, and a worker
 * calls run and then release. That release drops one reference on the continuation, which may
 * start it in turn. The queue and the stop flag are shared between threads under one mutex.
 */
#include "platform/physics/PxTask.h"

#include "platform/physics/PxFoundation.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>

namespace px {

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    m_tm = &tm;
    m_continuation = continuation;
    // Sets the count outright, so references added earlier are lost; call this before
    // addReference. The continuation gains one reference per predecessor: with its own 1 and two
    // predecessors it stands at 3, and starts after both releases and its own removeReference.
    m_refCount = 1;
    if (auto* light = dynamic_cast<PxLightCpuTask*>(continuation))
        light->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    if (continuation)
        setContinuation(*continuation->getTaskManager(), continuation);
}

void PxLightCpuTask::addReference() { m_refCount.fetch_add(1); }

void PxLightCpuTask::removeReference()
{
    // fetch_sub returns the value before the subtraction, so 1 marks the last reference, and just
    // one thread can see it.
    if (m_refCount.fetch_sub(1) == 1 && m_tm)
        m_tm->submit(*this);
}

void PxLightCpuTask::release()
{
    // The link is copied and cleared first, because dropping the reference may run the
    // continuation at once. This task is not touched afterwards.
    PxBaseTask* next = m_continuation;
    m_continuation = nullptr;
    if (auto* light = dynamic_cast<PxLightCpuTask*>(next))
        light->removeReference();
}

void PxTaskManager::submit(PxBaseTask& task)
{
    if (m_dispatcher) {
        m_dispatcher->submitTask(task);
    } else {
        task.run();
        task.release();
    }
}

PxDefaultCpuDispatcher::PxDefaultCpuDispatcher(PxU32 numThreads, const PxU32* affinityMasks)
{
    for (PxU32 i = 0; i < numThreads; ++i) {
        m_threads.emplace_back([this, i] { workerLoop(i); });
        // A given array needs one entry per thread, and a zero entry leaves that thread unpinned.
        // Bit n stands for core n, so mask 5 allows cores 0 and 2.
        if (affinityMasks && affinityMasks[i]) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int bit = 0; bit < 32; ++bit)
                if (affinityMasks[i] & (1u << bit))
                    CPU_SET(bit, &set);
            // A mask naming cores the machine lacks is refused by the system; the thread then
            // keeps its default placement.
            pthread_setaffinity_np(m_threads.back().native_handle(), sizeof(set), &set);
        }
    }
}

PxDefaultCpuDispatcher::~PxDefaultCpuDispatcher()
{
    {
        // Set under the mutex so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void PxDefaultCpuDispatcher::submitTask(PxBaseTask& task)
{
    if (m_threads.empty()) {
        task.run();
        task.release();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lock ends before run is ever called, so a running task can submit others.
        pushTask(&task);
    }
    m_wake.notify_one();
}

void PxDefaultCpuDispatcher::pushTask(PxBaseTask* task)
{
    // The empty initial storage also counts as full (0 equals 0), so the first push allocates 16
    // slots and the modulo below never divides by zero.
    if (m_queueCount == m_queue.size()) {
        // Full: the waiting tasks move, in order, to the front of storage twice the size.
        std::vector<PxBaseTask*> grown(std::max<std::size_t>(16, m_queue.size() * 2));
        for (std::size_t i = 0; i < m_queueCount; ++i)
            grown[i] = m_queue[(m_queueHead + i) % m_queue.size()];
        m_queue.swap(grown);
        m_queueHead = 0;
    }
    // The slot wraps around: with 16 slots, head 14 and 3 waiting tasks, the new one goes to 17 %
    // 16 = 1.
    m_queue[(m_queueHead + m_queueCount) % m_queue.size()] = task;
    ++m_queueCount;
}

PxBaseTask* PxDefaultCpuDispatcher::popTask()
{
    // Needs the mutex held and at least one waiting task; the worker loop ensures both.
    PxBaseTask* task = m_queue[m_queueHead];
    m_queueHead = (m_queueHead + 1) % m_queue.size();
    --m_queueCount;
    return task;
}

void PxDefaultCpuDispatcher::workerLoop(PxU32)
{
    for (;;) {
        PxBaseTask* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_queueCount > 0; });
            // Queued work is finished before the threads stop, so no completion is lost.
            if (m_queueCount == 0)
                return;
            task = popTask();
        }
        // Run without the lock, so other workers can take tasks meanwhile. The task may be gone
        // after release.
        task->run();
        task->release();
    }
}

PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32 numThreads, PxU32* affinityMasks)
{
    // Workers beyond the cores of any machine only add switching; a mistyped count must not
    // exhaust the process's threads.
    constexpr PxU32 kMaxThreads = 64;
    if (numThreads > kMaxThreads) {
        PX_REPORT(eDEBUG_WARNING, "PxDefaultCpuDispatcherCreate: %u threads asked, %u started", unsigned(numThreads),
                  unsigned(kMaxThreads));
        numThreads = kMaxThreads;
    }
    return new PxDefaultCpuDispatcher(numThreads, affinityMasks);
}

} // namespace px
