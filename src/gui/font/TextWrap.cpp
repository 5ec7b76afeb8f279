#include "gui/font/TextWrap.h"

#include <IGUIFont.h>

#include <string>

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

irr::u32 widthOf(irr::gui::IGUIFont& font, const std::wstring& text) { return font.getDimension(text.c_str()).Width; }

// Wraps one line that holds no line break.
void wrapLine(irr::gui::IGUIFont& font, const std::wstring& line, irr::u32 maxWidth,
              std::vector<irr::core::stringw>& out)
{
    if (maxWidth == 0 || widthOf(font, line) <= maxWidth) {
        out.emplace_back(line.c_str());
        return;
    }
    std::wstring current;
    std::size_t i = 0;
    while (i < line.size()) {
        // The next word with the blanks before it.
        std::size_t end = i;
        while (end < line.size() && isBlank(line[end]))
            ++end;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        const std::wstring piece = line.substr(i, end - i);
        if (widthOf(font, current + piece) <= maxWidth) {
            current += piece;
            i = end;
            continue;
        }
        if (!current.empty()) {
            // Break before the word; the blanks at the break belong to no line.
            out.emplace_back(current.c_str());
            current.clear();
            while (i < line.size() && isBlank(line[i]))
                ++i;
            continue;
        }
        // A word wider than the whole width: as many characters as fit, at least one.
        std::size_t start = i;
        while (start < end && isBlank(line[start]))
            ++start;
        std::size_t cut = start + 1;
        while (cut < end && widthOf(font, line.substr(start, cut + 1 - start)) <= maxWidth)
            ++cut;
        out.emplace_back(line.substr(start, cut - start).c_str());
        i = cut;
    }
    if (!current.empty())
        out.emplace_back(current.c_str());
}

} // namespace

std::vector<irr::core::stringw> wrapText(irr::gui::IGUIFont& font, const wchar_t* text, irr::u32 maxWidth)
{
    std::vector<irr::core::stringw> lines;
    std::wstring line;
    for (const wchar_t* p = text; p && *p; ++p) {
        if (*p != L'\n' && *p != L'\r') {
            line += *p;
            continue;
        }
        if (*p == L'\r' && p[1] == L'\n')
            ++p;
        wrapLine(font, line, maxWidth, lines);
        line.clear();
    }
    wrapLine(font, line, maxWidth, lines);
    return lines;
}
