/*
 * Opens a zip of level files, has its directory checked once, and then serves single entries as
 * files in memory. WorkshopArchive::open validates its arguments and scans, and only then builds
 * the object, which takes over the descriptor and the entry list and indexes that list by folded
 * bare name. Requests by path and by list position both end in openEntry, which reads through
 * readInto and checks pictures before wrapping the bytes. The entry list does not change after
 * construction, so the positions in m_byBareName and the pointers from findBare hold for the
 * archive's life.
 */
#include "levels/WorkshopArchive.h"

#include "core/log/Log.h"

#include <IFileList.h>
#include <IFileSystem.h>
#include <IReadFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Expects the extension in lower case and without its dot, as workshopExtensionOf returns it;
// "PNG" would not match.
bool isPicture(const std::string& extension) { return extension == "png" || extension == "jpg" || extension == "jpeg"; }

// An entry's bytes as the engine reads them. Unlike the engine's memory file it refuses a seek
// before the start (a sniffer that seeks to "size - footer" of a short file would read in front
// of the bytes) as well as one past the end.
class EntryReadFile : public irr::io::IReadFile
{
public:
    EntryReadFile(std::string bytes, const irr::io::path& name) : m_bytes(std::move(bytes)), m_name(name) {}

    irr::s32 read(void* buffer, irr::u32 sizeToRead) override
    {
        // The position never passes the size, since seek refuses such targets and read advances by
        // count at most, so the subtraction cannot wrap. With 10 bytes and the position at 8, a
        // request for 5 copies 2 and the next one returns 0.
        const std::size_t count = std::min<std::size_t>(sizeToRead, m_bytes.size() - m_position);
        if (count > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return static_cast<irr::s32>(count);
    }
    bool seek(long finalPos, bool relativeMovement) override
    {
        // The sum is formed in a signed 64-bit type so that a move back past the start shows as
        // negative: from position 3, a relative move of -5 gives -2 and is refused. A target equal
        // to the size is accepted and leaves nothing to read.
        const long long target = (relativeMovement ? static_cast<long long>(m_position) : 0LL) + finalPos;
        if (target < 0 || static_cast<unsigned long long>(target) > m_bytes.size())
            return false;
        m_position = static_cast<std::size_t>(target);
        return true;
    }
    long getSize() const override { return static_cast<long>(m_bytes.size()); }
    long getPos() const override { return static_cast<long>(m_position); }
    const irr::io::path& getFileName() const override { return m_name; }

private:
    std::string m_bytes;
    std::size_t m_position = 0;
    irr::io::path m_name;
};

// Loops because pread may deliver less than asked: a request for 100 bytes that yields 60 goes on
// 60 bytes further with 40 left. End of file (0) and an error (-1) both fail the whole read, and
// out may then be partly filled.
bool readAt(int fd, std::uint64_t offset, void* out, std::size_t count)
{
    auto* bytes = static_cast<char*>(out);
    while (count > 0) {
        const ssize_t got = ::pread(fd, bytes, count, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

irr::io::IReadFile* createWorkshopReadFile(std::string bytes, const irr::io::path& name)
{
    return new EntryReadFile(std::move(bytes), name);
}

bool readWorkshopZipEntry(const WorkshopZipReader& read, const WorkshopZipEntry& entry, char* out, std::string& reason)
{
    // The sizes are narrowed to zlib's uInt counters further down, so larger ones are turned away
    // before a buffer is allocated for them.
    if (entry.size > INT_MAX || entry.compressedSize > INT_MAX) {
        reason = "an entry too large";
        return false;
    }
    if (entry.method == 0) {
        if (entry.compressedSize != entry.size) {
            reason = "an entry of the wrong size";
            return false;
        }
        if (entry.size > 0 && !read(entry.dataOffset, out, static_cast<std::size_t>(entry.size))) {
            reason = "an entry that cannot be read";
            return false;
        }
        return true;
    }
    if (entry.method != 8) {
        reason = "an entry neither stored nor deflated";
        return false;
    }
    std::vector<char> packed(static_cast<std::size_t>(entry.compressedSize));
    if (!packed.empty() && !read(entry.dataOffset, packed.data(), packed.size())) {
        reason = "an entry that cannot be read";
        return false;
    }
    z_stream stream{};
    // Negative window bits select raw deflate, because zip entries carry no zlib header or trailer
    // around their data.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        reason = "an entry that cannot be inflated";
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(entry.size);
    int result = inflate(&stream, Z_FINISH);
    // One spare byte after the declared size: a stream that goes on is caught, not cut short.
    char spare = 0;
    // A full output buffer leaves two cases open: the stream has only its end left to process, or
    // it holds more data. The second call tells them apart. For a declared size of 100, a stream
    // of exactly 100 bytes ends with total_out at 100, while a longer one fills the spare byte and
    // reaches 101.
    if (result != Z_STREAM_END && stream.avail_out == 0) {
        stream.next_out = reinterpret_cast<Bytef*>(&spare);
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
    }
    const bool whole = result == Z_STREAM_END && stream.total_out == entry.size;
    inflateEnd(&stream);
    if (!whole) {
        // A stream that ended at another length or ran over is a size mismatch; one that stopped
        // without reaching its end is an inflate failure.
        reason = result == Z_STREAM_END || stream.total_out > entry.size ? "an entry of the wrong size"
                                                                         : "an entry that cannot be inflated";
        return false;
    }
    return true;
}

bool readWorkshopZipEntry(const WorkshopZipReader& read, const WorkshopZipEntry& entry, std::string& bytes,
                          std::string& reason)
{
    bytes.clear();
    // Repeated here although the other overload tests it too, because the resize comes before that
    // call.
    if (entry.size > INT_MAX) {
        reason = "an entry too large";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(entry.size));
    if (!readWorkshopZipEntry(read, entry, bytes.data(), reason)) {
        bytes.clear();
        return false;
    }
    return true;
}

WorkshopArchive* WorkshopArchive::open(irr::io::IFileSystem* fileSystem, const std::string& absolutePath,
                                       const std::string& levelFolder, std::string& reason)
{
    reason.clear();
    // The folder must end in a slash because createAndOpenFile compares it as a prefix:
    // "Content/Workshop/a" would also match names under "Content/Workshop/ab/".
    if (!fileSystem || absolutePath.empty() || absolutePath[0] != '/' || levelFolder.empty()
        || levelFolder.back() != '/') {
        reason = "no absolute path";
        return nullptr;
    }
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; O_CLOEXEC
    // keeps the descriptor out of programs the process starts.
    const int fd = ::open(absolutePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        reason = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return nullptr;
    }
    struct stat info
    {};
    // Asked of the open descriptor rather than the path, so the answer and the size concern the
    // very file that is read later.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return nullptr;
    }
    std::vector<WorkshopZipEntry> entries;
    const WorkshopZipReader read = [fd](std::uint64_t offset, void* out, std::size_t count) {
        return readAt(fd, offset, out, count);
    };
    // The scan has set reason by the time it fails, so only the descriptor is left to release.
    if (!scanWorkshopZip(read, static_cast<std::uint64_t>(info.st_size), entries, reason)) {
        ::close(fd);
        return nullptr;
    }
    // From here the object owns the descriptor, and its destructor closes it.
    return new WorkshopArchive(fileSystem, fd, absolutePath, levelFolder, std::move(entries));
}

WorkshopArchive::WorkshopArchive(irr::io::IFileSystem* fileSystem, int fd, std::string filePath,
                                 std::string levelFolder, std::vector<WorkshopZipEntry> entries)
    : m_fileSystem(fileSystem), m_fd(fd), m_filePath(std::move(filePath)), m_levelFolder(std::move(levelFolder)),
      m_entries(std::move(entries))
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const std::string& name = m_entries[i].name;
        if (name.empty() || name.back() == '/' || name.back() == '\\')
            continue; // a folder record
        // An existing key is kept, so of "a/Map.irr" and "b/map.IRR" only the one earlier in the
        // directory can be found.
        m_byBareName.emplace(foldedWorkshopName(bareWorkshopName(name)), i);
    }
    // Listed under the level folder with the folder kept, so that the file system's existence
    // check finds "Content/Workshop/<stem>/Name" but never a bare name from elsewhere.
    m_fileList = m_fileSystem->createEmptyFileList(m_levelFolder.c_str(), true, false);
    // The ID, index + 1, leads createAndOpenFile(index) back to the entry, since sorting changes
    // the list positions. Names are listed in folded form because the map's key is used.
    for (const auto& [bare, index] : m_byBareName)
        if (isServedType(bare))
            m_fileList->addItem((m_levelFolder + bare).c_str(), 0,
                                static_cast<irr::u32>(std::min<std::uint64_t>(m_entries[index].size, UINT32_MAX)),
                                false, static_cast<irr::u32>(index + 1)); // 0 would mean "the list's count"
    m_fileList->sort();
}

WorkshopArchive::~WorkshopArchive()
{
    if (m_fileList)
        m_fileList->drop();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WorkshopArchive::isServedType(std::string_view name) { return isWorkshopServedType(name); }

// The name must come without folders, as it is folded here but not stripped. The result points
// into m_entries and is null for an unknown name.
const WorkshopZipEntry* WorkshopArchive::findBare(std::string_view bareName) const
{
    const auto found = m_byBareName.find(foldedWorkshopName(bareName));
    return found == m_byBareName.end() ? nullptr : &m_entries[found->second];
}

// The lock covers the read and the inflation; the warning is written after its release. After a
// failure the contents of out are not usable.
bool WorkshopArchive::readInto(const WorkshopZipEntry& entry, char* out)
{
    std::string reason;
    bool done = false;
    {
        const std::lock_guard<std::mutex> lock(m_readLock);
        const int fd = m_fd;
        const WorkshopZipReader read = [fd](std::uint64_t offset, void* to, std::size_t count) {
            return readAt(fd, offset, to, count);
        };
        done = readWorkshopZipEntry(read, entry, out, reason);
    }
    if (!done)
        logFormat("Warning: workshop archive \"%s\": \"%s\" not read: %s", m_filePath.c_str(), entry.name.c_str(),
                  reason.c_str());
    return done;
}

// Asks neither isServedType nor the picture check, so the caller gets the bytes as they are. The
// string is left empty on failure.
bool WorkshopArchive::readEntry(std::string_view bareName, std::string& bytes)
{
    bytes.clear();
    const WorkshopZipEntry* entry = findBare(bareName);
    if (!entry)
        return false;
    bytes.resize(static_cast<std::size_t>(entry->size));
    if (!readInto(*entry, bytes.data())) {
        bytes.clear();
        return false;
    }
    return true;
}

irr::io::IReadFile* WorkshopArchive::openEntry(const WorkshopZipEntry& entry, const irr::io::path& name)
{
    std::string bytes(static_cast<std::size_t>(entry.size), '\0');
    if (!readInto(entry, bytes.data()))
        return nullptr;
    // A picture reaches the engine's loaders only when it is whole: one that fails its own
    // loader would be offered to every other loader of the engine in turn.
    std::string reason;
    // The extension only decides whether to check; the kind comes from the bytes. A PNG stored as
    // "a.jpg" therefore passes, while text stored as "a.png" does not.
    if (isPicture(workshopExtensionOf(entry.name)) && checkWorkshopPicture(bytes, reason) == WorkshopPicture::None) {
        logFormat("Warning: workshop archive \"%s\": picture \"%s\" refused: %s", m_filePath.c_str(),
                  entry.name.c_str(), reason.c_str());
        return nullptr;
    }
    return createWorkshopReadFile(std::move(bytes), name);
}

// Brings the request to forward slashes, strips leading "./" and demands the level folder as a
// prefix. With the folder "Content/Workshop/Cave/", the request
// "./content/workshop/cave/maps/A.irr" leaves "maps/A.irr" and looks up "a.irr", so subfolders in
// the request need not match those in the archive.
irr::io::IReadFile* WorkshopArchive::createAndOpenFile(const irr::io::path& filename)
{
    std::string name(filename.c_str(), filename.size());
    std::replace(name.begin(), name.end(), '\\', '/');
    while (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    if (name.size() <= m_levelFolder.size()
        || foldedWorkshopName(name.substr(0, m_levelFolder.size())) != foldedWorkshopName(m_levelFolder))
        return nullptr;
    const std::string_view rest = std::string_view(name).substr(m_levelFolder.size());
    // A plain substring test, so "a..b.irr" is refused as well as "../a.irr".
    if (rest.find("..") != std::string_view::npos || !isServedType(rest))
        return nullptr;
    const WorkshopZipEntry* entry = findBare(bareWorkshopName(rest));
    return entry ? openEntry(*entry, filename) : nullptr;
}

irr::io::IReadFile* WorkshopArchive::createAndOpenFile(irr::u32 index)
{
    if (!m_fileList || index >= m_fileList->getFileCount())
        return nullptr;
    // An ID of 0 wraps to the largest unsigned value and is stopped by the range check below.
    const irr::u32 entryIndex = m_fileList->getID(index) - 1;
    if (entryIndex >= m_entries.size())
        return nullptr;
    return openEntry(m_entries[entryIndex], m_fileList->getFullFileName(index));
}

const irr::io::IFileList* WorkshopArchive::getFileList() const { return m_fileList; }
