#pragma once

// Grass over a terrain ("GrassObject", type 2039): tufts of three crossed quads standing on
// the mesh of its parent physics object, sorted into a square grid of patches, one mesh
// buffer each. The tufts come from the stored tuft list ("GrassData", base64 of 16-byte
// records) or from a placement over the terrain. A stored build runs on worker queue 0 into
// plain arrays; the engine buffers are filled on the main thread when the job completes.
// Drawing fades patches at the quality's distance, picks lights per patch and hands the grass
// shader up to four flattening spheres; colour splats tint the blades under a sauce decal.
//
// Vertex layout (tangent vertices): position = quad corner; normal = up the blade; colour =
// the splat tint (0x00FFFFFF for none); texture coordinates = the atlas image's corner;
// tangent = the tuft's root; binormal x and y = the bend weight (0 at the bottom corners, 1 at
// the top); binormal z = the tuft's distance class (the engine's tangent vertex has no
// further component, and the OpenGL driver hands the binormal to the shader whole).

#include "render/ShaderOwner.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <S3DVertex.h>
#include <SMaterial.h>
#include <SViewFrustum.h>
#include <aabbox3d.h>
#include <irrString.h>
#include <vector3d.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace irr {
namespace scene {
template <class T>
class CMeshBuffer;
using SMeshBufferTangents = CMeshBuffer<video::S3DVertexTangents>;
} // namespace scene
namespace video {
class IImage;
class ITexture;
} // namespace video
} // namespace irr
class PhysicsObject;
class ParticleObjectSelector;
class WorkerJob;

// One tuft as stored in GrassData: little-endian, in the terrain's coordinates, y 0.1 below
// the terrain, density 0..2.
struct GrassTuftRecord
{
    irr::f32 x = 0.0f, y = 0.0f, z = 0.0f, density = 0.0f;
};
static_assert(sizeof(GrassTuftRecord) == 16, "GrassData records are 16 bytes");

// Limits on stored grass: records beyond these are dropped (logged).
namespace GrassLimits {
constexpr std::size_t MaxDataBytes = 64u * 1024u * 1024u; // decoded GrassData
constexpr std::size_t MaxRecords = MaxDataBytes / sizeof(GrassTuftRecord);
constexpr irr::u32 MaxGridSize = 256; // cells along one edge
constexpr irr::u32 MaxQuadsPerPatch = 15000;
constexpr irr::u32 MaxImageCount = 64; // columns or rows of the atlas
} // namespace GrassLimits

// Decodes a GrassData text into whole records; non-finite records are skipped and the count
// is capped (both logged with the label). Returns false when the text is no base64 (no
// records); bytesDecoded tells how many bytes the text held (1 to 15: no records, place anew).
bool decodeGrassData(const char* text, const char* label, std::vector<GrassTuftRecord>& records,
                     std::size_t& bytesDecoded);
std::string encodeGrassData(const std::vector<GrassTuftRecord>& records);

// One quad: the tuft's root and the corners bottom 1, top 1, top 2, bottom 2.
struct GrassBlade
{
    irr::core::vector3df root, bottom1, top1, top2, bottom2;
};

// Per-tuft distance class of the grass shader, by the tuft's number t in its patch.
irr::f32 grassDistanceClass(irr::u32 tuftNumber, irr::s32 quality);

// The four atlas tables of the object (left u, bottom v, top v, right u).
struct GrassAtlas
{
    irr::u32 columns = 1, rows = 1;
    std::vector<irr::f32> leftU, bottomV, topV, rightU;
};

struct GrassPatch
{
    GrassPatch();
    ~GrassPatch();
    GrassPatch(const GrassPatch&) = delete;
    GrassPatch& operator=(const GrassPatch&) = delete;

    // The engine buffer, made and filled on the main thread (static hints); null until then.
    irr::scene::SMeshBufferTangents* buffer = nullptr; // owned
    // The build's plain arrays; moved into the buffer by uploadToBuffer and then released.
    std::vector<irr::video::S3DVertexTangents> vertices;
    std::vector<irr::u16> indices;
    irr::core::aabbox3df box{0, 0, 0, 0, 0, 0}; // of the vertices, object coordinates
    bool boxEmpty = true;

    std::vector<GrassBlade> blades;
    std::vector<SceneObject*> splats; // decals of the colour splats that reach this patch
    irr::f32 target = 1.0f, current = 1.0f;
    irr::f32 offscreenTarget = 1.0f, offscreenCurrent = 1.0f;
    irr::u32 reservedBlades = 0;

    irr::u32 vertexCount() const;
    // Writes the quads the arrays do not hold yet (needs the quality for distance classes).
    static void appendQuads(GrassPatch& patch, const GrassAtlas& atlas, irr::s32 quality);
    // Main thread: makes the engine buffer from the plain arrays and releases them.
    static void uploadToBuffer(GrassPatch& patch);
    static void applyColourSplat(GrassPatch& patch, irr::u32 key, const irr::core::matrix4& transform,
                                 const irr::core::vector3df& position, irr::f32 radius);
    static void resetColours(GrassPatch& patch);
    static void stepFades(GrassPatch& patch, irr::f32 step);
};

class WindGenerator
{
public:
    void setStrength(irr::f32 v) { m_strength = v; }
    void setRegularity(irr::f32 v) { m_regularity = v; }
    irr::f32 getStrength() const { return m_strength; }
    irr::f32 getRegularity() const { return m_regularity; }
    // A horizontal wind (x, z) at a position and a time in milliseconds.
    irr::core::vector2df getWind(const irr::core::vector3df& position, irr::u32 timeMs) const;

private:
    irr::f32 m_strength = 0.0f;
    irr::f32 m_regularity = 0.0f;
};
irr::f32 windNoise(irr::f32 v);
irr::f64 smoothedNoise1D(irr::s32 n);

// Two circles in the (x, z) plane: 0 or 2 points.
std::vector<irr::core::vector2df> intersectCircles(const irr::core::vector2df& a, irr::f32 ra,
                                                   const irr::core::vector2df& b, irr::f32 rb);

struct GrassFlattener
{
    irr::f32 x = 0, y = 0, z = 0, radius = 0;
};

// A character gathered for flattening (the services fill these from the level's characters).
struct GrassCharacter
{
    SceneObject* object = nullptr;
    irr::core::vector3df position; // foot position
    irr::core::aabbox3df box;      // position +- radius
};

struct GrassColourSplat
{
    SceneObject* decal = nullptr; // not owned; the entry goes when the decal is hidden
    irr::u32 colour = 0;
    irr::core::vector3df position; // world
    irr::f32 radius = 0.0f;
};

class GrassObject : public SceneObject, public ShaderOwner
{
public:
    static constexpr const irr::c8* TexturePath = "Content/Models/Environment/TerrainTextures/Grass_D.dds";
    static constexpr irr::u32 ShaderFlags = 0x1002;

    GrassObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~GrassObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    irr::video::SMaterial& getMaterial(irr::u32) override { return m_material; }
    irr::u32 getMaterialCount() const override { return 1; }
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_GRASS);
    }
    void setParentAt(irr::scene::ISceneNode* newParent, irr::s32 index) override;
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;

    // ---- attributes
    SCENE_OBJECT_FILE_FORM;
    OWN_PROPERTY_TABLE;

    // ---- what the grass shader reads
    Role shaderRole() const override { return Role::Grass; }
    float effectiveAlpha() const override { return m_fade; }
    float grassHeight() const override { return m_averageHeight; }

    // ---- building (patch building)
    // Rebuilds the grid now on this thread; false without a terrain (empty grid).
    bool buildPatches();
    // Clears the requests; with tuft records posts the stored build to worker queue 0 (built
    // when it completes on the main thread), without them places the grass here and now.
    void requestBuild();
    // The one rebuild that is safe beside a pending job: waits for the job (or drops it when
    // still queued), then rebuilds from the records on this thread and sets built. Used by
    // re-parenting, the graphics options and the destructor's wait.
    void rebuildGuarded();
    // Waits for a pending build job or drops it; nothing when none is pending.
    void finishPendingBuild();
    bool isBuildPending() const { return m_job != nullptr; }
    void addTuft(GrassPatch& patch, const irr::core::vector3df& position, irr::f32 density);
    void onAfterLevelLoad();
    void exportGrassMap();
    void setImageCount(irr::u32 columns, irr::u32 rows);
    irr::core::dimension2du getImageCount() const { return {m_atlas.columns, m_atlas.rows}; }
    irr::f32 getAverageHeight() const { return m_averageHeight; }

    // ---- drawing, flattening and colour splats
    void drawPatches(const std::vector<SceneObject*>& matches);
    irr::u32 gatherFlatteners();
    void filterFlatteners(std::vector<SceneObject*>& matches);
    void addColourSplat(const irr::core::vector3df& position, irr::u32 colour, irr::f32 radius, SceneObject* decal);
    void reapplyColourSplats();

    // ---- fields the editor, tests and options read
    irr::f32 getDrawDistance() const { return m_drawDistanceFactor; }
    void setDrawDistance(irr::f32 v) { m_drawDistanceFactor = v; }
    irr::f32 getSpacing() const { return m_spacing; }
    irr::s32 getPatchSize() const { return m_patchSize; }
    irr::f32 getMaxSlopeAngle() const { return m_maxSlopeAngle; }
    const irr::core::stringc& getGrassMapPath() const { return m_grassMapPath; }
    const std::string& getGrassData() const { return m_grassData; }
    const std::vector<GrassTuftRecord>& getTuftRecords() const { return m_records; }
    const std::vector<std::vector<GrassPatch*>>& getPatchGrid() const { return m_grid; }
    const std::vector<GrassColourSplat>& getColourSplats() const { return m_splats; }
    const GrassAtlas& getAtlas() const { return m_atlas; }
    bool isBuilt() const { return m_built.load(std::memory_order_acquire); }
    // How many grids this object has made and uploaded (every build, stored or placed).
    irr::u32 getBuildCount() const { return m_buildCount; }
    bool isRebuildRequested() const { return m_rebuildRequested; }
    PhysicsObject* getTerrain() const { return m_terrain; }
    WindGenerator& getWind() { return m_wind; }
    irr::f32 getFade() const { return m_fade; }
    irr::f32 getCurrentDrawDistance() const { return m_currentDrawDistance; }
    const std::vector<std::pair<GrassPatch*, irr::f32>>& getSortedPatches() const { return m_sorted; }

    // ---- process-wide state
    static irr::s32 grassQuality;
    static std::vector<GrassObject*>& registry();
    // The flatteners of the patch being drawn (at most 4) and the fade handed to the shaders.
    static GrassFlattener sharedFlatteners[4];
    static irr::u32 sharedFlattenerCount;
    static irr::f32 sharedFade;
    // The characters gathered at the current time stamp.
    static std::vector<GrassCharacter>& sharedCharacters();
    // The graphics options: every registered object rebuilds (quality 1-4) through the
    // guarded rebuild; 0 only stops drawing.
    static void setGrassQuality(irr::s32 quality);

private:
    friend struct GrassBuildAccess;

    void applyMaterialState();
    void freeGrid();

    WindGenerator m_wind;
    std::vector<std::vector<GrassPatch*>> m_grid; // rows along z, cells along x; owned
    irr::f32 m_drawDistanceFactor = 1.0f;
    irr::f32 m_spacing = 1.2f;
    GrassAtlas m_atlas;
    irr::f32 m_cellWidth = 1.0f, m_cellHeight = 1.0f;
    irr::f32 m_averageHeight = 0.0f;
    PhysicsObject* m_terrain = nullptr;
    std::vector<GrassColourSplat> m_splats;
    irr::video::SMaterial m_material;
    irr::core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
    bool m_rebuildRequested = false;
    std::atomic<bool> m_built{false};
    bool m_buildRequest = false;  // "Build"
    bool m_exportRequest = false; // "ExportGrassMap"
    std::string m_grassData;
    irr::f32 m_fade = 1.0f;
    irr::s32 m_patchSize = 80;
    std::vector<GrassTuftRecord> m_records;
    irr::core::stringc m_grassMapPath;
    irr::f32 m_maxSlopeAngle = 45.0f;
    // Placement values of the last build.
    irr::core::vector2df m_circleA, m_circleB;
    irr::f32 m_startRadiusA = 0.0f, m_startRadiusB = 0.0f, m_ringStep = 0.0f, m_largestRadius = 0.0f;
    irr::s32 m_ringLimit = 10000;
    irr::u32 m_materialType = 0;
    std::unique_ptr<ParticleObjectSelector> m_flattenerExpression; // "@#FlattenGrass"
    std::vector<std::pair<GrassPatch*, irr::f32>> m_sorted;
    irr::core::vector3df m_cameraPosition;
    irr::scene::SViewFrustum m_frustum;
    irr::f32 m_currentDrawDistance = 100.0f;
    irr::u32 m_characterCount = 0;
    std::vector<SceneObject*> m_matches; // the flattener matches of this frame (kept: no allocation)

    // The pending stored build (held); guarded by m_jobMutex with the job's own state.
    WorkerJob* m_job = nullptr;
    std::mutex m_jobMutex;

    // ---- building internals
public:
    // What a stored build reads of the object, copied on the main thread so that a job never
    // reads the object itself.
    struct BuildInputs
    {
        irr::core::aabbox3df box{0, 0, 0, 0, 0, 0}; // the terrain's, in its own coordinates
        irr::f32 cellSize = 80.0f;                  // edge of a grid cell actually used
        irr::u32 gridSize = 0;                      // cells along one edge
        irr::s32 quality = 0;
        irr::core::vector3df scale{1, 1, 1}; // the terrain's relative scale
        GrassAtlas atlas;
    };
    struct BuildState; // shared by the object and its pending job

private:
    // Fills the inputs from the terrain; false without a usable terrain box.
    bool prepareBuildInputs(BuildInputs& inputs) const;
    // Replaces the grid with a built one (main thread) and uploads its buffers.
    void adoptGrid(std::vector<std::vector<GrassPatch*>>&& grid, irr::f32 heightSum, irr::u32 tuftCount);
    void placeGrass(const BuildInputs& inputs, irr::f32& heightSum, irr::u32& tuftCount);
    PhysicsObject* liveTerrain() const;

    using Grid = std::vector<std::vector<GrassPatch*>>;
    // The stored path: makes the grid and adds the records' tufts into plain arrays; safe on
    // a worker (touches nothing but its arguments and the shared random generator). Stops
    // early when cancel becomes true.
    static void buildStoredGrid(const BuildInputs& inputs, const std::vector<GrassTuftRecord>& records, Grid& grid,
                                irr::f32& heightSum, irr::u32& tuftCount, const std::atomic<bool>* cancel);
    static Grid makeGrid(irr::u32 gridSize);
    static void freeGridOf(Grid& grid);
    // The cell of a terrain position, false outside the grid.
    static bool cellOf(const BuildInputs& inputs, irr::f32 x, irr::f32 z, irr::u32& row, irr::u32& column);
    // One tuft of three quads; adds its height (in world units) to heightSum.
    static void addTuftTo(GrassPatch& patch, const irr::core::vector3df& position, irr::f32 density,
                          const BuildInputs& inputs, irr::f32& heightSum);
    // The grass layer (1 to 3) of the terrain's material: the last of layers 0-3 whose
    // texture path names "Grass"; -1 for none.
    static irr::s32 grassLayerOf(PhysicsObject* terrain);
    // A splat-map pixel (ARGB) read for the grass layer: its density, or false (no grass).
    static bool splatDensity(irr::u32 argb, irr::s32 layer, irr::f32& density);
    // The exported grass-map pixel of a splat-map pixel.
    static irr::u32 exportPixel(irr::u32 argb, irr::s32 layer);
    // The grass map written beside a splat map.
    static irr::core::stringc grassMapFileName(const irr::core::stringc& splatMapPath);
    // The splat texture drawn into a target and read back (null when the driver gives none).
    irr::video::IImage* readSplatImage(irr::video::ITexture* splat, bool clearTarget) const;
    // Lets go of the pending job: it skips or stops, and its result never reaches this object.
    void cancelPendingBuild();
    void setImageCountSize(irr::core::dimension2du size) { setImageCount(size.Width, size.Height); }
    void uploadGrid();
    void hookAfterLoad(bool on);

    std::shared_ptr<BuildState> m_buildState; // of the pending job
    // A stored build was made again once for a terrain that changed while it ran; a second
    // change is taken as it comes, so a terrain whose box keeps moving cannot keep the queue busy.
    bool m_remadeForTerrain = false;
    irr::u32 m_buildCount = 0;
    bool m_afterLoadHooked = false;

    // ---- drawing internals
    friend struct GrassDrawAccess;
    // The flatteners of the patch being drawn, as the grass shader's constants read them.
    int flattenPoints(float out[4][4]) const override;
    // OnAnimate's colour-splat step: drops the splats whose decal is hidden or gone (their
    // tints vanish and the rest are reapplied) and follows the fade of the others.
    void maintainColourSplats();
    // The world box of a patch (its buffer box under the absolute transformation).
    irr::core::aabbox3df patchWorldBox(const GrassPatch& patch) const;
    // Appends the flatteners that reach the world box to the shared list (at most 4).
    void collectPatchFlatteners(const irr::core::aabbox3df& worldBox, const std::vector<SceneObject*>& matches,
                                SceneObject* player, const irr::core::vector3df& playerFoot);
    void selectPatchLights(const irr::core::aabbox3df& worldBox, const irr::core::vector3df& worldCentre);

    // The splat decals as added, each with a handle: a decal destroyed without being hidden
    // first reads as null through liveDecal instead of leaving a dangling pointer.
    std::vector<std::pair<SceneObject*, SceneObjectHandle>> m_splatDecals;
    // The decal when it still exists (an entry added some other way is taken as it is).
    SceneObject* liveDecal(SceneObject* decal) const;
    // Layer 4 of the material lies beyond the engine's four: the pipeline binds the shadow
    // map there itself; kept here for the side record (not held: the effect handler's target).
    irr::video::ITexture* m_shadowMap = nullptr;
};

// Lets the physics objects' grass foliage use the grass objects' flattener filter and their
// gathered characters (fills the physics layer's hooks; registerGrassTypes calls it).
void connectGrassFlattenHooks();

// The factory's create function for type 2039 ("GrassObject").
void registerGrassTypes();
