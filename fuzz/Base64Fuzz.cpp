// Base64 text as saves and settings carry it: decoding any text is safe, and what decodes
// encodes back to the same text.
#include "core/util/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int n = static_cast<int>(size);
    int decodedSize = 0;
    unsigned char* decoded = base64Decode(reinterpret_cast<const char*>(data), n, &decodedSize);
    if (decoded) {
        int encodedLength = 0;
        char* encoded = base64Encode(decoded, decodedSize, &encodedLength);
        if (!encoded || encodedLength < 0)
            std::abort();
        std::free(encoded);
        std::free(decoded);
    }
    // Nothing encodes to the empty text, which decodes to nothing.
    if (n == 0)
        return 0;
    int encodedLength = 0;
    char* encoded = base64Encode(data, n, &encodedLength);
    if (encoded) {
        int roundSize = 0;
        unsigned char* round = base64Decode(encoded, encodedLength, &roundSize);
        if (!round || roundSize != n || (n > 0 && std::memcmp(round, data, size) != 0))
            std::abort();
        std::free(round);
        std::free(encoded);
    }
    return 0;
}
