// The workshop list, scan and mounts.
#include "levels/Workshop.h"

#include "core/DeviceAccess.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "levels/SaveManager.h"
#include "levels/WorkshopArchive.h"
#include "levels/WorkshopZip.h"

#include <IFileSystem.h>
#include <IrrlichtDevice.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct WorkshopState
{
    std::vector<WorkshopEntry> levels;
    int itemCount = 0;
    bool sorted = false;
    std::set<std::string> refusedLogged; // archives whose refusal was logged this run
};

WorkshopState& state()
{
    static WorkshopState instance;
    return instance;
}

irr::io::IFileSystem* fileSystem()
{
    irr::IrrlichtDevice* device = getGameDevice();
    return device ? device->getFileSystem() : nullptr;
}

wchar_t foldWide(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }
char foldNarrow(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameFolded(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldWide(a[i]) != foldWide(b[i]))
            return false;
    return true;
}

bool sameFoldedNarrow(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldNarrow(a[i]) != foldNarrow(b[i]))
            return false;
    return true;
}

void unmount(WorkshopEntry& entry, irr::io::IFileSystem* files)
{
    if (entry.archive && files)
        files->removeFileArchive(entry.archive);
    entry.archive = nullptr;
    entry.levelFolder.clear();
}

// A mount takes a name with the extension "zip" (any case) or an empty one ("Name.").
bool isArchiveName(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    return sameFoldedNarrow(std::string_view(name).substr(dot + 1), "zip") || dot + 1 == name.size();
}

// The folder's items in name order, by absolute path; false when it cannot be listed.
bool listFolder(const std::string& folder, std::vector<std::string>& names)
{
    names.clear();
    if (folder.empty())
        return false;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return false;
    for (const fs::directory_entry& item : it)
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return true;
}

// The path of an item that is itself a regular file inside the canonical folder; empty for
// folders, devices and links. A link is not followed even to a file of the same folder: the
// entry would carry the target's path, and deleting the link's row would delete the target.
std::string regularFileInside(const std::string& name, const fs::path& canonicalFolder)
{
    std::error_code error;
    const fs::path item = canonicalFolder / name;
    const fs::file_status status = fs::symlink_status(item, error);
    if (error || !fs::is_regular_file(status))
        return {};
    return item.string();
}

// Titles are shown as typed: the characters the text markup would read as a key ("$Name") or a
// tag ("/c[...", "/i", "/e") are swapped for look-alikes, and control characters dropped.
std::wstring plainTitle(const std::wstring& title)
{
    std::wstring out;
    out.reserve(title.size());
    for (std::size_t i = 0; i < title.size(); ++i) {
        const wchar_t c = title[i];
        if (c < 0x20 || c == 0x7F)
            continue;
        if (c == L'$') {
            out += L'\xFF04'; // fullwidth dollar sign
        } else if (c == L'/' && i + 1 < title.size()
                   && (title[i + 1] == L'c' || title[i + 1] == L'i' || title[i + 1] == L'e')) {
            out += L'\x2215'; // division slash
        } else {
            out += c;
        }
    }
    return out;
}

// The title as the list keeps it: plain, and no longer than kWorkshopTitleCap characters.
std::wstring listedTitle(const std::wstring& title, const std::string& absolutePath)
{
    std::wstring out =
        plainTitle(title.size() > 4 * kWorkshopTitleCap ? title.substr(0, 4 * kWorkshopTitleCap) : title);
    if (out.size() > kWorkshopTitleCap) {
        logFormat("Warning: workshop archive \"%s\": its title of %zu characters is cut to %zu", absolutePath.c_str(),
                  title.size(), kWorkshopTitleCap);
        out.resize(kWorkshopTitleCap);
    }
    return out;
}

WorkshopEntry scanArchive(const std::string& name, const std::string& absolutePath, irr::io::IFileSystem* files,
                          WorkshopArchive*& opened)
{
    opened = nullptr;
    const std::wstring fileName = text::utf8ToWide(name);
    WorkshopEntry entry;
    static_cast<WorkshopLevel&>(entry) = defaultWorkshopLevel(fileName);
    entry.filePath = absolutePath;
    const std::string stem = name.substr(0, name.rfind('.'));
    std::string reason;
    WorkshopArchive* archive =
        files ? WorkshopArchive::open(files, absolutePath, kWorkshopContentFolder + stem + "/", reason) : nullptr;
    if (!archive) {
        if (files && state().refusedLogged.insert(absolutePath).second)
            logFormat("Warning: workshop archive \"%s\" refused: %s", absolutePath.c_str(), reason.c_str());
        entry.title = listedTitle(entry.title, absolutePath);
        return entry;
    }
    std::string settings;
    if (archive->readEntry("WorkshopSettings.xml", settings))
        static_cast<WorkshopLevel&>(entry) = readWorkshopSettings(settings, fileName);
    entry.title = listedTitle(entry.title, absolutePath);

    // The archive answers for its own name's folder only: settings naming another workshop
    // folder (another archive's) would take that folder from its owner. Such paths are read as
    // the same names in the archive's own folder, where its bare names are found anyway.
    const std::string& own = archive->getLevelFolder();
    auto intoOwnFolder = [&](std::wstring& path, const char* what) {
        std::string narrow = text::wideToUtf8(path);
        std::replace(narrow.begin(), narrow.end(), '\\', '/');
        const std::string folder = workshopLevelFolderOf(narrow.c_str());
        if (folder.empty() || sameFoldedNarrow(folder, own))
            return;
        logFormat("Warning: workshop archive \"%s\": its %s %s lies outside its folder %s; read from there",
                  absolutePath.c_str(), what, narrow.c_str(), own.c_str());
        path = text::utf8ToWide(own + narrow.substr(folder.size()));
    };
    intoOwnFolder(entry.levelFilePath, "level");
    intoOwnFolder(entry.imageFilePath, "picture");
    opened = archive;
    return entry;
}

} // namespace

std::string workshopFolder()
{
    const std::string save = SaveManager::findSaveFolder();
    if (save.empty())
        return {};
    std::error_code error;
    fs::path folder = fs::absolute(fs::path(save) / "Workshop", error);
    if (error)
        return {};
    // Each missing piece is made readable by the user only; the save folder is usually there.
    fs::path built;
    for (const fs::path& piece : folder) {
        built /= piece;
        if (!fs::exists(built, error))
            ::mkdir(built.c_str(), 0700);
    }
    std::string out = folder.string();
    if (out.empty() || out.back() != '/')
        out += '/';
    return out;
}

std::vector<WorkshopEntry>& workshopLevels() { return state().levels; }

int workshopItemCount() { return state().itemCount; }

bool isWorkshopListSorted() { return state().sorted; }

void setWorkshopListSorted(bool sorted) { state().sorted = sorted; }

int countWorkshopFolderItems()
{
    // The count is the folder's entries ("." and ".." not counted); the scan stores the same.
    std::vector<std::string> names;
    return listFolder(workshopFolder(), names) ? static_cast<int>(names.size()) : -1;
}

void scanWorkshopLevels()
{
    WorkshopState& s = state();
    unmountWorkshopArchives();
    s.levels.clear();
    s.itemCount = 0;
    s.sorted = false;

    const std::string folder = workshopFolder();
    std::vector<std::string> names;
    if (!listFolder(folder, names))
        return;
    s.itemCount = static_cast<int>(names.size());
    std::error_code error;
    const fs::path canonicalFolder = fs::canonical(folder, error);
    if (error)
        return;

    irr::io::IFileSystem* files = fileSystem();
    std::vector<WorkshopArchive*> opened;
    for (const std::string& name : names) {
        if (!isArchiveName(name))
            continue;
        const std::string path = regularFileInside(name, canonicalFolder);
        if (path.empty())
            continue;
        WorkshopArchive* archive = nullptr;
        s.levels.push_back(scanArchive(name, path, files, archive));
        opened.push_back(archive);
    }

    // Mount in list order; a level folder claimed twice is served by the first archive only.
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
        WorkshopEntry& entry = s.levels[i];
        WorkshopArchive* archive = opened[i];
        if (!archive)
            continue;
        const bool claimed = std::any_of(s.levels.begin(), s.levels.begin() + static_cast<std::ptrdiff_t>(i),
                                         [archive](const WorkshopEntry& earlier) {
                                             return sameFoldedNarrow(earlier.levelFolder, archive->getLevelFolder());
                                         });
        if (entry.archivePath.empty()) {
            // Settings without "ZipFilePath": listed, not mounted.
        } else if (claimed) {
            logFormat("Warning: workshop archive \"%s\" not mounted: its folder %s belongs to an earlier archive",
                      entry.filePath.c_str(), archive->getLevelFolder().c_str());
        } else if (files->addFileArchive(archive)) {
            // The file system takes over this reference (it does not grab; its remove drops).
            entry.archive = archive;
            entry.levelFolder = archive->getLevelFolder();
            continue;
        }
        archive->drop();
    }
}

void unmountWorkshopArchives()
{
    irr::io::IFileSystem* files = fileSystem();
    for (WorkshopEntry& entry : state().levels)
        unmount(entry, files);
}

void keepWorkshopArchive(const std::wstring& levelPath)
{
    irr::io::IFileSystem* files = fileSystem();
    for (WorkshopEntry& entry : state().levels) {
        const bool played = sameFolded(entry.levelFilePath, levelPath);
        if (entry.archive && !played)
            unmount(entry, files);
        else if (played)
            logConcatWide("Maintaining zip archive for level: ", levelPath.c_str());
    }
}

const WorkshopEntry* findWorkshopLevel(const std::wstring& levelPath)
{
    for (const WorkshopEntry& entry : state().levels)
        if (sameFolded(entry.levelFilePath, levelPath))
            return &entry;
    return nullptr;
}

const WorkshopEntry* findWorkshopLevel(const char* levelPath)
{
    return levelPath ? findWorkshopLevel(text::utf8ToWide(levelPath)) : nullptr;
}

std::wstring getWorkshopLevelTitle(const std::wstring& levelPath)
{
    const WorkshopEntry* entry = findWorkshopLevel(levelPath);
    return entry ? entry->title : std::wstring();
}

std::wstring getWorkshopLevelTitle(const char* levelPath)
{
    return levelPath ? getWorkshopLevelTitle(text::utf8ToWide(levelPath)) : std::wstring();
}

bool deleteWorkshopArchive(std::size_t index)
{
    std::vector<WorkshopEntry>& levels = state().levels;
    if (index >= levels.size()) {
        logFormat("Could not remove file %s.", "(no such entry)");
        return false;
    }
    WorkshopEntry& entry = levels[index];
    unmount(entry, fileSystem());
    const std::string& path = entry.filePath;

    // Only the scanned file: a regular ".zip" (not a link) directly inside the workshop folder.
    bool allowed = false;
    struct stat info
    {};
    std::error_code error;
    const std::string folder = workshopFolder();
    if (!path.empty() && !folder.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        const fs::path file(path);
        const fs::path canonicalFolder = fs::canonical(folder, error);
        const fs::path parent = error ? fs::path() : fs::canonical(file.parent_path(), error);
        const std::string extension = file.extension().string();
        allowed = !error && parent == canonicalFolder && sameFoldedNarrow(extension, ".zip");
    }
    if (!allowed || ::unlink(path.c_str()) != 0) {
        logFormat("Could not remove file %s.", path.empty() ? "(no file)" : path.c_str());
        return false;
    }
    return true;
}
