/*
 * Checks zip directories and whole picture files before they are put to use, and holds the name
 * rules that go with them. scanWorkshopZip reads the end record, then the central directory, then
 * each entry's local header through a reader callback, and yields a list only if every record
 * passes. checkWorkshopPicture chooses the PNG or JPEG walk by the first bytes and follows the
 * structure up to the end marker or chunk; for a PNG the pixel data is also inflated and counted.
 * No state is kept between calls.
 */
#include "levels/WorkshopZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

// The signatures are written as le32 reads them: the file bytes 'P', 'K', 5, 6 become 0x06054b50.
// The sizes below cover the fixed part of each record, before its name, extra field and comment.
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

// Built from single bytes, so neither the machine's byte order nor alignment matters. The caller
// must have made sure that the bytes are there; this holds for the three readers below too.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t le32(const unsigned char* p)
{
    // Each byte is widened to unsigned before its shift, because a plain int shifted by 24 could
    // run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
           | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// PNG and JPEG store the high byte first: 0x01 0x00 is 256 here and would be 1 in le16.
std::uint32_t be16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] << 8 | p[1]); }

std::uint32_t be32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
           | static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// The result is always false, so a check can set its message and fail in one return statement,
// also behind an "||".
bool refuse(std::string& reason, const char* why)
{
    reason = why;
    return false;
}

// An entry's name as a log line may show it: quoted, control characters replaced, cut short.
std::string shownName(std::string_view name)
{
    constexpr std::size_t kShown = 200;
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A quote inside the name is replaced too, or it would seem to end the quoted text. Bytes
        // from 0x80 up are kept, which leaves UTF-8 names legible.
        out += c < 0x20 || c == 0x7F || c == '"' ? '?' : static_cast<char>(c);
    }
    if (name.size() > kShown)
        out += "...";
    return out + "\"";
}

bool refuseEntry(std::string& reason, const char* why, std::string_view name)
{
    reason = std::string(why) + ": " + shownName(name);
    return false;
}

// The kind an entry's cap names in the log line.
const char* kindOf(std::string_view name)
{
    // The groups follow workshopEntryCap. A type given its own cap there needs its wording here,
    // or the message would pair the number with the wrong kind.
    const std::string extension = workshopExtensionOf(name);
    if (foldedWorkshopName(bareWorkshopName(name)) == "workshopsettings.xml")
        return "settings";
    if (extension == "irr" || extension == "irrblvl")
        return "a level";
    if (extension == "png" || extension == "jpg" || extension == "jpeg")
        return "a picture";
    if (extension == "xml")
        return "an XML file";
    if (extension == "dds")
        return "a texture";
    if (extension == "objcache" || extension == "xcache" || extension == "daecache")
        return "a mesh cache";
    if (extension == "bank")
        return "a sound bank";
    return "an entry";
}

// Where the end record starts: the last signature whose record and comment fit the file.
bool findEndRecord(const WorkshopZipReader& read, std::uint64_t fileSize, std::uint64_t& position,
                   unsigned char (&record)[kEndSize])
{
    if (fileSize < kEndSize)
        return false;
    // Only a comment of at most 65535 bytes may follow the record, so the last 22 + 65535 = 65557
    // bytes are enough to find it.
    const std::uint64_t tail = std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(tail));
    if (!read(fileSize - tail, bytes.data(), bytes.size()))
        return false;
    // Walks back from the last offset at which a whole record fits. For a tail of exactly 22
    // bytes, i starts at 1 and the body sees only 0.
    for (std::size_t i = bytes.size() - kEndSize + 1; i-- > 0;) {
        if (le32(&bytes[i]) != kEndSignature)
            continue;
        const std::uint64_t comment = le16(&bytes[i + 20]);
        // The signature's bytes may also occur by chance, for instance inside the comment; such a
        // place is passed over when the comment length it implies runs past the file.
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
    // All-ones fields are the zip64 marks for values kept in a separate 64-bit record. Taken
    // literally they would be wrong counts and offsets.
    if (diskEntries == 0xFFFF || totalEntries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return refuse(reason, "a zip64 archive");
    if (disk != 0 || directoryDisk != 0 || diskEntries != totalEntries)
        return refuse(reason, "an archive split over several files");
    if (totalEntries > limits.maxEntries)
        return refuse(reason, "too many entries");
    // Widened before the addition, as 0xFFFFFF00 + 0x200 would wrap to 0x100 in 32 bits and seem
    // to fit.
    if (static_cast<std::uint64_t>(directoryOffset) + directorySize > endPosition)
        return refuse(reason, "a directory outside the file");
    if (directorySize > kMaxDirectorySize)
        return refuse(reason, "a directory too large");

    // Allocated only once the size is known to fit the file and the directory limit.
    std::vector<unsigned char> directory(directorySize);
    if (directorySize > 0 && !read(directoryOffset, directory.data(), directory.size()))
        return refuse(reason, "a directory that cannot be read");

    // Sums of the declared sizes, over all entries and over the served types alone. Fewer than
    // 65535 entries with 32-bit sizes cannot overflow them.
    std::uint64_t total = 0, served = 0;
    std::size_t at = 0;
    entries.reserve(totalEntries);
    for (std::uint32_t index = 0; index < totalEntries; ++index) {
        // The length test has to come first, since the fixed fields are read straight from the
        // buffer. The position never passes the directory's size, because a record is checked to
        // fit before it is stepped over.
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
        // A view into the directory buffer, which is gone after the scan; the entry therefore
        // takes a copy below.
        const std::string_view name(reinterpret_cast<const char*>(header + kCentralSize), nameLength);
        if (flags & kEncryptionFlags)
            return refuseEntry(reason, "an encrypted entry", name);
        if (method != 0 && method != 8)
            return refuseEntry(reason, "an entry neither stored nor deflated", name);
        // The compressed size faces the cap as well, because readWorkshopZipEntry loads the packed
        // bytes whole before inflating them.
        const std::uint64_t cap = workshopEntryCap(name, limits);
        if (compressed > cap || size > cap) {
            refuseEntry(reason, "an entry too large", name);
            reason += " inflates to " + std::to_string(std::max(compressed, size)) + " bytes, " + kindOf(name)
                      + " at most " + std::to_string(cap);
            return false;
        }
        if (method == 0 && compressed != size)
            return refuseEntry(reason, "a stored entry whose sizes differ", name);
        // Entries up to ratioFloor are exempt whatever their ratio. The division rounds down: if
        // maxRatio were 100, then above the floor 100 bytes inflating to 9999 would give 99 and
        // pass, and 10050 would give 100 and be refused. A compressed size of 0 counts as 1 to
        // avoid dividing by zero.
        if (size > limits.ratioFloor && size / std::max<std::uint64_t>(compressed, 1) >= limits.maxRatio) {
            refuseEntry(reason, "an entry packed too tightly", name);
            reason += " inflates " + std::to_string(compressed) + " bytes to " + std::to_string(size);
            return false;
        }
        total += size;
        if (total > limits.maxTotalSize)
            return refuseEntry(reason, "entries too large together", name);
        // Types that are not served count towards the overall total only.
        if (isWorkshopServedType(name)) {
            served += size;
            if (served > limits.maxServedTotal)
                return refuseEntry(reason, "entries too large together", name);
        }
        // Entries must lie before the directory. The fixed part of the local header is placed
        // first, so that it can be read at all; the data follows once its start is known.
        if (static_cast<std::uint64_t>(localOffset) + kLocalSize > directoryOffset)
            return refuseEntry(reason, "an entry outside the file", name);

        unsigned char local[kLocalSize];
        if (!read(localOffset, local, sizeof local) || le32(local) != kLocalSignature)
            return refuseEntry(reason, "an entry without its local header", name);
        // The local header has flags of its own, which need not agree with those of the directory.
        if (le16(local + 6) & kEncryptionFlags)
            return refuseEntry(reason, "an encrypted entry", name);
        // The name and extra field of the local header may differ in length from the directory's
        // copy, so the lengths are taken from here. A header at 100 with a 9-byte name and a
        // 28-byte extra field puts the data at 100 + 30 + 9 + 28 = 167.
        const std::uint64_t dataOffset =
            static_cast<std::uint64_t>(localOffset) + kLocalSize + le16(local + 26) + le16(local + 28);
        if (dataOffset + compressed > directoryOffset)
            return refuseEntry(reason, "an entry outside the file", name);

        // Sizes and method come from the directory, the values checked above; those in the local
        // header are not consulted.
        WorkshopZipEntry entry;
        entry.name.assign(name);
        entry.method = method;
        entry.compressedSize = compressed;
        entry.size = size;
        entry.localOffset = localOffset;
        entry.dataOffset = dataOffset;
        entries.push_back(std::move(entry));
        at += recordSize;
    }

    // Each entry owns its local header and bytes: records that share bytes would let one
    // small stretch of the file inflate once for every record naming it.
    std::vector<const WorkshopZipEntry*> byOffset;
    byOffset.reserve(entries.size());
    for (const WorkshopZipEntry& entry : entries)
        byOffset.push_back(&entry);
    // Sorted through pointers so that entries keeps the directory's order, on which
    // WorkshopArchive relies when the first of two equal bare names wins.
    std::sort(byOffset.begin(), byOffset.end(),
              [](const WorkshopZipEntry* a, const WorkshopZipEntry* b) { return a->localOffset < b->localOffset; });
    for (std::size_t i = 1; i < byOffset.size(); ++i) {
        const WorkshopZipEntry& before = *byOffset[i - 1];
        // Touching is allowed: data ending at 500 may be followed by a header at 500, but not by
        // one at 499. Two records with the same local offset fail even when both are empty, since
        // data starts at least 30 bytes after its header. Comparing neighbours is enough because
        // the list is sorted.
        if (before.dataOffset + before.compressedSize > byOffset[i]->localOffset) {
            refuseEntry(reason, "an entry overlapping another", byOffset[i]->name);
            reason += " shares bytes with " + shownName(before.name);
            return false;
        }
    }
    return true;
}

} // namespace

std::uint64_t workshopEntryCap(std::string_view name, const WorkshopZipLimits& limits)
{
    const std::string extension = workshopExtensionOf(name);
    std::uint64_t cap = limits.maxEntrySize;
    // The settings file is tested by its full name first; its extension would otherwise give it
    // the general XML cap.
    if (foldedWorkshopName(bareWorkshopName(name)) == "workshopsettings.xml")
        cap = kWorkshopSettingsCap;
    else if (extension == "irr" || extension == "irrblvl")
        cap = kWorkshopLevelCap;
    else if (extension == "png" || extension == "jpg" || extension == "jpeg")
        cap = kWorkshopPictureCap;
    else if (extension == "xml")
        cap = kWorkshopXmlCap;
    else if (extension == "dds")
        cap = kWorkshopTextureCap;
    else if (extension == "objcache" || extension == "xcache" || extension == "daecache")
        cap = kWorkshopMeshCap;
    else if (extension == "bank")
        cap = kWorkshopBankCap;
    // The limits can lower the cap of a kind but never raise it. Extensions without a cap of their
    // own get maxEntrySize.
    return std::min(cap, limits.maxEntrySize);
}

// The list holds the same extensions that have a cap by kind in workshopEntryCap. A name without a
// dot has an empty extension and is not served.
bool isWorkshopServedType(std::string_view name)
{
    static const char* const kServed[] = {"irr",      "irrblvl", "xml", "dds", "objcache", "xcache",
                                          "daecache", "bank",    "png", "jpg", "jpeg"};
    const std::string extension = workshopExtensionOf(name);
    return std::any_of(std::begin(kServed), std::end(kServed),
                       [&extension](const char* served) { return extension == served; });
}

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
        // Subtracts after the offset test, so no sum can wrap: of 100 bytes, 20 from offset 90
        // compares 20 with the 10 that are left and fails.
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        std::memcpy(out, bytes.data() + offset, count);
        return true;
    };
    return scanWorkshopZip(read, bytes.size(), entries, reason, limits);
}

// Looks for the dimensions only, so the beginning of a picture is enough as long as it reaches the
// frame header. Width and height are written on success alone.
bool readPreviewImageSize(std::string_view header, std::uint32_t& width, std::uint32_t& height)
{
    const auto* p = reinterpret_cast<const unsigned char*>(header.data());
    const std::size_t n = header.size();
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes reach to the end of the height: 8 of signature, then 4 each for the chunk
    // length, the chunk type, the width and the height.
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
        // A marker may be preceded by more than one 0xFF as filling.
        while (at < n && p[at] == 0xFF)
            ++at;
        if (at >= n)
            return false;
        const unsigned char marker = p[at++];
        // These markers stand alone, with no length field to skip by.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // After the end marker or the start of a scan no frame header is expected.
        if (marker == 0xD9 || marker == 0xDA || at + 2 > n)
            return false;
        const std::uint32_t length = be16(p + at);
        if (length < 2)
            return false;
        // 0xC0 to 0xCF announce frames, except for the Huffman tables (0xC4), the reserved 0xC8
        // and the arithmetic coding conditions (0xCC).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Seven bytes hold the length (2), the precision (1), the height (2) and the width
            // (2). The height comes first, unlike in a PNG.
            if (length < 7 || at + 7 > n)
                return false;
            height = be16(p + at + 3);
            width = be16(p + at + 5);
            return true;
        }
        // The length counts its own two bytes but not the marker, so adding it lands on the next
        // marker. A result past the end stops the loop.
        at += length;
    }
    return false;
}

bool isAcceptedPreviewImage(std::string_view header)
{
    // The size test also refuses a side of 0, so a picture without any pixels is not accepted.
    std::uint32_t width = 0, height = 0;
    return readPreviewImageSize(header, width, height) && width > 0 && height > 0 && width <= kMaxPreviewSide
           && height <= kMaxPreviewSide;
}

// A strict order fit for sorting. Only A to Z are folded, a title comes before a longer one that
// begins with it, and titles differing in case alone, such as "Cave" and "cave", are less in
// neither direction.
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

namespace {

constexpr std::size_t kMaxJpegScans = 64;
// libpng refuses any chunk longer than this (its default chunk allocation limit), even where it
// would only skip it: after the pixels are sized that refusal would come too late.
constexpr std::uint32_t kMaxPngChunk = 8000000;

bool sideFits(std::uint32_t side) { return side > 0 && side <= kMaxPreviewSide; }

// A JPEG's segments, each inside the bytes, up to its end marker. The engine's JPEG reader
// hands the decoder a source that never reports its end (reading on past the bytes) and skips
// by lengths it does not check, so every segment the decoder reads must lie whole inside the
// bytes and an end marker must stop it. A single-scan image is decoded as it is read: anything
// but the end marker after that scan would fail the decode after the reader sized its pixels.
// Images of several scans are read whole before that, where a failure costs nothing.
bool checkJpeg(const unsigned char* p, std::size_t n, std::string& reason)
{
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return refuse(reason, "not a JPEG");
    std::size_t at = 2;
    bool frame = false, singleScan = false;
    bool progressive = false;
    unsigned components = 0;
    std::size_t scans = 0;
    // Each turn takes one segment. It starts at the 0xFF before a marker, and the position is
    // moved past the segment before its content is judged, so the branches work on segment and
    // size.
    for (;;) {
        if (at >= n || p[at] != 0xFF)
            return refuse(reason, at >= n ? "a JPEG without its end" : "bytes between JPEG segments");
        while (at < n && p[at] == 0xFF)
            ++at;
        if (at >= n)
            return refuse(reason, "a JPEG without its end");
        const unsigned char marker = p[at++];
        // The only way to succeed. Bytes after the end marker are not looked at.
        if (marker == 0xD9)
            return scans > 0 || refuse(reason, "a JPEG without image data");
        if (singleScan)
            return refuse(reason, "a JPEG going on after its only scan");
        // Stuffed bytes and restarts belong to the coded data, which the scan branch consumes
        // itself; a second start marker has no place here either.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            return refuse(reason, "a stray JPEG marker");
        if (at + 2 > n)
            return refuse(reason, "a JPEG without its end");
        const std::size_t length = be16(p + at);
        // Both sides count the two length bytes, so equality means that the segment ends with the
        // last byte of the file.
        if (length < 2 || length > n - at)
            return refuse(reason, "a JPEG segment past the end");
        const unsigned char* segment = p + at + 2;
        const std::size_t size = length - 2;
        at += length;

        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (frame)
                return refuse(reason, "a JPEG with two frames");
            frame = true;
            progressive = marker == 0xC2;
            // The fixed part is the precision, the height, the width and the component count, 6
            // bytes together. Each component adds 3, so a colour image with three of them needs a
            // size of exactly 15.
            if (size < 6 || segment[0] != 8)
                return refuse(reason, "a JPEG frame the decoder does not read");
            if (!sideFits(be16(segment + 1)) || !sideFits(be16(segment + 3)))
                return refuse(reason, "a JPEG larger than 4096 x 4096");
            components = segment[5];
            if ((components != 1 && components != 3 && components != 4) || size != 6 + 3 * components)
                return refuse(reason, "a JPEG frame the decoder does not read");
            for (unsigned c = 0; c < components; ++c) {
                // A component's three bytes start with its id at 6 + 3c. The sampling byte carries
                // the horizontal factor in its upper half and the vertical one in its lower half,
                // so 0x21 means 2 by 1; the last byte selects one of four quantisation tables.
                const unsigned char sampling = segment[7 + 3 * c], table = segment[8 + 3 * c];
                if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 15) < 1 || (sampling & 15) > 4
                    || table > 3)
                    return refuse(reason, "a JPEG frame the decoder does not read");
            }
        } else if ((marker >= 0xC3 && marker <= 0xCF && marker != 0xC4) || marker == 0xDC || marker == 0xDE
                   || marker == 0xDF || (marker >= 0x02 && marker <= 0xBF) || (marker >= 0xF0 && marker <= 0xFD)) {
            // Lossless, hierarchical and arithmetic-coded frames, DNL and reserved markers.
            return refuse(reason, "a JPEG the decoder does not read");
        } else if (marker == 0xC4) {
            // One segment may hold several tables. Each is a byte for class and slot, 16 counts of
            // codes by length, and one symbol per code: counts adding up to 12 make a table of 17
            // + 12 = 29 bytes. A table is checked to fit before t moves on, so size - t cannot
            // wrap.
            for (std::size_t t = 0; t < size;) {
                if (size - t < 17 || (segment[t] >> 4) > 1 || (segment[t] & 15) > 3)
                    return refuse(reason, "a bad JPEG Huffman table");
                std::size_t count = 0;
                for (std::size_t i = 1; i <= 16; ++i)
                    count += segment[t + i];
                if (count > 256 || count > size - t - 17)
                    return refuse(reason, "a bad JPEG Huffman table");
                t += 17 + count;
            }
        } else if (marker == 0xDB) {
            // The decoder reads a whole table whatever the length says.
            for (std::size_t t = 0; t < size;) {
                // One leading byte and 64 values, each of one byte (1 + 64 = 65) or, when the
                // upper half is set, of two (1 + 128 = 129).
                const std::size_t table = (segment[t] >> 4) == 0 ? 65 : 129;
                if ((segment[t] >> 4) > 1 || (segment[t] & 15) > 3 || table > size - t)
                    return refuse(reason, "a bad JPEG quantisation table");
                t += table;
            }
        } else if (marker == 0xDD) {
            if (size != 2)
                return refuse(reason, "a bad JPEG restart interval");
        } else if (marker == 0xDA) {
            const unsigned inScan = size > 0 ? segment[0] : 0;
            // A scan needs an earlier frame, whose component count bounds its own. Its size is the
            // count byte, two bytes per component and three parameter bytes: 10 for three
            // components.
            if (!frame || inScan < 1 || inScan > 4 || inScan > components || size != 4 + 2 * inScan)
                return refuse(reason, "a JPEG scan the decoder does not read");
            // A decoder may pass over the whole picture again for each scan, so their number
            // bounds the work a small file can ask for.
            if (++scans > kMaxJpegScans)
                return refuse(reason, "a JPEG of too many scans");
            // Only a first scan that carries all components of a frame that is not progressive
            // completes the picture by itself. Otherwise further scans may follow.
            singleScan = scans == 1 && !progressive && inScan == components;
            // The coded data runs to the first marker that is neither a stuffed byte nor a restart.
            for (;;) {
                while (at < n && p[at] != 0xFF)
                    ++at;
                // Finds the byte after a run of 0xFF. A 0x00 there means that the 0xFF was data,
                // and 0xD0 to 0xD7 are restarts, so both go on with the scan. For FF FF D9 the
                // position is left on the second FF, where the outer loop expects a marker.
                std::size_t next = at;
                while (next < n && p[next] == 0xFF)
                    ++next;
                if (next >= n)
                    return refuse(reason, "a JPEG without its end");
                if (p[next] == 0x00 || (p[next] >= 0xD0 && p[next] <= 0xD7)) {
                    at = next + 1;
                    continue;
                }
                at = next - 1; // the marker's last fill byte
                break;
            }
        }
        // Application segments and comments are skipped by their length.
    }
}

// The header values that fix the row layout. A width of 0 means that no header has been read yet,
// which checkPng relies on; it works because a header with a side of 0 is refused.
struct PngImage
{
    std::uint32_t width = 0, height = 0;
    unsigned depth = 0, colour = 0, channels = 0;
    bool interlaced = false;
};

// Whether the inflated pixel data of the chunks is exactly the rows the header promises, each
// led by a filter the decoder knows.
bool checkPngRows(const PngImage& image, const std::vector<std::string_view>& chunks, std::string& reason)
{
    // Rows per pass: the whole image, or the seven passes of an interlaced one.
    struct Pass
    {
        // The first column and row of a pass, and its steps across and down.
        unsigned x0, y0, dx, dy;
    };
    static const Pass kWhole[] = {{0, 0, 1, 1}};
    static const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const Pass* passes = image.interlaced ? kAdam7 : kWhole;
    const std::size_t passCount = image.interlaced ? 7 : 1;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rows; // (rows, bytes a row with its filter)
    std::uint64_t expected = 0;
    for (std::size_t i = 0; i < passCount; ++i) {
        const Pass& pass = passes[i];
        // Counts the columns a pass touches, rounded up: for a width of 10, a start of 4 and a
        // step of 8 this is (10 - 4 + 7) / 8 = 1. The comparison comes first because the unsigned
        // subtraction would wrap for an image narrower than the start.
        const std::uint64_t w = image.width > pass.x0 ? (image.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const std::uint64_t h = image.height > pass.y0 ? (image.height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        // A pass without pixels adds no bytes at all, not even filter bytes.
        if (w == 0 || h == 0)
            continue;
        // One filter byte plus the pixels rounded up to whole bytes: 10 pixels of one channel at 1
        // bit take 1 + (10 + 7) / 8 = 3.
        const std::uint64_t rowBytes = 1 + (w * image.channels * image.depth + 7) / 8;
        rows.emplace_back(h, rowBytes);
        expected += h * rowBytes;
    }

    z_stream stream{};
    // Plain inflateInit, since PNG pixel data has the zlib wrapper that zip entries lack.
    if (inflateInit(&stream) != Z_OK)
        return refuse(reason, "a PNG that cannot be inflated");
    // Each block overwrites the last one. Only the length and the row starts matter here, so even
    // the largest accepted image needs no pixel buffer.
    unsigned char out[65536];
    std::uint64_t produced = 0;
    std::size_t pass = 0;
    // rowStart is the offset of the next filter byte, counted over the whole inflated stream.
    // rowsLeft counts the rows of the current pass still to be seen, that one included.
    std::uint64_t rowStart = 0, rowsLeft = rows.empty() ? 0 : rows[0].first;
    int result = Z_OK;
    bool fine = true;
    // The chunks are pieces of one zlib stream, cut at any byte, so the inflate state carries over
    // from one to the next.
    for (std::size_t c = 0; c < chunks.size() && fine && result != Z_STREAM_END; ++c) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunks[c].data()));
        stream.avail_in = static_cast<uInt>(chunks[c].size());
        while (stream.avail_in > 0 && fine) {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                fine = refuse(reason, "a PNG whose pixel data cannot be inflated");
                break;
            }
            const std::uint64_t got = sizeof out - stream.avail_out;
            // Tested before the bytes are counted, which keeps produced at or below expected and
            // the subtraction from wrapping.
            if (got > expected - produced) {
                fine = refuse(reason, "a PNG with more pixel data than its size");
                break;
            }
            // Each row's first byte names its filter: 0 to 4.
            for (std::uint64_t i = produced; i < produced + got && pass < rows.size();) {
                if (i == rowStart) {
                    if (out[i - produced] > 4) {
                        fine = refuse(reason, "a PNG row of an unknown filter");
                        break;
                    }
                    rowStart += rows[pass].second;
                    // After the last row of a pass the next pass supplies the count and the row
                    // length. After the last pass, pass equals rows.size() and the loop ends.
                    if (--rowsLeft == 0 && ++pass < rows.size())
                        rowsLeft = rows[pass].first;
                }
                // Jumps to the next row start, or to the end of the block when that row begins in
                // a later one. Rows of 3 bytes are visited at 0, 3, 6 and so on.
                i = std::min(rowStart, produced + got);
            }
            produced += got;
            if (result == Z_STREAM_END)
                break;
        }
        // The stream has to end with the last byte of the last chunk; even an empty chunk after it
        // is refused.
        if (fine && result == Z_STREAM_END && (stream.avail_in > 0 || c + 1 < chunks.size()))
            fine = refuse(reason, "a PNG with data after its pixels");
    }
    inflateEnd(&stream);
    if (fine && (result != Z_STREAM_END || produced != expected))
        fine = refuse(reason, "a PNG with less pixel data than its size");
    return fine;
}

bool checkPng(const unsigned char* p, std::size_t n, std::string& reason)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n < 8 || std::memcmp(p, kSignature, 8) != 0)
        return refuse(reason, "not a PNG");
    PngImage image;
    bool palette = false, dataEnded = false;
    std::vector<std::string_view> data;
    for (std::size_t at = 8;;) {
        // A chunk has at least 12 bytes around its body: length, type and check sum, 4 each.
        // Passing this test also keeps the n - at - 12 below from wrapping.
        if (n - at < 12)
            return refuse(reason, "a PNG without its end");
        const std::uint32_t length = be32(p + at);
        if (length > kMaxPngChunk || length > n - at - 12)
            return refuse(reason, "a PNG chunk past the end or too long");
        const unsigned char* type = p + at + 4;
        const unsigned char* body = type + 4;
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                return refuse(reason, "a PNG chunk of a bad name");
        // The sum covers the type and the body but not the length field, hence length + 4 bytes
        // starting at the type.
        const auto crc = static_cast<std::uint32_t>(::crc32(::crc32(0L, nullptr, 0), type, length + 4));
        if (crc != be32(body + length))
            return refuse(reason, "a PNG chunk whose check sum is wrong");
        at += 12 + length;
        const bool first = image.width == 0;
        // Refuses two cases at once: a first chunk that is not the header, and a second header
        // later on.
        if (first != (std::memcmp(type, "IHDR", 4) == 0))
            return refuse(reason, "a PNG not led by its header");
        // Pixel chunks must follow one another directly. Once another chunk has come after them, a
        // further IDAT is refused below.
        if (!data.empty() && std::memcmp(type, "IDAT", 4) != 0)
            dataEnded = true;

        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13)
                return refuse(reason, "a bad PNG header");
            image.width = be32(body);
            image.height = be32(body + 4);
            image.depth = body[8];
            const unsigned colour = body[9];
            if (!sideFits(image.width) || !sideFits(image.height))
                return refuse(reason, "a PNG larger than 4096 x 4096");
            const unsigned d = image.depth;
            const bool wide = d == 8 || d == 16;
            // Grey (0) may use any listed depth, palette indices (3) stop at 8 bits, and the
            // colour types with several channels need 8 or 16.
            const bool depthFits = colour == 0                                 ? (d == 1 || d == 2 || d == 4 || wide)
                                   : colour == 3                               ? (d == 1 || d == 2 || d == 4 || d == 8)
                                   : colour == 2 || colour == 4 || colour == 6 ? wide
                                                                               : false;
            // Bytes 10 and 11 are the compression and filter methods, for which PNG defines only
            // 0; byte 12 is 0 for plain rows or 1 for interlaced ones.
            if (!depthFits || body[10] != 0 || body[11] != 0 || body[12] > 1)
                return refuse(reason, "a bad PNG header");
            image.colour = colour;
            // Samples per pixel: one for grey or a palette index, two for grey with alpha, three
            // for RGB and four for RGB with alpha.
            image.channels = colour == 0 || colour == 3 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : 4;
            image.interlaced = body[12] == 1;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            const bool grey = image.colour == 0 || image.colour == 4;
            // Each colour takes three bytes, and an indexed image may not have more than its
            // indices can reach: a depth of 2 allows 4 colours, or 12 bytes. The palette must come
            // before the pixel data.
            if (palette || grey || !data.empty() || length == 0 || length % 3 != 0 || length / 3 > 256
                || (image.colour == 3 && length / 3 > (1u << image.depth)))
                return refuse(reason, "a bad PNG palette");
            palette = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (dataEnded || (image.colour == 3 && !palette))
                return refuse(reason, "PNG pixel data out of order");
            // A view into the caller's bytes, so gathering the chunks copies no pixel data.
            data.emplace_back(reinterpret_cast<const char*>(body), length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (length != 0 || data.empty())
                return refuse(reason, "a PNG without pixel data");
            // The rows can be checked only now, when all pixel chunks are known.
            return checkPngRows(image, data, reason);
        } else if (type[0] >= 'A' && type[0] <= 'Z') {
            // An upper-case first letter marks a critical chunk, which a decoder may not skip.
            // Others are passed over once their length, name and check sum have held.
            return refuse(reason, "a PNG chunk the decoder does not know");
        }
    }
}

} // namespace

WorkshopPicture checkWorkshopPicture(std::string_view bytes, std::string& reason)
{
    reason.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Two bytes only choose the checker. It tests the full signature itself, so a damaged one is
    // reported as "not a PNG" rather than as an unknown kind.
    if (n >= 8 && p[0] == 0x89 && p[1] == 'P')
        return checkPng(p, n, reason) ? WorkshopPicture::Png : WorkshopPicture::None;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xD8)
        return checkJpeg(p, n, reason) ? WorkshopPicture::Jpeg : WorkshopPicture::None;
    reason = "neither a PNG nor a JPEG";
    return WorkshopPicture::None;
}

// ---- names inside an archive ----------------------------------------------------------------

std::string foldedWorkshopName(std::string_view text)
{
    // Only ASCII letters change, whatever the locale, so UTF-8 bytes pass through untouched.
    std::string out(text);
    for (char& c : out)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// Both kinds of slash separate folders, and a name ending in one gives an empty result. The view
// points into the caller's text and must not outlive it.
std::string_view bareWorkshopName(std::string_view name)
{
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string workshopExtensionOf(std::string_view name)
{
    // The dot is sought in the bare name alone: "maps.old/level" has no extension, while
    // "a/b.tar.GZ" gives "gz".
    const std::string_view bare = bareWorkshopName(name);
    const std::size_t dot = bare.rfind('.');
    return dot == std::string_view::npos ? std::string() : foldedWorkshopName(bare.substr(dot + 1));
}
