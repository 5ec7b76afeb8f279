#pragma once

// The checks a player's level archive passes before the engine reads anything from it: its zip
// directory is read with every size and offset held against the file, and only stored or
// deflated, unencrypted entries of bounded size are accepted. Preview pictures are judged by
// their header before they are decoded, and level titles are sorted the way the list shows them.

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
    std::uint64_t dataOffset = 0; // where the entry's bytes start in the archive
};

struct WorkshopZipLimits
{
    std::uint64_t maxEntrySize = 256ull << 20;
    std::uint64_t maxTotalSize = 1ull << 30;
    std::uint32_t maxEntries = 65535;
};

// Reads count bytes at offset into out; false when the source cannot give them all.
using WorkshopZipReader = std::function<bool(std::uint64_t offset, void* out, std::size_t count)>;

// Reads the directory of an archive of fileSize bytes. True when the archive may be mounted:
// entries then holds its files. Otherwise reason says what was refused (for the log line).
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

// The list's order of titles: letters A to Z folded to lower case, compared character by
// character; a title that is the start of another comes first. A strict weak ordering.
bool workshopTitleLess(const std::wstring& a, const std::wstring& b);
