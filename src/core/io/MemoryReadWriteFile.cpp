/*
 * Keeps a file's content in a string, with a size limit that is checked before a write, seek or
 * setData changes anything. Refusals for lack of room go through reportOverflow, which logs the
 * first one and sets a flag that nothing here clears again.
 */
#include "core/io/MemoryReadWriteFile.h"

#include "core/log/Log.h"

#include <cstring>

MemoryReadWriteFile::MemoryReadWriteFile(const irr::io::path& name, std::size_t maxSize)
    : m_fileName(name), m_maxSize(maxSize)
{}

irr::s32 MemoryReadWriteFile::read(void* buffer, irr::u32 sizeToRead)
{
    // A seek can leave the position past the end, where the subtraction below would wrap.
    if (!buffer || m_position >= m_data.size())
        return 0;
    std::size_t n = m_data.size() - m_position;
    if (sizeToRead < n)
        n = sizeToRead;
    // The engine's interface counts in s32.
    if (n > 0x7fffffff)
        n = 0x7fffffff;
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return static_cast<irr::s32>(n);
}

irr::s32 MemoryReadWriteFile::write(const void* buffer, irr::u32 sizeToWrite)
{
    if (sizeToWrite == 0)
        return 0;
    // A larger count could not be returned as an s32.
    if (!buffer || sizeToWrite > 0x7fffffffu)
        return -1;
    // Written as a subtraction so that position plus size cannot overflow. With a limit of 100, a
    // write of 30 bytes is accepted up to position 70.
    if (sizeToWrite > m_maxSize || m_position > m_maxSize - sizeToWrite) {
        reportOverflow(m_position + sizeToWrite);
        return -1;
    }
    const std::size_t end = m_position + sizeToWrite;
    // With 10 bytes held, writing 5 at position 15 grows the content to 20 and leaves zeros at 10
    // to 14.
    if (end > m_data.size())
        m_data.resize(end, '\0');
    std::memcpy(m_data.data() + m_position, buffer, sizeToWrite);
    m_position = end;
    return static_cast<irr::s32>(sizeToWrite);
}

bool MemoryReadWriteFile::seek(long finalPos, bool relativeMovement)
{
    long target = finalPos;
    if (relativeMovement) {
        const long here = static_cast<long>(m_position);
        if ((finalPos > 0 && here > __LONG_MAX__ - finalPos))
            return false;
        target = here + finalPos;
    }
    if (target < 0)
        return false;
    if (static_cast<unsigned long>(target) > m_maxSize) {
        reportOverflow(static_cast<std::size_t>(target));
        return false;
    }
    m_position = static_cast<std::size_t>(target);
    return true;
}

bool MemoryReadWriteFile::setData(std::string_view bytes)
{
    if (bytes.size() > m_maxSize) {
        reportOverflow(bytes.size());
        return false;
    }
    m_data.assign(bytes);
    m_position = 0;
    return true;
}

void MemoryReadWriteFile::reportOverflow(std::size_t wanted)
{
    if (!m_overflowed)
        logFormat("ERROR: memory file \"%s\" is full: %zu bytes wanted, %zu allowed.", m_fileName.c_str(), wanted,
                  m_maxSize);
    m_overflowed = true;
}
