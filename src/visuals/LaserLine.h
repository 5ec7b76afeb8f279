#pragma once

// A textured beam through a list of points, seen from any side: two crossed ribbons of zero
// width whose vertex normals carry the direction the line shader pushes each vertex out along.
// Strip s owns the 2n vertices from s x 2n for n points, a pair (a, b) per point.

#include <SMaterial.h>
#include <SMeshBuffer.h>
#include <irrArray.h>
#include <irrTypes.h>
#include <vector3d.h>

class LaserLine
{
public:
    // The built-in line shader's number.
    static constexpr int LineShader = 59;
    static constexpr irr::u32 Strips = 2;

    explicit LaserLine(irr::u32 pointCapacity);
    virtual ~LaserLine();
    LaserLine(const LaserLine&) = delete;
    LaserLine& operator=(const LaserLine&) = delete;

    void setPoints(const irr::core::array<irr::core::vector3df>& points);
    // The laser colour (ARGB): the material's diffuse colour and every vertex in use.
    void setColor(irr::u32 color);
    // Draws with a copy of the material from now on: its type stays the line shader's, and
    // every vertex takes its diffuse colour.
    void setMaterial(const irr::video::SMaterial& material);
    // Draws with the game device's driver; nothing without one.
    void render();

    irr::scene::SMeshBuffer* getMeshBuffer() const { return m_buffer; }
    const irr::video::SMaterial& getMaterial() const { return m_material; }
    irr::u32 getPointCapacity() const { return m_pointCapacity; }

private:
    void fillIndices(irr::u32 points);

    irr::scene::SMeshBuffer* m_buffer = nullptr;
    irr::video::SMaterial m_material;
    irr::u32 m_pointCapacity = 0;
    irr::u32 m_vertexCount = 0;
    irr::u32 m_indexCount = 0;
    irr::u32 m_strips = Strips;
};
