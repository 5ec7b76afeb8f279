/*
 * Converts numbers without undefined results by checking the range of a double before casting it.
 * The text parser adds up its digits in a capped 64-bit total and leaves the final limit to
 * saturateToS32.
 */
#include "core/util/MathUtils.h"

#include <cctype>
#include <cmath>
#include <cstdint>

bool isFiniteVector(const irr::core::vector3df& v)
{
    return std::isfinite(static_cast<double>(v.X)) && std::isfinite(static_cast<double>(v.Y))
           && std::isfinite(static_cast<double>(v.Z));
}

irr::s32 saturateToS32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<irr::s32>(value);
}

irr::u32 saturateToU32(double value)
{
    // Everything below zero ends here too: -3.7 gives 0, while 3.7 gives 3.
    if (std::isnan(value) || value <= 0.0)
        return 0;
    if (value >= static_cast<double>(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<irr::u32>(value);
}

irr::s32 parseIntSaturated(const char* text)
{
    if (!text)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // The cap is one above INT32_MAX so that "-2147483648" still reaches the minimum; without the
    // sign the same digits saturate to 2147483647.
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1)
            value = static_cast<std::int64_t>(INT32_MAX) + 1; // keeps reading the digits, not growing
    }
    if (negative)
        value = -value;
    return saturateToS32(static_cast<double>(value));
}
