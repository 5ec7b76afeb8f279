#pragma once

// A player's level archive as the engine's file system sees it once mounted. It answers only
// names under its level folder ("Content/Workshop/<stem>/"): the bare file name after that
// folder is looked up among the archive's files by bare name, whatever folder of the archive
// holds it, letters compared without case. A name anywhere else (every file of the game) is
// never answered, so a mounted archive cannot shadow the game's own files even though the file
// system asks archives first. Only what the game's checked readers decode is served: levels,
// XML, DDS textures, mesh caches, sound banks, and PNG/JPEG pictures that pass
// checkWorkshopPicture. The directory passed scanWorkshopZip before anything else is read.

#include "levels/WorkshopZip.h"

#include <IFileArchive.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace irr::io {
class IFileSystem;
}

class WorkshopArchive : public irr::io::IFileArchive
{
public:
    // Opens the archive file at an absolute path for the level folder ("Content/Workshop/<stem>/",
    // ending with "/"). Null, with reason set (for the caller's log line), when the file cannot be
    // read or its directory is refused. The caller owns one reference.
    static WorkshopArchive* open(irr::io::IFileSystem* fileSystem, const std::string& absolutePath,
                                 const std::string& levelFolder, std::string& reason);

    irr::io::IReadFile* createAndOpenFile(const irr::io::path& filename) override;
    irr::io::IReadFile* createAndOpenFile(irr::u32 index) override;
    const irr::io::IFileList* getFileList() const override;
    irr::io::E_FILE_ARCHIVE_TYPE getType() const override { return irr::io::EFAT_ZIP; }

    const std::string& getLevelFolder() const { return m_levelFolder; }
    const std::string& getFilePath() const { return m_filePath; }
    // The bytes of the first file whose bare name is the name (letters compared without case),
    // any type; false when there is none or it cannot be read (logged).
    bool readEntry(std::string_view bareName, std::string& bytes);

    // Whether the game serves a file of this name from an archive at all (by its extension).
    static bool isServedType(std::string_view name);

protected:
    ~WorkshopArchive() override;

private:
    WorkshopArchive(irr::io::IFileSystem* fileSystem, int fd, std::string filePath, std::string levelFolder,
                    std::vector<WorkshopZipEntry> entries);
    const WorkshopZipEntry* findBare(std::string_view bareName) const;
    bool readInto(const WorkshopZipEntry& entry, char* out); // entry.size bytes
    irr::io::IReadFile* openEntry(const WorkshopZipEntry& entry, const irr::io::path& name);

    irr::io::IFileSystem* m_fileSystem; // not held: the file system outlives its archives
    int m_fd;
    std::string m_filePath;
    std::string m_levelFolder;
    std::vector<WorkshopZipEntry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byBareName; // folded bare name -> first entry
    irr::io::IFileList* m_fileList = nullptr;                  // held; dropped in the destructor
    std::mutex m_readLock;                                     // loader jobs may read while the game thread does
};

// A file over bytes in memory, as an archive serves its entries: reads stop at the end, and a
// seek before the start or past the end is refused and leaves the position. The caller owns one
// reference.
irr::io::IReadFile* createWorkshopReadFile(std::string bytes, const irr::io::path& name);

// Reads one entry of an accepted archive through the reader: stored bytes as they are, deflated
// bytes inflated into exactly the entry's declared size. False, with reason, on a short read, an
// inflate error or a size that differs from the declared one.
bool readWorkshopZipEntry(const WorkshopZipReader& read, const WorkshopZipEntry& entry, std::string& bytes,
                          std::string& reason);
// The same into out, which holds entry.size bytes.
bool readWorkshopZipEntry(const WorkshopZipReader& read, const WorkshopZipEntry& entry, char* out, std::string& reason);
