/*
 * Turns times and vectors into display text, cuts text into pieces and numbers, looks names up in
 * tables and compares or converts letter case. The narrow and wide splitters share one template,
 * and the wide time text is the narrow one converted. Integer pieces go through parseIntSaturated
 * once separators and marker letters are cut off. Results come back as a return value, in the
 * caller's array or in the caller's own buffer, so nothing here has to be released.
 */
#include "core/util/TextUtils.h"

#include "core/attributes/TextCodec.h"
#include "core/util/MathUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>

using irr::core::stringc;
using irr::core::stringw;

namespace {

struct CasePair
{
    wchar_t lower;
    wchar_t upper;
};

// Lower-case letters in ascending order with their single-letter upper case.
const CasePair upperCaseTable[] = {
#include "core/util/UpperCaseTable.inc"
};

} // namespace

stringc formatTimeHMS(float seconds, bool fraction, bool notAvailable, bool strip)
{
    if (seconds == 0.0f && notAvailable)
        return stringc("N/A");
    // Whole seconds of any float, NaN and the infinities included, without overflow: a
    // thousand million years is beyond any clock of the game.
    const double limited = std::isnan(seconds) ? 0.0 : std::clamp(static_cast<double>(seconds), -3.2e16, 3.2e16);
    // The cast cuts towards zero, so the fraction is still in limited. 3725.5 gives s = 3725, then
    // h = 1, m = 2, sec = 5.
    const long long s = static_cast<long long>(limited);
    const long long h = s / 3600;
    const long long m = (s / 60) % 60;
    const long long sec = s % 60;
    char buffer[64];
    if (fraction) {
        // Cut off, not rounded: a fraction of .9996 gives 999, so the field cannot reach 1000 and
        // need a carry into the seconds.
        const long long ms = static_cast<long long>((limited - static_cast<double>(s)) * 1000.0);
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld.%03lld", h, m, sec, ms);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", h, m, sec);
    }
    const char* start = buffer;
    if (strip) {
        std::size_t length = std::strlen(start);
        // With the limit of five, 65 seconds turn from "0:01:05" into "01:05", and half a second
        // with fraction from "0:00:00.500" into "0.500".
        while (length > 5 && (*start == '0' || *start == ':' || *start == '.')) {
            ++start;
            --length;
        }
    }
    return stringc(start);
}

stringw formatTimeHMSWide(float seconds, bool fraction, bool notAvailable, bool strip)
{
    return text::toStringW(formatTimeHMS(seconds, fraction, notAvailable, strip).c_str());
}

stringc formatVector3(const irr::core::vector3df& v, bool integer, bool braces)
{
    // The largest float has 39 digits before the point, so three of them with sign, six decimals
    // and the commas stay below 150 characters.
    char buffer[256];
    if (integer)
        std::snprintf(buffer, sizeof buffer, "%d, %d, %d", saturateToS32(v.X), saturateToS32(v.Y), saturateToS32(v.Z));
    else
        std::snprintf(buffer, sizeof buffer, "%0.6f, %0.6f, %0.6f", v.X, v.Y, v.Z);
    if (!braces)
        return stringc(buffer);
    stringc text("{");
    text += buffer;
    text += "}";
    return text;
}

// Text that does not start with a number gives 0, the same as a real zero.
float toFloat(const stringc& text) { return static_cast<float>(std::atof(text.c_str())); }

namespace {

template <typename Char>
irr::u32 splitInto(const irr::core::string<Char>& text, irr::core::array<irr::core::string<Char>>& out, Char separator)
{
    if (text.empty())
        return 0;
    irr::u32 separators = 0;
    for (irr::u32 i = 0; i < text.size(); ++i)
        if (text[i] == separator)
            ++separators;
    // Grown before the loop, since n separators make at most n + 1 pieces and out is then written
    // by index. "a b,,c" split at ',' needs three entries, fills two with "ab" and "c" and returns
    // 2.
    while (out.size() < separators + 1)
        out.push_back(irr::core::string<Char>());
    irr::u32 written = 0;
    irr::u32 start = 0;
    // Runs one step past the last character so that the end of the text closes the final piece as
    // a separator would.
    for (irr::u32 i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != separator)
            continue;
        // Only an empty run is skipped; a run of blanks alone still counts and is written as an
        // empty string.
        if (i > start) {
            // Gathered whole and set once: the engine string grows by one character per append,
            // which makes one long piece cost the square of its length.
            std::basic_string<Char> piece;
            piece.reserve(i - start);
            for (irr::u32 c = start; c < i; ++c)
                if (text[c] != Char(' '))
                    piece += text[c];
            out[written++] = irr::core::string<Char>(piece.c_str(), static_cast<irr::u32>(piece.size()));
        }
        start = i + 1;
    }
    return written;
}

} // namespace

irr::u32 splitWideString(const stringw& text, irr::core::array<stringw>& out, wchar_t separator)
{
    return splitInto(text, out, separator);
}

irr::u32 splitString(const stringc& text, irr::core::array<stringc>& out, char separator)
{
    return splitInto(text, out, separator);
}

void parseIntList(const stringc& text, irr::core::array<int>& out)
{
    out.clear();
    const char* p = text.c_str();
    while (*p) {
        const char* end = std::strchr(p, ',');
        const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length > 0)
            out.push_back(parseIntSaturated(std::string(p, length).c_str()));
        // Lands on the comma or on the terminator; only the comma is stepped over, so the loop
        // cannot run past the end. "1,,2" gives two numbers.
        p += length;
        if (*p == ',')
            ++p;
    }
}

namespace {

// Drops each occurrence of the character, wherever it stands, before the number is read: "x120"
// becomes "120".
int atoiWithout(const stringc& piece, char drop)
{
    std::string kept;
    for (irr::u32 i = 0; i < piece.size(); ++i) {
        if (piece[i] != drop)
            kept += piece[i];
    }
    return parseIntSaturated(kept.c_str());
}

} // namespace

irr::core::recti parseRectFromName(const stringc& name)
{
    irr::core::array<stringc> pieces;
    const char* p = name.c_str();
    while (*p) {
        const char* end = std::strchr(p, '_');
        const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length > 0)
            pieces.push_back(stringc(p, static_cast<irr::u32>(length)));
        p += length;
        if (*p == '_')
            ++p;
    }
    // Four pieces are needed for the numbers and at least one for the name in front of them.
    if (pieces.size() <= 4)
        return irr::core::recti(0, 0, 0, 0);
    const irr::u32 n = pieces.size();
    // The last four pieces are taken by position, counted from the end, so the name itself may
    // contain underscores.
    const int x = atoiWithout(pieces[n - 4], 'x');
    const int y = atoiWithout(pieces[n - 3], 'y');
    const int w = atoiWithout(pieces[n - 2], 'w');
    const int h = atoiWithout(pieces[n - 1], 'h');
    // Size becomes the exclusive right and bottom edge: "button_x10_y20_w100_h50" gives (10, 20,
    // 110, 70). A double holds the sum of two ints exactly, so the sum is limited instead of
    // overflowing.
    return irr::core::recti(x, y, saturateToS32(double(x) + w), saturateToS32(double(y) + h));
}

int findStringIndex(const char* text, const char* const* table)
{
    if (!table || !text)
        return -1;
    for (int i = 0; table[i]; ++i) {
        if (std::strcmp(table[i], text) == 0)
            return i;
    }
    return -1;
}

void sortNameList(const char** names)
{
    if (!names)
        return;
    std::size_t count = 0;
    while (names[count])
        ++count;
    // Only the pointers move, and the closing null stays last because it lies outside the sorted
    // range.
    std::sort(names, names + count, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

void toUpperWide(wchar_t* text)
{
    if (!text)
        return;
    const CasePair* begin = std::begin(upperCaseTable);
    const CasePair* end = std::end(upperCaseTable);
    for (; *text; ++text) {
        const wchar_t c = *text;
        // The binary search relies on the table's ascending order. It yields the first entry not
        // below c, which may be another letter, hence the equality test that follows; characters
        // without an entry stay as they are.
        const CasePair* found =
            std::lower_bound(begin, end, c, [](const CasePair& pair, wchar_t v) { return pair.lower < v; });
        if (found != end && found->lower == c)
            *text = found->upper;
    }
}

bool isOneOf(int value, ...)
{
    if (value == -1)
        return true;
    va_list args;
    va_start(args, value);
    bool found = false;
    for (;;) {
        const int candidate = va_arg(args, int);
        // The end marker is tested before the value, so 0 itself is never found. A call without
        // the closing 0 would read past its arguments.
        if (candidate == 0)
            break;
        if (candidate == value) {
            found = true;
            break;
        }
    }
    va_end(args);
    return found;
}

stringw getContentRelativePath(const stringw& path)
{
    // The last folder named "Content" (any case) starts the part inside the content tree.
    const wchar_t* s = path.c_str();
    const irr::u32 n = path.size();
    const wchar_t* key = L"content";
    // The index is signed: a path shorter than seven characters starts below zero and skips the
    // loop. Going backwards makes the last match win.
    for (irr::s32 i = static_cast<irr::s32>(n) - 7; i >= 0; --i) {
        // Both ends must touch a separator or the end of the path, so "MyContent" does not match,
        // while "C:/game/Content/ui/a.png" gives "Content/ui/a.png".
        const bool atStart = i == 0 || s[i - 1] == L'/' || s[i - 1] == L'\\';
        const bool atEnd = static_cast<irr::u32>(i) + 7 == n || s[i + 7] == L'/' || s[i + 7] == L'\\';
        if (!atStart || !atEnd)
            continue;
        bool same = true;
        for (int k = 0; k < 7 && same; ++k)
            same = std::towlower(static_cast<wint_t>(s[i + k])) == static_cast<wint_t>(key[k]);
        if (same)
            return path.subString(static_cast<irr::u32>(i), n - static_cast<irr::u32>(i));
    }
    return path;
}

bool stringsEqual(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// Both texts must be non-null, unlike in stringsEqual. The loop stops at the shorter end, and the
// final comparison then rejects a text that is only a prefix of the other.
bool equalsIgnoringAsciiCase(const char* a, const char* b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

bool equalsIgnoringAsciiCase(const wchar_t* a, const wchar_t* b)
{
    auto lower = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}
