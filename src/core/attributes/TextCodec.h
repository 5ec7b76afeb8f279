#pragma once

#include <irrString.h>

#include <string>
#include <string_view>

// Text inside the game is UTF-8; the engine's wide strings hold one code point per wchar_t
// (32-bit here). These are the conversions between the two and to the byte forms of files.
namespace text {

std::wstring utf8ToWide(std::string_view utf8);
// Whether the bytes are well-formed UTF-8: no stray or missing continuation byte, no overlong
// form, no surrogate, nothing past U+10FFFF. Text from outside that must be taken as it is
// (not repaired) asks this first.
bool isValidUtf8(std::string_view bytes);
std::string wideToUtf8(std::wstring_view wide);

irr::core::stringw toStringW(std::string_view utf8);
irr::core::stringc toStringC(const wchar_t* wide);

// Appends the UTF-16LE bytes of the text (surrogate pairs above U+FFFF).
void appendUtf16le(std::string& out, std::string_view utf8);

// Decodes a whole file's bytes (UTF-8 with or without mark, UTF-16 or UTF-32 of either byte
// order with mark) into UTF-8 without mark. Malformed sequences become U+FFFD.
std::string decodeToUtf8(std::string_view bytes);

// Appends the UTF-8 form of UTF-16LE code units (no byte-order mark; an odd last byte is
// ignored, an unpaired surrogate becomes U+FFFD). The text grows once, to its exact length.
void appendUtf8FromUtf16le(std::string& out, std::string_view utf16le);

} // namespace text
