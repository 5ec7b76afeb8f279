/*
 * Turns tuft positions into grass geometry, spread over a square grid of patches. The tufts come
 * either from base64 text holding stored records, or from placeGrass, which probes the terrain
 * mesh and writes its finds back as such text. Both paths meet in addTuftTo, which gives a patch
 * three crossed blades and lets appendQuads turn the new ones into vertices and indices. Those
 * arrays wait in the patch until uploadToBuffer copies them into the mesh buffer and frees them.
 * Sizes, angles and atlas images come from one random generator, so the order of the draws shapes
 * the result.
 */
#include "visuals/GrassObject.h"

#include "core/Random.h"
#include "core/log/Log.h"
#include "core/util/Base64.h"
#include "physics/PhysicsObject.h"
#include "scene/NodeLabels.h"
#include "scene/TriangleSelectors.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMeshSceneNode.h>
#include <IImage.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <SMeshBuffer.h>
#include <triangle3d.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace irr;

namespace {

// A patch's indices are 16-bit: 15000 quads are 60000 vertices.
constexpr u32 kMaxProbeTriangles = 50;
// Caps each ring counter in placeGrass, so the search ends even when the ring step is tiny or
// zero.
constexpr s32 kMaxPlacementLoops = 10000;
constexpr u32 kNoSplat = 0x00FFFFFFu;

// A uniform value in [0, 1) from the generator's low 23 bits.
f32 randomUnit()
{
    // The fixed bits are the sign and exponent of 1.0f, so any 23-bit fraction gives a float from
    // 1 to just under 2. Low bits of 0x400000, for example, make 1.5, and the subtraction returns
    // 0.5.
    const u32 bits = 0x3F800000u | (randomNext() & 0x7FFFFFu);
    f32 v;
    std::memcpy(&v, &bits, sizeof(v));
    return v - 1.0f;
}

} // namespace

// ---- distance classes ----------------------------------------------------------------------------

f32 grassDistanceClass(u32 tuftNumber, s32 quality)
{
    // Tufts are thinned by number in a cycle of four: the first reaches farthest, the two odd ones
    // stop at the near distance and the remaining one at the middle distance. At quality 2, tufts
    // 0 to 3 get 1000, 120, 200 and 120.
    if (tuftNumber % 4 == 0)
        return 1000.0f;
    f32 nearDistance = 80.0f, midDistance = 100.0f;
    switch (quality) {
    case 2:
        nearDistance = 120.0f;
        midDistance = 200.0f;
        break;
    case 3:
        nearDistance = 150.0f;
        midDistance = 250.0f;
        break;
    case 4:
        nearDistance = 1000.0f;
        midDistance = 1000.0f;
        break;
    // Any other quality keeps the 80 and 100 set above.
    default: break;
    }
    return tuftNumber % 2 == 1 ? nearDistance : midDistance;
}

// ---- stored tufts ------------------------------------------------------------------------------

bool decodeGrassData(const char* text, const char* label, std::vector<GrassTuftRecord>& records,
                     std::size_t& bytesDecoded)
{
    // Both outputs are reset before the first return, so a caller never sees leftovers from an
    // earlier call. A false result means no text or undecodable text; text too short for one
    // record still returns true, with no records.
    records.clear();
    bytesDecoded = 0;
    if (!text || !text[0])
        return false;
    std::size_t length = std::strlen(text);
    // Four characters make three bytes: read no more text than the cap on bytes allows.
    const std::size_t maxText = GrassLimits::MaxDataBytes / 3 * 4;
    // The cut falls on a whole group of four characters, since the limit is a multiple of four. A
    // cap of 10 bytes would allow 10 / 3 * 4 = 12 characters, which hold 9 bytes.
    if (length > maxText) {
        logFormat("Warning: %s: GrassData holds more than %zu bytes; the tufts beyond are dropped", label,
                  GrassLimits::MaxDataBytes);
        length = maxText;
    }
    int size = 0;
    unsigned char* bytes = base64Decode(text, static_cast<int>(length), &size);
    if (!bytes) {
        logFormat("ERROR: %s: GrassData is no base64 text; no tufts", label);
        return false;
    }
    bytesDecoded = static_cast<std::size_t>(size);
    // The division drops a trailing part of a record, while bytesDecoded still counts those bytes.
    const std::size_t count = std::min(bytesDecoded / sizeof(GrassTuftRecord), GrassLimits::MaxRecords);
    records.reserve(count);
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        GrassTuftRecord r;
        // Copied rather than cast, because the byte block is not a record array and need not be
        // aligned for one.
        std::memcpy(&r, bytes + i * sizeof(GrassTuftRecord), sizeof(GrassTuftRecord));
        // One infinite or NaN coordinate would spoil the patch's bounding box and the height sum,
        // so the whole record is left out.
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.density)) {
            ++skipped;
            continue;
        }
        records.push_back(r);
    }
    std::free(bytes);
    if (skipped > 0)
        logFormat("Warning: %s: GrassData holds %zu tufts that are no numbers; skipped", label, skipped);
    return true;
}

// Writes the records as their raw memory bytes, the layout decodeGrassData copies back, so a
// change to the record's fields changes the stored format. The result is empty for no records, for
// more bytes than the cap and for a failed encoding alike; the caller cannot tell these apart.
std::string encodeGrassData(const std::vector<GrassTuftRecord>& records)
{
    if (records.empty())
        return {};
    const std::size_t bytes = records.size() * sizeof(GrassTuftRecord);
    if (bytes > GrassLimits::MaxDataBytes)
        return {};
    int length = 0;
    char* text = base64Encode(reinterpret_cast<const unsigned char*>(records.data()), static_cast<int>(bytes), &length);
    if (!text)
        return {};
    std::string result(text, static_cast<std::size_t>(length));
    std::free(text);
    return result;
}

// ---- patches ---------------------------------------------------------------------------------

GrassPatch::GrassPatch() = default;

// Gives up the reference taken when uploadToBuffer created the buffer. The buffer is reference
// counted, so it lives on while something else still holds it.
GrassPatch::~GrassPatch()
{
    if (buffer)
        buffer->drop();
}

// The arrays are emptied by the upload, so from then on the count has to come from the buffer.
u32 GrassPatch::vertexCount() const
{
    if (vertices.empty() && buffer)
        return buffer->getVertexCount();
    return static_cast<u32>(vertices.size());
}

// Brings the vertex and index arrays level with the blade list, building only the quads that are
// still missing. It can therefore run after each tuft without redoing earlier ones or drawing
// their random images again.
void GrassPatch::appendQuads(GrassPatch& patch, const GrassAtlas& atlas, s32 quality)
{
    const std::size_t blades = patch.blades.size();
    // Quads added after the upload go back through the arrays (main thread: the buffer exists).
    const bool uploaded = patch.buffer && patch.vertices.empty() && patch.buffer->getVertexCount() > 0;
    if (uploaded) {
        patch.vertices.assign(patch.buffer->Vertices.const_pointer(),
                              patch.buffer->Vertices.const_pointer() + patch.buffer->Vertices.size());
        patch.indices.assign(patch.buffer->Indices.const_pointer(),
                             patch.buffer->Indices.const_pointer() + patch.buffer->Indices.size());
    }
    // Nothing is missing. Arrays just copied back from the buffer are emptied again, because
    // filled arrays would make the patch look as if it still awaited its upload.
    if (patch.vertices.size() >= 4 * blades && patch.indices.size() >= 6 * blades) {
        if (uploaded) {
            patch.vertices.clear();
            patch.indices.clear();
        }
        return;
    }
    const std::size_t reserved = std::max<std::size_t>(patch.reservedBlades, blades);
    patch.vertices.reserve(4 * reserved);
    // 16-bit indices leave room for 65536 vertices, so callers must keep the blade count within
    // the patch limit.
    patch.indices.reserve(6 * reserved);
    // Whole quads only: a partly written one (never made here) is written again.
    const std::size_t firstQuad = std::min(patch.vertices.size() / 4, patch.indices.size() / 6);
    patch.vertices.resize(4 * firstQuad);
    patch.indices.resize(6 * firstQuad);
    const u32 images = atlas.columns * atlas.rows;
    // Every image needs its four edges in the atlas tables; if one table is short, the blade shows
    // the whole texture instead of reading past the table's end.
    const bool atlasOk = images > 0 && atlas.leftU.size() >= images && atlas.rightU.size() >= images
                         && atlas.topV.size() >= images && atlas.bottomV.size() >= images;
    // Two triangles a quad: grass draws with back-face culling off, so the blade shows from
    // both sides without a second, back-facing pair (which would draw every blade twice).
    static constexpr u16 kOrder[6] = {0, 2, 1, 0, 3, 2};
    for (std::size_t q = firstQuad; q < blades; ++q) {
        const GrassBlade& blade = patch.blades[q];
        u32 image = 0;
        if (images > 1)
            image = std::min(static_cast<u32>(static_cast<f32>(images) * randomUnit()), images - 1);
        f32 left = 0.0f, right = 1.0f, top = 0.0f, bottom = 1.0f;
        if (atlasOk) {
            left = atlas.leftU[image];
            right = atlas.rightU[image];
            top = atlas.topV[image];
            bottom = atlas.bottomV[image];
        }
        // Blades arrive in threes, so q / 3 numbers the tufts within this patch and the three
        // blades of a tuft share one distance. Quads 3, 4 and 5 all belong to tuft 1. Adding
        // blades in other numbers would split tufts between distances.
        const f32 distanceClass = grassDistanceClass(static_cast<u32>(q / 3), quality);
        // The vertex normals run along the blade from bottom to top, not out of its face.
        core::vector3df up1 = blade.top1 - blade.bottom1, up2 = blade.top2 - blade.bottom2;
        up1.normalize();
        up2.normalize();
        // Bend weight 0 at the bottom, 1 at the top; z carries the distance class.
        const core::vector3df bottomBend(0.0f, 0.0f, distanceClass), topBend(1.0f, 1.0f, distanceClass);
        const video::SColor noSplat(kNoSplat);
        const u16 l = static_cast<u16>(patch.vertices.size());
        // The last two arguments fill the vertex's tangent and binormal slots, which here carry
        // the tuft's root and the bend weights. The order is bottom1, top1, top2, bottom2, and
        // kOrder relies on it.
        patch.vertices.emplace_back(blade.bottom1, up1, noSplat, core::vector2df(left, bottom), blade.root, bottomBend);
        patch.vertices.emplace_back(blade.top1, up1, noSplat, core::vector2df(left, top), blade.root, topBend);
        patch.vertices.emplace_back(blade.top2, up2, noSplat, core::vector2df(right, top), blade.root, topBend);
        patch.vertices.emplace_back(blade.bottom2, up2, noSplat, core::vector2df(right, bottom), blade.root,
                                    bottomBend);
        for (u16 i : kOrder)
            patch.indices.push_back(static_cast<u16>(l + i));
        const core::vector3df* corners[4] = {&blade.bottom1, &blade.top1, &blade.top2, &blade.bottom2};
        for (const core::vector3df* corner : corners) {
            // The first corner replaces the box outright; adding it to a default box would stretch
            // the bounds to whatever that box already covered.
            if (patch.boxEmpty) {
                patch.box.reset(*corner);
                patch.boxEmpty = false;
            } else {
                patch.box.addInternalPoint(*corner);
            }
        }
    }
    if (uploaded)
        uploadToBuffer(patch);
}

// Moves the patch's arrays into its mesh buffer, creating the buffer on first use. The hardware
// copy is refreshed through the dirty mark, so changes to the buffer's arrays need to pass through
// here.
void GrassPatch::uploadToBuffer(GrassPatch& patch)
{
    if (!patch.buffer) {
        patch.buffer = new scene::SMeshBufferTangents();
        patch.buffer->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
    }
    scene::SMeshBufferTangents& b = *patch.buffer;
    // Empty arrays with a filled buffer mean the geometry is already uploaded. It then stays as it
    // is, and only the box and the dirty mark are renewed.
    if (!patch.vertices.empty() || b.Vertices.size() == 0) {
        b.Vertices.set_used(static_cast<u32>(patch.vertices.size()));
        if (!patch.vertices.empty())
            std::memcpy(b.Vertices.pointer(), patch.vertices.data(),
                        patch.vertices.size() * sizeof(video::S3DVertexTangents));
        b.Indices.set_used(static_cast<u32>(patch.indices.size()));
        if (!patch.indices.empty())
            std::memcpy(b.Indices.pointer(), patch.indices.data(), patch.indices.size() * sizeof(u16));
    }
    // A patch without grass gets a box of no size at the origin.
    b.BoundingBox = patch.boxEmpty ? core::aabbox3df(0, 0, 0, 0, 0, 0) : patch.box;
    b.setDirty(scene::EBT_VERTEX_AND_INDEX);
    // The arrays are done with: their memory goes now, not with the patch.
    std::vector<video::S3DVertexTangents>().swap(patch.vertices);
    std::vector<u16>().swap(patch.indices);
}

// ---- geometry ------------------------------------------------------------------------------------

std::vector<core::vector2df> intersectCircles(const core::vector2df& a, f32 ra, const core::vector2df& b, f32 rb)
{
    const core::vector2df ab = b - a;
    const f32 d = ab.getLength();
    // No crossing when the circles lie apart, when one lies inside the other, or when they
    // coincide and share every point.
    if (d > ra + rb || std::fabs(ra - rb) > d || (d == 0.0f && ra == rb))
        return {};
    if (d == 0.0f)
        return {}; // concentric circles of different radii meet nowhere
    // The distance from a, along the line to b, of the chord joining both crossings; g is half
    // that chord. With a at (0, 0), b at (6, 0) and both radii 5, along is 36 / 12 = 3 and g is
    // sqrt(25 - 9) = 4, giving (3, -4) and (3, 4). The fabs covers a slightly negative rounding
    // result when the circles just touch; the two points then nearly or fully coincide.
    const f32 along = (ra * ra - rb * rb + d * d) / (2.0f * d);
    const f32 g = std::sqrt(std::fabs(ra * ra - along * along));
    const core::vector2df u = ab / d;
    const core::vector2df m = a + u * along;
    return {{m.X + g * u.Y, m.Y - g * u.X}, {m.X - g * u.Y, m.Y + g * u.X}};
}

// ---- building --------------------------------------------------------------------------------------

GrassObject::Grid GrassObject::makeGrid(u32 gridSize)
{
    // Rows follow Z and columns follow X, as in cellOf. The patches are plain owned pointers, so
    // the grid must end in freeGridOf; dropping the vectors alone would leak them.
    Grid grid(gridSize);
    for (std::vector<GrassPatch*>& row : grid) {
        row.resize(gridSize);
        for (GrassPatch*& patch : row)
            patch = new GrassPatch();
    }
    return grid;
}

void GrassObject::freeGridOf(Grid& grid)
{
    for (std::vector<GrassPatch*>& row : grid)
        for (GrassPatch* patch : row)
            delete patch;
    // With the rows gone, no deleted pointer remains and a second call does nothing.
    grid.clear();
}

bool GrassObject::cellOf(const BuildInputs& inputs, f32 x, f32 z, u32& row, u32& column)
{
    // Floored before the range test, because a bare cast would round -0.3 to 0 and pull points
    // from just outside into the first cell. With a minimum Z of -100 and cells of 50, a z of 30
    // gives 130 / 50 = 2.6, so row 2. On failure row and column keep their old values.
    const f32 r = std::floor((z - inputs.box.MinEdge.Z) / inputs.cellSize);
    const f32 c = std::floor((x - inputs.box.MinEdge.X) / inputs.cellSize);
    // The comparisons are false for NaN as well.
    if (!(r >= 0.0f && c >= 0.0f && r < static_cast<f32>(inputs.gridSize) && c < static_cast<f32>(inputs.gridSize)))
        return false;
    row = static_cast<u32>(r);
    column = static_cast<u32>(c);
    return true;
}

// Adds one tuft to a patch: random size and angle, three blades, then their quads. The patch must
// have room for three more quads, as that is not checked here; both grid builders check it before
// the call.
void GrassObject::addTuftTo(GrassPatch& patch, const core::vector3df& position, f32 density, const BuildInputs& inputs,
                            f32& heightSum)
{
    if (density < 0.1f)
        return;
    if (patch.blades.capacity() < patch.reservedBlades)
        patch.blades.reserve(patch.reservedBlades);
    // Sizes are divided by the terrain's scale, and a scale of zero counts as 1 to avoid dividing
    // by it.
    const f32 scaleY = inputs.scale.Y != 0.0f ? inputs.scale.Y : 1.0f;
    const f32 scaleX = inputs.scale.X != 0.0f ? inputs.scale.X : 1.0f;
    // Density sets the height, with 0.25 as the least factor. At density 1, a draw of 80 and a Y
    // scale of 2, the height is 80 / 2 * 0.05 = 2, and the sum below grows by the rescaled 4.
    const f32 height = std::max(0.25f, density) * randomFloatBetween(75.0f, 100.0f) / scaleY * 0.05f;
    const f32 width = randomFloatBetween(80.0f, 120.0f) / scaleX * 0.05f;
    heightSum += height * scaleY;
    const f32 theta = static_cast<f32>(randomNext() % 3600u) / 10.0f;
    const core::vector3df up(0.0f, height, 0.0f);
    // Each blade runs through the root to both sides, so three turns of 60 degrees spread them
    // evenly around the full circle.
    for (int k = 0; k < 3; ++k) {
        // (width / 2, 0, 0) turned about the vertical axis as the engine's Euler rotation turns it.
        const f32 phi = (theta + 60.0f * static_cast<f32>(k)) * core::DEGTORAD;
        const core::vector3df h(width / 2.0f * std::cos(phi), 0.0f, -width / 2.0f * std::sin(phi));
        GrassBlade blade;
        blade.root = position;
        blade.bottom1 = position + h;
        blade.top1 = position + h + up;
        blade.top2 = position - h + up;
        blade.bottom2 = position - h;
        patch.blades.push_back(blade);
    }
    GrassPatch::appendQuads(patch, inputs.atlas, inputs.quality);
}

void GrassObject::addTuft(GrassPatch& patch, const core::vector3df& position, f32 density)
{
    // Only the fields addTuftTo reads are filled in; the box and cell values play no part, since
    // the caller has already chosen the patch.
    BuildInputs inputs;
    inputs.quality = grassQuality;
    inputs.atlas = m_atlas;
    if (PhysicsObject* terrain = liveTerrain())
        inputs.scale = terrain->getScale();
    f32 sum = 0.0f;
    addTuftTo(patch, position, density, inputs, sum);
    m_averageHeight += sum;
}

// Builds the patches on the CPU only and uploads none of them. The given grid is overwritten
// without freeing, so it must own no patches on entry. The height sum and tuft count are added to,
// not reset.
void GrassObject::buildStoredGrid(const BuildInputs& inputs, const std::vector<GrassTuftRecord>& records, Grid& grid,
                                  f32& heightSum, u32& tuftCount, const std::atomic<bool>* cancel)
{
    grid = makeGrid(inputs.gridSize);
    // Quality 2 and below use every second record. Both passes must take the same step, or the
    // reserved sizes would not match the blades added.
    const std::size_t step = inputs.quality <= 2 ? 2 : 1;
    u32 row = 0, column = 0;
    // First pass: each patch learns how many blades it takes, so the second never grows.
    for (std::size_t i = 0; i < records.size(); i += step)
        if (cellOf(inputs, records[i].x, records[i].z, row, column))
            grid[row][column]->reservedBlades += 3;
    for (std::size_t i = 0; i < records.size(); i += step) {
        // Looks at the flag once every 1024 records; both steps land on those numbers. A cancelled
        // build returns a partly filled grid that still has to be freed. Relaxed order is enough
        // because the flag only asks to stop and guards no other data.
        if (cancel && (i & 1023) == 0 && cancel->load(std::memory_order_relaxed))
            return;
        const GrassTuftRecord& r = records[i];
        if (!cellOf(inputs, r.x, r.z, row, column))
            continue;
        GrassPatch& patch = *grid[row][column];
        if (patch.blades.size() + 3 > GrassLimits::MaxQuadsPerPatch)
            continue; // 16-bit indices
        addTuftTo(patch, core::vector3df(r.x, r.y, r.z), r.density, inputs, heightSum);
        ++tuftCount;
    }
}

// Says whether a splat pixel belongs to the grass layer: 1 is red, 2 green, 3 blue. That channel
// must reach 128 and beat both others outright, with alpha at most 64. 0x00C84020 has red 200,
// green 64 and blue 32, so it passes for layer 1 and fails for layer 2. A layer of -1 always
// fails, and density is then left untouched.
bool GrassObject::splatDensity(u32 argb, s32 layer, f32& density)
{
    const u32 a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (a > 64 || layer < 1 || layer > 3)
        return false;
    const u32 c = layer == 1 ? r : layer == 2 ? g : b;
    const u32 first = layer == 1 ? g : r, second = layer == 3 ? g : b;
    if (c >= 128 && c > first && c > second && c > a) {
        density = 1.0f;
        return true;
    }
    return false;
}

// Finds grass spots on the terrain, filling m_grid, m_records and m_grassData together. m_grid
// must already hold a patch for every cell of inputs.gridSize, as cellOf's results index it
// directly.
void GrassObject::placeGrass(const BuildInputs& inputs, f32& heightSum, u32& tuftCount)
{
    PhysicsObject* terrain = liveTerrain();
    scene::ISceneNode* meshNode = terrain ? terrain->getMeshNode() : nullptr;
    scene::IMesh* mesh = nullptr;
    if (auto* plain = dynamic_cast<scene::IMeshSceneNode*>(meshNode))
        mesh = plain->getMesh();
    else if (auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(meshNode))
        mesh = animated->getMesh();
    // Old records go first, so a terrain without a usable mesh ends with neither records nor
    // stored text.
    m_records.clear();
    if (!mesh || mesh->getMeshBufferCount() == 0) {
        m_grassData.clear();
        return;
    }
    const core::stringc label = getSceneNodeLabel(this, true);
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;

    // The density source: the grass map, else the terrain's splat map, else everywhere 1.
    video::IImage* grassImage = nullptr;
    if (driver && !m_grassMapPath.empty()
        && isAllowedLevelPath(m_grassMapPath.c_str(), label.c_str(), "GrassMapPath")) {
        const bool mipMaps = driver->getTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS);
        // The creation flag belongs to the driver and affects later textures too, so its former
        // value is put back straight after the load.
        driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, false);
        grassImage = driver->createImageFromFile(m_grassMapPath);
        driver->setTextureCreationFlag(video::ETCF_CREATE_MIP_MAPS, mipMaps);
        if (!grassImage)
            logFormat("Warning: %s: the grass map \"%s\" could not be read; using the splat map", label.c_str(),
                      m_grassMapPath.c_str());
    }
    video::IImage* splatImage = nullptr;
    s32 layer = -1;
    // The terrain cannot be null here, since the mesh checked above was reached through it.
    if (!grassImage && terrain->getMaterialCount() > 0)
        if (video::ITexture* splat = terrain->getLayerTexture(0, 5)) {
            layer = grassLayerOf(terrain);
            splatImage = readSplatImage(splat, false);
        }

    OctreeTriangleSelector selector(mesh, nullptr, 64);
    const core::aabbox3df& box = inputs.box;
    const core::vector3df centre = box.getCenter();
    // Both circle centres lie outside the box on its low X side, one beyond each Z end. A box of
    // 100 by 60 around the origin gives e = 100, centres (-100, -100) and (-100, 100), a first
    // radius of 50 and a largest of 350. The crossings mirror each other about the line X = -100,
    // so at most one of each pair can fall inside the box.
    const f32 e = std::max(box.MaxEdge.X - box.MinEdge.X, box.MaxEdge.Z - box.MinEdge.Z);
    m_circleA = core::vector2df(centre.X - e, centre.Z - e);
    m_circleB = core::vector2df(centre.X - e, centre.Z + e);
    const f32 r0 = 0.25f * (m_circleA - m_circleB).getLength();
    m_startRadiusA = m_startRadiusB = r0;
    m_ringStep = 2.5f * m_spacing;
    const f32 jitter = 0.3f * m_ringStep;
    m_largestRadius = 3.5f * e;
    m_ringLimit = kMaxPlacementLoops;
    // Compared with the Y part of a unit normal: a limit of 60 degrees gives 0.5, and steeper
    // ground has a smaller Y.
    const f32 slopeLimit = std::cos(m_maxSlopeAngle * core::DEGTORAD);

    SourcedTriangle found[kMaxProbeTriangles];
    for (s32 a = 0; a < kMaxPlacementLoops && r0 + static_cast<f32>(a) * m_ringStep <= m_largestRadius; ++a) {
        for (s32 b = 0; b < kMaxPlacementLoops && r0 + static_cast<f32>(b) * m_ringStep <= m_largestRadius; ++b) {
            // Every third ring of one circle nudges the other circle's radius, which breaks up the
            // regular pattern. With a spacing of 4 the step is 10 and the jitter 3, so a = 1, b =
            // 3 gives r0 + 13 and r0 + 30.
            const f32 ra = r0 + static_cast<f32>(a) * m_ringStep + (b % 3 == 0 ? jitter : 0.0f);
            const f32 rb = r0 + static_cast<f32>(b) * m_ringStep + (a % 3 == 0 ? jitter : 0.0f);
            for (const core::vector2df& p : intersectCircles(m_circleA, ra, m_circleB, rb)) {
                if (p.X < box.MinEdge.X || p.X > box.MaxEdge.X || p.Y < box.MinEdge.Z || p.Y > box.MaxEdge.Z)
                    continue;
                // The probe reaches a unit past the box: over flat ground the box has no
                // height, and a probe of no length would hit nothing.
                const core::vector3df start(p.X, box.MinEdge.Y - 1.0f, p.Y), end(p.X, box.MaxEdge.Y + 1.0f, p.Y);
                core::aabbox3df probe(start);
                probe.addInternalPoint(end);
                s32 count = 0;
                selector.getSourcedTriangles(found, static_cast<s32>(kMaxProbeTriangles), count, probe);
                // Each triangle is judged on its own, so surfaces stacked above one another can
                // each take a tuft from the same probe.
                for (s32 t = 0; t < count; ++t) {
                    const core::triangle3df& tri = found[t].triangle;
                    core::vector3df hit;
                    core::vector3df planeNormal = tri.getNormal(), direction = end - start;
                    planeNormal.normalize();
                    direction.normalize();
                    // A triangle parallel to the vertical probe, such as a wall, has no single
                    // crossing point.
                    if (std::fabs(planeNormal.dotProduct(direction)) <= 1e-8f)
                        continue;
                    if (!tri.getIntersectionOfPlaneWithLine(start, end - start, hit) || !tri.isPointInside(hit))
                        continue;
                    // The plane test works on an endless line. A hit no farther from either end
                    // than the ends are from each other lies between them.
                    const f32 segment = start.getDistanceFromSQ(end);
                    if (segment < hit.getDistanceFromSQ(start) || segment < hit.getDistanceFromSQ(end))
                        continue;
                    core::vector3df e1 = tri.pointB - tri.pointA, e2 = tri.pointC - tri.pointA;
                    e1.normalize();
                    e2.normalize();
                    core::vector3df n = e1.crossProduct(e2);
                    n.normalize();
                    f32 density = 1.0f;
                    if (grassImage || splatImage) {
                        // Twice the triangle's area along its normal, used to turn the part areas
                        // below into weights. A hit exactly on pointA gives w1 = 1 and the others
                        // 0, so uv becomes that corner's coordinate. Zero means a triangle without
                        // area, and uv then stays at (0, 0).
                        const f32 d = n.dotProduct((tri.pointB - tri.pointA).crossProduct(tri.pointC - tri.pointA));
                        core::vector2df uv(0.0f, 0.0f);
                        scene::IMeshBuffer* source = found[t].source.buffer;
                        const u32 k = found[t].source.firstIndex;
                        if (d != 0.0f && source && k + 2 < source->getIndexCount()) {
                            const f32 w1 = n.dotProduct((tri.pointB - hit).crossProduct(tri.pointC - hit)) / d;
                            const f32 w2 = n.dotProduct((tri.pointC - hit).crossProduct(tri.pointA - hit)) / d;
                            const f32 w3 = 1.0f - w1 - w2;
                            auto index = [source](u32 i) -> u32 {
                                return source->getIndexType() == video::EIT_16BIT
                                           ? static_cast<const u16*>(source->getIndices())[i]
                                           : reinterpret_cast<const u32*>(source->getIndices())[i];
                            };
                            const u32 i0 = index(k), i1 = index(k + 1), i2 = index(k + 2);
                            const u32 vertexCount = source->getVertexCount();
                            if (i0 < vertexCount && i1 < vertexCount && i2 < vertexCount)
                                uv = source->getTCoords(i0) * w1 + source->getTCoords(i1) * w2
                                     + source->getTCoords(i2) * w3;
                        }
                        video::IImage* image = grassImage ? grassImage : splatImage;
                        const core::dimension2du size = image->getDimension();
                        const f32 px = static_cast<f32>(size.Width) * uv.X, py = static_cast<f32>(size.Height) * uv.Y;
                        // Coordinates outside the image are not wrapped: the pixel stays 0, which
                        // both density sources read as no grass.
                        u32 pixel = 0;
                        if (px >= 0.0f && py >= 0.0f && px < static_cast<f32>(size.Width)
                            && py < static_cast<f32>(size.Height))
                            pixel = image->getPixel(static_cast<u32>(px), static_cast<u32>(py)).color;
                        if (grassImage) {
                            const u32 green = (pixel >> 8) & 0xFF;
                            if (green == 0)
                                continue;
                            // Green 128 gives density 1 and 255 almost 2. Green from 1 to 12 falls
                            // below 0.1, for which addTuftTo adds no blades.
                            density = static_cast<f32>(green) / 128.0f;
                        } else if (!splatDensity(pixel, layer, density)) {
                            continue;
                        }
                    }
                    if (n.Y < slopeLimit)
                        continue;
                    u32 row = 0, column = 0;
                    if (!cellOf(inputs, hit.X, hit.Z, row, column))
                        continue;
                    GrassPatch& patch = *m_grid[row][column];
                    if (patch.blades.size() + 3 > GrassLimits::MaxQuadsPerPatch)
                        continue;
                    // decodeGrassData reads no more than this many records, so tufts beyond it
                    // would be lost when the text is loaded again.
                    if (m_records.size() >= GrassLimits::MaxRecords)
                        continue;
                    // Lowered before it is recorded, so the record and the blades agree and
                    // buildStoredGrid can use the stored height unchanged.
                    hit.Y -= 0.1f;
                    m_records.push_back({hit.X, hit.Y, hit.Z, density});
                    addTuftTo(patch, hit, density, inputs, heightSum);
                    ++tuftCount;
                }
            }
        }
    }
    // Encoded once after the search, when the record list is complete.
    m_grassData = encodeGrassData(m_records);
    if (grassImage)
        grassImage->drop();
    if (splatImage)
        splatImage->drop();
}
