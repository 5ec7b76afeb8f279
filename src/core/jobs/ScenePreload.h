#pragma once

#include "core/jobs/WorkerJob.h"

#include <irrString.h>
#include <irrTypes.h>

#include <atomic>
#include <memory>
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
// flag set.
class ScenePreloadResult
{
public:
    std::vector<PreloadedSceneRecord> records;

    bool isDone() const { return m_done.load(std::memory_order_acquire); }
    // The job's last touch: every record is in place before the flag is seen.
    void markDone() { m_done.store(true, std::memory_order_release); }

private:
    std::atomic<bool> m_done{false};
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
    std::unique_ptr<ScenePreloadResult> result;
};

// The index of the first entry with the path (same hash, same text), or -1.
irr::s32 findScenePreloadEntry(const std::vector<ScenePreloadEntry>& entries, const irr::core::stringc& path,
                               irr::s32 hash);

// A background parse of one scene file on queue 0.
class ScenePreloadJob : public WorkerJob
{
public:
    std::string name; // the path as requested
    // The working folder when the job was posted, ending in "/" (empty for an absolute name):
    // the job reads baseFolder + name, since a job thread never asks for the current folder.
    std::string baseFolder;
    ScenePreloadResult* result = nullptr; // the pool's; it outlives the job (see clearScenePreloads)
};
