#pragma once

#include <string>

// One running copy per data folder: an advisory lock (flock) on a file in the settings folder,
// held for as long as this object lives. The kernel lets the lock go with the process, so a copy
// that crashed or was killed leaves nothing behind that blocks the next start.
class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result
    {
        Taken,         // this process holds the lock (also when it held it already)
        HeldElsewhere, // another process holds it
        Failed,        // the file could not be opened or locked
    };
    // Takes the lock on the file (made when missing, in a folder that exists); reason says why
    // in one sentence when the answer is not Taken.
    Result acquire(const std::string& path, std::string& reason);
    void release();
    bool isHeld() const { return m_fd >= 0; }

    static constexpr const char* kFileName = "Running.lock";

private:
    int m_fd = -1;
    std::string m_path; // of the file held; a lock on another file is let go first
};
