#pragma once

#include <functional>

namespace irr {
namespace io {
class IAttributes;
}
namespace video {
class IVideoDriver;
class SMaterial;
} // namespace video
} // namespace irr

// What a written level asks of the render pipeline, which changes the materials of a level's
// nodes once they are loaded.
struct LevelMaterialServices
{
    // Turns a material as the pipeline draws it back into the one a level file gives: the
    // engine's own type that the pipeline's shader stands in for, and the parameters the swap
    // changed. Empty: materials are written as they are.
    std::function<void(irr::video::SMaterial& material)> fileMaterial;
};
LevelMaterialServices& levelMaterialServices();

// The attributes a level file (XML or binary) keeps of a node's material: the material the
// level gave, not the one drawn at run time. Textures the pipeline draws into (render targets)
// are no files, and their layers are written empty. Null when the driver makes none; the caller
// drops it.
irr::io::IAttributes* createLevelMaterialAttributes(irr::video::IVideoDriver* driver,
                                                    const irr::video::SMaterial& material);
