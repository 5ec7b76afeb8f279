#pragma once

#include <irrArray.h>
#include <irrString.h>
#include <rect.h>
#include <vector3d.h>

// Display texts of times and vectors, parsing of small text forms, table look-ups and case
// conversion. None of these keeps state or reports errors.

// h:mm:ss, with ".mmm" when fraction is set; "N/A" for exactly 0 when notAvailable is set;
// strip removes leading '0', ':' and '.' while the text is longer than five characters.
irr::core::stringc formatTimeHMS(float seconds, bool fraction, bool notAvailable, bool strip);
irr::core::stringw formatTimeHMSWide(float seconds, bool fraction, bool notAvailable, bool strip);
// "x, y, z"; integer truncates each component, braces encloses the text in "{" and "}".
irr::core::stringc formatVector3(const irr::core::vector3df& v, bool integer, bool braces);

float toFloat(const irr::core::stringc& text);
// Writes every non-empty run of text between separators, its blanks removed, into the next
// entry of out (grown to at least one entry more than there are separators) and returns how
// many it wrote. Entries from that count on keep what they held.
irr::u32 splitWideString(const irr::core::stringw& text, irr::core::array<irr::core::stringw>& out, wchar_t separator);
// The same for 8-bit text.
irr::u32 splitString(const irr::core::stringc& text, irr::core::array<irr::core::stringc>& out, char separator);
// Clears out, then appends every non-empty comma-separated piece of text as an integer.
void parseIntList(const irr::core::stringc& text, irr::core::array<int>& out);
// A name ending in "_x<X>_y<Y>_w<W>_h<H>" (after at least one other piece) gives that
// rectangle; any other name gives (0, 0, 0, 0).
irr::core::recti parseRectFromName(const irr::core::stringc& name);
// Index of text in a null-terminated table; -1 when absent or without a table.
int findStringIndex(const char* text, const char* const* table);
// Sorts a null-terminated array of names byte-wise in place.
void sortNameList(const char** names);
// Upper-cases the letters of the supported alphabets in place.
void toUpperWide(wchar_t* text);
// True when value appears among the further arguments, which end with 0; -1 always counts
// as found.
bool isOneOf(int value, ...);
// The part of a path from its "Content" folder on; the whole path when it has none.
irr::core::stringw getContentRelativePath(const irr::core::stringw& path);
// Both null, or both equal byte for byte.
bool stringsEqual(const char* a, const char* b);
// Equal when only the case of ASCII letters differs (device, button and action names).
bool equalsIgnoringAsciiCase(const char* a, const char* b);
bool equalsIgnoringAsciiCase(const wchar_t* a, const wchar_t* b);
