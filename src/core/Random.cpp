#include "core/Random.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex randomMutex;
std::uint32_t rx = 0, ry = 0, rz = 0, rw = 0; // guarded by randomMutex

// A float in [0, 1) made from 23 random mantissa bits under the exponent of 1.0.
float unitFromBits(std::uint32_t bits)
{
    const std::uint32_t pattern = 0x3F800000u | (bits & 0x007FFFFFu);
    float f;
    std::memcpy(&f, &pattern, sizeof f);
    return f - 1.0f;
}

} // namespace

void seedRandom(std::uint32_t seed)
{
    std::lock_guard<std::mutex> lock(randomMutex);
    rx = seed;
    ry = 362436069u;
    rz = 521288629u;
    rw = 88675123u;
}

std::uint32_t randomNext()
{
    std::lock_guard<std::mutex> lock(randomMutex);
    const std::uint32_t t = rx ^ (rx << 11);
    rx = ry;
    ry = rz;
    rz = rw;
    rw = rw ^ (rw >> 19) ^ t ^ (t >> 8);
    return rw;
}

float randomFloatBetween(float a, float b)
{
    if (a == b)
        return a;
    const float u = unitFromBits(randomNext());
    return a < b ? a + (b - a) * u : b + (a - b) * u;
}

int randomIntBetween(int a, int b)
{
    if (a == b)
        return a;
    const float u = unitFromBits(randomNext());
    // In 64-bit so that the widest ranges do not overflow.
    if (a < b)
        return static_cast<int>(a + static_cast<long long>((static_cast<double>(b) - a + 1.0) * u));
    return static_cast<int>(b + static_cast<long long>((static_cast<double>(a) - b + 1.0) * u));
}
