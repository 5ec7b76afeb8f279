#pragma once
// Tasks and the CPU dispatcher that runs them. A light task runs once its reference count
// drops to zero; its release passes completion on to its continuation.
#include "platform/physics/PxMath.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace px {

class PxTaskManager;
class PxCpuDispatcher;

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // Called by the dispatcher after run.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return m_tm; }

protected:
    PxTaskManager* m_tm = nullptr;
};

class PxLightCpuTask : public PxBaseTask
{
public:
    // Reference count 1, continuation given (or none).
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    // Same task manager as the continuation's.
    void setContinuation(PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return m_continuation; }
    void addReference();
    // The last reference submits the task to its task manager's dispatcher.
    void removeReference();
    PxI32 getReference() const { return m_refCount.load(); }
    void release() override;

private:
    PxBaseTask* m_continuation = nullptr;
    std::atomic<PxI32> m_refCount{0};
};

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : m_dispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return m_dispatcher; }
    void setCpuDispatcher(PxCpuDispatcher* d) { m_dispatcher = d; }
    // Runs the task on the dispatcher, or at once on this thread without one.
    void submit(PxBaseTask& task);

private:
    PxCpuDispatcher* m_dispatcher;
};

// Worker threads that run submitted tasks in submission order. With no worker threads every
// task runs at once on the thread that submits it: the deterministic mode used by tests.
class PxDefaultCpuDispatcher : public PxCpuDispatcher
{
public:
    PxDefaultCpuDispatcher(PxU32 numThreads, const PxU32* affinityMasks);
    ~PxDefaultCpuDispatcher() override;
    void submitTask(PxBaseTask& task) override;
    PxU32 getWorkerCount() const override { return PxU32(m_threads.size()); }
    void release() { delete this; }

private:
    void workerLoop(PxU32 index);
    // The queue, under the mutex.
    void pushTask(PxBaseTask* task);
    PxBaseTask* popTask();

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // A ring over storage that only grows: a steady stream of tasks allocates nothing.
    std::vector<PxBaseTask*> m_queue;
    std::size_t m_queueHead = 0;
    std::size_t m_queueCount = 0;
    bool m_stopping = false;
};

PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32 numThreads, PxU32* affinityMasks = nullptr);

} // namespace px
