#include "core/util/MaterialMatrices.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <IVideoDriver.h>
#include <SMaterial.h>

void giveTextureMatrices(irr::video::SMaterial& material)
{
    // The writable getter makes the identity matrix of a layer that has none.
    for (irr::u32 layer = 0; layer < irr::video::MATERIAL_MAX_TEXTURES; ++layer)
        material.getTextureMatrix(layer);
}

void giveDrawnTextureMatrices(irr::scene::ISceneNode* node)
{
    using namespace irr::scene;
    if (!node)
        return;
    IMesh* drawnMesh = nullptr;
    if (node->getType() == ESNT_MESH && static_cast<IMeshSceneNode*>(node)->isReadOnlyMaterials())
        drawnMesh = static_cast<IMeshSceneNode*>(node)->getMesh();
    else if (node->getType() == ESNT_ANIMATED_MESH && static_cast<IAnimatedMeshSceneNode*>(node)->isReadOnlyMaterials())
        drawnMesh = static_cast<IAnimatedMeshSceneNode*>(node)->getMesh();
    if (drawnMesh)
        for (irr::u32 i = 0; i < drawnMesh->getMeshBufferCount(); ++i)
            if (IMeshBuffer* buffer = drawnMesh->getMeshBuffer(i))
                giveTextureMatrices(buffer->getMaterial());
    for (irr::u32 i = 0; i < node->getMaterialCount(); ++i)
        giveTextureMatrices(node->getMaterial(i));
}

void giveTextureMatricesBelow(irr::scene::ISceneNode* node)
{
    if (!node)
        return;
    giveDrawnTextureMatrices(node);
    for (irr::scene::ISceneNode* child : node->getChildren())
        giveTextureMatricesBelow(child);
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
