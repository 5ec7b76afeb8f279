#include "core/attributes/XmlReader.h"

#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The largest XML file the game reads; levels stay far below it.
constexpr std::uintmax_t kMaxXmlFileBytes = 256u << 20;

class MemoryCallback final : public irr::io::IFileReadCallBack
{
public:
    explicit MemoryCallback(const std::string& data) : m_data(data) {}
    int read(void* buffer, int sizeToRead) override
    {
        if (sizeToRead <= 0)
            return 0;
        const size_t left = m_data.size() - m_pos;
        const size_t n = std::min(left, static_cast<size_t>(sizeToRead));
        std::memcpy(buffer, m_data.data() + m_pos, n);
        m_pos += n;
        return static_cast<int>(n);
    }
    long getSize() const override { return static_cast<long>(m_data.size()); }

private:
    const std::string& m_data;
    size_t m_pos = 0;
};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the markup starting at the '<' at i ends, or npos when the engine's parser would
// misread it: its scans for the end of a tag, declaration or comment do not watch for the end
// of the buffer, and it takes the text of a character section or comment as a length that
// comes out negative (an allocation of gigabytes) when the section is too short.
size_t endOfMarkup(const std::string& t, size_t i)
{
    const size_t n = t.size();
    const size_t npos = std::string::npos;
    size_t p = i + 1;
    if (p >= n)
        return npos;
    if (t[p] == '/' || t[p] == '?') {
        const size_t close = t.find('>', p);
        return close == npos ? npos : close + 1;
    }
    if (t[p] == '!') {
        if (p + 1 < n && t[p + 1] == '[') {
            // The parser steps over the eight characters after the '!' ("[CDATA[" and one more)
            // and ends the section at the first "]]>" whose '>' lies past them; a section that
            // ends sooner would have a negative length.
            const size_t body = p + 8;
            const size_t close = body <= n ? t.find("]]>", body - 2) : npos;
            if (close == npos || close < body)
                return npos;
            return close + 3;
        }
        // Comments nest by counting every '<' and '>', as the parser does; it takes the text
        // between the "<!--" and "-->" without checking that there is room for both.
        const size_t open = p + 1;
        int depth = 1;
        for (++p; p < n; ++p) {
            if (t[p] == '>' && --depth == 0)
                return p + 1 - open >= 5 ? p + 1 : npos;
            if (t[p] == '<')
                ++depth;
        }
        return npos;
    }
    // An element: its name, then attributes of the form name=quoted value.
    while (p < n && t[p] != '>' && !isXmlSpace(t[p]))
        ++p;
    while (p < n) {
        if (t[p] == '>')
            return p + 1;
        if (isXmlSpace(t[p])) {
            ++p;
        } else if (t[p] == '/') {
            return p + 1 < n ? p + 2 : npos;
        } else {
            while (p < n && !isXmlSpace(t[p]) && t[p] != '=')
                ++p;
            if (p >= n)
                return npos;
            ++p;
            while (p < n && t[p] != '"' && t[p] != '\'')
                ++p;
            if (p >= n)
                return n; // the parser stops at the end of the text here
            const char quote = t[p++];
            while (p < n && t[p] != quote)
                ++p;
            if (p >= n)
                return n;
            ++p;
        }
    }
    return npos;
}

// Drops an incomplete piece of markup at the end of a cut-off file (and anything after it),
// which the parser could not read without running past its buffer. True when it cut.
bool cutIncompleteMarkup(std::string& text)
{
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string::npos) {
        const size_t end = endOfMarkup(text, i);
        if (end == std::string::npos) {
            text.resize(i);
            return true;
        }
        i = end;
    }
    return false;
}

bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Bytes of multi-byte UTF-8 sequences count as name characters.
    return u > 0x7F || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
           || c == ':' || c == '-' || c == '.';
}

bool wellFormed(std::string_view t, const char* rootName)
{
    const size_t n = t.size();
    const size_t npos = std::string_view::npos;
    std::vector<std::string_view> open;
    bool rootSeen = false;
    bool rootClosed = false;
    size_t i = 0;
    while (i < n) {
        if (t[i] != '<') {
            // Outside the root only blanks may stand.
            if (open.empty() && !isXmlSpace(t[i]))
                return false;
            ++i;
            continue;
        }
        const std::string_view rest = t.substr(i);
        const char* terminator = nullptr;
        if (rest.starts_with("<?"))
            terminator = "?>";
        else if (rest.starts_with("<!--"))
            terminator = "-->";
        else if (rest.starts_with("<![CDATA["))
            terminator = "]]>";
        else if (rest.starts_with("<!"))
            return false;
        if (terminator) {
            const size_t end = t.find(terminator, i + 2);
            if (end == npos)
                return false;
            i = end + std::strlen(terminator);
            continue;
        }

        size_t j = i + 1;
        const bool closing = j < n && t[j] == '/';
        if (closing)
            ++j;
        const size_t nameStart = j;
        while (j < n && isNameChar(t[j]))
            ++j;
        if (j == nameStart)
            return false;
        const std::string_view name = t.substr(nameStart, j - nameStart);

        if (closing) {
            while (j < n && isXmlSpace(t[j]))
                ++j;
            if (j >= n || t[j] != '>' || open.empty() || open.back() != name)
                return false;
            open.pop_back();
            if (open.empty())
                rootClosed = true;
            i = j + 1;
            continue;
        }

        if (open.empty()) {
            if (rootSeen || (rootName && name != rootName))
                return false;
            rootSeen = true;
        }
        bool empty = false;
        for (;;) {
            while (j < n && isXmlSpace(t[j]))
                ++j;
            if (j >= n)
                return false;
            if (t[j] == '>') {
                ++j;
                break;
            }
            if (t[j] == '/') {
                if (j + 1 >= n || t[j + 1] != '>')
                    return false;
                empty = true;
                j += 2;
                break;
            }
            const size_t attributeStart = j;
            while (j < n && isNameChar(t[j]))
                ++j;
            if (j == attributeStart)
                return false;
            while (j < n && isXmlSpace(t[j]))
                ++j;
            if (j >= n || t[j] != '=')
                return false;
            ++j;
            while (j < n && isXmlSpace(t[j]))
                ++j;
            if (j >= n || (t[j] != '"' && t[j] != '\''))
                return false;
            const char quote = t[j++];
            while (j < n && t[j] != quote && t[j] != '<')
                ++j;
            if (j >= n || t[j] != quote)
                return false;
            ++j;
        }
        if (empty) {
            if (open.empty())
                rootClosed = true;
        } else {
            open.push_back(name);
        }
        i = j;
    }
    return rootSeen && rootClosed && open.empty();
}

} // namespace

std::unique_ptr<XmlReader> XmlReader::open(const std::string& path)
{
    std::string bytes;
    if (!readWholeFile(path, bytes, kMaxXmlFileBytes, "XML file"))
        return nullptr;
    return fromBytes(bytes, path);
}

std::unique_ptr<XmlReader> XmlReader::fromBytes(std::string_view bytes, const std::string& name)
{
    std::unique_ptr<XmlReader> reader(new XmlReader);
    reader->m_name = name;
    reader->m_text = text::decodeToUtf8(bytes);
    // XML has no U+0000: the parser takes one for the end of the text, and inside a tag it
    // misreads the tag's length. The text ends there.
    const size_t nul = reader->m_text.find('\0');
    if (nul != std::string::npos) {
        reader->m_text.resize(nul);
        reader->m_cut = true;
        logFormat("Warning: \"%s\" holds a NUL character; read up to it.", name.c_str());
    }
    const bool cut = cutIncompleteMarkup(reader->m_text);
    reader->m_cut = reader->m_cut || cut;
    if (cut)
        logFormat("Warning: \"%s\" ends inside a tag; read up to it.", name.c_str());
    // The parser reads everything while it is created; the callback only lives that long.
    MemoryCallback callback(reader->m_text);
    reader->m_reader = irr::io::createIrrXMLReader(&callback, false);
    if (!reader->m_reader) {
        logFormat("ERROR: Could not parse \"%s\" as XML.", name.c_str());
        return nullptr;
    }
    return reader;
}

XmlReader::~XmlReader() { delete m_reader; }

bool XmlReader::readToRoot()
{
    while (read())
        if (getNodeType() == irr::io::EXN_ELEMENT)
            return true;
    return false;
}

bool XmlReader::isWellFormed(const char* rootName) const { return !m_cut && wellFormed(m_text, rootName); }

void XmlReader::skipElement()
{
    if (getNodeType() != irr::io::EXN_ELEMENT || isEmptyElement())
        return;
    int depth = 1;
    while (depth > 0 && read()) {
        if (getNodeType() == irr::io::EXN_ELEMENT && !isEmptyElement())
            ++depth;
        else if (getNodeType() == irr::io::EXN_ELEMENT_END)
            --depth;
    }
}
