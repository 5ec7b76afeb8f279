// Any bytes as each kind of source mesh the engine's own loaders read: the check before them
// answers without reading past the input, however the header, nesting or indices lie.
#include "content/mesh/SourceMeshCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"Fuzz.dae", "Fuzz.x", "Fuzz.obj", "Fuzz.b3d"})
        checkSourceMeshBytes(bytes, name);
    return 0;
}
