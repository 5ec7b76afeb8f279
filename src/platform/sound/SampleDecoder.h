#pragma once

#include <cstddef>
#include <string>

#include "platform/sound/SoundData.h"

namespace snd {

// Longest sound a bank may hold, in decoded frames (ten minutes at 48 kHz).
constexpr long long kMaxSampleFrames = 48000LL * 600;

// Decoded sound one bank may hold in all, in bytes: a few kilobytes of FLAC can decode to
// minutes of sound, so the size of the bank alone does not bound it.
constexpr size_t kMaxBankSoundBytes = 1024u * 1024u * 1024u;

// Decodes WAV (PCM or float), FLAC or Ogg Vorbis bytes into float frames (1 or 2 channels;
// more channels are folded into two), refusing a sound of more than `maxValues` floats. On
// failure returns a result and fills `error` with the reason.
Result decodeSample(const std::string& bytes, SampleData& out, std::string& error, size_t maxValues);

} // namespace snd
