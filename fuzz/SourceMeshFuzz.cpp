// Any bytes as each kind of source mesh the engine's own loaders read: the check before them
// answers without reading past the input, however the header, nesting or indices lie, and
// whatever it lets through the engine's loader then reads without a fault. The same bytes lie
// beside the mesh as "Fuzz.mtl", so that an ".obj" naming that material library has its
// library read too.
#include "FuzzSupport.h"

#include "content/mesh/SourceMeshCheck.h"

#include <IAnimatedMesh.h>
#include <IFileSystem.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    irr::IrrlichtDevice* device = fuzz::nullDevice();
    irr::scene::ISceneManager* scene = device->getSceneManager();
    fuzz::writeScratchFile("Fuzz.mtl", data, size);
    for (const char* name : {"Fuzz.dae", "Fuzz.x", "Fuzz.obj", "Fuzz.b3d"}) {
        if (!checkSourceMeshBytes(bytes, name))
            continue;
        const std::string path = fuzz::writeScratchFile(name, data, size);
        if (!checkSourceMesh(device->getFileSystem(), path))
            continue;
        if (irr::scene::IAnimatedMesh* mesh = scene->getMesh(path.c_str())) {
            mesh->getMesh(0);
            scene->getMeshCache()->removeMesh(mesh);
        }
    }
    device->getVideoDriver()->removeAllTextures();
    return 0;
}
