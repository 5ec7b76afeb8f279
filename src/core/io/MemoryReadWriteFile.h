#pragma once

// A file in memory that the engine's file interfaces both write and read: the GUI editor's
// clipboard, saves that are compressed before they reach the disk, and anything else an
// engine XML writer or reader should handle without touching the disk. Reading and writing
// share one position.

#include <IReadFile.h>
#include <IWriteFile.h>

#include <cstddef>
#include <string>
#include <string_view>

class MemoryReadWriteFile : public irr::io::IReadFile, public irr::io::IWriteFile
{
public:
    // The most a file grows to unless told otherwise.
    static constexpr std::size_t kDefaultMaxSize = std::size_t{64} << 20;

    // A write or seek that would take the file past maxSize fails and marks the overflow.
    explicit MemoryReadWriteFile(const irr::io::path& name, std::size_t maxSize = kDefaultMaxSize);

    // At most what is left from the position; 0 at the end.
    irr::s32 read(void* buffer, irr::u32 sizeToRead) override;
    // All the bytes or none: a write past maxSize writes nothing, logs once and answers -1.
    // Writing after a seek past the end fills the gap with zeros.
    irr::s32 write(const void* buffer, irr::u32 sizeToWrite) override;
    // A negative target or one past maxSize fails and leaves the position. Seeking past the
    // end only moves the position; the file grows when written there.
    bool seek(long finalPos, bool relativeMovement = false) override;
    long getSize() const override { return static_cast<long>(m_data.size()); }
    long getPos() const override { return static_cast<long>(m_position); }
    const irr::io::path& getFileName() const override { return m_fileName; }

    std::string_view getData() const { return m_data; }
    // Replaces the content (refused past maxSize) and rewinds.
    bool setData(std::string_view bytes);
    std::size_t getMaxSize() const { return m_maxSize; }
    // A write or seek was refused for want of room.
    bool hasOverflowed() const { return m_overflowed; }

private:
    void reportOverflow(std::size_t wanted);

    std::string m_data;
    irr::io::path m_fileName;
    std::size_t m_position = 0;
    std::size_t m_maxSize;
    bool m_overflowed = false;
};
