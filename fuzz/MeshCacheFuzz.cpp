// Binary mesh caches as the content folder holds them: any bytes decode or are refused, read
// either as a static or as a skinned cache, and what decodes writes back to bytes that decode
// to the same bytes again, with every key frame one an int counts.
#include "content/mesh/MeshCacheData.h"
#include "content/mesh/MeshCacheFormat.h"
#include "core/util/ByteWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (bool skinned : {false, true}) {
        MeshCacheData decoded;
        if (!meshcache::decode(data, size, "Content/Models/Fuzz.cache", skinned, decoded))
            continue;
        // Frames are counted in ints by the animated node: every key of a cache that loads
        // lies on a frame an int holds.
        for (const CachedJoint& joint : decoded.joints) {
            const auto countable = [](float frame) { return frame >= -16777216.0f && frame <= 16777216.0f; };
            for (const auto& key : joint.positionKeys)
                if (!countable(key.first))
                    std::abort();
            for (const auto& key : joint.scaleKeys)
                if (!countable(key.first))
                    std::abort();
            for (const auto& key : joint.rotationKeys)
                if (!countable(key.first))
                    std::abort();
        }
        ByteWriter first;
        if (!meshcache::encode(decoded, "fuzz", first))
            std::abort();
        MeshCacheData again;
        if (!meshcache::decode(first.bytes().data(), first.size(), "fuzz", skinned, again))
            std::abort();
        ByteWriter second;
        if (!meshcache::encode(again, "fuzz", second) || second.bytes() != first.bytes())
            std::abort();
    }
    return 0;
}
