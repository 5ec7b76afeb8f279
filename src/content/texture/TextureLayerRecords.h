#pragma once

#include <SMaterialLayer.h>
#include <irrTypes.h>
#include <vector2d.h>

#include <array>
#include <functional>
#include <string>

namespace irr::scene {
class IMeshBuffer;
}
namespace irr::video {
class ITexture;
}

// The engine's material holds four texture layers; content materials hold sixteen. The rest,
// and the texture transform that materials of this game carry, live here: one record per mesh
// buffer, found by the mesh's cache name and the buffer's index, or by the built buffer itself
// while drawing. The store holds a reference on every texture of a record and on the buffer it
// was built for, so neither goes while the record is kept; clear() lets go of them all and must
// run before the video driver goes. The shader callbacks bind the extra layers from it. Main
// thread only.
struct MaterialSideRecord
{
    static constexpr std::size_t kExtraLayers = 12;
    std::array<irr::video::SMaterialLayer, kExtraLayers> layers; // material layers 4 to 15
    irr::core::vector2df textureScale{1.0f, 1.0f};
    irr::f32 textureRotation = 0.0f; // radians
    irr::core::vector2df textureTranslation{0.0f, 0.0f};
};

namespace TextureLayerRecords {

// The driver's own names of the textures (0 for none or without one), learnt once when a
// record is stored, because the shader callbacks cannot ask the driver while it draws.
using NameResolver = std::function<void(irr::video::ITexture* const textures[4], unsigned names[4])>;
void setNameResolver(NameResolver resolver);

// Replaces the record of a buffer. builtBuffer (may be null) is the mesh buffer the record
// belongs to, so a drawing can find it by buffer.
void set(const std::string& meshName, irr::u32 buffer, const MaterialSideRecord& record,
         irr::scene::IMeshBuffer* builtBuffer = nullptr);
// Null when the buffer has no record (its extra layers are empty, its transform neutral).
const MaterialSideRecord* find(const std::string& meshName, irr::u32 buffer);
// The record a built buffer was given, with the driver names of its layers 4 to 15 (null
// when it has none). A record found so may have its texture transform changed.
MaterialSideRecord* findByBuffer(const irr::scene::IMeshBuffer* builtBuffer, const unsigned** layerNames = nullptr);
bool empty();
// Forgets every record of a mesh, for a mesh dropped from the mesh cache.
void forget(const std::string& meshName);
void clear();

} // namespace TextureLayerRecords
