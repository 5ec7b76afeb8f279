// Binary mesh caches as the content folder holds them: any bytes decode or are refused, read
// either as a static or as a skinned cache, and what decodes writes back to bytes that decode
// to the same bytes again, with every key frame one an int counts. What decodes is then built
// into an engine mesh and played as a scene node does: posed at frames across and beyond its
// range, looping and not.
#include "FuzzSupport.h"

#include "content/mesh/MeshCacheBuilder.h"
#include "content/mesh/MeshCacheData.h"
#include "content/mesh/MeshCacheFormat.h"
#include "content/texture/TextureLayerRecords.h"
#include "core/util/ByteWriter.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void play(const MeshCacheData& decoded, bool skinned)
{
    irr::scene::ISceneManager* scene = fuzz::nullDevice()->getSceneManager();
    const char* name = skinned ? "Content/Fuzz.xcache" : "Content/Fuzz.objcache";
    irr::scene::IAnimatedMesh* mesh = meshcache::build(decoded, scene, name);
    if (!mesh)
        return;
    // Frames as the scene node asks for them: inside the mesh's range.
    const irr::s32 frames = static_cast<irr::s32>(mesh->getFrameCount());
    for (const irr::s32 frame : {0, frames / 2, frames - 1})
        mesh->getMesh(std::max(frame, 0));
    irr::scene::IAnimatedMeshSceneNode* node = scene->addAnimatedMeshSceneNode(mesh);
    if (node) {
        for (const bool loop : {true, false}) {
            node->setLoopMode(loop);
            node->setFrameLoop(0, frames > 0 ? frames - 1 : 0);
            node->setAnimationSpeed(30.0f);
            for (irr::u32 time = 0; time < 400; time += 100)
                node->OnAnimate(time);
            node->render();
        }
        node->remove();
    }
    mesh->drop();
    // The mesh leaves as it leaves the game: its buffers' records go before the textures do
    // (at exit the records let go of nothing, since the driver may be gone by then).
    TextureLayerRecords::forget(name);
    fuzz::nullDevice()->getVideoDriver()->removeAllTextures();
}

} // namespace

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
        play(decoded, skinned);
    }
    return 0;
}
