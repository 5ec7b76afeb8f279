/*
 * Builds an XML document in memory as UTF-16LE bytes and saves it on request. All text goes
 * through put, which encodes it and marks the line as begun; writeLineBreak resets that mark, so
 * the next tag gets its tabs. Only a depth is tracked, not names, so the caller must pair opening
 * and closing tags.
 */
#include "core/attributes/XmlWriter.h"

#include "core/attributes/TextCodec.h"
#include "core/util/FileUtils.h"

XmlWriter::XmlWriter()
{
    m_bytes.push_back(static_cast<char>(0xFF));
    m_bytes.push_back(static_cast<char>(0xFE));
}

void XmlWriter::put(std::string_view utf8)
{
    text::appendUtf16le(m_bytes, utf8);
    m_atLineStart = false;
}

void XmlWriter::putEscaped(std::string_view utf8)
{
    // Unescaped runs are copied whole: a&b goes out as "a", "&amp;" and "b".
    size_t start = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char* entity = nullptr;
        switch (utf8[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default: break;
        }
        if (entity) {
            put(utf8.substr(start, i - start));
            put(entity);
            start = i + 1;
        }
    }
    put(utf8.substr(start));
}

void XmlWriter::indent()
{
    if (!m_atLineStart)
        return;
    for (int i = 0; i < m_depth; ++i)
        put("\t");
}

void XmlWriter::writeHeader()
{
    put("<?xml version=\"1.0\"?>");
    writeLineBreak();
}

void XmlWriter::writeElement(std::string_view name, const Attributes& attributes, bool empty)
{
    indent();
    put("<");
    put(name);
    for (const auto& [key, value] : attributes) {
        put(" ");
        put(key);
        put("=\"");
        putEscaped(value);
        put("\"");
    }
    put(empty ? " />" : ">");
    if (!empty)
        ++m_depth;
}

void XmlWriter::writeClosingTag(std::string_view name)
{
    // Lowered before indenting so the closing tag lines up with its opening tag; an unmatched
    // close leaves the depth at zero.
    if (m_depth > 0)
        --m_depth;
    indent();
    put("</");
    put(name);
    put(">");
}

void XmlWriter::writeText(std::string_view text) { putEscaped(text); }

void XmlWriter::writeLineBreak()
{
    put("\n");
    // Set after put, which clears it.
    m_atLineStart = true;
}

bool XmlWriter::saveToFile(const std::string& path) const { return writeFileAtomically(path, m_bytes, "file"); }
