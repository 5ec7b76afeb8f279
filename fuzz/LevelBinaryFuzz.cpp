// Any bytes loaded as a binary level, on a null-driver device with the game's factories: as the
// level loader and as parse-only records, loading never crashes, hangs or leaks, both readings
// agree on whether the bytes are a level, and a level that loaded is written back and loads again.
#include "LevelFuzzSupport.h"

#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/LevelNodeStep.h"
#include "content/scene/LevelSerializer.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

namespace {

LevelSerializer* serializer = nullptr; // lives as long as the process

bool load(const std::string& bytes)
{
    LevelNodeOptions options;
    options.fileName = "fuzz.irrblvl";
    LevelNodeStep step(fuzz::levelDevice()->getSceneManager(), nullptr, nullptr, options);
    return binlevel::readLevel(bytes.data(), bytes.size(), step);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    serializer = new LevelSerializer(fuzz::levelDevice()->getSceneManager());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::vector<PreloadedSceneRecord> records;
    LevelNodeOptions options;
    options.fileName = "fuzz.irrblvl";
    LevelNodeStep parse(records, options);
    const bool parsed = binlevel::readLevel(bytes.data(), bytes.size(), parse);

    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    const bool loaded = load(bytes);
    if (loaded != parsed)
        std::abort();
    if (loaded) {
        const std::string written = serializer->sceneBytes(nullptr, true);
        fuzz::resetScene(smgr);
        if (!load(written))
            std::abort();
    }
    fuzz::resetScene(smgr);
    return 0;
}
