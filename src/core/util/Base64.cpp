#include "core/util/Base64.h"

#include "platform/codec/Base64.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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
    for (int i = 0; i < n - pad; ++i) {
        if (codec::base64Value(text[i]) < 0) {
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
    // The whole groups, then the last group's data characters when its padding completes it;
    // a stub of a group without padding decodes to nothing. The text is checked above, so the
    // decoder stops only at size, where the bytes end.
    const int data = n - pad;
    const int whole = data / 4 * 4;
    int used = whole;
    if (pad == 1 && data - whole >= 3)
        used += 3;
    else if (pad == 2 && data - whole >= 2)
        used += 2;
    std::size_t written = 0;
    codec::decodeBase64(text, static_cast<std::size_t>(used), bytes, static_cast<std::size_t>(size), written);
    return bytes;
}
