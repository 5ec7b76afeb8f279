#pragma once

#include <SMaterial.h>

namespace irr::video {
class IVideoDriver;
} // namespace irr::video
namespace irr::scene {
class ISceneNode;
} // namespace irr::scene

// The engine's OpenGL driver keeps its own copy of the material it is handed and then asks
// that copy for every layer's texture matrix through the writable getter, which puts an
// identity matrix on the heap for a layer without one. Copying a material without matrices
// over that copy frees them again, so each such material drawn costs a heap allocation and a
// free per layer. Materials that carry a matrix in every layer are copied into the matrices
// the driver already has, without touching the heap.

// Gives each layer of material that has no texture matrix an identity one (allocates once).
void giveTextureMatrices(irr::video::SMaterial& material);

// Gives matrices to every material node draws with: its own, and its mesh's where it draws
// with those (a mesh node with read-only materials).
void giveDrawnTextureMatrices(irr::scene::ISceneNode* node);

// The same for node and everything below it: for nodes made after the level view was
// prepared (a class's content loaded as it spawns).
void giveTextureMatricesBelow(irr::scene::ISceneNode* node);

// The engine's default material, with a texture matrix in every layer.
const irr::video::SMaterial& defaultMaterialWithMatrices();

// Resets material to the engine's defaults while keeping its layers' matrices, so a
// material reset every frame and handed to the driver allocates nothing after the first time.
void resetMaterialKeepingMatrices(irr::video::SMaterial& material);

// True when every layer of material has its own texture matrix (no identity is made for it).
bool hasTextureMatrices(const irr::video::SMaterial& material);

// Copies every field of from into to, layer by layer, and its texture matrices into to's own:
// a layer of from without a matrix gives an identity one. Unlike assignment, which frees a
// matrix the source layer lacks, this touches the heap only where to has no matrix yet.
void copyMaterialKeepingMatrices(irr::video::SMaterial& to, const irr::video::SMaterial& from);

// The driver's 2D drawing: left to itself, the driver puts its bare built-in 2D material in
// place of the last 3D one whenever it turns to 2D, so the next 3D material set costs an
// allocation per layer. Its 2D override material, given matrices and kept in use, takes
// that place instead; it starts as the engine's 2D defaults, so 2D draws look as before.
// Code that changes the 2D material for a draw changes its fields and puts them back, and
// leaves the override in use.
void keepMaterial2DWithMatrices(irr::video::IVideoDriver* driver);

// While alive, draws may change the 2D material's filtering, wrapping and mip-mapping; these
// go back as they were afterwards (the matrices are never copied, so nothing is allocated)
// and the override stays in use.
class Material2DChange
{
public:
    explicit Material2DChange(irr::video::IVideoDriver* driver);
    ~Material2DChange();
    Material2DChange(const Material2DChange&) = delete;
    Material2DChange& operator=(const Material2DChange&) = delete;

    irr::video::SMaterial& material() { return *m_material; }

private:
    struct Layer
    {
        bool bilinear, trilinear;
        irr::u8 anisotropic, wrapU, wrapV;
    };
    irr::video::SMaterial* m_material;
    Layer m_layers[irr::video::MATERIAL_MAX_TEXTURES];
    bool m_mipMaps;
};
