// Any bytes loaded as an XML level, on a null-driver device with the game's factories, as the
// level loader reads them: loading never crashes, hangs or leaks, and a level that loaded is
// written back and loads again.
#include "LevelFuzzSupport.h"

#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace irr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::levelDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SceneFileLoader loader(smgr);
    if (loader.loadXmlScene(bytes, "fuzz.irr", nullptr, nullptr)) {
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        fuzz::resetScene(smgr);
        if (!loader.loadXmlScene(written, "written.irr", nullptr, nullptr))
            std::abort();
    }
    fuzz::resetScene(smgr);
    return 0;
}
