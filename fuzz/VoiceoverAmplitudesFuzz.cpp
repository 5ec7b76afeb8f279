// The voice-over amplitude table as the game reads it at start: any bytes read as the tool's
// attribute file, then every track checked: keys hold no capital letter A to Z, and every sample
// is a finite number.
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"
#include "core/jobs/WorkerPool.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<XmlReader> reader =
        XmlReader::fromBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    if (!reader || !reader->readToRoot())
        return 0;
    AttributeSet* set = createAttributeSet();
    const std::string root = reader->getNodeName();
    readAttributesXml(*reader, *set, root.c_str());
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
