/*
 * Builds a terrain's grass as a grid of patches and looks after its attributes, material, wind and
 * map export. Attributes are decoded into tuft records, and requestBuild hands a copy of them to a
 * worker job, or builds at once when there are no records or no pool. The object and the job share
 * a BuildState; the job's completion adopts the finished grid and uploads it, unless the object
 * has cancelled or taken the work itself. The built flag is cleared before a requested build and
 * set once the grid is in place, and drawing and fading depend on it. OnAnimate starts postponed
 * builds and advances the fades.
 */
#include "visuals/GrassObject.h"

#include "core/Event.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneObjectFactory.h"
#include "scene/UserLevelPaths.h"
#include "visuals/VisualsServices.h"

#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <SMeshBuffer.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>

using namespace irr;

// ---- the pending stored build ------------------------------------------------------------------

// Shared by the object and its job. The job reads only the inputs and records copied here and
// writes only the grid here, so an object that goes or rebuilds meanwhile races nothing: it
// cancels (the job then skips or stops) or takes the result itself.
struct GrassObject::BuildState
{
    BuildInputs inputs;
    std::vector<GrassTuftRecord> records;
    Grid grid;
    f32 heightSum = 0.0f;
    u32 tuftCount = 0;
    // Atomic because the build polls it while running, without holding the mutex.
    std::atomic<bool> cancelled{false};

    std::mutex mutex; // guards started and done
    std::condition_variable doneCondition;
    bool started = false, done = false;

    GrassObject* owner = nullptr; // main thread only; null once the object let go

    // A grid that was not adopted is freed with the last reference to the state. Whoever adopts
    // the grid must leave this one empty, or the patches would be deleted twice.
    ~BuildState() { freeGridOf(grid); }

    void run()
    {
        {
            // Checking for cancellation and setting started happen under one lock.
            // finishPendingBuild takes the same lock, so it either finds the job started and
            // waits, or cancels it before it begins; the two cannot both build.
            std::lock_guard<std::mutex> lock(mutex);
            if (cancelled.load())
                return;
            started = true;
        }
        // The lock is released during the build, so the main thread can look at started without
        // waiting for the whole grid.
        buildStoredGrid(inputs, records, grid, heightSum, tuftCount, &cancelled);
        std::lock_guard<std::mutex> lock(mutex);
        // Set even when the build stopped early on a cancel, so a waiting thread is woken in
        // either case.
        done = true;
        doneCondition.notify_all();
    }
};

// ---- process-wide state ------------------------------------------------------------------------

s32 GrassObject::grassQuality = 0;

// Every living grass object is listed here from constructor to destructor, which lets a change of
// quality reach them all.
std::vector<GrassObject*>& GrassObject::registry()
{
    static std::vector<GrassObject*> list;
    return list;
}

void GrassObject::setGrassQuality(s32 quality)
{
    grassQuality = quality;
    // Outside 1 to 4 the value is stored but nothing is rebuilt. At 0, render returns at once, so
    // the existing patches may stay as they are.
    if (quality < 1 || quality > 4)
        return;
    // A rebuild may not add or remove grass objects, but walk a copy all the same.
    const std::vector<GrassObject*> objects = registry();
    for (GrassObject* object : objects)
        object->rebuildGuarded();
}

// ---- wind ------------------------------------------------------------------------------------

f64 smoothedNoise1D(s32 n)
{
    // A hash of the integer, so the same input gives the same value on every call and the wind
    // needs no stored table.
    auto r = [](s32 m) {
        // Wrapping 32-bit arithmetic, done unsigned so that the wrap is defined.
        u32 x = static_cast<u32>(m);
        x = (x << 13) ^ x;
        const u32 v = (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
        // The masked value runs from 0 to 2^31 - 1, and dividing by 2^30 puts the result above -1
        // and up to 1.
        return 1.0 - static_cast<f64>(v) / 1073741824.0;
    };
    // The neighbours are blended in with weights that add up to 1, which softens jumps between
    // integers and keeps the range of the raw noise.
    return 0.25 * r(n - 1) + 0.5 * r(n) + 0.25 * r(n + 1);
}

// Sums four octaves, each at twice the frequency and half the weight of the one before. The
// weights 1, 0.5, 0.25 and 0.125 bound the result to 1.875 either way.
f32 windNoise(f32 v)
{
    f32 sum = 0.0f;
    f32 frequency = 1.0f, amplitude = 1.0f;
    for (int k = 0; k < 4; ++k) {
        const f32 scaled = v * frequency;
        // Out of the integers' range the noise has no meaning left: hold it at the edge.
        const f32 clamped = std::clamp(std::isfinite(scaled) ? scaled : 0.0f, -2.0e9f, 2.0e9f);
        const s32 i = static_cast<s32>(clamped);
        const f32 f = clamped - static_cast<f32>(i);
        // Cosine easing between two neighbouring integers, without a kink at either. For v = 2.25
        // the first octave has i = 2 and f = 0.25, so the value at 3 gets a weight of about 0.15
        // and the value at 2 the rest.
        const f32 w = (1.0f - std::cos(f * core::PI)) / 2.0f;
        const f64 octave = smoothedNoise1D(i + 1) * w + smoothedNoise1D(i) * (1.0f - w);
        sum += static_cast<f32>(octave) * amplitude;
        frequency *= 2.0f;
        amplitude *= 0.5f;
    }
    return sum;
}

// Computes the wind from position and time alone, so equal arguments give an equal result and no
// state has to be advanced per frame.
core::vector2df WindGenerator::getWind(const core::vector3df& position, u32 timeMs) const
{
    const f32 t = static_cast<f32>(timeMs);
    const f32 c = t / 120000.0f;
    // The position shifts the phase, so places sway at different moments. The direction of that
    // shift turns slowly, a full circle in about 754 seconds. At 60000 ms, X = 100 and Z = 0 the
    // seed is about 60.6.
    const f32 seed = (t + std::cos(c) * 7.0f * position.X + std::sin(c) * 7.0f * position.Z) / 1000.0f;
    // A regularity of 0 or less would make the division meaningless, so the direction is then
    // fixed along the first axis. A larger regularity makes the noise, and with it the direction,
    // change more slowly.
    const f32 direction = m_regularity <= 0.0f ? 2.0f * core::PI : 2.0f * core::PI * windNoise(seed / m_regularity);
    // The sine swings through negative values too, so the wind reverses along its direction as the
    // seed advances.
    const f32 amplitude = m_strength * std::sin(seed);
    return {amplitude * std::cos(direction), amplitude * std::sin(direction)};
}

// ---- construction ------------------------------------------------------------------------------

GrassObject::GrassObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_GRASS)
{
    // The atlas tables must exist before any build copies them, so a single cell covering the
    // whole texture is set up first.
    setImageCount(1, 1);
    if (SceneManager)
        if (video::IVideoDriver* driver = SceneManager->getVideoDriver())
            m_material.setTexture(0, driver->getTexture(TexturePath));
    if (EffectHandler* effects = objectEffectHandler())
        if (ShaderManager* shaders = effects->getShaderManager())
            m_materialType = static_cast<u32>(shaders->getMaterialType(ShaderFlags, 0, true));
    m_material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(m_materialType);
    // The quality is shared by all grass objects, so each newly made one refreshes it from the
    // settings for everyone.
    if (Settings* settings = Settings::getInstance())
        grassQuality = settings->getInt("Graphics_GrassQuality");
    registry().push_back(this);
    // The after-load event is hooked only when the object is made while the runtime is active;
    // otherwise a postponed build waits for OnAnimate.
    if (runState().runtimeActive)
        hookAfterLoad(true);
    if (visualsServices().makeObjectSelector) {
        m_flattenerExpression = visualsServices().makeObjectSelector();
        if (m_flattenerExpression)
            m_flattenerExpression->setText("@#FlattenGrass");
    }
}

GrassObject::~GrassObject()
{
    // A job still queued skips its work; one running stops at its next tuft. Either way its
    // result goes with the job and never reaches this object.
    cancelPendingBuild();
    // The handler holds a pointer to this object, so it has to be removed before the object goes.
    hookAfterLoad(false);
    freeGrid();
    std::vector<GrassObject*>& list = registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void GrassObject::hookAfterLoad(bool on)
{
    // A repeated call with the same state does nothing, so the handler is not added twice and the
    // destructor may call this without asking.
    if (on == m_afterLoadHooked)
        return;
    // The event may be missing. The flag is then false, so a later call can still try to hook it.
    Event<>* event = visualsServices().levelAfterLoad ? visualsServices().levelAfterLoad() : nullptr;
    if (!event) {
        m_afterLoadHooked = false;
        return;
    }
    if (on)
        event->addHandler(this, &GrassObject::onAfterLevelLoad);
    else
        event->removeHandler(this, &GrassObject::onAfterLevelLoad);
    m_afterLoadHooked = on;
}

// Deletes all patches and empties the grid. It must run before the grid is replaced, since the
// rows hold raw pointers that a plain assignment would lose.
void GrassObject::freeGrid()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    for (std::vector<GrassPatch*>& row : m_grid)
        for (GrassPatch* patch : row) {
            // The driver keys hardware buffers by the buffer's address: let them go with it.
            if (driver && patch->buffer)
                driver->removeHardwareBuffer(patch->buffer);
            delete patch;
        }
    m_grid.clear();
    // The draw order holds pointers to the same patches and must not outlive them.
    m_sorted.clear();
}

// The remembered pointer is compared with the current parent before it is handed out, so a terrain
// the grass has left is not read.
PhysicsObject* GrassObject::liveTerrain() const
{
    // The terrain is the parent; once re-parented away from it the pointer means nothing.
    return m_terrain && Parent == m_terrain ? m_terrain : nullptr;
}

void GrassObject::setParentAt(scene::ISceneNode* newParent, s32 index)
{
    SceneObject::setParentAt(newParent, index);
    // A parent that is not a physics object gives null here. The rebuild below then leaves an
    // empty grid, so the grass does not stay on show in the old terrain's shape.
    m_terrain = dynamic_cast<PhysicsObject*>(newParent);
    // Nothing was asked of this object yet: the request that comes builds on the new parent.
    if (!isBuilt() && !isBuildPending() && !m_rebuildRequested)
        return;
    rebuildGuarded();
}

scene::ISceneNode* GrassObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // The copy is filled by writing this object's attributes and reading them back. It decodes the
    // grass data itself and builds its own grid, so the two share no patches.
    return cloneAs(*this, newParent, newManager, [this](GrassObject& copy) {
        video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
        io::IAttributes* attributes = createAttributeSet(driver);
        serializeAttributes(attributes);
        copy.deserializeAttributes(attributes);
        // Gives up the reference from createAttributeSet once the copy has read the values.
        attributes->drop();
    });
}

// ---- attributes ----------------------------------------------------------------------------------

const PropertyTable& GrassObject::properties()
{
    // The table is built once and continues the base class's table. Spacing and the wind values
    // are not in it; deserializeAttributes and serializeAttributes handle them by hand.
    static const PropertyTable table = makePropertyTable<GrassObject>(&SceneObject::properties(), [](auto& t) {
        t.add("Build", &GrassObject::m_buildRequest);
        t.add("ExportGrassMap", &GrassObject::m_exportRequest);
        t.add("GrassMapPath", &GrassObject::m_grassMapPath).as(PVK_PATH);
        t.add("MaxSlopeAngle", &GrassObject::m_maxSlopeAngle);
        t.add("ImageCount", &GrassObject::getImageCount, &GrassObject::setImageCountSize);
        t.add("DrawDistance", &GrassObject::getDrawDistance, &GrassObject::setDrawDistance);
        t.add("PatchSize", &GrassObject::m_patchSize);
    });
    return table;
}

// Sets how the texture is divided into tuft images and works out the texture coordinates of each
// cell. Counts out of range are clamped with a warning; a count of 0 would otherwise divide by
// zero below.
void GrassObject::setImageCount(u32 columns, u32 rows)
{
    if (columns < 1 || rows < 1 || columns > GrassLimits::MaxImageCount || rows > GrassLimits::MaxImageCount) {
        logFormat("Warning: %s: ImageCount %u x %u is outside 1 to %u; using %u x %u",
                  getSceneNodeLabel(this, true).c_str(), columns, rows, GrassLimits::MaxImageCount,
                  std::clamp(columns, 1u, GrassLimits::MaxImageCount),
                  std::clamp(rows, 1u, GrassLimits::MaxImageCount));
        columns = std::clamp(columns, 1u, GrassLimits::MaxImageCount);
        rows = std::clamp(rows, 1u, GrassLimits::MaxImageCount);
    }
    m_atlas.columns = columns;
    m_atlas.rows = rows;
    m_cellWidth = 1.0f / static_cast<f32>(columns);
    m_cellHeight = 1.0f / static_cast<f32>(rows);
    const std::size_t count = static_cast<std::size_t>(columns) * rows;
    m_atlas.leftU.resize(count);
    m_atlas.bottomV.resize(count);
    m_atlas.topV.resize(count);
    m_atlas.rightU.resize(count);
    for (u32 j = 0; j < rows; ++j)
        for (u32 i = 0; i < columns; ++i) {
            // Cells are numbered row by row from the top left. With 4 columns and 2 rows, column 2
            // of row 1 is cell 6 and spans U 0.5 to 0.75 and V 0.5 to 1.
            const std::size_t k = i + static_cast<std::size_t>(j) * columns;
            m_atlas.leftU[k] = static_cast<f32>(i) * m_cellWidth;
            m_atlas.rightU[k] = static_cast<f32>(i + 1) * m_cellWidth;
            m_atlas.topV[k] = static_cast<f32>(j) * m_cellHeight;
            m_atlas.bottomV[k] = static_cast<f32>(j + 1) * m_cellHeight;
        }
}

void GrassObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    SceneObject::deserializeAttributes(in, options);
    // Old records are dropped even if the input has no grass data. An empty list also matters
    // later: it makes buildPatches place new tufts instead of using stored ones.
    m_records.clear();
    const core::stringc label = getSceneNodeLabel(this, true);

    if (in->existsAttribute("Spacing"))
        m_spacing = in->getAttributeAsFloat("Spacing");
    if (in->existsAttribute("WindStrength"))
        m_wind.setStrength(in->getAttributeAsFloat("WindStrength"));
    if (in->existsAttribute("WindRegularity"))
        m_wind.setRegularity(in->getAttributeAsFloat("WindRegularity"));
    // Values are checked after reading, so bad input is replaced by a usable default and the
    // placement does not see a zero, negative or non-finite spacing.
    if (!std::isfinite(m_spacing) || m_spacing <= 0.0f) {
        logFormat("Warning: %s: Spacing %g is not above 0; using 1.2", label.c_str(), m_spacing);
        m_spacing = 1.2f;
    }
    if (m_patchSize < 1) {
        logFormat("Warning: %s: PatchSize %d is below 1; using 80", label.c_str(), m_patchSize);
        m_patchSize = 80;
    }
    if (!std::isfinite(m_maxSlopeAngle)) {
        logFormat("Warning: %s: MaxSlopeAngle is no number; using 45", label.c_str());
        m_maxSlopeAngle = 45.0f;
    }
    // The terrain is known before any build below: a placement made at once needs it.
    m_terrain = dynamic_cast<PhysicsObject*>(Parent);

    // A requested build takes precedence over stored data and is only noted here. It starts from
    // onAfterLevelLoad or OnAnimate, whichever comes first.
    if (m_buildRequest) {
        m_rebuildRequested = true;
    } else if (in->existsAttribute("GrassData")) {
        m_grassData = in->getAttributeAsString("GrassData").c_str();
        std::size_t bytes = 0;
        // The build is requested only if decoding succeeds and yields some bytes; damaged or empty
        // data does not start one.
        if (decodeGrassData(m_grassData.c_str(), label.c_str(), m_records, bytes) && bytes > 0)
            requestBuild();
    }

    applyMaterialState();
    if (m_exportRequest)
        exportGrassMap();
    // Both requests are one-shot. Clearing them keeps the next read of the attributes from
    // building or exporting again unasked.
    m_buildRequest = false;
    m_exportRequest = false;
}

void GrassObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::serializeAttributes(out, options);
    // The text is written back as it was read; it is not encoded anew from the records.
    out->addString("GrassData", m_grassData.c_str());
    out->addFloat("Spacing", m_spacing);
    out->addFloat("WindStrength", m_wind.getStrength());
    out->addFloat("WindRegularity", m_wind.getRegularity());
}

void GrassObject::applyMaterialState()
{
    m_material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(m_materialType);
    m_material.TextureLayer[0].TextureWrapU = video::ETC_CLAMP;
    m_material.TextureLayer[0].TextureWrapV = video::ETC_CLAMP;
    // Combined with the existing flags, so other antialiasing bits of the material are kept.
    m_material.AntiAliasing |= video::EAAM_ALPHA_TO_COVERAGE;
    // No anisotropic filtering: a tuft is a card the player walks through, and a card that
    // passes a hand's breadth from the eye, nearly edge-on, gives the pixels beside it texture
    // derivatives of many thousand texels. Hardware caps its anisotropic footprint; Mesa's
    // software rasteriser walks the whole footprint texel by texel, so such a frame took
    // minutes (the forest's camp gate did it). Plain mipmapped filtering costs the same at
    // every derivative, and cut-out blades lose nothing by it.
    for (u32 i = 0; i < 4; ++i) {
        m_material.TextureLayer[i].AnisotropicFilter = 0;
        m_material.TextureLayer[i].BilinearFilter = true;
        m_material.TextureLayer[i].TrilinearFilter = false;
    }
    // Both faces are drawn because a tuft is a flat card that must be seen from either side.
    m_material.BackfaceCulling = false;
    m_material.ZWriteEnable = true;
}

// ---- frames ------------------------------------------------------------------------------------

void GrassObject::OnAnimate(u32 timeMs)
{
    // A request noted while attributes were read is carried out here. requestBuild clears the
    // flag, so one request leads to one build.
    if (m_rebuildRequested)
        requestBuild();
    if (isBuilt()) {
        // The step grows with the frame time, so the fade takes equally long at any frame rate. A
        // delta of 0.016 gives a step of 0.064.
        const f32 step = 4.0f * runState().getDeltaTime();
        for (std::vector<GrassPatch*>& row : m_grid)
            for (GrassPatch* patch : row)
                GrassPatch::stepFades(*patch, step);
        maintainColourSplats();
    }
    SceneObject::OnAnimate(timeMs);
    // Set again after the base class has animated, so that the grass type and the clamped texture
    // edges hold for the coming draw.
    m_material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(m_materialType);
    AutomaticCullingState = scene::EAC_OFF;
    // The box shrinks to a single point high up, and with culling switched off it does not decide
    // whether the grass is drawn. The patches are tested one by one with their own boxes in
    // drawPatches.
    m_box.reset(0.0f, 10000.0f, 0.0f);
    m_material.TextureLayer[0].TextureWrapU = video::ETC_CLAMP;
    m_material.TextureLayer[0].TextureWrapV = video::ETC_CLAMP;
}

// ---- builds ------------------------------------------------------------------------------------

void GrassObject::onAfterLevelLoad()
{
    if (m_rebuildRequested)
        requestBuild();
}

// Copies all that a build needs from the terrain and this object, so a worker need not touch
// either. Returns false without a live terrain or with an unusable bounding box.
bool GrassObject::prepareBuildInputs(BuildInputs& inputs) const
{
    PhysicsObject* terrain = liveTerrain();
    if (!terrain)
        return false;
    // A level's terrain finishes its mesh on its first frame; the grass may build before that.
    terrain->loadPendingMesh();
    const core::aabbox3df box = terrain->getBoundingBox();
    const core::vector3df extent = box.getExtent();
    const core::stringc label = getSceneNodeLabel(const_cast<GrassObject*>(this), true);
    if (!std::isfinite(extent.X) || !std::isfinite(extent.Y) || !std::isfinite(extent.Z) || extent.X < 0.0f
        || extent.Z < 0.0f) {
        logFormat("ERROR: %s: the terrain's bounding box is not finite; no grass", label.c_str());
        return false;
    }
    // The grid is square and sized by the longer side, so on an oblong terrain some cells stay
    // without ground.
    const f32 e = std::max(extent.X, extent.Z);
    f32 cell = static_cast<f32>(std::max(m_patchSize, 1));
    // The comparison is made in floating point before any conversion, so a huge terrain cannot
    // overflow the integer cell count.
    if (e / cell + 2.0f > static_cast<f32>(GrassLimits::MaxGridSize)) {
        // Few large cells rather than a grid that outgrows memory.
        const f32 wider = e / static_cast<f32>(GrassLimits::MaxGridSize - 2);
        logFormat("Warning: %s: PatchSize %d makes more than %u cells along the terrain; using %g", label.c_str(),
                  m_patchSize, GrassLimits::MaxGridSize, wider);
        cell = wider;
    }
    // The fraction is cut off and two cells are added, so the far edge is still covered. A side of
    // 1000 with cells of 80 gives 12 + 2 = 14.
    u32 n = static_cast<u32>(e / cell) + 2;
    n = std::min(n, GrassLimits::MaxGridSize);
    inputs.box = box;
    inputs.cellSize = cell;
    inputs.gridSize = n;
    inputs.quality = grassQuality;
    inputs.scale = terrain->getScale();
    inputs.atlas = m_atlas;
    return true;
}

// Builds on the calling thread and replaces the old grid. Without usable terrain it returns false
// and leaves the grid empty and the box at a point.
bool GrassObject::buildPatches()
{
    m_averageHeight = 0.0f;
    freeGrid();
    m_box.reset(0.0f, 0.0f, 0.0f);
    BuildInputs inputs;
    if (!prepareBuildInputs(inputs))
        return false;
    m_box = inputs.box;
    f32 heightSum = 0.0f;
    u32 tuftCount = 0;
    // Stored records are laid out as they are; without any, tufts are placed from the terrain. No
    // cancel flag is passed, since nothing can interrupt a build on this thread.
    if (!m_records.empty()) {
        buildStoredGrid(inputs, m_records, m_grid, heightSum, tuftCount, nullptr);
    } else {
        m_grid = makeGrid(inputs.gridSize);
        placeGrass(inputs, heightSum, tuftCount);
    }
    // Both paths give the mean tuft height, which the shader takes as the top of the blades.
    m_averageHeight = tuftCount > 0 ? heightSum / static_cast<f32>(tuftCount) : 0.0f;
    uploadGrid();
    return true;
}

// Gives each patch its mesh buffer. Both build paths end here, so the build counter rises once per
// new grid.
void GrassObject::uploadGrid()
{
    ++m_buildCount;
    for (std::vector<GrassPatch*>& row : m_grid)
        for (GrassPatch* patch : row)
            GrassPatch::uploadToBuffer(*patch);
}

// Takes over a finished grid and its patches. The old patches are freed first, together with their
// hardware buffers.
void GrassObject::adoptGrid(Grid&& grid, f32 heightSum, u32 tuftCount)
{
    freeGrid();
    m_grid = std::move(grid);
    m_averageHeight = tuftCount > 0 ? heightSum / static_cast<f32>(tuftCount) : 0.0f;
    uploadGrid();
}

// Starts a build and returns, in most cases, before it is done when records and a worker pool are
// present. Otherwise the grid is complete on return. A build already under way is abandoned first,
// so its result cannot replace the newer one.
void GrassObject::requestBuild()
{
    m_rebuildRequested = false;
    // Cleared before anything else changes, so registration, drawing and fading leave the grid
    // alone until it is replaced.
    m_built.store(false, std::memory_order_release);
    cancelPendingBuild();
    WorkerPool* pool = WorkerPool::getInstance();
    if (m_records.empty() || !pool) {
        buildPatches();
        m_built.store(true, std::memory_order_release);
        return;
    }
    auto state = std::make_shared<BuildState>();
    if (!prepareBuildInputs(state->inputs)) {
        // No terrain: built, with nothing to draw.
        buildPatches();
        m_built.store(true, std::memory_order_release);
        return;
    }
    // The main thread reads no patch until the job's grid is adopted.
    freeGrid();
    m_averageHeight = 0.0f;
    m_box = state->inputs.box;
    // The records are copied because attributes may be read again, and the member cleared, while
    // the job still runs.
    state->records = m_records;
    state->owner = this;

    auto* job = new WorkerJob();
    job->user = this;
    // Both callbacks hold the shared state, which keeps it alive even if the object goes before
    // the job does.
    job->work = [state](WorkerJob*) { state->run(); };
    job->completed = [state](WorkerJob* done) {
        GrassObject* owner = state->owner;
        // Cancelling clears the owner, and a newer request sets another job. Either way this
        // result is out of date and is left to be freed with the state.
        if (!owner || owner->m_job != done)
            return;
        owner->m_job = nullptr;
        owner->m_buildState.reset();
        // The terrain may have taken its final box or scale while the level went on loading:
        // a grid made for the old one is made again.
        BuildInputs now;
        if (!owner->prepareBuildInputs(now) || !(now.box == state->inputs.box) || now.scale != state->inputs.scale
            || now.gridSize != state->inputs.gridSize) {
            // The repeat is allowed once. If the terrain differs again afterwards, the grid at
            // hand is adopted, so a terrain that keeps changing cannot hold the grass in endless
            // rebuilds.
            if (!owner->m_remadeForTerrain) {
                owner->m_remadeForTerrain = true;
                owner->requestBuild();
                return;
            }
        }
        owner->m_remadeForTerrain = false;
        owner->adoptGrid(std::move(state->grid), state->heightSum, state->tuftCount);
        // The patches belong to the object now. Clearing makes sure that the state's destructor
        // finds none to free.
        state->grid.clear();
        owner->m_built.store(true, std::memory_order_release);
    };
    m_job = job;
    m_buildState = state;
    pool->post(job, JobQueueId::Content);
}

// Detaches the object from its job without waiting for it. The job ends by itself, and its copy of
// the state stays valid until then. Calling this with nothing pending is harmless.
void GrassObject::cancelPendingBuild()
{
    if (m_job)
        m_job->user = nullptr; // the queue may hold the job a while yet
    m_job = nullptr;
    if (!m_buildState)
        return;
    m_buildState->cancelled.store(true);
    m_buildState->owner = nullptr;
    m_buildState.reset();
}

// Completes a pending build before returning: it waits if the worker has begun, and otherwise does
// the work itself. With nothing pending it returns without touching the grid.
void GrassObject::finishPendingBuild()
{
    std::shared_ptr<BuildState> state = std::move(m_buildState);
    if (m_job)
        m_job->user = nullptr;
    m_job = nullptr;
    if (!state)
        return;
    // Cleared before the wait, so a completion that arrives later finds no owner and does not
    // adopt the grid a second time.
    state->owner = nullptr; // the job's completion leaves the object alone now
    bool runHere = false;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        if (!state->started) {
            // Still queued: the job is dropped and its work done here.
            state->cancelled.store(true);
            runHere = true;
        } else {
            // Waiting releases the mutex, which the worker needs to set done. The condition is
            // checked again on waking, so a spurious wake-up does no harm.
            state->doneCondition.wait(lock, [&] { return state->done; });
        }
    }
    if (runHere) {
        freeGridOf(state->grid);
        state->heightSum = 0.0f;
        state->tuftCount = 0;
        buildStoredGrid(state->inputs, state->records, state->grid, state->heightSum, state->tuftCount, nullptr);
    }
    // The box comes from the inputs the grid was built with, so the two match.
    m_box = state->inputs.box;
    adoptGrid(std::move(state->grid), state->heightSum, state->tuftCount);
    state->grid.clear();
    m_built.store(true, std::memory_order_release);
}

// Rebuilds at once on this thread and drops any pending or postponed build, so the caller finds
// the new grid in place on return. The built flag is set even if there was no terrain.
void GrassObject::rebuildGuarded()
{
    cancelPendingBuild();
    m_rebuildRequested = false;
    buildPatches();
    m_built.store(true, std::memory_order_release);
}

// ---- grass map export --------------------------------------------------------------------------

s32 GrassObject::grassLayerOf(PhysicsObject* terrain)
{
    if (!terrain || terrain->getMaterialCount() == 0)
        return -1;
    // All four layers are searched and the last match wins. The result is -1 if no texture path
    // contains the word, and it may be 0, which the export refuses.
    s32 layer = -1;
    const video::SMaterial& material = terrain->getMaterial(0);
    for (s32 i = 0; i < 4; ++i) {
        const video::ITexture* texture = material.getTexture(static_cast<u32>(i));
        if (texture && texture->getName().getPath().find("Grass") >= 0)
            layer = i;
    }
    return layer;
}

// Decides for one splat map pixel whether grass grows there: grey for yes, black for no. Layers 1,
// 2 and 3 correspond to red, green and blue.
u32 GrassObject::exportPixel(u32 argb, s32 layer)
{
    const u32 a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    if (layer < 1 || layer > 3)
        return 0xFF000000u;
    const u32 c = layer == 1 ? r : layer == 2 ? g : b;
    const u32 others[3] = {layer == 1 ? g : r, layer == 3 ? g : b, a};
    // The layer's channel must be strong and exceed all the others, and alpha must be low. For
    // layer 2, 0x1014C828 has alpha 16, red 20, green 200 and blue 40, so it counts as grass.
    const bool grass = a <= 64 && c > 150 && c > others[0] && c > others[1] && c > others[2];
    return grass ? 0xFF808080u : 0xFF000000u;
}

// Cuts the path at the first "Splat" and adds the new ending, so "maps/ForestSplat.png" becomes
// "maps/ForestGrass.png" in the same folder.
core::stringc GrassObject::grassMapFileName(const core::stringc& splatMapPath)
{
    const s32 cut = splatMapPath.find("Splat");
    core::stringc name = cut >= 0 ? splatMapPath.subString(0, static_cast<u32>(cut)) : splatMapPath;
    name += "Grass.png";
    return name;
}

// Draws the splat texture into a render target and reads that back as an A8R8G8B8 image. Returns
// null on failure; otherwise the caller owns a reference and must drop the image.
video::IImage* GrassObject::readSplatImage(video::ITexture* splat, bool clearTarget) const
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !splat)
        return nullptr;
    const core::dimension2du size = splat->getOriginalSize();
    if (size.Width == 0 || size.Height == 0)
        return nullptr;
    video::ITexture* target = driver->addRenderTargetTexture(size, "rt", video::ECF_A8R8G8B8);
    if (!target)
        return nullptr;
    // The window is cleared below: a frame waiting to be shown goes first.
    runState().showFrameBeforeDrawing();
    if (driver->beginScene(false, false, video::SColor(0))) {
        driver->setRenderTarget(target, clearTarget, clearTarget, video::SColor(0));
        driver->draw2DImage(splat, core::position2di(0, 0));
        // The default target is restored before the scene ends, so later drawing does not land in
        // the temporary texture.
        driver->setRenderTarget(nullptr, true, true, video::SColor(0));
        driver->endScene();
    }
    video::IImage* image = nullptr;
    // Read through a lock: a target the driver keeps no pixels for gives no image.
    if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
        // With both ownership flags false the image copies the pixels, so the texture can be
        // unlocked right after.
        video::IImage* read =
            driver->createImageFromData(target->getColorFormat(), target->getSize(), pixels, false, false);
        target->unlock();
        if (read) {
            // Copying into a second image converts whatever format the target has into the one
            // that exportPixel expects.
            image = driver->createImage(video::ECF_A8R8G8B8, size);
            if (image)
                read->copyTo(image);
            read->drop();
        }
    }
    // Reached whether or not the read succeeded, so the temporary target does not stay in the
    // driver.
    driver->removeTexture(target);
    return image;
}

// Writes a map of where the terrain's splat map shows grass. All checks on terrain, layer and path
// come before the splat map is read, so a refused export does no drawing and leaves existing files
// alone.
void GrassObject::exportGrassMap()
{
    PhysicsObject* terrain = liveTerrain();
    if (!terrain || terrain->getMaterialCount() == 0)
        return;
    video::ITexture* splat = terrain->getLayerTexture(0, 5);
    if (!splat)
        return;
    const s32 layer = grassLayerOf(terrain);
    const core::stringc label = getSceneNodeLabel(this, true);
    if (layer < 1 || layer > 3) {
        logFormat("Warning: %s: no texture layer 1 to 3 of the terrain names \"Grass\"; no grass map written",
                  label.c_str());
        return;
    }
    core::stringc splatPath;
    // The path is fetched through the terrain's attribute table, using a temporary attribute set
    // that is dropped again. If there is no such attribute the path stays empty.
    if (PropertyRef ref = terrain->getAttribute("SplatMapPath")) {
        AttributeSet* value = createAttributeSet();
        ref.write(value);
        splatPath = value->getAttributeAsString("SplatMapPath");
        value->drop();
    }
    const core::stringc fileName = grassMapFileName(splatPath);
    // The map is written only where the game's own content lives.
    const char* userFolder = userLevelFolder();
    if ((userFolder && userFolder[0])
        || !isAllowedContentPath(fileName.c_str(), label.c_str(), "SplatMapPath", nullptr)) {
        logFormat("Warning: %s: the grass map \"%s\" lies outside the game's content; not written", label.c_str(),
                  fileName.c_str());
        return;
    }
    video::IImage* image = readSplatImage(splat, true);
    if (!image) {
        logFormat("ERROR: %s: the splat map could not be read back; no grass map written", label.c_str());
        return;
    }
    const core::dimension2du size = image->getDimension();
    // Each pixel is replaced in place; the result depends on that pixel alone, so the order does
    // not matter.
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x)
            image->setPixel(x, y, video::SColor(exportPixel(image->getPixel(x, y).color, layer)));
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    // Written beside and renamed into place, so that a failed write leaves the old map whole.
    const core::stringc temporary = fileName + ".tmp.png";
    bool written = driver->writeImageToFile(image, temporary.c_str());
    // rename returns 0 on success. A failure here is treated like a failed write, and the
    // temporary file is then removed.
    if (written && std::rename(temporary.c_str(), fileName.c_str()) != 0)
        written = false;
    if (!written) {
        std::remove(temporary.c_str());
        logFormat("ERROR: %s: could not write the grass map \"%s\"", label.c_str(), fileName.c_str());
    } else {
        logFormat("%s: wrote the grass map \"%s\"", label.c_str(), fileName.c_str());
    }
    image->drop();
}

// ---- factory -----------------------------------------------------------------------------------

namespace {
scene::ISceneNode* createGrassObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new GrassObject(parent, manager, -1);
}
} // namespace

// Makes the class known to the scene object factory and connects the physics layer's hooks, which
// use the same flattening rules as the grass itself.
void registerGrassTypes()
{
    registerSceneObjectClass(SOT_GRASS, &createGrassObject);
    connectGrassFlattenHooks();
}
