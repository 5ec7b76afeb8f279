#include "core/util/MaterialMatrices.h"

#include <SMaterial.h>

void giveTextureMatrices(irr::video::SMaterial& material)
{
    // The writable getter makes the identity matrix of a layer that has none.
    for (irr::u32 layer = 0; layer < irr::video::MATERIAL_MAX_TEXTURES; ++layer)
        material.getTextureMatrix(layer);
}

const irr::video::SMaterial& defaultMaterialWithMatrices()
{
    static const irr::video::SMaterial defaults = [] {
        irr::video::SMaterial material;
        giveTextureMatrices(material);
        return material;
    }();
    return defaults;
}

void resetMaterialKeepingMatrices(irr::video::SMaterial& material)
{
    // Assignment copies matrix into matrix where both layers have one.
    material = defaultMaterialWithMatrices();
}
