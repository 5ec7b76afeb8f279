#pragma once

#include "core/jobs/WorkerJob.h"

#include <irrString.h>
#include <irrTypes.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AttributeSet;

struct AttributeSetDropper
{
    void operator()(AttributeSet* set) const;
};
using AttributeSetPtr = std::unique_ptr<AttributeSet, AttributeSetDropper>;

// One node record of a level read without creating anything: its attributes and those of
// its materials and animators, in file order.
struct PreloadedSceneRecord
{
    AttributeSetPtr attributes; // never null; empty when the record has none
    std::vector<AttributeSetPtr> materials;
    std::vector<AttributeSetPtr> animators;
};

// The records of one scene file parsed in the background, one per node in file order (a
// record's index is the load index its node got). The job that fills the records is their only
// writer until it sets the done flag; the main thread reads them only after it has seen the
// flag set. Shared by the pool's entry and the job, so that the pool can let go of a parse
// that is still running without waiting for it.
class ScenePreloadResult
{
public:
    std::vector<PreloadedSceneRecord> records;

    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // The job's last touch: every record is in place before the flag is seen.
    void markDone()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done.store(true, std::memory_order_release);
        m_doneCondition.notify_all();
    }
    // Blocks until the records are done or the time has passed; whether they are done.
    bool waitDone(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_doneCondition.wait_for(lock, timeout, [this] { return isDone(); });
    }

    // Nobody will read these records: the parse makes no more of them.
    void abandon() { m_stop.store(true, std::memory_order_relaxed); }
    const std::atomic<bool>* stopFlag() const { return &m_stop; }

private:
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_doneCondition;
};

// The sum of the last 15 characters of a path (all of them when it is shorter), each counted
// as a signed byte: a cheap first test before two paths are compared in full.
irr::s32 pathHash(const char* path, std::size_t length);

// One requested preload: the path as it was asked for (UTF-8), its hash, and the result,
// which lives as long as the entry.
struct ScenePreloadEntry
{
    irr::core::stringc path;
    irr::s32 hash = 0;
    std::shared_ptr<ScenePreloadResult> result;
};

// The index of the first entry with the path (same hash, same text), or -1.
irr::s32 findScenePreloadEntry(const std::vector<ScenePreloadEntry>& entries, const irr::core::stringc& path,
                               irr::s32 hash);

// A background parse of one scene file on queue 0.
class ScenePreloadJob : public WorkerJob
{
public:
    std::string name;   // the path as requested, which finds the result
    std::string source; // the file that was loaded for it, which the job parses
    // The working folder when the job was posted, ending in "/" (empty for an absolute name):
    // the job reads baseFolder + source, since a job thread never asks for the current folder.
    std::string baseFolder;
    std::shared_ptr<ScenePreloadResult> result; // shared with the pool's entry while it has one
};
