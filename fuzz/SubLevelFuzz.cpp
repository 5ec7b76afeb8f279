// Any bytes loaded as an XML level through the game's scene loader, so that the sub-levels and
// class instances it names load their files (the demo content's, or the level itself through a
// cycle): loading never crashes, hangs or leaks, no file stays marked as being loaded, and a
// level that loaded is written back and loads again.
#include "LevelFuzzSupport.h"

#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "content/scene/SceneLoading.h"
#include "scene/SubLevelObject.h"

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
    getSceneLoader(); // sub-levels read their files through it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SceneFileLoader* loader = getSceneLoader();
    const bool loaded = loader->loadXmlScene(bytes, "fuzz.irr", nullptr, nullptr);
    if (!SubLevelObject::loadingFiles().empty())
        std::abort();
    if (loaded) {
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        fuzz::resetScene(smgr);
        if (!loader->loadXmlScene(written, "written.irr", nullptr, nullptr))
            std::abort();
    }
    fuzz::resetScene(smgr);
    return 0;
}
