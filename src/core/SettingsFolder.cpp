/*
 * Finds the per-user settings folder and builds full file paths inside it. findSettingsFolder only
 * computes the name, trying the override first, then XDG_DATA_HOME, then the home folder, while
 * getSettingsFilePath also creates the folder on disk and reports the path to the Platform, if
 * there is one. An empty string is passed up through these layers to mean that no folder could be
 * found. The two overrides are process-wide: the folder text is guarded by a mutex, the user
 * number is atomic.
 */
#include "core/SettingsFolder.h"

#include "core/log/Log.h"
#include "core/platform/Platform.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex overrideMutex;
std::string folderOverride;
// Any negative value stands for the process's effective user.
std::atomic<long> userOverride{-1};

// Creates every missing folder along path, each readable by the user only.
bool makeFolders(const std::string& path)
{
    // Grows the path one component per pass, searching from pos + 1 so that the leading slash is
    // skipped: "/a/b" tries "/a", then "/a/b" when find returns npos.
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // mkdir also gives EEXIST for a plain file of that name, so only this check proves that the
    // end of the path is a folder.
    struct stat info
    {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

unsigned int lookupUser()
{
    const long forced = userOverride.load();
    return forced >= 0 ? static_cast<unsigned int>(forced) : static_cast<unsigned int>(geteuid());
}

// The folder must not be empty, since back() needs a last character; the callers rule that out
// first.
std::string withSlash(std::string folder)
{
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string findHomeFolder(unsigned int userId)
{
    // A relative or empty HOME would put the settings inside the working directory.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles until it does or reaches 1 MiB.
    // found stays null when the user has no entry.
    while (getpwuid_r(static_cast<uid_t>(userId), &entry, buffer.data(), buffer.size(), &found) == ERANGE
           && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

std::string findSettingsFolder(std::string* reason)
{
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (!folderOverride.empty())
            return withSlash(folderOverride);
    }
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and ignored.
    if (data && data[0] == '/') {
        base = data;
    } else {
        const unsigned int user = lookupUser();
        const std::string home = findHomeFolder(user);
        if (home.empty()) {
            if (reason)
                *reason = "HOME is not set to an absolute path and the password database has no home folder for user "
                          + std::to_string(user) + "; set HOME or XDG_DATA_HOME.";
            return std::string();
        }
        base = withSlash(home) + ".local/share";
    }
    return withSlash(base) + "Munchkits/Settings/";
}

void setSettingsFolderOverride(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    folderOverride = folder;
}

void setSettingsFolderUser(long userId) { userOverride = userId; }

std::string getSettingsFilePath(const std::string& fileName)
{
    std::string reason;
    const std::string folder = findSettingsFolder(&reason);
    if (folder.empty()) {
        const std::string line = "ERROR: No settings folder for " + fileName + ": " + reason;
        logMessage(line.c_str());
        return std::string();
    }
    // A failure here is only logged and the full path is still returned; an empty result is kept
    // for a missing home folder.
    if (!makeFolders(folder.substr(0, folder.size() - 1))) {
        const std::string line =
            "Warning: Could not create the settings folder " + folder + ": " + std::strerror(errno);
        logMessage(line.c_str());
    }
    const std::string path = folder + fileName;
    if (Platform* platform = Platform::getInstance())
        platform->onSettingsPath(path.c_str());
    return path;
}

bool getSettingsFolder(irr::io::path& path)
{
    // path is both input and output: the file name it held is replaced even on failure, then by an
    // empty path.
    const std::string full = getSettingsFilePath(path.c_str());
    path = full.c_str();
    return !full.empty();
}
