/*
 * Decodes base64 as a stream of bits: each character adds six to an accumulator, and a byte leaves
 * as soon as eight are waiting.
 */
#include "platform/codec/Base64.h"

namespace codec {

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool decodeBase64(const char* text, std::size_t length, unsigned char* out, std::size_t capacity, std::size_t& written)
{
    written = 0;
    unsigned acc = 0;
    int bits = 0;
    int padding = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0)
            return false; // data after padding
        const int v = base64Value(c);
        if (v < 0)
            return false;
        // Bytes already written stay in the upper bits and are shifted out in time; the mask below
        // keeps them out of the next byte.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            if (written >= capacity)
                return false;
            out[written++] = static_cast<unsigned char>((acc >> bits) & 0xFF);
        }
    }
    // The leftover bits tell how the last group ended: two characters leave 4, three leave 2,
    // while a lone one leaves 6 and fails.
    return padding <= 2 && bits < 6;
}

} // namespace codec
