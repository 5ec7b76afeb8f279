#pragma once

// The checks a player's level archive passes before the engine reads anything from it: its zip
// directory is read with every size and offset held against the file, and only stored or
// deflated, unencrypted entries are accepted, each no larger than its kind may be, packed no
// tighter than a bounded ratio, and no two sharing bytes of the file. Pictures are walked whole
// before any decoder sees them, and level titles are sorted the way the list shows them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One file of an accepted archive.
struct WorkshopZipEntry
{
    std::string name;         // as the archive writes it ("Folder/Name.ext")
    std::uint16_t method = 0; // 0 stored, 8 deflated
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0; // where the entry's local header starts
    std::uint64_t dataOffset = 0;  // where the entry's bytes start in the archive
};

// What one entry may inflate to, by its kind (its bare name's extension). The settings and a
// level are text of a known scale: the largest level the game ships is about 120 KB.
constexpr std::uint64_t kWorkshopSettingsCap = 64ull << 10; // "WorkshopSettings.xml"
constexpr std::uint64_t kWorkshopXmlCap = 1ull << 20;       // any other ".xml"
constexpr std::uint64_t kWorkshopLevelCap = 8ull << 20;     // ".irr", ".irrblvl"
constexpr std::uint64_t kWorkshopPictureCap = 32ull << 20;  // ".png", ".jpg", ".jpeg": a preview
constexpr std::uint64_t kWorkshopTextureCap = 96ull << 20;  // ".dds": 4096 x 4096 RGBA with mipmaps
constexpr std::uint64_t kWorkshopMeshCap = 32ull << 20;     // mesh caches
constexpr std::uint64_t kWorkshopBankCap = 64ull << 20;     // ".bank"
// The longest title the list keeps, in characters.
constexpr std::size_t kWorkshopTitleCap = 128;

struct WorkshopZipLimits
{
    // Files the game never reads from an archive (any other extension) are held to this only.
    std::uint64_t maxEntrySize = 256ull << 20;
    std::uint64_t maxTotalSize = 1ull << 30;
    // What every served entry may inflate to together: more than any level loads.
    std::uint64_t maxServedTotal = 256ull << 20;
    std::uint32_t maxEntries = 65535;
    // An entry inflating to more than ratioFloor bytes may not be packed tighter than
    // maxRatio : 1 (deflate reaches about 1030 : 1 on a run of one byte).
    std::uint64_t ratioFloor = 1ull << 20;
    std::uint32_t maxRatio = 256;
};

// Names inside an archive: ASCII letters folded to lower case; the part after the last slash;
// the extension without its dot, folded.
std::string foldedWorkshopName(std::string_view text);
std::string_view bareWorkshopName(std::string_view name);
std::string workshopExtensionOf(std::string_view name);

// The most an entry of this name may inflate to (its kind's cap above, else limits.maxEntrySize).
std::uint64_t workshopEntryCap(std::string_view name, const WorkshopZipLimits& limits = WorkshopZipLimits());
// Whether the game serves a file of this name from an archive at all (by its extension).
bool isWorkshopServedType(std::string_view name);

// Reads count bytes at offset into out; false when the source cannot give them all.
using WorkshopZipReader = std::function<bool(std::uint64_t offset, void* out, std::size_t count)>;

// Reads the directory of an archive of fileSize bytes. True when the archive may be mounted:
// entries then holds its files. Otherwise reason says what was refused and names the entry at
// fault, if one is (for the log line).
bool scanWorkshopZip(const WorkshopZipReader& read, std::uint64_t fileSize, std::vector<WorkshopZipEntry>& entries,
                     std::string& reason, const WorkshopZipLimits& limits = WorkshopZipLimits());

// The same over bytes already in memory.
bool scanWorkshopZipBytes(std::string_view bytes, std::vector<WorkshopZipEntry>& entries, std::string& reason,
                          const WorkshopZipLimits& limits = WorkshopZipLimits());

// A preview picture's size from its PNG or JPEG header; false for anything else or a header
// that ends early.
bool readPreviewImageSize(std::string_view header, std::uint32_t& width, std::uint32_t& height);

// A preview the game decodes: a PNG or JPEG of at most 4096 x 4096 by its header.
bool isAcceptedPreviewImage(std::string_view header);

enum class WorkshopPicture
{
    None,
    Png,
    Jpeg
};

// Walks a whole picture before any decoder sees it: a PNG's chunks (lengths, CRCs, order) and
// its inflated rows, or a JPEG's segments and scans up to its end marker, each field the decoder
// trusts checked against the bytes there are. What passes is a picture of at most 4096 x 4096
// that the engine's loader of that kind reads without running past the bytes and, for a JPEG,
// without failing once it has sized its pixels (its loader would leak them then). None, with
// reason, for anything else.
WorkshopPicture checkWorkshopPicture(std::string_view bytes, std::string& reason);

// The list's order of titles: letters A to Z folded to lower case, compared character by
// character; a title that is the start of another comes first. A strict weak ordering.
bool workshopTitleLess(const std::wstring& a, const std::wstring& b);
