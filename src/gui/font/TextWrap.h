#pragma once

// Breaks a text into lines that fit a width in a font: at line breaks (LF, CR LF, CR) always,
// at blanks where the next word would not fit, and inside a word only when the word alone is
// wider than the width. Widths are measured by the font's own getDimension, so a wrapped line
// measures as its caller will draw it.

#include <irrString.h>
#include <irrTypes.h>

#include <vector>

namespace irr::gui {
class IGUIFont;
}

// Each line without its break and without the blanks it was broken at; an empty text gives
// one empty line. A width of 0 breaks only at line breaks.
std::vector<irr::core::stringw> wrapText(irr::gui::IGUIFont& font, const wchar_t* text, irr::u32 maxWidth);
