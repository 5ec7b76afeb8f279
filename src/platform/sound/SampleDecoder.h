#pragma once

#include <cstddef>
#include <string>

#include "platform/sound/SoundData.h"

namespace snd {

// Longest sound a bank may hold, in decoded frames (ten minutes at 48 kHz).
constexpr long long kMaxSampleFrames = 48000LL * 600;

// Decodes WAV, FLAC or Ogg Vorbis bytes into float frames (1 or 2 channels; more channels are
// folded into two). On failure returns a result and fills `error` with the reason.
Result decodeSample(const std::string& bytes, SampleData& out, std::string& error);

} // namespace snd
