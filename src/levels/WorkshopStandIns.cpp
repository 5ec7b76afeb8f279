// Weak stand-ins for the workshop list's functions, used until the archive code is linked in;
// its own definitions replace these.
#include "levels/SaveManager.h"
#include "levels/Workshop.h"

#include "core/util/FileUtils.h"

#include <cctype>

// The save path is joined without a separator, so it has to end with one. Without a save folder
// nothing is created and the result is empty.
[[gnu::weak]] std::string workshopFolder()
{
    const std::string save = SaveManager::findSaveFolder();
    if (save.empty())
        return "";
    const std::string folder = save + "Workshop/";
    createDirectories(folder.c_str());
    return folder;
}

[[gnu::weak]] void unmountWorkshopArchives() {}

[[gnu::weak]] void keepWorkshopArchive(const std::wstring&) {}

[[gnu::weak]] std::wstring getWorkshopLevelTitle(const char*) { return L""; }

// Compares the prefix without case but returns the caller's spelling:
// "Content/Workshop/Cave/Cave_Main.irr" gives "Content/Workshop/Cave/". A file directly in the
// workshop folder, an empty folder name or a null path gives "".
[[gnu::weak]] std::string workshopLevelFolderOf(const char* levelPath)
{
    static const char prefix[] = "content/workshop/";
    std::string path = levelPath ? levelPath : "";
    for (size_t i = 0; i + 1 < sizeof(prefix); ++i)
        if (i >= path.size() || std::tolower(static_cast<unsigned char>(path[i])) != prefix[i])
            return "";
    const size_t slash = path.find('/', sizeof(prefix) - 1);
    if (slash == std::string::npos || slash == sizeof(prefix) - 1)
        return "";
    return path.substr(0, slash + 1);
}
