#include "core/SettingsFolder.h"

#include "core/log/Log.h"
#include "core/platform/Platform.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex overrideMutex;
std::string folderOverride;

// Creates every missing folder along path, each readable by the user only.
bool makeFolders(const std::string& path)
{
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
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string settingsFolder()
{
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (!folderOverride.empty()) {
            std::string folder = folderOverride;
            if (folder.back() != '/')
                folder += '/';
            return folder;
        }
    }
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and ignored.
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.local/share";
    }
    if (base.back() != '/')
        base += '/';
    return base + "Munchkits/Settings/";
}

} // namespace

void setSettingsFolderOverride(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    folderOverride = folder;
}

std::string getSettingsFilePath(const std::string& fileName)
{
    const std::string folder = settingsFolder();
    if (!makeFolders(folder.substr(0, folder.size() - 1))) {
        const std::string line = "Warning: Could not create the settings folder " + folder + ": " + std::strerror(errno);
        logMessage(line.c_str());
    }
    const std::string path = folder + fileName;
    if (Platform* platform = Platform::getInstance())
        platform->onSettingsPath(path.c_str());
    return path;
}

bool getSettingsFolder(irr::io::path& path)
{
    path = getSettingsFilePath(path.c_str()).c_str();
    return true;
}
