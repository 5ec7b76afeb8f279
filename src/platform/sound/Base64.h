#pragma once

#include <cstddef>
#include <string>

namespace snd {

// Decodes standard base64, skipping whitespace. False on any other character, bad padding or
// when the result would exceed `maxBytes`.
bool decodeBase64(const char* text, size_t length, std::string& out, size_t maxBytes);

} // namespace snd
