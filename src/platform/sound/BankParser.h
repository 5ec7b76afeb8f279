#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/sound/SoundData.h"

namespace snd {

// Largest bank accepted, in bytes.
constexpr size_t kMaxBankBytes = 256u * 1024u * 1024u;

// Parses a bank (XML text with its sounds embedded as base64) and decodes its sounds. On
// failure returns the result and `error` says what is wrong; nothing is kept. Values the
// reader had to change to use them (saturated ones) are described in `warnings`.
Result parseBank(const char* data, size_t length, BankContent& out, std::string& error,
                 std::vector<std::string>& warnings);

} // namespace snd
