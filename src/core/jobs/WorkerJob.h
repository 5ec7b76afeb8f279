#pragma once

#include <IReferenceCounted.h>
#include <irrTypes.h>

#include <functional>
#include <vector>

class JobQueue;

// A piece of work for the WorkerPool. Reference counted; a new job has count 1, and posting
// hands that reference to the queue, which drops it once the job has been completed.
class WorkerJob : public irr::IReferenceCounted
{
public:
    using Step = std::function<void(WorkerJob*)>;

    WorkerJob() = default;
    ~WorkerJob() override = default;

    Step queued;    // on the posting thread, while posting
    Step work;      // on the queue's thread
    Step completed; // on the completing thread (the main thread for queues 0 to 3)
    Step finished;  // after completed, on the same thread

    JobQueue* queue = nullptr; // recorded only by WorkerPool::postToLogQueue
    void* user = nullptr;      // the object the job works for; set by the poster
    irr::s32 kind = 0;         // 1 for texture jobs, 0 otherwise
    // Completed together with this job; each one's reference passes to this job.
    std::vector<WorkerJob*> subJobs;
};
