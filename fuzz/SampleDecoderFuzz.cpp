// Sound samples as banks carry them (WAV, FLAC or Ogg Vorbis): any bytes decode or are refused
// with a reason, never past the size asked for, and what decodes is one or two channels of
// whole frames at a usable rate.
#include "platform/sound/SampleDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // A small bound as well as a roomy one: the bound is what stops a short file that claims
    // minutes of sound.
    for (const std::size_t maxValues : {std::size_t(4096), std::size_t(8) << 20}) {
        snd::SampleData sample;
        std::string error;
        if (snd::decodeSample(bytes, sample, error, maxValues) != snd::Result::Ok) {
            if (error.empty())
                std::abort();
            continue;
        }
        if (sample.channels < 1 || sample.channels > 2 || sample.sampleRate <= 0 || sample.frameCount < 0
            || sample.samples.size() > maxValues
            || sample.samples.size()
                   != static_cast<std::size_t>(sample.frameCount) * static_cast<std::size_t>(sample.channels))
            std::abort();
    }
    return 0;
}
