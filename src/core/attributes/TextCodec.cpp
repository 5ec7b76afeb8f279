#include "core/attributes/TextCodec.h"

#include <cstdint>

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Reads one code point at i and advances i; never reads past the end.
char32_t nextUtf8(std::string_view s, size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80)
        return b0;
    int extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else
        return kReplacement;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return kReplacement;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Overlong forms (a second spelling of a smaller character, "\xC0\x80" for a NUL among
    // them), surrogates and values past Unicode are not characters.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacement;
    return cp;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const size_t start = i;
        // The replacement character is also what a malformed sequence decodes to: only its
        // own three bytes spell it.
        if (nextUtf8(bytes, i) == kReplacement && bytes.substr(start, i - start) != "\xEF\xBF\xBD")
            return false;
    }
    return true;
}

std::wstring utf8ToWide(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
        out.push_back(static_cast<wchar_t>(nextUtf8(utf8, i)));
    return out;
}

std::string wideToUtf8(std::wstring_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (wchar_t c : wide)
        appendUtf8(out, static_cast<char32_t>(c));
    return out;
}

irr::core::stringw toStringW(std::string_view utf8) { return irr::core::stringw(utf8ToWide(utf8).c_str()); }

irr::core::stringc toStringC(const wchar_t* wide)
{
    if (!wide)
        return irr::core::stringc();
    return irr::core::stringc(wideToUtf8(wide).c_str());
}

void appendUtf16le(std::string& out, std::string_view utf8)
{
    auto unit = [&out](uint16_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = nextUtf8(utf8, i);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            unit(static_cast<uint16_t>(0xD800 | (cp >> 10)));
            unit(static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
        } else {
            unit(static_cast<uint16_t>(cp > 0x10FFFF ? kReplacement : cp));
        }
    }
}

std::string decodeToUtf8(std::string_view bytes)
{
    auto byte = [&bytes](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    std::string out;
    const size_t n = bytes.size();
    if (n >= 4 && byte(0) == 0xFF && byte(1) == 0xFE && byte(2) == 0 && byte(3) == 0) {
        for (size_t i = 4; i + 3 < n; i += 4)
            appendUtf8(out, byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | byte(i + 3) << 24);
        return out;
    }
    if (n >= 4 && byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF) {
        for (size_t i = 4; i + 3 < n; i += 4)
            appendUtf8(out, byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3));
        return out;
    }
    if (n >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        // The form the game writes its files in.
        appendUtf8FromUtf16le(out, bytes.substr(2));
        return out;
    }
    if (n >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        // UTF-16 grows at most by half as UTF-8.
        out.reserve(n + n / 2);
        auto unitAt = [&](size_t i) { return byte(i) << 8 | byte(i + 1); };
        for (size_t i = 2; i + 1 < n; i += 2) {
            uint32_t u = unitAt(i);
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
                const uint32_t low = unitAt(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            appendUtf8(out, u);
        }
        return out;
    }
    const size_t start = (n >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) ? 3 : 0;
    const std::string_view body = bytes.substr(start);
    // Valid UTF-8 is taken as it is; anything else is decoded sequence by sequence, so that
    // what follows holds only well-formed UTF-8 (bytes such as a second byte-order mark of
    // another encoding become U+FFFD and cannot be mistaken for one).
    size_t i = 0;
    while (i < body.size() && static_cast<unsigned char>(body[i]) < 0x80)
        ++i;
    if (i == body.size()) {
        out.assign(body);
        return out;
    }
    out.assign(body.substr(0, i));
    while (i < body.size())
        appendUtf8(out, nextUtf8(body, i));
    return out;
}

void appendUtf8FromUtf16le(std::string& out, std::string_view utf16le)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf16le.data());
    const size_t units = utf16le.size() / 2;
    auto unitAt = [bytes](size_t i) { return static_cast<char32_t>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
    // The code point at unit i and how many units it takes: a valid surrogate pair takes two.
    auto codePoint = [&](size_t i, size_t& taken) -> char32_t {
        const char32_t u = unitAt(i);
        taken = 1;
        if (u < 0xD800 || u > 0xDFFF)
            return u;
        if (u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                taken = 2;
                return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        return kReplacement;
    };
    // Measured first, so that a long text is written into its final place with no regrowth.
    size_t length = 0;
    for (size_t i = 0, taken = 0; i < units; i += taken) {
        const char32_t cp = codePoint(i, taken);
        length += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    const size_t start = out.size();
    out.resize(start + length);
    char* p = out.data() + start;
    for (size_t i = 0, taken = 0; i < units; i += taken) {
        const char32_t cp = codePoint(i, taken);
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
}

} // namespace text
