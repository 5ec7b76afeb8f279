#pragma once

#include <SMaterialLayer.h>
#include <irrTypes.h>
#include <vector2d.h>

#include <array>
#include <string>

// The engine's material holds four texture layers; content materials hold sixteen. The rest,
// and the texture transform that materials of this game carry, live here: one record per mesh
// buffer, found by the mesh's cache name and the buffer's index, so a record never points at
// a mesh that has gone. The shader callbacks bind the extra layers from it. Main thread only.
struct MaterialSideRecord
{
    static constexpr std::size_t kExtraLayers = 12;
    std::array<irr::video::SMaterialLayer, kExtraLayers> layers; // material layers 4 to 15
    irr::core::vector2df textureScale{1.0f, 1.0f};
    irr::f32 textureRotation = 0.0f;
    irr::core::vector2df textureTranslation{0.0f, 0.0f};
};

namespace TextureLayerRecords {

void set(const std::string& meshName, irr::u32 buffer, const MaterialSideRecord& record);
// Null when the buffer has no record (its extra layers are empty, its transform neutral).
const MaterialSideRecord* find(const std::string& meshName, irr::u32 buffer);
// Forgets every record of a mesh, for a mesh dropped from the mesh cache.
void forget(const std::string& meshName);
void clear();

} // namespace TextureLayerRecords
