#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes XML as UTF-16LE with a byte-order mark, the form of every XML file the game writes.
// Text is given as UTF-8. Elements indent by one tab per level, as the engine's writer does.
class XmlWriter
{
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    XmlWriter();

    void writeHeader();
    // An element with its XML attributes; an empty one closes itself.
    void writeElement(std::string_view name, const Attributes& attributes = {}, bool empty = false);
    void writeClosingTag(std::string_view name);
    void writeText(std::string_view text);
    void writeLineBreak();

    const std::string& bytes() const { return m_bytes; }

    // Writes the bytes to a temporary file beside the path and renames it into place, so a
    // failed write never leaves half a file. Logs and returns false on failure.
    bool saveToFile(const std::string& path) const;

private:
    void put(std::string_view utf8);
    void putEscaped(std::string_view utf8);
    void indent();

    std::string m_bytes;
    int m_depth = 0;
    bool m_atLineStart = true;
};
