#include "core/util/MaterialMatrices.h"

#include <IVideoDriver.h>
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

void keepMaterial2DWithMatrices(irr::video::IVideoDriver* driver)
{
    if (!driver)
        return;
    giveTextureMatrices(driver->getMaterial2D());
    driver->enableMaterial2D(true);
}

Material2DChange::Material2DChange(irr::video::IVideoDriver* driver) : m_material(&driver->getMaterial2D())
{
    for (irr::u32 i = 0; i < irr::video::MATERIAL_MAX_TEXTURES; ++i) {
        const irr::video::SMaterialLayer& layer = m_material->TextureLayer[i];
        m_layers[i] = {layer.BilinearFilter, layer.TrilinearFilter, layer.AnisotropicFilter, layer.TextureWrapU,
                       layer.TextureWrapV};
    }
    m_mipMaps = m_material->UseMipMaps;
    driver->enableMaterial2D(true);
}

Material2DChange::~Material2DChange()
{
    for (irr::u32 i = 0; i < irr::video::MATERIAL_MAX_TEXTURES; ++i) {
        irr::video::SMaterialLayer& layer = m_material->TextureLayer[i];
        layer.BilinearFilter = m_layers[i].bilinear;
        layer.TrilinearFilter = m_layers[i].trilinear;
        layer.AnisotropicFilter = m_layers[i].anisotropic;
        layer.TextureWrapU = m_layers[i].wrapU;
        layer.TextureWrapV = m_layers[i].wrapV;
    }
    m_material->UseMipMaps = m_mipMaps;
}
