#pragma once

// A path shown as a trail of small textured quads, one per sample, that bob along their
// surface normal in a travelling wave (arrows along a waypoint path). Samples are taken from
// a spline every 2.25 to 3 units and can be snapped onto the decal-receiving geometry by rays.
// Point k owns vertices 4k to 4k+3 (8k to 8k+7 with crossed quads); indices are 16-bit.

#include <SMaterial.h>
#include <SMeshBuffer.h>
#include <aabbox3d.h>
#include <irrArray.h>
#include <irrTypes.h>
#include <line3d.h>
#include <vector3d.h>

#include <functional>

class SplineObject;

struct LinePathPoint
{
    irr::core::vector3df position;        // where the quad is drawn now
    irr::core::vector3df surfacePosition; // where it rests
    irr::core::vector3df normal{0.0f, 1.0f, 0.0f};
    irr::f32 width = 0.0f;
    irr::f32 length = 0.0f;
    irr::core::vector3df sideHalfExtent;
    irr::core::vector3df alongHalfExtent;
};

class LineMesh
{
public:
    // The ground under a ray among the decal receivers: the normal (all zero on a miss) and
    // the hit point, which the caller presets to the ray's start.
    using SurfaceQuery = std::function<irr::core::vector3df(const irr::core::line3df& ray, irr::core::vector3df& hit)>;

    // The built-in shader the quads draw with (particles on alpha-channel transparency).
    static constexpr int PathShader = 2;
    // 16-bit indices reach 65,536 vertices: four per point, eight with crossed quads.
    static constexpr irr::u32 MaxPoints = 65536 / 4;
    static constexpr irr::u32 MaxCrossedPoints = 65536 / 8;
    static constexpr const char* ArrowTexture = "Content/Particles/Arrow.dds";

    LineMesh();
    virtual ~LineMesh();
    LineMesh(const LineMesh&) = delete;
    LineMesh& operator=(const LineMesh&) = delete;

    // Draws the quads with the given material, or the buffer's own without one, on the game
    // device's driver; nothing without a driver or quads.
    virtual void draw(const irr::video::SMaterial* material = nullptr);
    virtual const irr::core::aabbox3df& getBoundingBox() const;

    // Samples the spline when one is given and there are no points yet (main thread: it reads
    // the scene), then snaps, frames and builds the quads. With a null spline the points taken
    // earlier by samplePath are built: that part reads no scene node and may run on a worker,
    // with a surface query that is safe there.
    void buildPath(SplineObject* spline, irr::u32 colour, irr::f32 width, bool snap, bool cross, bool search);
    // Step one of buildPath alone: the samples of the spline, when there are none yet.
    void samplePath(SplineObject* spline, irr::f32 width, bool cross);
    // The rays' answer; unset, the world visuals' surface service answers (unset too: misses).

    // Sizes the buffer for the current points; never shrinks it.
    void reserveQuads();
    // One frame with the run state's frame delta.
    void update();
    void update(irr::f32 deltaSeconds);

    void setTextureRect(irr::f32 uMin, irr::f32 vMin, irr::f32 uMax, irr::f32 vMax);
    // The vertex colour (ARGB) the next draw gives every quad: a fading path changes its alpha.
    void setColour(irr::u32 colour) { m_colour = colour; }

    irr::scene::SMeshBuffer* getMeshBuffer() const { return m_buffer; }
    const irr::core::array<LinePathPoint>& getPoints() const { return m_points; }
    irr::f32 getPhase() const { return m_phase; }
    irr::u32 getColour() const { return m_colour; }
    bool isCross() const { return m_cross; }
    bool isTexturePending() const { return m_texturePending; }

private:
    // What the six-ray search carries from point to point.
    struct SnapState
    {
        irr::f32 best = 0.0f; // squared distance to the surface the last search found
        irr::core::vector3df previousNormal;
    };
    void snapPoint(LinePathPoint& point, const irr::core::vector3df& d, bool search, const SurfaceQuery& query,
                   SnapState& state) const;
    void framePoint(LinePathPoint& point, const irr::core::vector3df& d) const;
    void writeQuad(irr::u32 k);
    void setUpMaterial();
    irr::u32 verticesPerPoint() const { return m_cross ? 8u : 4u; }

    irr::scene::SMeshBuffer* m_buffer = nullptr;
    irr::f32 m_uMin = 0.0f;
    irr::f32 m_vMin = 0.0f;
    irr::f32 m_uMax = 1.0f;
    irr::f32 m_vMax = 1.0f;
    irr::core::array<LinePathPoint> m_points;
    irr::f32 m_phase = 0.0f;
    irr::u32 m_colour = 0;
    // The material a draw hands the driver, kept so that a steady draw copies into the texture
    // matrices it already holds instead of making new ones.
    irr::video::SMaterial m_drawMaterial;
    bool m_cross = false;
    bool m_texturePending = false;
    bool m_materialPending = false; // set up by the next update (a build off the main thread)
};
