#include "core/util/Base64.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of each byte, -1 outside the alphabet.
struct DecodeTable
{
    signed char value[256];
    DecodeTable()
    {
        std::memset(value, -1, sizeof value);
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    }
};

const DecodeTable& decodeTable()
{
    static const DecodeTable table;
    return table;
}

void reportOutOfMemory(const char* line)
{
    std::printf("%s\n", line);
    std::printf("I must stop because I could not get enough\n");
}

} // namespace

char* base64Encode(const unsigned char* bytes, int n, int* outLength)
{
    if (n < 0 || (n > 0 && !bytes)) {
        if (outLength)
            *outLength = 0;
        return nullptr;
    }
    const int pad = n % 3 == 1 ? 2 : (n % 3 == 2 ? 1 : 0);
    const long long length = (static_cast<long long>(n) + pad) * 4 / 3;
    if (outLength)
        *outLength = length <= INT_MAX ? static_cast<int>(length) : 0;
    char* text =
        length <= INT_MAX - 1 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1)) : nullptr;
    if (!text) {
        reportOutOfMemory("ERROR: base64 could not allocate enough memory.");
        return nullptr;
    }
    char* out = text;
    int i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        *out++ = alphabet[b0 >> 2];
        *out++ = alphabet[((b0 << 4) & 63) | (b1 >> 4)];
        *out++ = alphabet[((b1 << 2) & 63) | (b2 >> 6)];
        *out++ = alphabet[b2 & 63];
    }
    if (n - i == 1) {
        const unsigned b0 = bytes[i];
        *out++ = alphabet[b0 >> 2];
        *out++ = alphabet[(b0 & 3) << 4];
        *out++ = '=';
        *out++ = '=';
    } else if (n - i == 2) {
        const unsigned b0 = bytes[i], b1 = bytes[i + 1];
        *out++ = alphabet[b0 >> 2];
        *out++ = alphabet[((b0 << 4) & 63) | (b1 >> 4)];
        *out++ = alphabet[(b1 & 15) << 2];
        *out++ = '=';
    }
    *out = 0;
    return text;
}

unsigned char* base64Decode(const char* text, int n, int* outSize)
{
    if (outSize)
        *outSize = 0;
    if (!text || n <= 1) {
        std::printf("ERROR: You passed an invalid base64 string (too short). You get NULL back.\n");
        return nullptr;
    }
    const int pad = (text[n - 1] == '=' ? 1 : 0) + (text[n - 2] == '=' ? 1 : 0);
    // Everything before the padding must come from the alphabet: a stray character would
    // otherwise decode silently as zero bits and corrupt the data.
    const DecodeTable& table = decodeTable();
    for (int i = 0; i < n - pad; ++i) {
        if (table.value[static_cast<unsigned char>(text[i])] < 0) {
            std::printf("ERROR: You passed an invalid base64 string (character %d is not base64). "
                        "You get NULL back.\n",
                        i);
            return nullptr;
        }
    }
    const long long size = static_cast<long long>(n) * 3 / 4 - pad;
    if (size <= 0)
        return nullptr;
    if (outSize)
        *outSize = static_cast<int>(size);
    // Zero-filled, so bytes after the last complete group of a non-canonical text are 0.
    auto* bytes = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(size), 1));
    if (!bytes) {
        reportOutOfMemory("ERROR: unbase64 could not allocate enough memory.");
        return nullptr;
    }
    auto value = [&](int i) { return static_cast<unsigned>(table.value[static_cast<unsigned char>(text[i])]); };
    const int groups = (n - pad) / 4;
    long long o = 0;
    for (int g = 0; g < groups; ++g) {
        const int i = g * 4;
        const unsigned c0 = value(i), c1 = value(i + 1), c2 = value(i + 2), c3 = value(i + 3);
        const unsigned char out[3] = {static_cast<unsigned char>((c0 << 2) | (c1 >> 4)),
                                      static_cast<unsigned char>((c1 << 4) | (c2 >> 2)),
                                      static_cast<unsigned char>((c2 << 6) | c3)};
        for (unsigned char b : out) {
            if (o < size)
                bytes[o++] = b;
        }
    }
    if (pad > 0) {
        const int i = (n - pad) / 4 * 4;
        // The last group needs its data characters before the padding.
        if (i + (pad == 1 ? 3 : 2) <= n - pad) {
            const unsigned c0 = value(i), c1 = value(i + 1);
            if (o < size)
                bytes[o++] = static_cast<unsigned char>((c0 << 2) | (c1 >> 4));
            if (pad == 1 && o < size)
                bytes[o++] = static_cast<unsigned char>((c1 << 4) | (value(i + 2) >> 2));
        }
    }
    return bytes;
}
