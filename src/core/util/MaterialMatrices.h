#pragma once

namespace irr::video {
class SMaterial;
}

// The engine's OpenGL driver keeps its own copy of the material it is handed and then asks
// that copy for every layer's texture matrix through the writable getter, which puts an
// identity matrix on the heap for a layer without one. Copying a material without matrices
// over that copy frees them again, so each such material drawn costs a heap allocation and a
// free per layer. Materials that carry a matrix in every layer are copied into the matrices
// the driver already has, without touching the heap.

// Gives each layer of material that has no texture matrix an identity one (allocates once).
void giveTextureMatrices(irr::video::SMaterial& material);

// The engine's default material, with a texture matrix in every layer.
const irr::video::SMaterial& defaultMaterialWithMatrices();

// Resets material to the engine's defaults while keeping its layers' matrices, so a
// material reset every frame and handed to the driver allocates nothing after the first time.
void resetMaterialKeepingMatrices(irr::video::SMaterial& material);
