/*
 * Builds and draws a beam along a list of points as two crossed triangle strips whose vertices all
 * sit on the line itself. setPoints writes each point twice per strip and stores in the normals
 * the direction in which the line shader moves each copy, so the width comes from the shader and
 * not from the positions. The constructor prepares the material, buffer and indices for a given
 * capacity, and setPoints resizes them to fit the list it gets. render picks the material type
 * again and draws in world space.
 */
#include "visuals/LaserLine.h"

#include "core/DeviceAccess.h"
#include "core/log/Log.h"
#include "visuals/VisualsServices.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SMeshBuffer.h>

using namespace irr;

namespace {

const char* const kLaserTexture = "Content/Models/Editor/Laser.dds";

// 16-bit indices reach 65,536 vertices: four (two strips of a pair) per point.
constexpr u32 kMaxPoints = 65536 / (2 * LaserLine::Strips);

// A strip of 2n vertices holds 2n - 2 triangles, so 6n - 6 indices: 3 points on 2 strips give 12 x
// 2 = 24. Below two points there is no segment, and the early zero also keeps the unsigned
// subtraction from wrapping.
u32 indexCountFor(u32 points, u32 strips) { return points < 2 ? 0 : (points * 6 - 6) * strips; }

// The material type of the line shader, or an additive fixed-function stand-in while the
// shader is not made (no shaders on this driver, or before start-up made them).
video::E_MATERIAL_TYPE lineMaterialType(const video::IVideoDriver* driver)
{
    const VisualsServices& services = visualsServices();
    const int type = services.shaderMaterial ? services.shaderMaterial(LaserLine::LineShader) : -1;
    // A number beyond the driver's material renderers is refused. Without a driver the range
    // cannot be checked and the number is taken as it is.
    const bool known = type >= 0 && (!driver || static_cast<u32>(type) < driver->getMaterialRendererCount());
    return known ? static_cast<video::E_MATERIAL_TYPE>(type) : video::EMT_TRANSPARENT_ADD_COLOR;
}

// The direction a strip's vertex a moves out for the segment along d (zero along a vertical
// segment): sideways on strip 0, up out of the segment's side plane on strip 1.
core::vector3df offsetFor(const core::vector3df& d, u32 strip)
{
    // A segment along +X gives (0, 0, 1) here, and the second cross product then gives (0, 1, 0).
    // normalize leaves a zero vector as it is, so a vertical segment yields zero on both strips.
    core::vector3df side = d.crossProduct(core::vector3df(0.0f, 1.0f, 0.0f));
    side.normalize();
    return strip == 0 ? side : side.crossProduct(d);
}

} // namespace

LaserLine::LaserLine(u32 pointCapacity) : m_pointCapacity(pointCapacity)
{
    // Capped before the sizes below are derived from it: 16,384 points x 4 vertices keep the
    // highest index at 65,535.
    if (m_pointCapacity > kMaxPoints) {
        logFormat("LaserLine: a capacity of %u points is above the %u that 16-bit indices reach; using %u",
                  m_pointCapacity, kMaxPoints, kMaxPoints);
        m_pointCapacity = kMaxPoints;
    }
    m_vertexCount = m_pointCapacity * 2 * m_strips;
    m_indexCount = indexCountFor(m_pointCapacity, m_strips);

    IrrlichtDevice* device = getGameDevice();
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    m_material.Lighting = false;
    // The ribbons are flat and seen from both sides, so neither face may be culled.
    m_material.BackfaceCulling = false;
    m_material.MaterialType = lineMaterialType(driver);
    if (driver)
        m_material.setTexture(0, driver->getTexture(kLaserTexture));
    m_material.BlendOperation = video::EBO_ADD;
    m_material.ZWriteEnable = false;

    // The new buffer starts with one reference, which the destructor's drop gives up.
    m_buffer = new scene::SMeshBuffer();
    m_buffer->setHardwareMappingHint(scene::EHM_DYNAMIC, scene::EBT_VERTEX_AND_INDEX);
    m_buffer->Vertices.set_used(m_vertexCount);
    for (u32 i = 0; i < m_vertexCount; ++i)
        m_buffer->Vertices[i].Color = m_material.DiffuseColor;
    fillIndices(m_pointCapacity);
}

LaserLine::~LaserLine()
{
    // The driver keys the buffer's vertex and index objects by its address: let go of them
    // before the address can come back for another buffer.
    if (IrrlichtDevice* device = getGameDevice())
        if (video::IVideoDriver* driver = device->getVideoDriver())
            driver->removeHardwareBuffer(m_buffer);
    m_buffer->drop();
}

void LaserLine::fillIndices(u32 points)
{
    const u32 count = indexCountFor(points, m_strips);
    m_buffer->Indices.set_used(count);
    if (count == 0)
        return;
    u32 at = 0;
    // Each strip is indexed on its own, so no triangle joins the end of one to the start of the
    // next.
    for (u32 s = 0; s < m_strips; ++s) {
        const u32 first = s * 2 * points;
        for (u32 j = first; j + 2 < first + 2 * points; ++j) {
            // Every second triangle swaps its last two corners to keep one winding along the
            // strip: 3 points give (0,1,2), (1,3,2), (2,3,4), (3,5,4).
            const bool even = ((j - first) & 1u) == 0;
            m_buffer->Indices[at++] = static_cast<u16>(j);
            m_buffer->Indices[at++] = static_cast<u16>(even ? j + 1 : j + 2);
            m_buffer->Indices[at++] = static_cast<u16>(even ? j + 2 : j + 1);
        }
    }
}

void LaserLine::setPoints(const core::array<core::vector3df>& points)
{
    u32 n = points.size();
    if (n > kMaxPoints) {
        logFormat("LaserLine: %u points are above the %u that 16-bit indices reach; the rest are left out", n,
                  kMaxPoints);
        n = kMaxPoints;
    }
    const u32 vertices = n * 2 * m_strips;
    m_buffer->Vertices.set_used(vertices);
    // Only an empty list gets here, as one point already makes four vertices. With no indices
    // left, render draws nothing.
    if (vertices < 3) {
        m_buffer->Indices.set_used(0);
        return;
    }
    fillIndices(n);

    const video::SColor color = m_material.DiffuseColor;
    for (u32 s = 0; s < m_strips; ++s) {
        // Taken after set_used, which may move the array.
        video::S3DVertex* pair = &m_buffer->Vertices[s * 2 * n];
        core::vector3df previousOffset;
        for (u32 m = 0; m < n; ++m) {
            video::S3DVertex& a = pair[2 * m];
            video::S3DVertex& b = pair[2 * m + 1];
            a.Pos = b.Pos = points[m];
            a.Color = b.Color = color;
            // v goes 0, 1, 0 from point to point, so the texture runs forward along one segment
            // and back along the next, whatever their lengths.
            const f32 v = static_cast<f32>(m % 2);
            a.TCoords.set(0.0f, v);
            b.TCoords.set(1.0f, v);
            if (s == 0 && m == 0)
                m_buffer->BoundingBox.reset(points[0]);
            else if (s == 0)
                m_buffer->BoundingBox.addInternalPoint(points[m]);
            // The first pair has no segment behind it and gets its offset when m is 1. A single
            // point keeps the zero normals, but it has no triangles either.
            if (m == 0) {
                a.Normal.set(0.0f, 0.0f, 0.0f);
                b.Normal.set(0.0f, 0.0f, 0.0f);
                continue;
            }
            core::vector3df d = points[m] - points[m - 1];
            d.normalize();
            const core::vector3df offset = offsetFor(d, s);
            a.Normal = offset;
            b.Normal = -offset;
            // The pair before: the first takes this segment's offset, an inner one the mitre
            // (the unnormalised sum of its two segments' offsets).
            video::S3DVertex& pa = pair[2 * m - 2];
            video::S3DVertex& pb = pair[2 * m - 1];
            // Turning from +X to +Z on strip 0 adds (0, 0, 1) and (-1, 0, 0) to (-1, 0, 1). The
            // last pair is not revisited and keeps its own segment's offset.
            pa.Normal = m == 1 ? offset : previousOffset + offset;
            pb.Normal = -pa.Normal;
            previousOffset = offset;
        }
    }
    m_buffer->setDirty(scene::EBT_VERTEX_AND_INDEX);
}

void LaserLine::setColor(u32 color)
{
    // Kept in the material as well, because setPoints takes the colour of the vertices it writes
    // from there.
    m_material.DiffuseColor = video::SColor(color);
    for (u32 i = 0; i < m_buffer->Vertices.size(); ++i)
        m_buffer->Vertices[i].Color = m_material.DiffuseColor;
    m_buffer->setDirty(scene::EBT_VERTEX_AND_INDEX);
}

void LaserLine::setMaterial(const video::SMaterial& material)
{
    IrrlichtDevice* device = getGameDevice();
    m_material = material;
    m_material.MaterialType = lineMaterialType(device ? device->getVideoDriver() : nullptr);
    // The vertices still carry the former material's colour until this repaints them.
    setColor(m_material.DiffuseColor.color);
}

void LaserLine::render()
{
    IrrlichtDevice* device = getGameDevice();
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver || m_buffer->getIndexCount() == 0)
        return;
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    m_material.MaterialType = lineMaterialType(driver);
    driver->setMaterial(m_material);
    driver->drawMeshBuffer(m_buffer);
}
