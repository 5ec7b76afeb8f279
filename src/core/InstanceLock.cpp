#include "core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::acquire(const std::string& path, std::string& reason)
{
    if (m_fd >= 0 && path == m_path)
        return Result::Taken;
    release();
    // Close-on-exec: a program the game starts must not carry the lock on after the game ends.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = "the lock file " + path + " cannot be opened: " + std::strerror(errno) + ".";
        return Result::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            reason = "another copy of the game is already running on the data folder that holds " + path
                     + "; close that copy first, or give this copy another folder with XDG_DATA_HOME.";
            return Result::HeldElsewhere;
        }
        reason = "the lock file " + path + " cannot be locked: " + std::strerror(error) + ".";
        return Result::Failed;
    }
    // The holder's process id, for a person who wonders which copy it is; the lock is what counts.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = write(fd, pid.data(), pid.size());
    }
    m_fd = fd;
    m_path = path;
    return Result::Taken;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
    m_path.clear();
}
