#include "content/mesh/MeshBaker.h"

#include "content/mesh/BinaryMeshLoader.h"
#include "content/mesh/BinaryMeshWriter.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"

#include <IAnimatedMesh.h>
#include <IMeshCache.h>
#include <ISceneManager.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool isSourceMesh(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == ".x" || extension == ".obj" || extension == ".dae";
}

} // namespace

int bakeMeshCaches(irr::scene::ISceneManager* sceneManager, bool all)
{
    if (!sceneManager)
        return 0;
    std::vector<std::string> sources;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it("Content", error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && isSourceMesh(it->path()))
            sources.push_back(it->path().generic_string());
    }
    std::sort(sources.begin(), sources.end());

    setBinaryMeshCacheEnabled(false);
    BinaryMeshWriter writer(sceneManager);
    int written = 0;
    for (const std::string& source : sources) {
        const std::string cache = source + "cache";
        if (!all && std::filesystem::exists(cache, error))
            continue;
        irr::scene::IAnimatedMesh* mesh = sceneManager->getMesh(source.c_str());
        if (!mesh)
            continue; // the engine has said why
        std::string bytes;
        if (writer.encodeMesh(mesh, cache, bytes) && writeFileAtomically(cache, bytes, "mesh cache")) {
            logFormat("....Writing Binary Mesh: %s", cache.c_str());
            ++written;
        }
        sceneManager->getMeshCache()->removeMesh(mesh);
    }
    setBinaryMeshCacheEnabled(true);
    return written;
}
