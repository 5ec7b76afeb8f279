/*
 * Answers questions about paths, lists and creates folders, and reads and writes whole files.
 * Existence checks and listings go through the engine's file system, so they depend on the device,
 * while deleting, creating folders and writing go straight to the disk. The path checks work on
 * text alone, and whole-file reads pass a disk check and a size limit before any buffer is sized.
 */
#include "core/util/FileUtils.h"

#include "core/DeviceAccess.h"
#include "core/attributes/TextCodec.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"

#include <IFileList.h>
#include <IFileSystem.h>
#include <IReadFile.h>
#include <IrrlichtDevice.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

using namespace irr;

namespace {

// The pointer is borrowed from the device: don't drop it or keep it past the device's life.
io::IFileSystem* currentFileSystem()
{
    IrrlichtDevice* device = getGameDevice();
    return device ? device->getFileSystem() : nullptr;
}

// Paths are UTF-8 in narrow text; wide text holds one code point per character.
core::stringw widen(const core::stringc& text) { return text::toStringW(text.c_str()); }
core::stringc narrow(const core::stringw& text) { return text::toStringC(text.c_str()); }

bool isSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

s32 lastSeparator(const core::stringw& path)
{
    for (s32 i = static_cast<s32>(path.size()) - 1; i >= 0; --i)
        if (isSeparator(path[i]))
            return i;
    return -1;
}

void collectFrom(io::IFileSystem* fs, const io::path& workingDir, const core::stringw& folder,
                 core::array<core::stringw>& files, bool recurse)
{
    const io::path folderNarrow = narrow(folder);
    if (!fs->changeWorkingDirectoryTo(workingDir + "/" + folderNarrow)) {
        fs->changeWorkingDirectoryTo(workingDir);
        return;
    }
    io::IFileList* list = fs->createFileList();
    if (!list) {
        fs->changeWorkingDirectoryTo(workingDir);
        return;
    }
    core::array<core::stringw> ownFiles;
    core::array<core::stringw> subFolders;
    for (u32 i = 0; i < list->getFileCount(); ++i) {
        const io::path& name = list->getFileName(i);
        if (name == "." || name == "..")
            continue;
        core::stringw joined = folder;
        joined += widen(name);
        // The list knows what each entry is; a folder may have a dot in its name and a file
        // may have none.
        if (list->isDirectory(i))
            subFolders.push_back(joined);
        else
            ownFiles.push_back(joined);
    }
    // Dropped only after the loop, as name refers into the list; the joined paths are copies.
    list->drop();
    fs->changeWorkingDirectoryTo(workingDir);

    if (recurse)
        for (u32 i = 0; i < subFolders.size(); ++i)
            collectFrom(fs, workingDir, subFolders[i] + L"/", files, recurse);
    for (u32 i = 0; i < ownFiles.size(); ++i)
        files.push_back(ownFiles[i]);
}

// Through the pool's lock and its remembered answers while the pool exists, so that job
// threads never reach the engine's file system unguarded.
bool existsThroughEngine(const core::stringc& path)
{
    if (WorkerPool* pool = WorkerPool::getInstance())
        return pool->fileExists(widen(path));
    io::IFileSystem* fs = currentFileSystem();
    // Without a device nothing can be checked, and the path counts as existing. Callers that need
    // a no in that case use fileExistsIfDevice.
    if (!fs)
        return true;
    return fs->existFile(path.c_str());
}

} // namespace

// Results are appended, so what files already holds stays. The walk moves the engine's working
// directory, so nothing may resolve relative paths through it until the last line has put it back.
void collectFilesRecursive(const core::stringw& folder, core::array<core::stringw>& files, bool recurse)
{
    io::IFileSystem* fs = currentFileSystem();
    if (!fs)
        return;
    const io::path workingDir = fs->getWorkingDirectory();
    collectFrom(fs, workingDir, folder, files, recurse);
    fs->changeWorkingDirectoryTo(workingDir);
}

// Creates the folders of a path one level at a time, as mkdir makes only the last component. The
// first component is taken as existing and only starts the prefix: "saves/a\b" makes "saves/a" and
// then "saves/a/b". The last piece is made a folder too, so pass a folder path, not a file's.
// Results of mkdir are not reported; a folder that already exists simply stays.
void createDirectories(const core::stringc& path)
{
    std::string text(path.c_str());
    for (char& c : text)
        if (c == '\\')
            c = '/';
    const bool absolute = !text.empty() && text[0] == '/';
    std::string prefix;
    bool first = true;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('/', pos);
        if (end == std::string::npos)
            end = text.size();
        // Empty pieces from a leading, doubled or trailing separator are skipped.
        if (end > pos) {
            const std::string piece = text.substr(pos, end - pos);
            if (first) {
                prefix = absolute ? "/" + piece : piece;
                first = false;
            } else {
                prefix += "/" + piece;
                ::mkdir(prefix.c_str(), 0755);
            }
        }
        pos = end + 1;
    }
}

bool fileExists(const core::stringc& path) { return existsThroughEngine(path); }

bool fileExistsIfDevice(const core::stringc& path)
{
    if (!getGameDevice())
        return false;
    return fileExists(path);
}

bool deleteFile(const core::stringw& path) { return std::remove(narrow(path).c_str()) == 0; }

// Cuts the folder, then the last extension only: "maps/house.old.irr" becomes "house.old". The
// folder goes first, so that a dot in a folder name is not taken for the extension. The second
// argument of subString is a length, which the string clips at its end.
core::stringw getFileBaseName(const core::stringw& path)
{
    const s32 slash = lastSeparator(path);
    core::stringw name = slash > 0 ? path.subString(static_cast<u32>(slash + 1), path.size()) : path;
    const s32 dot = name.findLast(L'.');
    if (dot >= 0)
        name = name.subString(0, static_cast<u32>(dot));
    return name;
}

core::stringc getFileBaseNameNarrow(const core::stringc& path) { return narrow(getFileBaseName(widen(path))); }

// Keeps the separator at the end, so a file name can be appended directly: "maps/house.irr" gives
// "maps/". A path without a separator gives an empty text.
core::stringc getFolderNarrow(const core::stringw& path)
{
    const s32 slash = lastSeparator(path);
    if (slash <= 0)
        return core::stringc();
    return narrow(path.subString(0, static_cast<u32>(slash + 1)));
}

// Stricter than hasParentComponent: two dots in a row are refused anywhere, so "a..b" fails here
// but passes there.
bool isPlainPathName(const char* name)
{
    if (!name || !*name)
        return false;
    return !std::strpbrk(name, "/\\:") && !std::strstr(name, "..");
}

// Changes the path only when it has a '/' and at least one character between that and the last
// dot. For "maps/house.irr" the slash is at 4 and the dot at 10, so 5 characters from 5 on remain:
// "house".
void stripFolderAndExtension(core::stringc& path)
{
    const s32 slash = path.findLast('/');
    const s32 dot = path.findLast('.');
    if (slash < 0 || dot <= slash + 1)
        return;
    path = path.subString(static_cast<u32>(slash + 1), static_cast<u32>(dot - slash - 1));
}

// Tries the name with "Low" before the extension, "tree.png" becoming "treeLow.png", and replaces
// the path only when that candidate is reported as existing.
bool selectLowDetailVariant(core::stringc& path)
{
    const s32 dot = path.findLast('.');
    core::stringc base = dot >= 0 ? path.subString(0, static_cast<u32>(dot)) : path;
    const core::stringc extension = dot >= 0 ? path.subString(static_cast<u32>(dot), path.size()) : core::stringc();
    const core::stringc candidate = base + "Low" + extension;
    if (!existsThroughEngine(candidate))
        return false;
    path = candidate;
    return true;
}

// Compares whole components, with either separator: "a/../b" and "a\.." match, "a/..b" does not.
// The loop runs while pos equals the size, so an empty last component is looked at too.
bool hasParentComponent(std::string_view path)
{
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find_first_of("/\\", pos);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(pos, end - pos) == "..")
            return true;
        pos = end + 1;
    }
    return false;
}

// An empty path names nothing to load and is allowed without a warning. The first rule that
// matches supplies the logged reason. A non-null userFolder lifts only the "Content/" rule;
// absolute paths, colons and ".." stay refused. The bare folder "Content/" has 8 characters and is
// refused, as something must follow it.
bool isAllowedContentPath(const char* path, const char* sourceFile, const char* attributeName, const char* userFolder)
{
    if (!path || !*path)
        return true;
    // Read in place, '\\' taken as '/': a path checked every frame allocates nothing.
    const std::string_view text(path);
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    const char* reason = nullptr;
    if (isSeparator(text[0]))
        reason = "absolute path";
    else if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
        reason = "drive letter";
    else if (text.find(':') != std::string_view::npos)
        reason = "':' in path";
    else if (hasParentComponent(text))
        reason = "'..' in path";
    // A user-made level's own paths resolve inside its folder, which a relative path without
    // ".." cannot leave. "Content/" is compared as written: on Linux "content/" is another
    // folder.
    if (!reason && !userFolder && !(text.size() > 8 && text.substr(0, 7) == "Content" && isSeparator(text[7])))
        reason = "outside Content/";
    if (!reason)
        return true;
    logFormat("Warning: \"%s\": path \"%s\" of \"%s\" refused (%s); not loaded.", sourceFile ? sourceFile : "", path,
              attributeName ? attributeName : "", reason);
    return false;
}

// Writes a temporary file beside the target and renames it over the target once all bytes are on
// disk. Until the rename the old file stays whole, so a failure or crash midway doesn't leave a
// half-written save in its place. Both names share a folder because rename cannot cross file
// systems.
bool writeFileAtomically(const std::string& path, const std::string& bytes, const char* what)
{
    // Writes are rare and short; taking them one at a time lets two saves of one file (a job's
    // and the shutdown's) share the per-process temporary name without meeting in it.
    static std::mutex writeMutex;
    std::lock_guard<std::mutex> lock(writeMutex);
    const std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
    if (!what)
        what = "file";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        logFormat("ERROR: Could not write %s %s: %s", what, path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Each call stands left of the &&, so it runs even after an earlier failure; fclose in
    // particular must run to release the file.
    ok = (std::fflush(file) == 0) && ok;
    ok = (fsync(fileno(file)) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        // Saved first, since logging and removing the temporary file may change errno.
        const int error = errno;
        logFormat("ERROR: Could not write %s %s: %s", what, path.c_str(), error ? std::strerror(error) : "short write");
        std::remove(temp.c_str());
    }
    return ok;
}

namespace {

// Empty when the path may be read; otherwise why not. A path that does not exist on disk at
// all is left to the caller (the engine may find it in an archive).
const char* refusalOnDisk(const char* path, bool mustExist)
{
    struct stat info
    {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(path, &info) != 0)
        return mustExist ? "it does not exist or cannot be reached" : nullptr;
    if (S_ISDIR(info.st_mode))
        return "it is a folder, not a file";
    if (!S_ISREG(info.st_mode))
        return "it is not a regular file";
    return nullptr;
}

} // namespace

// On failure bytes is empty, never partly filled. The kind of file is checked before fopen,
// because on Linux a folder can be opened for reading and opening a pipe can block.
bool readWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes, const char* what)
{
    bytes.clear();
    if (const char* why = refusalOnDisk(path.c_str(), true)) {
        logFormat("ERROR: Could not read %s \"%s\": %s.", what, path.c_str(), why);
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        logFormat("ERROR: Could not open %s \"%s\": %s.", what, path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    // The limit is tested before the resize, so an oversized file costs no memory; exactly
    // maxBytes is still accepted.
    if (size < 0 || static_cast<unsigned long>(size) > maxBytes) {
        if (size >= 0)
            logFormat("ERROR: %s \"%s\" is too large to read (%ld bytes, at most %zu).", what, path.c_str(), size,
                      maxBytes);
        else
            logFormat("ERROR: Could not read %s \"%s\".", what, path.c_str());
        std::fclose(file);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    ok = std::fseek(file, 0, SEEK_SET) == 0
         && (size == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
    if (!ok) {
        logFormat("ERROR: Could not read %s \"%s\" in full.", what, path.c_str());
        bytes.clear();
    }
    return ok;
}

// The same contract for a file the engine has opened, which stays the caller's to drop. A null
// file fails without a log line. Its name may exist only inside an archive, so absence from the
// disk is no refusal here.
bool readWholeFile(io::IReadFile* file, std::string& bytes, std::size_t maxBytes, const char* what)
{
    bytes.clear();
    if (!file)
        return false;
    const char* name = file->getFileName().c_str();
    if (const char* why = refusalOnDisk(name, false)) {
        logFormat("ERROR: Could not read %s \"%s\": %s.", what, name, why);
        return false;
    }
    const long size = file->getSize();
    if (size < 0 || static_cast<unsigned long>(size) > maxBytes) {
        logFormat("ERROR: %s \"%s\" is too large to read (%ld bytes, at most %zu).", what, name, size, maxBytes);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // The caller may have read part of the file already; the whole content is wanted from its
    // start.
    file->seek(0);
    if (size > 0 && file->read(bytes.data(), static_cast<u32>(size)) != static_cast<s32>(size)) {
        logFormat("ERROR: Could not read %s \"%s\" in full.", what, name);
        bytes.clear();
        return false;
    }
    return true;
}
