/*
 * Puts texture matrices into materials ahead of drawing, and resets or copies materials so that
 * those matrices are reused. giveTextureMatrices is the basic step: the node walkers apply it to
 * scene nodes, the shared default material is built with it, and the 2D setup applies it to the
 * driver's override material. Material2DChange then borrows that same override material for its
 * lifetime, so the driver must outlive it. It adds no matrices itself, so
 * keepMaterial2DWithMatrices has to run first for them to be there.
 */
#include "core/util/MaterialMatrices.h"

#include <IAnimatedMeshSceneNode.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <IVideoDriver.h>
#include <SMaterial.h>

// The getter is called only for its side effect and its result is dropped. The parameter must stay
// non-const: on a const material the read-only overload would be chosen and no matrix would be
// made.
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
    // Stays null unless the node draws with its mesh's materials. The type is compared before each
    // cast because static_cast checks nothing at run time. The materials reached this way belong
    // to the mesh, so other nodes that share the mesh get the matrices too.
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
    // A node is handled before its children, and the call depth follows the depth of the scene
    // tree.
    for (irr::scene::ISceneNode* child : node->getChildren())
        giveTextureMatricesBelow(child);
}

const irr::video::SMaterial& defaultMaterialWithMatrices()
{
    // Built on the first call and kept until the program ends, so its matrices are allocated once
    // and the returned reference stays valid.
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

// Compares addresses, not values: a layer that owns a matrix equal to identity still counts as
// having one.
bool hasTextureMatrices(const irr::video::SMaterial& material)
{
    // The read-only getter answers the engine's shared identity for a layer without a matrix.
    for (const irr::video::SMaterialLayer& layer : material.TextureLayer)
        if (&layer.getTextureMatrix() == &irr::core::IdentityMatrix)
            return false;
    return true;
}

// Every field below is copied by name: a material of another layout would need them checked.
static_assert(sizeof(irr::video::SMaterial) == 176 && sizeof(irr::video::SMaterialLayer) == 32,
              "the engine's material has other fields than those copied here");

void copyMaterialKeepingMatrices(irr::video::SMaterial& to, const irr::video::SMaterial& from)
{
    // A material copied onto itself has nothing to move, yet going on would give an identity
    // matrix to each layer without one.
    if (&to == &from)
        return;
    for (irr::u32 i = 0; i < irr::video::MATERIAL_MAX_TEXTURES; ++i) {
        irr::video::SMaterialLayer& layer = to.TextureLayer[i];
        const irr::video::SMaterialLayer& source = from.TextureLayer[i];
        layer.Texture = source.Texture;
        // The source is const, so this picks the read-only getter: a layer without a matrix yields
        // the shared identity, and from is left unchanged.
        layer.setTextureMatrix(source.getTextureMatrix());
        layer.TextureWrapU = source.TextureWrapU;
        layer.TextureWrapV = source.TextureWrapV;
        layer.BilinearFilter = source.BilinearFilter;
        layer.TrilinearFilter = source.TrilinearFilter;
        layer.AnisotropicFilter = source.AnisotropicFilter;
        layer.LODBias = source.LODBias;
    }
    // The fields outside the layers. A field the engine adds to its material has to be added here
    // by hand, or the target keeps its old value for it.
    to.MaterialType = from.MaterialType;
    to.AmbientColor = from.AmbientColor;
    to.DiffuseColor = from.DiffuseColor;
    to.EmissiveColor = from.EmissiveColor;
    to.SpecularColor = from.SpecularColor;
    to.Shininess = from.Shininess;
    to.MaterialTypeParam = from.MaterialTypeParam;
    to.MaterialTypeParam2 = from.MaterialTypeParam2;
    to.Thickness = from.Thickness;
    to.Wireframe = from.Wireframe;
    to.PointCloud = from.PointCloud;
    to.GouraudShading = from.GouraudShading;
    to.Lighting = from.Lighting;
    to.ZWriteEnable = from.ZWriteEnable;
    to.BackfaceCulling = from.BackfaceCulling;
    to.FrontfaceCulling = from.FrontfaceCulling;
    to.FogEnable = from.FogEnable;
    to.NormalizeNormals = from.NormalizeNormals;
    to.ZBuffer = from.ZBuffer;
    to.AntiAliasing = from.AntiAliasing;
    to.ColorMask = from.ColorMask;
    to.ColorMaterial = from.ColorMaterial;
    to.BlendOperation = from.BlendOperation;
    to.PolygonOffsetFactor = from.PolygonOffsetFactor;
    to.PolygonOffsetDirection = from.PolygonOffsetDirection;
    to.UseMipMaps = from.UseMipMaps;
}

void keepMaterial2DWithMatrices(irr::video::IVideoDriver* driver)
{
    if (!driver)
        return;
    // The matrices go in before the override is switched on, so that no 2D draw uses it without
    // them.
    giveTextureMatrices(driver->getMaterial2D());
    driver->enableMaterial2D(true);
}

// The driver is dereferenced at once, so it must not be null here, unlike in
// keepMaterial2DWithMatrices. Only filtering, wrapping and mip-mapping are saved; a change made
// through material() to any other field outlives this object.
Material2DChange::Material2DChange(irr::video::IVideoDriver* driver) : m_material(&driver->getMaterial2D())
{
    for (irr::u32 i = 0; i < irr::video::MATERIAL_MAX_TEXTURES; ++i) {
        const irr::video::SMaterialLayer& layer = m_material->TextureLayer[i];
        // The values are matched by position, so their order must follow the fields of Layer.
        m_layers[i] = {layer.BilinearFilter, layer.TrilinearFilter, layer.AnisotropicFilter, layer.TextureWrapU,
                       layer.TextureWrapV};
    }
    m_mipMaps = m_material->UseMipMaps;
    driver->enableMaterial2D(true);
}

// Nested changes work because scopes end in reverse order: the inner one puts back what the outer
// one had set, then the outer one restores the first state.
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
