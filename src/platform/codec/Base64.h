#pragma once

#include <cstddef>

namespace codec {

// The 6-bit value of a standard base64 character, -1 outside the alphabet.
int base64Value(char c);

// Decodes standard base64 into out, which has room for capacity bytes, skipping white space.
// written receives the number of bytes decoded, also when it fails: on a character outside
// the alphabet, data after padding, more than two padding characters, a lone character left
// at the end, or a result larger than capacity.
bool decodeBase64(const char* text, std::size_t length, unsigned char* out, std::size_t capacity, std::size_t& written);

} // namespace codec
