#include "levels/WorkshopZip.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 65535;
// A directory larger than this names more than any level needs.
constexpr std::uint64_t kMaxDirectorySize = 64ull << 20;
// Encrypted data (bit 0), strong encryption (bit 6) and a masked directory (bit 13).
constexpr std::uint16_t kEncryptionFlags = 0x0001 | 0x0040 | 0x2000;
constexpr std::uint32_t kMaxPreviewSide = 4096;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
           | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }

std::uint32_t be32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
           | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

bool refuse(std::string& reason, const char* why)
{
    reason = why;
    return false;
}

// Where the end record starts: the last signature whose record and comment fit the file.
bool findEndRecord(const WorkshopZipReader& read, std::uint64_t fileSize, std::uint64_t& position,
                   unsigned char (&record)[kEndSize])
{
    if (fileSize < kEndSize)
        return false;
    const std::uint64_t tail = std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(tail));
    if (!read(fileSize - tail, bytes.data(), bytes.size()))
        return false;
    for (std::size_t i = bytes.size() - kEndSize + 1; i-- > 0;) {
        if (le32(&bytes[i]) != kEndSignature)
            continue;
        const std::uint64_t comment = le16(&bytes[i + 20]);
        if (i + kEndSize + comment > bytes.size())
            continue;
        position = fileSize - tail + i;
        std::memcpy(record, &bytes[i], kEndSize);
        return true;
    }
    return false;
}

bool scanDirectory(const WorkshopZipReader& read, std::uint64_t fileSize, std::vector<WorkshopZipEntry>& entries,
                   std::string& reason, const WorkshopZipLimits& limits)
{
    reason.clear();
    std::uint64_t endPosition = 0;
    unsigned char end[kEndSize];
    if (!read || !findEndRecord(read, fileSize, endPosition, end))
        return refuse(reason, "no zip directory");
    const std::uint16_t disk = le16(end + 4), directoryDisk = le16(end + 6);
    const std::uint16_t diskEntries = le16(end + 8), totalEntries = le16(end + 10);
    const std::uint32_t directorySize = le32(end + 12), directoryOffset = le32(end + 16);
    if (diskEntries == 0xFFFF || totalEntries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return refuse(reason, "a zip64 archive");
    if (disk != 0 || directoryDisk != 0 || diskEntries != totalEntries)
        return refuse(reason, "an archive split over several files");
    if (totalEntries > limits.maxEntries)
        return refuse(reason, "too many entries");
    if (static_cast<std::uint64_t>(directoryOffset) + directorySize > endPosition)
        return refuse(reason, "a directory outside the file");
    if (directorySize > kMaxDirectorySize)
        return refuse(reason, "a directory too large");

    std::vector<unsigned char> directory(directorySize);
    if (directorySize > 0 && !read(directoryOffset, directory.data(), directory.size()))
        return refuse(reason, "a directory that cannot be read");

    std::uint64_t total = 0;
    std::size_t at = 0;
    entries.reserve(totalEntries);
    for (std::uint32_t index = 0; index < totalEntries; ++index) {
        if (at + kCentralSize > directory.size() || le32(&directory[at]) != kCentralSignature)
            return refuse(reason, "a cut directory");
        const unsigned char* header = &directory[at];
        const std::uint16_t flags = le16(header + 8);
        const std::uint16_t method = le16(header + 10);
        const std::uint32_t compressed = le32(header + 20), size = le32(header + 24);
        const std::size_t nameLength = le16(header + 28), extraLength = le16(header + 30);
        const std::size_t commentLength = le16(header + 32);
        const std::uint32_t localOffset = le32(header + 42);
        const std::size_t recordSize = kCentralSize + nameLength + extraLength + commentLength;
        if (at + recordSize > directory.size())
            return refuse(reason, "a cut directory");
        if (flags & kEncryptionFlags)
            return refuse(reason, "an encrypted entry");
        if (method != 0 && method != 8)
            return refuse(reason, "an entry neither stored nor deflated");
        if (compressed > limits.maxEntrySize || size > limits.maxEntrySize)
            return refuse(reason, "an entry too large");
        if (method == 0 && compressed != size)
            return refuse(reason, "a stored entry whose sizes differ");
        total += size;
        if (total > limits.maxTotalSize)
            return refuse(reason, "entries too large together");
        if (static_cast<std::uint64_t>(localOffset) + kLocalSize > directoryOffset)
            return refuse(reason, "an entry outside the file");

        unsigned char local[kLocalSize];
        if (!read(localOffset, local, sizeof local) || le32(local) != kLocalSignature)
            return refuse(reason, "an entry without its local header");
        if (le16(local + 6) & kEncryptionFlags)
            return refuse(reason, "an encrypted entry");
        const std::uint64_t dataOffset =
            static_cast<std::uint64_t>(localOffset) + kLocalSize + le16(local + 26) + le16(local + 28);
        if (dataOffset + compressed > directoryOffset)
            return refuse(reason, "an entry outside the file");

        WorkshopZipEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(header + kCentralSize), nameLength);
        entry.method = method;
        entry.compressedSize = compressed;
        entry.size = size;
        entry.dataOffset = dataOffset;
        entries.push_back(std::move(entry));
        at += recordSize;
    }
    return true;
}

} // namespace

bool scanWorkshopZip(const WorkshopZipReader& read, std::uint64_t fileSize, std::vector<WorkshopZipEntry>& entries,
                     std::string& reason, const WorkshopZipLimits& limits)
{
    entries.clear();
    if (scanDirectory(read, fileSize, entries, reason, limits))
        return true;
    // A refusal late in the directory leaves no half list behind.
    entries.clear();
    return false;
}

bool scanWorkshopZipBytes(std::string_view bytes, std::vector<WorkshopZipEntry>& entries, std::string& reason,
                          const WorkshopZipLimits& limits)
{
    const WorkshopZipReader read = [bytes](std::uint64_t offset, void* out, std::size_t count) {
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        std::memcpy(out, bytes.data() + offset, count);
        return true;
    };
    return scanWorkshopZip(read, bytes.size(), entries, reason, limits);
}

bool readPreviewImageSize(std::string_view header, std::uint32_t& width, std::uint32_t& height)
{
    const auto* p = reinterpret_cast<const unsigned char*>(header.data());
    const std::size_t n = header.size();
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n >= 24 && std::memcmp(p, kPng, 8) == 0) {
        if (std::memcmp(p + 12, "IHDR", 4) != 0)
            return false;
        width = be32(p + 16);
        height = be32(p + 20);
        return true;
    }
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    std::size_t at = 2;
    while (at + 1 < n) {
        if (p[at] != 0xFF)
            return false;
        while (at < n && p[at] == 0xFF)
            ++at;
        if (at >= n)
            return false;
        const unsigned char marker = p[at++];
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9 || marker == 0xDA || at + 2 > n)
            return false;
        const std::uint32_t length = be16(p + at);
        if (length < 2)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7 || at + 7 > n)
                return false;
            height = be16(p + at + 3);
            width = be16(p + at + 5);
            return true;
        }
        at += length;
    }
    return false;
}

bool isAcceptedPreviewImage(std::string_view header)
{
    std::uint32_t width = 0, height = 0;
    return readPreviewImageSize(header, width, height) && width > 0 && height > 0 && width <= kMaxPreviewSide
           && height <= kMaxPreviewSide;
}

bool workshopTitleLess(const std::wstring& a, const std::wstring& b)
{
    auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const wchar_t x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}
