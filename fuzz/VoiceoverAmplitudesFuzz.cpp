// The voice-over amplitude table as the game reads it at start: any bytes as the tool's file,
// read the way WorkerPool::loadVoiceoverAmplitudes reads it, then every track checked: keys hold
// no capital letter A to Z, and every sample is a finite number.
#include "FuzzSupport.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/jobs/WorkerPool.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeScratchFile("VoiceoverAmplitudes.xml", data, size);
    AttributeSet* set = loadAttributeFile(path);
    if (!set)
        return 0;
    VoiceoverAmplitudeTable table;
    readVoiceoverAmplitudes(*set, table);
    set->drop();
    for (const auto& [key, samples] : table) {
        for (char c : key)
            if (c >= 'A' && c <= 'Z')
                std::abort();
        for (float sample : samples)
            if (!std::isfinite(sample))
                std::abort();
    }
    return 0;
}
