#pragma once

#include <irrString.h>

// The number-text helpers of the action log lines and the expression ranges.

// Appends value printed with format (a printf float format). With trimZeros the output stops
// at the first '0' after the point, that '0' included: "%0.6f" gives 1.50 for 1.5 and 2.0 for 2.
void formatFloat(irr::core::stringc& text, irr::f32 value, const irr::c8* format, bool trimZeros);
// The value of the text's leading decimal digits (0 when it starts with none), saturating at
// the largest unsigned 32-bit value instead of wrapping.
irr::u32 parseDecimalText(const irr::c8* text);

// Calls visit with each piece of a comma-separated list, skipping empty pieces (leading,
// doubled or trailing commas); nothing is trimmed.
template <typename Visit>
void forEachCommaPiece(const irr::core::stringc& text, Visit visit)
{
    for (irr::s32 start = 0; start < static_cast<irr::s32>(text.size());) {
        irr::s32 end = text.findNext(',', start);
        if (end < 0)
            end = static_cast<irr::s32>(text.size());
        if (end > start)
            visit(text.subString(start, end - start).c_str());
        start = end + 1;
    }
}
