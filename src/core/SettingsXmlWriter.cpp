/*
 * Builds an XML document in a byte string, turning each wide character into one or two
 * little-endian UTF-16 units. The write methods all go through put for markup or putEscaped for
 * content, and both end in putCodePoint. Opening and closing tags share a depth counter that sets
 * the tab indentation, and a flag tells a closing tag whether text came just before it. Line
 * breaks come only from the header and from writeLineBreak, so the caller places the rest.
 */
#include "core/SettingsXmlWriter.h"

namespace {

void putUnit(std::string& out, unsigned int unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

// Surrogate values and anything above 0x10FFFF become U+FFFD, so the output stays valid UTF-16.
// Code points from 0x10000 up need a pair: 0x1F600 leaves 0xF600 after the subtraction, which
// gives 0xD83D and 0xDE00.
void putCodePoint(std::string& out, unsigned long cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        putUnit(out, 0xD800 + static_cast<unsigned int>(cp >> 10));
        putUnit(out, 0xDC00 + static_cast<unsigned int>(cp & 0x3FF));
    } else {
        putUnit(out, static_cast<unsigned int>(cp));
    }
}

} // namespace

void Utf16XmlWriter::put(const wchar_t* text)
{
    if (!text)
        return;
    for (; *text; ++text)
        putCodePoint(out, static_cast<unsigned long>(*text));
}

void Utf16XmlWriter::putEscaped(const wchar_t* text)
{
    if (!text)
        return;
    // Each source character is replaced once, so the ampersand of an inserted entity is not
    // escaped again.
    for (; *text; ++text) {
        switch (*text) {
        case L'&': put(L"&amp;"); break;
        case L'<': put(L"&lt;"); break;
        case L'>': put(L"&gt;"); break;
        case L'"': put(L"&quot;"); break;
        case L'\'': put(L"&apos;"); break;
        default: putCodePoint(out, static_cast<unsigned long>(*text)); break;
        }
    }
}

void Utf16XmlWriter::putAttribute(const wchar_t* name, const wchar_t* value)
{
    // A missing name drops the attribute, which is how unused name and value pairs vanish; a null
    // value is written as an empty one.
    if (!name || !name[0])
        return;
    put(L" ");
    put(name);
    put(L"=\"");
    putEscaped(value);
    put(L"\"");
}

void Utf16XmlWriter::writeXMLHeader()
{
    // Written low byte first, this becomes FF FE, so the header has to be the first thing written.
    putUnit(out, 0xFEFF);
    put(L"<?xml version=\"1.0\"?>");
    writeLineBreak();
}

void Utf16XmlWriter::writeElement(const wchar_t* name, bool empty,
                                  const wchar_t* a1, const wchar_t* v1, const wchar_t* a2, const wchar_t* v2,
                                  const wchar_t* a3, const wchar_t* v3, const wchar_t* a4, const wchar_t* v4,
                                  const wchar_t* a5, const wchar_t* v5)
{
    if (!name)
        return;
    for (int i = 0; i < depth; ++i)
        put(L"\t");
    put(L"<");
    put(name);
    putAttribute(a1, v1);
    putAttribute(a2, v2);
    putAttribute(a3, v3);
    putAttribute(a4, v4);
    putAttribute(a5, v5);
    if (empty) {
        put(L" />");
    } else {
        put(L">");
        ++depth;
    }
    textWrittenInElement = false;
}

void Utf16XmlWriter::writeElement(const wchar_t* name, bool empty, irr::core::array<irr::core::stringw>& names,
                                  irr::core::array<irr::core::stringw>& values)
{
    if (!name)
        return;
    for (int i = 0; i < depth; ++i)
        put(L"\t");
    put(L"<");
    put(name);
    // Stops at the shorter array, so a name without a value is left out.
    for (irr::u32 i = 0; i < names.size() && i < values.size(); ++i)
        putAttribute(names[i].c_str(), values[i].c_str());
    if (empty) {
        put(L" />");
    } else {
        put(L">");
        ++depth;
    }
    textWrittenInElement = false;
}

void Utf16XmlWriter::writeComment(const wchar_t* comment)
{
    put(L"<!--");
    put(comment);
    put(L"-->");
}

void Utf16XmlWriter::writeClosingTag(const wchar_t* name)
{
    if (!name)
        return;
    if (depth > 0)
        --depth;
    // After text the closing tag must follow directly, because tabs here would become part of the
    // element's content.
    if (!textWrittenInElement)
        for (int i = 0; i < depth; ++i)
            put(L"\t");
    put(L"</");
    put(name);
    put(L">");
    textWrittenInElement = false;
}

void Utf16XmlWriter::writeText(const wchar_t* text)
{
    putEscaped(text);
    textWrittenInElement = true;
}

void Utf16XmlWriter::writeLineBreak()
{
    put(L"\r\n");
}
