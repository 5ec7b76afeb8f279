#pragma once

// The visible mesh of a capsule bound shape: two whole spheres at +height/2 and -height/2 on
// the Y axis joined by an open cylinder side. The inner halves of the spheres stay in the
// mesh, hidden inside.

#include <irrArray.h>
#include <irrTypes.h>
#include <vector3d.h>

namespace irr::scene {
class SMesh;
}

// A new mesh with one buffer of standard vertices; the caller owns the one reference.
// Segments and rings are at least 2 each and are halved together until the vertices fit
// 16-bit indices (never below 2). Non-finite measures count as 0.
irr::scene::SMesh* createBoundShapeMesh(irr::f32 radius, irr::f32 height, irr::u32 segments, irr::u32 rings);

// The segment and ring counts createBoundShapeMesh builds with for the asked ones.
void boundShapeGrid(irr::u32 segments, irr::u32 rings, irr::u32& s, irr::u32& r);

// A unit-sphere grid: R + 1 rings of 2S + 1 positions (the last repeats the first as a seam),
// and 12 S R indices.
void buildSphereGrid(irr::u32 s, irr::u32 r, irr::core::array<irr::core::vector3df>& positions,
                     irr::core::array<irr::u16>& indices);

// Two unit circles of 2S + 1 positions each at y = 0 (only the first is needed for the mesh)
// and the 12 S side indices between two rings that start at the base vertex.
void buildCylinderRings(irr::u32 s, irr::core::array<irr::core::vector3df>& positions,
                        irr::core::array<irr::u16>& indices, irr::u32 base);
