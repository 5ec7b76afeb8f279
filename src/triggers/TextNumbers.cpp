/*
 * Turns floats into text and leading decimal digits back into integers, holding no state between
 * calls.
 */
#include "triggers/TextNumbers.h"

#include <cstdio>
#include <limits>

using namespace irr;

void formatFloat(core::stringc& text, f32 value, const c8* format, bool trimZeros)
{
    char buffer[255];
    const int written = std::snprintf(buffer, sizeof buffer, format ? format : "%0.6f", static_cast<double>(value));
    if (written < 0)
        return;
    bool pointSeen = false;
    for (const char* p = buffer; *p; ++p) {
        text.append(*p);
        if (!trimZeros)
            continue;
        if (pointSeen && *p == '0')
            return;
        if (*p == '.')
            pointSeen = true;
    }
}

u32 parseDecimalText(const c8* text)
{
    if (!text)
        return 0;
    constexpr u32 kMax = std::numeric_limits<u32>::max();
    u32 value = 0;
    for (const c8* p = text; *p >= '0' && *p <= '9'; ++p) {
        const u32 digit = static_cast<u32>(*p - '0');
        // Tests before multiplying, so the sum cannot wrap: after 429496729 a digit 5 still fits
        // and gives 4294967295, while a digit 6 returns the maximum.
        if (value > (kMax - digit) / 10)
            return kMax;
        value = value * 10 + digit;
    }
    return value;
}
