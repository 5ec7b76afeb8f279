/*
 * Turns a spline into a trail of textured quads that ride a travelling wave above the places where
 * they rest. samplePath collects spaced points once; buildPath then sizes the buffer, optionally
 * snaps each point to a surface by rays, gives it a frame and writes its quad. Since a build from
 * points sampled beforehand may run on a worker, steps that need the driver or the shader lookup
 * can be left as flags for the next update. update moves the quads along their normals, and draw
 * writes the current colour into the vertices and hands the arrays to the driver.
 */
#include "visuals/LineMesh.h"

#include "core/util/MaterialMatrices.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "scene/SplineObject.h"
#include "visuals/VisualsServices.h"

#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SMeshBuffer.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace irr;
using core::vector3df;

namespace {

// Samples are kept between these distances apart.
constexpr f32 kMaxSpacing = 3.0f;
constexpr f32 kMinSpacing = 2.25f;
// A sample per unit of length, up to this many: a longer spline is walked in longer steps.
constexpr u32 kMaxSamples = 65536;
// Reach of a snap ray in world units, as cast multiplies a unit direction by it.
constexpr f32 kRayLength = 1000.0f;
// Snapped points float this far off the surface.
constexpr f32 kLift = 0.05f;
// The wave: five points per period, from 0 to 0.5 units off the surface.
constexpr f32 kWaveStep = 1.2566371f;

bool isFiniteVector(const vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// A normal whose components are all within 0.000001 of zero means a miss. NaN fails these
// comparisons too, but an infinite component passes, so cast also asks for finite values.
bool isHitNormal(const vector3df& n)
{
    return std::fabs(n.X) > 0.000001f || std::fabs(n.Y) > 0.000001f || std::fabs(n.Z) > 0.000001f;
}

// Works on its own copy because normalize changes the vector in place. A zero vector stays zero.
vector3df normalised(vector3df v) { return v.normalize(); }

// One ray of the snap: the answer's normal (zero on a miss) and hit point (the start on a
// miss); the squared distance to the hit, 0 on a miss.
struct Ray
{
    vector3df normal;
    vector3df hit;
    bool hits = false;
    f32 distanceSq = 0.0f;
};

Ray cast(const LineMesh::SurfaceQuery& query, const vector3df& from, const vector3df& direction)
{
    Ray ray;
    // Preset to the start, as the query expects, and still there if no query is set.
    ray.hit = from;
    if (!query)
        return ray;
    ray.normal = query(core::line3df(from, from + direction * kRayLength), ray.hit);
    ray.hits = isHitNormal(ray.normal) && isFiniteVector(ray.normal) && isFiniteVector(ray.hit);
    // A rejected answer may have left odd values behind, so both vectors go back to the state that
    // stands for a miss.
    if (!ray.hits) {
        ray.normal.set(0.0f, 0.0f, 0.0f);
        ray.hit = from;
    }
    ray.distanceSq = ray.hits ? static_cast<f32>(from.getDistanceFromSQ(ray.hit)) : 0.0f;
    return ray;
}

// The spline's length, measured as its rebalance measures it when it was never rebalanced.
f32 splineLength(SplineObject& spline, f32 duration)
{
    f32 length = spline.getLength();
    if (length > 0.0f)
        return length;
    // At least two samples keep the divisor below from being zero, and the last sample falls
    // exactly on the duration.
    const s32 samples = std::max(spline.getDivisionCount(), 2);
    vector3df previous = spline.getPositionAtTime(0.0f);
    for (s32 k = 1; k < samples; ++k) {
        const vector3df p = spline.getPositionAtTime(duration * static_cast<f32>(k) / static_cast<f32>(samples - 1));
        length += p.getDistanceFrom(previous);
        previous = p;
    }
    return length;
}

} // namespace

// The mesh holds the buffer's first reference from here until the destructor drops it.
LineMesh::LineMesh() : m_buffer(new scene::SMeshBuffer()) {}

LineMesh::~LineMesh() { m_buffer->drop(); }

const core::aabbox3df& LineMesh::getBoundingBox() const { return m_buffer->getBoundingBox(); }

// Only stores the rectangle. The quads take it when writeQuad next runs, in a build or in an
// update that has points.
void LineMesh::setTextureRect(f32 uMin, f32 vMin, f32 uMax, f32 vMax)
{
    m_uMin = uMin;
    m_vMin = vMin;
    m_uMax = uMax;
    m_vMax = vMax;
}

void LineMesh::samplePath(SplineObject* spline, f32 width, bool cross)
{
    // Points already taken are kept, so calling samplePath first and buildPath with the same
    // spline later does not sample twice.
    if (!spline || !m_points.empty())
        return;
    if (!spline->isValid())
        spline->initialise();
    if (!spline->isValid())
        return;
    const f32 duration = spline->getDuration();
    const f32 length = splineLength(*spline, duration);
    // Below one unit there is no step to take.
    if (!std::isfinite(length) || length < 1.0f)
        return;
    // A length of 10.7 gives 10 steps and so 11 samples, both ends included. The samples are even
    // in time, not in distance, which is why the loop below measures the gaps itself.
    const u32 count = static_cast<u32>(std::min(length, static_cast<f32>(kMaxSamples)));
    const f32 step = 1.0f / static_cast<f32>(count);
    // Start of the last quarter, where the loop test applies: for 40 steps it is 30. Before that,
    // points near the start are just the beginning of the path.
    const u32 q = count - count / 4;
    const u32 cap = cross ? MaxCrossedPoints : MaxPoints;
    const auto at = [&](u32 i) { return spline->getPositionAtTime(duration * static_cast<f32>(i) * step); };

    vector3df last = at(0);
    // On a straight spline of length 10.7 at even speed the samples lie 1.07 apart. The walk stops
    // at 3.21, keeps a point at 3, and goes on from the sample at 3.21 to keep 6 and 9 likewise.
    // The end at 10.7 is only 1.7 from the last point and is left out.
    for (u32 i = 0; i <= count; ++i) {
        vector3df p = at(i);
        if (i > 0) {
            while (p.getDistanceFrom(last) < kMaxSpacing && i < count)
                p = at(++i);
            const f32 dist = p.getDistanceFrom(last);
            if (dist > kMaxSpacing) {
                // Too far: a point 3 units on, and the same sample is looked at again.
                p = last + normalised(p - last) * kMaxSpacing;
                --i;
            } else if (!(dist >= kMinSpacing)) {
                // The walk above stops short of 3 units only at the final sample, so this drops an
                // end that lies too close to the point before it. The negated test also drops a
                // NaN distance.
                continue;
            }
        }
        // A closing loop stops short of its start: this sample and the next are left out.
        if (i >= q && !m_points.empty() && p.getDistanceFrom(m_points[0].position) < kMaxSpacing) {
            ++i;
            continue;
        }
        if (!isFiniteVector(p))
            continue;
        if (m_points.size() >= cap) {
            logFormat("Warning: LineMesh: the path is longer than the %u points 16-bit indices reach; the rest is "
                      "left out",
                      cap);
            break;
        }
        // Moves only when a point is kept, so gaps are measured between quads and not between
        // samples.
        last = p;
        LinePathPoint point;
        point.position = p;
        // Without snapping this stays the rest position, and the wave rises from the spline
        // itself.
        point.surfacePosition = p;
        point.width = width;
        // Quads are square: the extent along the path equals the width.
        point.length = width;
        m_points.push_back(point);
    }
}

void LineMesh::buildPath(SplineObject* spline, u32 colour, f32 width, bool snap, bool cross, bool search)
{
    m_colour = colour;
    // Set before reserveQuads and writeQuad, which both count vertices per point by it.
    m_cross = cross;
    // Does nothing when points exist or the spline is null. The width then has no effect, as each
    // point keeps the one it was sampled with.
    samplePath(spline, width, cross);
    // A lone point has no next point to give it a direction.
    if (m_points.size() == 1)
        m_points.clear();
    // Points sampled earlier without crossing may number up to 16,384, twice what eight vertices
    // per point allow.
    if (cross && m_points.size() > MaxCrossedPoints) {
        logFormat("Warning: LineMesh: %u crossed points are above the %u that 16-bit indices reach; the rest is left "
                  "out",
                  m_points.size(), MaxCrossedPoints);
        m_points.erase(MaxCrossedPoints, m_points.size() - MaxCrossedPoints);
    }
    reserveQuads();
    // Copied once: a build on a worker does not read the services while they change.
    const SurfaceQuery query = snap ? visualsServices().surfaceNormal : SurfaceQuery();
    // Fresh for each build: a best of 0 makes the first point run the full search.
    SnapState state;
    vector3df d;
    for (u32 k = 0; k < m_points.size(); ++k) {
        // Towards the next point as sampled; the last point keeps the direction of the one before.
        if (k + 1 < m_points.size())
            d = normalised(m_points[k + 1].position - m_points[k].position);
        // Runs after d is taken, since snapping moves this point. The next point has not been
        // moved yet in this pass.
        if (snap)
            snapPoint(m_points[k], d, search, query, state);
        framePoint(m_points[k], d);
        writeQuad(k);
        // writeQuad leaves normals alone and update does not set them, so they are filled in here
        // for all of the point's vertices.
        const u32 first = k * verticesPerPoint();
        for (u32 v = first; v < first + verticesPerPoint(); ++v) {
            m_buffer->Vertices[v].Normal = m_points[k].normal;
            m_buffer->Vertices[v].Color = video::SColor(m_colour);
        }
    }
    // A build from samples may run on a worker: the shader lookup waits for the main thread's
    // next update there.
    if (spline)
        setUpMaterial();
    else
        m_materialPending = true;
    // update marks only the vertices, so the indices written by reserveQuads are reported here.
    m_buffer->setDirty(scene::EBT_VERTEX_AND_INDEX);
    m_texturePending = true;
}

void LineMesh::snapPoint(LinePathPoint& point, const vector3df& d, bool search, const SurfaceQuery& query,
                         SnapState& state) const
{
    vector3df p = point.position;
    vector3df n = point.normal;
    // The search suits paths along walls and ceilings: it may pick a surface in any of six
    // directions. The other branch casts one ray against the point's normal, straight down for a
    // fresh point, and leaves the point unchanged on a miss.
    if (search) {
        vector3df rest = p;
        bool found = false;
        // Along the surface the previous point rested on first, when it lies about as close.
        if (state.best != 0.0f) {
            const Ray along = cast(query, p, -state.previousNormal);
            // Both values are squared distances: after a search that hit 2 units away, best is 4
            // and hits up to about 2.24 units (square root of 5) are accepted. best is not updated
            // here, so the limit does not drift from point to point.
            if (along.hits && along.distanceSq - state.best < 1.0f) {
                n = along.normal;
                rest = along.hit;
                found = true;
            }
        }
        if (!found) {
            // s and u complete a frame around the direction of travel, so the six rays go ahead,
            // back, to both sides, up and down relative to the path.
            const vector3df s = normalised(n.crossProduct(d));
            const vector3df u = normalised(d.crossProduct(s));
            const vector3df directions[6] = {d, -d, s, -s, u, -u};
            Ray nearest;
            bool tie = false;
            for (const vector3df& direction : directions) {
                const Ray ray = cast(query, p, direction);
                // A hit at distance 0 is the sample itself and gives no direction to a surface.
                if (!ray.hits || ray.distanceSq == 0.0f)
                    continue;
                if (!nearest.hits || ray.distanceSq < nearest.distanceSq) {
                    nearest = ray;
                    tie = false;
                } else if (ray.distanceSq == nearest.distanceSq) {
                    tie = true;
                }
            }
            // Two surfaces equally near, as midway between two walls, leave no clear choice and
            // count as nothing found.
            if (nearest.hits && !tie) {
                n = nearest.normal;
                rest = nearest.hit;
                state.best = nearest.distanceSq;
            } else {
                n.set(0.0f, 1.0f, 0.0f);
                rest = p;
                // Zero sends the next point through the full search instead of along this made-up
                // normal.
                state.best = 0.0f;
            }
            // A ray straight against the found normal meets a slanted surface by a shorter way
            // than the six fixed directions can. It replaces the hit only when it is nearer.
            const Ray down = cast(query, p, -n);
            if (down.hits && down.distanceSq < state.best) {
                n = down.normal;
                rest = down.hit;
            }
        }
        // The lift also applies when nothing was found: the point then rises 0.05 straight up from
        // its sample.
        p = rest + n * kLift;
    } else {
        const Ray down = cast(query, p, -n);
        if (down.hits) {
            n = down.normal;
            p = down.hit + n * kLift;
        }
    }
    point.position = p;
    point.surfacePosition = p;
    point.normal = n;
    state.previousNormal = n;
}

void LineMesh::framePoint(LinePathPoint& point, const vector3df& d) const
{
    // A left-handed look-at frame from the origin towards -n with d as up.
    const vector3df z = normalised(-point.normal);
    // With normal (0, 1, 0), d (0, 0, 1) and width and length 2, x is (1, 0, 0) and y is (0, 0,
    // 1): side becomes (1, 0, 0) and along (0, 0, -1), against the travel. If d runs parallel to
    // the normal, x and y are zero and the quad shrinks to a point.
    const vector3df x = normalised(d.crossProduct(z));
    const vector3df y = z.crossProduct(x);
    point.sideHalfExtent = x * (point.width * 0.5f);
    point.alongHalfExtent = y * (point.length * -0.5f);
}

void LineMesh::writeQuad(u32 k)
{
    const LinePathPoint& point = m_points[k];
    const vector3df& p = point.position;
    const vector3df& side = point.sideHalfExtent;
    const vector3df& along = point.alongHalfExtent;
    video::S3DVertex* v = &m_buffer->Vertices[k * verticesPerPoint()];
    // along points backwards, so corners 1 and 2 lead. They take vMin below, which puts that edge
    // of the texture at the front.
    v[0].Pos = p + side + along;
    v[1].Pos = p + side - along;
    v[2].Pos = p - side - along;
    v[3].Pos = p - side + along;
    v[0].TCoords.set(m_uMax, m_vMax);
    v[1].TCoords.set(m_uMax, m_vMin);
    v[2].TCoords.set(m_uMin, m_vMin);
    v[3].TCoords.set(m_uMin, m_vMax);
    if (!m_cross)
        return;
    // Perpendicular to both extents, so the second quad stands along the surface normal and shares
    // the first one's direction of travel.
    const vector3df c = side.crossProduct(along);
    v[4].Pos = p + c + along;
    v[5].Pos = p + c - along;
    v[6].Pos = p - c - along;
    v[7].Pos = p - c + along;
    for (u32 i = 0; i < 4; ++i)
        v[4 + i].TCoords = v[i].TCoords;
}

void LineMesh::reserveQuads()
{
    const u32 n = m_points.size();
    const u32 vertices = n * verticesPerPoint();
    const u32 indices = vertices / 4 * 6;
    const u32 oldVertices = m_buffer->Vertices.size();
    const u32 oldIndices = m_buffer->Indices.size();
    if (oldVertices >= vertices && oldIndices >= indices)
        return;
    if (vertices > oldVertices) {
        m_buffer->Vertices.set_used(vertices);
        for (u32 b = oldVertices; b + 3 < vertices; b += 4) {
            m_buffer->Vertices[b].TCoords.set(m_uMax, m_vMax);
            m_buffer->Vertices[b + 1].TCoords.set(m_uMax, m_vMin);
            m_buffer->Vertices[b + 2].TCoords.set(m_uMin, m_vMin);
            m_buffer->Vertices[b + 3].TCoords.set(m_uMin, m_vMax);
        }
    }
    if (indices > oldIndices) {
        m_buffer->Indices.set_used(indices);
        // Whole quads already indexed, times four vertices: 12 old indices continue at vertex 8. A
        // quad's indices depend only on its number, so the old ones stay valid as the buffer
        // grows.
        u32 b = oldIndices / 6 * 4;
        for (u32 i = oldIndices; i + 5 < indices; i += 6, b += 4) {
            const u16 quad[6] = {static_cast<u16>(b), static_cast<u16>(b + 2), static_cast<u16>(b + 1),
                                 static_cast<u16>(b), static_cast<u16>(b + 3), static_cast<u16>(b + 2)};
            for (u32 j = 0; j < 6; ++j)
                m_buffer->Indices[i + j] = quad[j];
        }
    }
}

void LineMesh::setUpMaterial()
{
    video::SMaterial& m = m_buffer->Material;
    const VisualsServices& services = visualsServices();
    // -1 stands for no shader service and selects the alpha-blended fallback.
    const int type = services.shaderMaterial ? services.shaderMaterial(PathShader) : -1;
    // Without the shader (no shaders on this driver, or before start-up made them) the quads
    // still blend by their texture's alpha.
    m.MaterialType = type >= 0 ? static_cast<video::E_MATERIAL_TYPE>(type) : video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    m.Lighting = false;
    m.BlendOperation = video::EBO_ADD;
    m.ZWriteEnable = false;
    m.MaterialTypeParam2 = 0.0f;
    // Layer 2 takes the depth target in draw. Clamping keeps lookups at its border from wrapping
    // to the other side.
    m.TextureLayer[2].TextureWrapU = video::ETC_CLAMP;
    m.TextureLayer[2].TextureWrapV = video::ETC_CLAMP;
    m.BackfaceCulling = false;
    m.Wireframe = false;
    m.EmissiveColor = video::SColor(0x00FFFFFF);
    m.DiffuseColor = video::SColor(0xFFFF8040);
    // The path shows through what stands in front of it.
    m.ZBuffer = video::ECFN_NEVER;
    // With a matrix in every layer, the driver's copy of it (and the copies the draws make)
    // reuse the matrices the driver holds from the scene's other materials.
    giveTextureMatrices(m);
}

void LineMesh::update() { update(runState().getDeltaTime()); }

void LineMesh::update(f32 deltaSeconds)
{
    // The phase is in radians, so at 2 per second one bob takes about 3.14 seconds. It advances
    // even when there are no points.
    m_phase += 2.0f * deltaSeconds;
    if (m_materialPending) {
        setUpMaterial();
        m_materialPending = false;
    }
    // buildPath may have run on a worker, so it only raises the flag and the driver is asked for
    // the texture here.
    if (m_texturePending) {
        IrrlichtDevice* device = getGameDevice();
        if (video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr)
            m_buffer->Material.setTexture(0, driver->getTexture(ArrowTexture));
        m_texturePending = false;
    }
    if (m_points.empty())
        return;
    for (u32 k = 0; k < m_points.size(); ++k) {
        LinePathPoint& point = m_points[k];
        // The sine is scaled to 0 to 0.5. At phase 0, point 0 stands at 0.25, point 1 at about
        // 0.01 and point 5 at 0.25 again. Subtracting k's share makes the crest travel towards
        // higher k.
        const f32 h = std::sin(m_phase - static_cast<f32>(k) * kWaveStep) * 0.25f + 0.25f;
        // Measured from the rest position each time, so the heights do not add up over frames.
        point.position = point.surfacePosition + point.normal * h;
        writeQuad(k);
        if (k == 0)
            m_buffer->BoundingBox.reset(point.position);
        else
            m_buffer->BoundingBox.addInternalPoint(point.position);
    }
    // Only vertices moved; the indices are as the build left them.
    m_buffer->setDirty(scene::EBT_VERTEX);
}

void LineMesh::draw(const video::SMaterial* material)
{
    IrrlichtDevice* device = getGameDevice();
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    const u32 vertexCount = m_buffer->Vertices.size();
    // Four vertices make two triangles, hence half the vertex count. The smaller value keeps the
    // draw within both arrays.
    const u32 triangles = std::min(vertexCount / 2, m_buffer->Indices.size() / 3);
    if (!driver || triangles == 0)
        return;
    const video::SColor colour(m_colour);
    // setColour only stores the value, so a fade reaches the vertices here without an update. The
    // arrays are passed directly below, so no dirty mark is needed.
    for (u32 i = 0; i < vertexCount; ++i)
        m_buffer->Vertices[i].Color = colour;
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    static const std::string kDepthTarget = "depthRTT";
    EffectHandler* effects = objectEffectHandler();
    video::ITexture* depth = effects ? effects->getTarget(kDepthTarget) : nullptr;
    if (material) {
        // The depth texture goes into a copy, which leaves the caller's material as it was.
        m_drawMaterial = *material;
        m_drawMaterial.setTexture(2, depth);
        driver->setMaterial(m_drawMaterial);
    } else {
        m_buffer->Material.setTexture(2, depth);
        driver->setMaterial(m_buffer->Material);
    }
    driver->drawVertexPrimitiveList(m_buffer->Vertices.const_pointer(), vertexCount, m_buffer->Indices.const_pointer(),
                                    triangles, video::EVT_STANDARD, scene::EPT_TRIANGLES, m_buffer->getIndexType());
}
