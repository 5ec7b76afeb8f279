#pragma once

// What a drawn material carries beside the engine's material: texture layers 4 to 15 and its
// exact texture transform. The content pipeline keeps these per mesh buffer; app answers the
// shader callbacks from there. Without an answer the material draws with its own four layers
// and the transform in its first texture matrix.

#include <irrTypes.h>

#include <functional>

namespace irr {
namespace scene {
class ISceneNode;
}
namespace video {
class SMaterial;
}
} // namespace irr

struct MaterialSide
{
    static constexpr int FirstLayer = 4;
    static constexpr int LayerCount = 12;
    // The driver's texture names of layers 4 to 15, each bound to the unit of its layer's
    // number; 0 leaves that unit alone.
    unsigned layerNames[LayerCount] = {};
    irr::f32 scale[2] = {1.0f, 1.0f};
    irr::f32 rotation = 0.0f; // radians
    irr::f32 translation[2] = {0.0f, 0.0f};
};

struct MaterialSideServices
{
    // The side of the material the node is drawing now (false: it has none).
    std::function<bool(irr::scene::ISceneNode* node, const irr::video::SMaterial& material, MaterialSide& out)> find;
};

MaterialSideServices& materialSideServices();
