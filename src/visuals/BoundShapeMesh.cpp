/*
 * Builds a capsule as one indexed mesh from a unit-sphere grid and a unit circle.
 * createBoundShapeMesh first settles the grid counts through boundShapeGrid, then gets unit
 * positions and indices from buildSphereGrid and buildCylinderRings, and finally scales and places
 * copies of them in one buffer. The index offsets rely on the vertex order: top sphere, bottom
 * sphere, top ring, bottom ring. A change to that order needs a matching change to the offsets.
 */
#include "visuals/BoundShapeMesh.h"

#include <SMesh.h>
#include <SMeshBuffer.h>

#include <cmath>
#include <initializer_list>

using namespace irr;

namespace {

constexpr f32 kPi = 3.14159265358979f;

// Two spheres and two rings of a capsule, in vertices.
u64 capsuleVertexCount(u64 s, u64 r) { return 2 * (2 * s + 1) * (r + 1) + 2 * (2 * s + 1); }

// A NaN or an infinity let through here would spread into the vertex positions and the bounding
// box.
f32 finiteOrZero(f32 v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace

void boundShapeGrid(u32 segments, u32 rings, u32& s, u32& r)
{
    s = segments < 2 ? 2 : segments;
    r = rings < 2 ? 2 : rings;
    // Halving both keeps the shape's proportions; neither goes below 2, and the vertices must
    // fit 16-bit indices (the grid of 2 x 2 needs 40).
    while (s * 1ull * r > 32767 || capsuleVertexCount(s, r) > 65536) {
        // Asking for 128 x 128 would need 2 * 257 * 129 + 514 = 66820 vertices, so one pass gives
        // 64 x 64 with 17028. The 64-bit product tested first in the condition keeps huge counts
        // from wrapping.
        s = s / 2 < 2 ? 2 : s / 2;
        r = r / 2 < 2 ? 2 : r / 2;
    }
}

void buildSphereGrid(u32 s, u32 r, core::array<core::vector3df>& positions, core::array<u16>& indices)
{
    const u32 columns = 2 * s + 1;
    positions.reallocate(positions.size() + columns * (r + 1));
    for (u32 ring = 0; ring <= r; ++ring) {
        // Ring 0 is the pole at +Y and ring R the pole at -Y. The columns of a pole ring
        // practically coincide, so one triangle of each cell there has no area.
        const f32 phi = kPi * static_cast<f32>(ring) / static_cast<f32>(r);
        for (u32 k = 0; k < columns; ++k) {
            const f32 theta = 2.0f * kPi * static_cast<f32>(k) / static_cast<f32>(2 * s);
            positions.push_back(
                core::vector3df(std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi)));
        }
    }
    indices.reallocate(indices.size() + 12 * s * r);
    for (u32 ring = 0; ring < r; ++ring) {
        for (u32 k = 0; k < 2 * s; ++k) {
            // Indices count from 0, so they fit only positions that were empty on entry. With S =
            // 2 there are 5 columns, and the cell at ring 1, k = 2 has a = 7 and the triangles 7,
            // 12, 13 and 13, 8, 7.
            const u32 a = ring * columns + k;
            const u16 tri[6] = {static_cast<u16>(a),
                                static_cast<u16>(a + columns),
                                static_cast<u16>(a + columns + 1),
                                static_cast<u16>(a + columns + 1),
                                static_cast<u16>(a + 1),
                                static_cast<u16>(a)};
            for (u16 i : tri)
                indices.push_back(i);
        }
    }
}

void buildCylinderRings(u32 s, core::array<core::vector3df>& positions, core::array<u16>& indices, u32 base)
{
    const u32 columns = 2 * s + 1;
    positions.reallocate(positions.size() + 2 * columns);
    for (u32 k = 0; k < 2 * columns; ++k) {
        // The angle runs on across both circles, so the second starts one step past the first:
        // with S = 2, k = 5 gives 450 degrees, the same as 90.
        const f32 theta = 2.0f * kPi * static_cast<f32>(k) / static_cast<f32>(2 * s);
        positions.push_back(core::vector3df(std::cos(theta), 0.0f, std::sin(theta)));
    }
    indices.reallocate(indices.size() + 12 * s);
    for (u32 k = 0; k < 2 * s; ++k) {
        const u16 tri[6] = {static_cast<u16>(base + k),
                            static_cast<u16>(base + columns + k),
                            static_cast<u16>(base + columns + 1 + k),
                            static_cast<u16>(base + columns + 1 + k),
                            static_cast<u16>(base + 1 + k),
                            static_cast<u16>(base + k)};
        for (u16 i : tri)
            indices.push_back(i);
    }
}

scene::SMesh* createBoundShapeMesh(f32 radius, f32 height, u32 segments, u32 rings)
{
    radius = finiteOrZero(radius);
    height = finiteOrZero(height);
    u32 s = 0;
    u32 r = 0;
    boundShapeGrid(segments, rings, s, r);

    core::array<core::vector3df> grid;
    core::array<u16> gridIndices;
    buildSphereGrid(s, r, grid, gridIndices);
    const u32 g = grid.size();
    core::array<core::vector3df> circle;
    core::array<u16> sideIndices;
    // The side rings follow both spheres, hence the base 2g: with S = R = 2, g is 15, the top ring
    // starts at 30 and the bottom one at 35.
    buildCylinderRings(s, circle, sideIndices, 2 * g);
    const u32 columns = 2 * s + 1;

    auto* buffer = new scene::SMeshBuffer();
    buffer->Vertices.reallocate(2 * g + 2 * columns);
    const video::SColor white(0xFFFFFFFF);
    const core::vector3df top(0.0f, height * 0.5f, 0.0f);
    for (const core::vector3df& centre : {top, -top})
        for (u32 i = 0; i < g; ++i) {
            video::S3DVertex v;
            v.Pos = grid[i] * radius + centre;
            // On a unit sphere about the origin a position is also its outward normal.
            v.Normal = grid[i];
            v.Color = white;
            buffer->Vertices.push_back(v);
        }
    for (const f32 y : {top.Y, -top.Y})
        for (u32 k = 0; k < columns; ++k) {
            // Both ends read the first circle, so their columns line up.
            const core::vector3df& c = circle[k];
            video::S3DVertex v;
            v.Pos.set(radius * c.X, y, radius * c.Z);
            v.Normal.set(c.X, 0.0f, c.Z);
            v.Color = white;
            buffer->Vertices.push_back(v);
        }

    buffer->Indices.reallocate(2 * gridIndices.size() + sideIndices.size());
    for (u32 i = 0; i < gridIndices.size(); ++i)
        buffer->Indices.push_back(gridIndices[i]);
    for (u32 i = 0; i < gridIndices.size(); ++i)
        buffer->Indices.push_back(static_cast<u16>(gridIndices[i] + g));
    for (u32 i = 0; i < sideIndices.size(); ++i)
        buffer->Indices.push_back(sideIndices[i]);
    buffer->recalculateBoundingBox();

    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    buffer->drop(); // the mesh holds it
    // The mesh's box is gathered from its buffers' boxes, so the buffer's own must be current
    // first.
    mesh->recalculateBoundingBox();
    return mesh;
}
