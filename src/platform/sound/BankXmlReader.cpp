/*
 * Walks through XML text one node at a time and hands over elements, end tags and text in document
 * order. It reads straight from the caller's buffer, which must outlive the reader, and keeps a
 * stack of open elements to check that tags close in order. Attributes belong to the element just
 * returned and are dropped by the following next(). The first error is final: later calls report
 * it again.
 */
#include "platform/sound/BankXmlReader.h"

#include <cstring>

namespace snd {

namespace {

constexpr size_t kMaxDepth = 64;
// Also keeps the linear search for repeated attributes short.
constexpr size_t kMaxAttributes = 64;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar(char c)
{
    // Bytes from 0x80 up are accepted without decoding, so names in UTF-8 pass whole. A digit,
    // dash or dot may also begin a name here.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
           || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// The game's shared UTF-8/16/32 codec is in core, above this layer, which must build without
// the game; bank text is UTF-8 already and only character references need encoding, so this
// one direction is kept here.
void appendUtf8(std::string& out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top 4 bits go into the first byte, then 6
        // bits into each of the others. The caller has already limited cp to 0x10FFFF.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Null data counts as an empty document, so next() answers End at once. A UTF-8 byte order mark is
// skipped but still counts in the byte positions of errors.
BankXmlReader::BankXmlReader(const char* data, size_t length) : m_data(data), m_length(data ? length : 0)
{
    if (m_length >= 3 && std::memcmp(m_data, "\xEF\xBB\xBF", 3) == 0)
        m_pos = 3;
}

BankXmlReader::Node BankXmlReader::fail(const std::string& why)
{
    m_failed = true;
    // The position is where reading stood when the error was found; for a bad reference in a text
    // node that is the end of the text.
    m_error = why + " at byte " + std::to_string(m_pos);
    return Node::Error;
}

bool BankXmlReader::startsWith(const char* token) const
{
    size_t n = std::strlen(token);
    // The length is compared first, so a token cut off by the end of the data is not read past it.
    return m_pos + n <= m_length && std::memcmp(m_data + m_pos, token, n) == 0;
}

void BankXmlReader::skipSpace()
{
    while (m_pos < m_length && isSpace(m_data[m_pos]))
        ++m_pos;
}

// Moves past the name; when there is none, the position stays and out is empty.
bool BankXmlReader::readName(std::string& out)
{
    size_t begin = m_pos;
    while (m_pos < m_length && isNameChar(m_data[m_pos]))
        ++m_pos;
    out.assign(m_data + begin, m_pos - begin);
    return !out.empty();
}

// Copies the range with its references resolved, in a single pass: "&amp;lt;" becomes "&lt;" and
// is not decoded again.
bool BankXmlReader::decode(size_t begin, size_t end, std::string& out)
{
    out.clear();
    const char* amp = static_cast<const char*>(std::memchr(m_data + begin, '&', end - begin));
    if (!amp) {
        out.assign(m_data + begin, end - begin);
        return true;
    }
    out.reserve(end - begin);
    for (size_t i = begin; i < end;) {
        char c = m_data[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        // The semicolon must lie within 12 bytes, counted from the ampersand. The longest
        // reference needed, "&#x10FFFF;", has 10, and a stray ampersand fails without a search
        // through a long text.
        const char* semi = static_cast<const char*>(std::memchr(m_data + i, ';', std::min<size_t>(end - i, 12)));
        if (!semi)
            return false;
        std::string entity(m_data + i + 1, static_cast<size_t>(semi - (m_data + i + 1)));
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            bool hex = entity[1] == 'x' || entity[1] == 'X';
            const char* digits = entity.c_str() + (hex ? 2 : 1);
            if (!*digits)
                return false;
            char* stop = nullptr;
            unsigned long cp = std::strtoul(digits, &stop, hex ? 16 : 10);
            // Leftover characters, as in "&#12z;", are refused, and so is 0, which would put a NUL
            // into the text. "&#65;" and "&#x41;" both give "A".
            if (*stop || cp == 0 || cp > 0x10FFFF)
                return false;
            appendUtf8(out, cp);
        } else {
            return false;
        }
        i = static_cast<size_t>(semi - m_data) + 1;
    }
    return true;
}

// Null means absent; an empty value gives a pointer to an empty string. The pointer is good until
// the following next().
const std::string* BankXmlReader::attribute(const char* name) const
{
    for (const auto& a : m_attributes)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

BankXmlReader::Node BankXmlReader::next()
{
    if (m_failed)
        return Node::Error;
    m_attributes.clear();
    m_empty = false;
    for (;;) {
        if (m_pos >= m_length) {
            // The end of the data counts as End only when no element is open, so a cut-off
            // document is an error.
            if (!m_open.empty())
                return fail("document ends inside <" + m_open.back() + ">");
            return Node::End;
        }
        if (m_data[m_pos] != '<') {
            size_t begin = m_pos;
            const char* lt = static_cast<const char*>(std::memchr(m_data + m_pos, '<', m_length - m_pos));
            m_pos = lt ? static_cast<size_t>(lt - m_data) : m_length;
            if (!decode(begin, m_pos, m_text))
                return fail("bad character reference");
            return Node::Text;
        }
        if (startsWith("<!--")) {
            const char* end = nullptr;
            // The search begins behind the opening four characters, so that their dashes cannot
            // also serve as the end, as in "<!-->".
            for (size_t i = m_pos + 4; i + 3 <= m_length; ++i)
                if (std::memcmp(m_data + i, "-->", 3) == 0) {
                    end = m_data + i;
                    break;
                }
            if (!end)
                return fail("unterminated comment");
            m_pos = static_cast<size_t>(end - m_data) + 3;
            continue;
        }
        if (startsWith("<![CDATA[")) {
            size_t begin = m_pos + 9;
            for (size_t i = begin; i + 3 <= m_length; ++i)
                if (std::memcmp(m_data + i, "]]>", 3) == 0) {
                    // Taken as it stands: references inside a CDATA section are not decoded.
                    m_text.assign(m_data + begin, i - begin);
                    m_pos = i + 3;
                    return Node::Text;
                }
            return fail("unterminated CDATA section");
        }
        if (startsWith("<?")) {
            size_t end = 0;
            // The XML declaration is skipped here too, and the encoding it names is not looked at.
            for (size_t i = m_pos + 2; i + 2 <= m_length && !end; ++i)
                if (m_data[i] == '?' && m_data[i + 1] == '>')
                    end = i + 2;
            if (!end)
                return fail("unterminated processing instruction");
            m_pos = end;
            continue;
        }
        // Comments and CDATA sections begin the same way, so this test must stay below theirs.
        if (startsWith("<!"))
            return fail("document type declarations are not supported");
        if (startsWith("</")) {
            m_pos += 2;
            if (!readName(m_name))
                return fail("bad end tag");
            skipSpace();
            if (m_pos >= m_length || m_data[m_pos] != '>')
                return fail("bad end tag </" + m_name + ">");
            ++m_pos;
            // Only the innermost open element may close: "<a><b></a>" fails at the last tag.
            if (m_open.empty() || m_open.back() != m_name)
                return fail("</" + m_name + "> does not close "
                            + (m_open.empty() ? std::string("anything") : "<" + m_open.back() + ">"));
            m_open.pop_back();
            return Node::ElementEnd;
        }
        ++m_pos;
        if (!readName(m_name))
            return fail("bad element name");
        for (;;) {
            size_t before = m_pos;
            skipSpace();
            if (m_pos >= m_length)
                return fail("document ends inside <" + m_name + ">");
            if (m_data[m_pos] == '/') {
                if (m_pos + 1 >= m_length || m_data[m_pos + 1] != '>')
                    return fail("bad empty element <" + m_name + ">");
                m_pos += 2;
                m_empty = true;
                // The element is not pushed on m_open and no ElementEnd follows; callers learn
                // this from the empty flag.
                return Node::Element;
            }
            if (m_data[m_pos] == '>') {
                ++m_pos;
                if (m_open.size() >= kMaxDepth)
                    return fail("elements nested too deeply");
                m_open.push_back(m_name);
                return Node::Element;
            }
            // No space was skipped, so something stands directly against the name or the previous
            // value, as in a="1"b="2".
            if (m_pos == before)
                return fail("attributes of <" + m_name + "> must be separated by spaces");
            std::string attrName;
            if (!readName(attrName))
                return fail("bad attribute in <" + m_name + ">");
            skipSpace();
            if (m_pos >= m_length || m_data[m_pos] != '=')
                return fail("attribute " + attrName + " of <" + m_name + "> has no value");
            ++m_pos;
            skipSpace();
            if (m_pos >= m_length || (m_data[m_pos] != '"' && m_data[m_pos] != '\''))
                return fail("attribute " + attrName + " of <" + m_name + "> is not quoted");
            char quote = m_data[m_pos++];
            // Only the same kind of quote closes the value, so the other kind may appear inside
            // it.
            const char* close = static_cast<const char*>(std::memchr(m_data + m_pos, quote, m_length - m_pos));
            if (!close)
                return fail("unterminated attribute " + attrName);
            size_t end = static_cast<size_t>(close - m_data);
            // XML forbids this character in a value, and the test also catches many forgotten
            // closing quotes, where the value would run on into the next tag.
            if (std::memchr(m_data + m_pos, '<', end - m_pos))
                return fail("'<' inside attribute " + attrName);
            std::string value;
            if (!decode(m_pos, end, value))
                return fail("bad character reference in attribute " + attrName);
            m_pos = end + 1;
            if (attribute(attrName.c_str()))
                return fail("attribute " + attrName + " repeated in <" + m_name + ">");
            if (m_attributes.size() >= kMaxAttributes)
                return fail("too many attributes in <" + m_name + ">");
            m_attributes.emplace_back(std::move(attrName), std::move(value));
        }
    }
}

} // namespace snd
