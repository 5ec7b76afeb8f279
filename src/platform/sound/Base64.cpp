/*
 * Decodes base64 text in one pass: valueOf maps a character to its 6-bit value, and decodeBase64
 * gathers those bits and emits a byte as soon as eight are there.
 */
#include "platform/sound/Base64.h"

namespace snd {

namespace {

int valueOf(char c)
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

} // namespace

bool decodeBase64(const char* text, size_t length, std::string& out, size_t maxBytes)
{
    out.clear();
    if (length / 4 * 3 > maxBytes + 3)
        return false;
    out.reserve(length / 4 * 3);
    unsigned acc = 0;
    int bits = 0;
    int padding = 0;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0)
            return false; // data after padding
        int v = valueOf(c);
        if (v < 0)
            return false;
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        // For "TWE=", T (19) and W (22) make 1238; 1238 >> 4 is 77, 'M', and the 4 low bits stay
        // for the next byte.
        if (bits >= 8) {
            bits -= 8;
            if (out.size() >= maxBytes)
                return false;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    // One stray character leaves 6 bits, too few for a byte, so the text is refused.
    return padding <= 2 && bits < 6;
}

} // namespace snd
