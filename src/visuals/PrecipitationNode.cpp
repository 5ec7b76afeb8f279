/*
 * Draws rain, snow or sand around the camera as a fixed grid of points, four vertices each, that
 * the weather shaders place in the world. The grid is built in unit coordinates and split into
 * batches small enough for 16-bit indices; no vertex is rewritten per frame. Instead, registration
 * refreshes the area and height band in the shared WeatherConstants and picks the textures,
 * animation keeps the weather clock, and render picks the shader and amount before drawing the
 * batches. Weather, level kind and camera state come through optional hooks in
 * PrecipitationServices, each tested before it is called.
 */
#include "visuals/PrecipitationNode.h"

#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/WeatherConstants.h"
#include "scene/SceneObjectClone.h"
#include "visuals/ParticleSystemNode.h"
#include "visuals/VisualsServices.h"

#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <SMeshBuffer.h>

#include <algorithm>
#include <cmath>

using namespace irr;

namespace {

const char* const kRainTexture = "Content/FX/Raindrop.png";
const char* const kSnowTexture = "Content/FX/Snowflake.png";
const char* const kSandTexture = "Content/FX/Sand.png";

// Weather amounts the shaders scale the number and pace of drops by.
constexpr f32 kRainAmount = 0.4545f;
constexpr f32 kSnowAmount = 0.1f;
// Half as much again as ordinary snow, on top of a mountain grid with twice the density per side
// and so about four times the points.
constexpr f32 kMountainSnowAmount = 0.15f;
constexpr f32 kSandAmount = 0.4f;
// The height band around the camera that drops fall through.
constexpr f32 kBandAbove = 100.0f;
constexpr f32 kBandBelow = 30.0f;
// Frames a level runs after loading before a Clear sky restarts the weather clock.
constexpr u32 kSettleFrames = 10;

// Gives -1 when no hook is set. Registration and render then draw no weather, and OnAnimate keeps
// the last known value.
int currentWeather()
{
    const PrecipitationServices& services = precipitationServices();
    return services.currentWeather ? services.currentWeather() : -1;
}

// False without a hook. The grid density takes this answer when the batches are built, while the
// snow amount asks again on every draw.
bool isMountainLevel()
{
    const PrecipitationServices& services = precipitationServices();
    return services.isMountainLevel && services.isMountainLevel();
}

} // namespace

// One shared instance, created on the first call and returned by reference so that its hooks can
// be filled in from outside.
PrecipitationServices& precipitationServices()
{
    static PrecipitationServices services;
    return services;
}

PrecipitationNode::PrecipitationNode(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_PRECIPITATION)
{
    if (video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr) {
        m_rainTexture = driver->getTexture(kRainTexture);
        m_snowTexture = driver->getTexture(kSnowTexture);
        m_sandTexture = driver->getTexture(kSandTexture);
    }
    m_material.Lighting = false;
    m_material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    m_material.AntiAliasing = video::EAAM_SIMPLE | video::EAAM_ALPHA_TO_COVERAGE;
    // The shaders decide where the grid appears, so the node's own box cannot tell whether drops
    // are in view.
    setAutomaticCulling(scene::EAC_OFF);
    // A level that starts in bad weather keeps this 0, so its weather counts as having lasted
    // since the timer's zero until a Clear frame restarts the clock.
    weatherConstants().startTime = 0;
    buildBatches();
}

PrecipitationNode::~PrecipitationNode()
{
    dropBatches();
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i)
        m_material.setTexture(i, nullptr);
}

// Gives back the one reference held on each batch. The hardware copy has to go first: once the
// buffer is freed, a new one could get the same address and be matched with the old vertex data.
void PrecipitationNode::dropBatches()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    for (u32 i = 0; i < m_batches.size(); ++i) {
        // The driver keys its vertex and index objects by the buffer's address.
        if (driver)
            driver->removeHardwareBuffer(m_batches[i]);
        m_batches[i]->drop();
    }
    m_batches.clear();
}

// Replaces all batches, so it can be called again after the area or level kind changes. A grid
// that is too small or too wide leaves the list empty, and render then draws no drops.
void PrecipitationNode::buildBatches()
{
    dropBatches();
    m_gridDensity = isMountainLevel() ? 1.0f : 0.5f;
    const s32 n = static_cast<s32>(m_areaSize * m_gridDensity);
    m_gridSize = n;
    // A grid needs two points a side for a step; 16-bit indices hold at most 16,384 points
    // of a row in one batch.
    if (n < 2 || 4 * static_cast<u32>(n) > MaxBatchVertices) {
        m_gridSize = 0;
        return;
    }
    // Adjusts the density so that n points span the area exactly, with n - 1 steps between them.
    // With an area of 100 and density 0.5, n is 50 and the density becomes 0.49, a step of about
    // 2.04. updateWeatherArea snaps to this same step.
    m_gridDensity = 1.0f / (m_areaSize / static_cast<f32>(n - 1));
    const u32 side = static_cast<u32>(n);
    u32 budget = 4 * side * side;
    u32 row = 0;
    // Each batch takes whole rows only. The width check above guarantees at least one row per
    // pass, without which the loop would not end, and the budget stays a multiple of one row, so
    // it reaches exactly 0. With 200 points a side and a limit of 65,536 vertices, a row needs
    // 800, giving batches of 81, 81 and 38 rows.
    while (budget > 0) {
        const u32 rows = std::min(budget, MaxBatchVertices) / (4 * side);
        m_batches.push_back(buildBatch(row, rows));
        budget -= 4 * side * rows;
        row += rows;
    }
}

// Builds the given rows of the grid with X and Y running from 0 to 1 over the whole grid, not over
// the batch, so that neighbouring batches join up. The caller owns the returned reference.
scene::IMeshBuffer* PrecipitationNode::buildBatch(u32 firstRow, u32 rows) const
{
    const u32 n = static_cast<u32>(m_gridSize);
    const f32 step = 1.0f / static_cast<f32>(n - 1);
    auto* buffer = new scene::SMeshBuffer();
    buffer->Vertices.set_used(4 * n * rows);
    buffer->Indices.set_used(6 * n * rows);
    static const f32 corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const video::SColor white(0xFFFFFFFF);
    const core::vector3df up(0.0f, 1.0f, 0.0f);
    u32 v = 0;
    u32 k = 0;
    for (u32 i = 0; i < rows; ++i) {
        const f32 y = static_cast<f32>(firstRow + i) * step;
        for (u32 j = 0; j < n; ++j) {
            const core::vector3df position(static_cast<f32>(j) * step, y, 0.0f);
            const u16 b = static_cast<u16>(v);
            // All four vertices share the point's position and differ only in texture coordinates.
            // The quad has no area until a shader moves its corners apart.
            for (const auto& c : corners)
                buffer->Vertices[v++] = video::S3DVertex(position, up, white, core::vector2df(c[0], c[1]));
            // Two triangles, 0-3-1 and 1-3-2, sharing the diagonal between corners 1 and 3.
            const u16 quad[6] = {b,
                                 static_cast<u16>(b + 3),
                                 static_cast<u16>(b + 1),
                                 static_cast<u16>(b + 1),
                                 static_cast<u16>(b + 3),
                                 static_cast<u16>(b + 2)};
            for (const u16 index : quad)
                buffer->Indices[k++] = index;
        }
    }
    buffer->BoundingBox.reset(0.0f, static_cast<f32>(firstRow) * step, 0.0f);
    buffer->BoundingBox.addInternalPoint(1.0f, static_cast<f32>(firstRow + rows - 1) * step, 0.0f);
    // The contents never change after this, so the driver may keep them in its own memory;
    // dropBatches releases that copy.
    buffer->setHardwareMappingHint(scene::EHM_STATIC, scene::EBT_VERTEX_AND_INDEX);
    return buffer;
}

// Writes the area origin, its size and the height band for the shaders. Returns false, leaving the
// constants as they were, when the camera, driver or collision manager is missing or there is no
// positive density to divide by.
bool PrecipitationNode::updateWeatherArea()
{
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    scene::ISceneCollisionManager* collisions = SceneManager ? SceneManager->getSceneCollisionManager() : nullptr;
    if (!camera || !driver || !collisions || m_gridDensity <= 0.0f)
        return false;
    const core::recti& view = driver->getViewPort();
    const core::position2di corners[4] = {{view.UpperLeftCorner.X, view.UpperLeftCorner.Y},
                                          {view.LowerRightCorner.X, view.UpperLeftCorner.Y},
                                          {view.UpperLeftCorner.X, view.LowerRightCorner.Y},
                                          {view.LowerRightCorner.X, view.LowerRightCorner.Y}};
    f32 minX = 1e25f;
    f32 minZ = 1e25f;
    for (const core::position2di& corner : corners) {
        core::line3df ray = collisions->getRayFromScreenCoordinates(corner, camera);
        core::vector3df direction = ray.getVector();
        direction.normalize();
        // Every corner ray gets the length m_areaSize, whatever the camera's view distance is. The
        // lowest X and Z over all starts and ends then become the area's corner.
        ray.end = ray.start + direction * m_areaSize;
        minX = std::min({minX, ray.start.X, ray.end.X});
        minZ = std::min({minZ, ray.start.Z, ray.end.Z});
    }
    // Whole grid steps only, so the static grid stays fixed in the world between frames.
    const f32 step = 1.0f / m_gridDensity;
    WeatherConstants& constants = weatherConstants();
    // Rounds down, also below zero: with a step of 2, a minimum of -3.5 becomes -4, so the origin
    // never lies inside the visible minimum.
    constants.areaOrigin[0] = std::floor(minX / step) * step;
    constants.areaOrigin[1] = 0.0f;
    constants.areaOrigin[2] = std::floor(minZ / step) * step;
    constants.areaSize = m_areaSize;
    const f32 eyeY = camera->getAbsolutePosition().Y;
    // With the eye at height 50, the band runs from 150 down to 20.
    constants.bandTop = eyeY + kBandAbove;
    constants.bandBottom = eyeY - kBandBelow;
    return true;
}

// Updates the area even under a Clear sky. If that fails, neither this node nor its children are
// registered for the frame.
void PrecipitationNode::OnRegisterSceneNode()
{
    if (!updateWeatherArea())
        return;
    const int weather = currentWeather();
    // Values outside the four weathers draw nothing, as Clear.
    if (weather > Clear && weather <= Sandstorm) {
        video::ITexture* const textures[3] = {m_rainTexture, m_snowTexture, m_sandTexture};
        // The table must follow the order of the weather values after Clear; the range check above
        // keeps the index within 0 to 2.
        m_material.setTexture(0, textures[weather - 1]);
        EffectHandler* effects = objectEffectHandler();
        m_material.setTexture(1, effects ? effects->getTarget("weatherRTT") : nullptr);
        const PrecipitationServices& services = precipitationServices();
        const bool underwater = services.isCameraUnderwater && services.isCameraUnderwater();
        if (IsVisible && !underwater)
            SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT_EFFECT);
    }
    if (IsVisible)
        for (scene::ISceneNode* child : Children)
            child->OnRegisterSceneNode();
}

// While the sky is Clear the start time moves along with every frame, so it stands still as soon
// as other weather begins. Without a frame counter the count is 0 and the clock is never
// restarted.
void PrecipitationNode::OnAnimate(u32 timeMs)
{
    SceneObject::OnAnimate(timeMs);
    const int weather = currentWeather();
    if (weather < 0)
        return;
    m_weather = weather;
    const VisualsServices& visuals = visualsServices();
    const u32 frames = visuals.runningFrameCount ? visuals.runningFrameCount() : 0;
    // The shaders measure how long the weather has lasted from the last Clear frame.
    if (m_weather == Clear && frames > kSettleFrames)
        weatherConstants().startTime = particleDeviceTime();
}

void PrecipitationNode::render()
{
    // The weather view-projection is the frame's, written by the pass that fills "weatherRTT".
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!camera || !driver || !IsVisible)
        return;
    const PrecipitationServices& services = precipitationServices();
    if (services.isOffscreenRenderActive && services.isOffscreenRenderActive())
        return;
    m_material.BlendOperation = video::EBO_ADD;
    m_material.UseMipMaps = true;
    if (DebugDataVisible & scene::EDS_BBOX) {
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        video::SMaterial plain;
        plain.Lighting = false;
        driver->setMaterial(plain);
        driver->draw3DBox(m_boundingBox, video::SColor(0x00D0C398));
    }
    // The shaders place the grid in world space.
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    // The weather is asked for again here, and anything but the three drawn kinds leaves before
    // the material or constants are touched by a shader choice.
    int shader = -1;
    f32 amount = 0.0f;
    switch (currentWeather()) {
    case Rain:
        shader = RainShader;
        amount = kRainAmount;
        break;
    case Snow:
        shader = SnowShader;
        amount = isMountainLevel() ? kMountainSnowAmount : kSnowAmount;
        break;
    case Sandstorm:
        shader = SandShader;
        amount = kSandAmount;
        break;
    default: return;
    }
    const VisualsServices& visuals = visualsServices();
    const int type = visuals.shaderMaterial ? visuals.shaderMaterial(shader) : -1;
    // Without the shader (a driver without them, or before start-up made them) the grid has
    // nothing to place it: it is not drawn.
    if (type < 0 || static_cast<u32>(type) >= driver->getMaterialRendererCount())
        return;
    m_material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
    // Set before the draw calls because the constants are shared, and the amount differs by
    // weather and level.
    weatherConstants().amount = amount;
    driver->setMaterial(m_material);
    for (u32 i = 0; i < m_batches.size(); ++i)
        driver->drawMeshBuffer(m_batches[i]);
}

void PrecipitationNode::setVisible(bool visible)
{
    // Animators catch up before the node shows again.
    if (visible && !IsVisible)
        runAnimators(particleDeviceTime());
    SceneNodeBase::setVisible(visible);
}

video::SMaterial& PrecipitationNode::getMaterial(u32) { return m_material; }

// Takes only the parent's position, not its rotation or scale, so the node does not swing around
// when the camera turns. With the camera at (5, 2, 0) and an offset of (0, 0, 10), it sits at (5,
// 2, 10) whichever way the camera looks.
void PrecipitationNode::updateAbsolutePosition()
{
    if (Parent) {
        core::matrix4 translation;
        translation.setTranslation(Parent->getAbsolutePosition());
        AbsoluteTransformation = translation * getRelativeTransformation();
    } else {
        AbsoluteTransformation = getRelativeTransformation();
    }
    m_absoluteTransformDirty = false;
}

// The copy takes over the material as it stands, including the textures and shader type last set,
// and sheds its debug children.
scene::ISceneNode* PrecipitationNode::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](PrecipitationNode& copy) {
        copy.m_material = m_material;
        copy.removeDebugChildren();
    });
}

// Returns null without a manager or camera. The caller gets a borrowed pointer, valid as long as
// the camera or another holder keeps the node, and must not drop it.
scene::ISceneNode* createPrecipitationNode(scene::ISceneManager* manager, scene::ISceneNode* camera)
{
    if (!manager || !camera)
        return nullptr;
    auto* node = new PrecipitationNode(camera, manager);
    node->setPosition(core::vector3df(0.0f, 0.0f, 10.0f));
    node->setIsDebugObject(true);
    // Brings the absolute transform in line with the new offset at once, without waiting for the
    // first animation pass.
    node->updateAbsolutePosition();
    node->drop(); // the camera holds it
    return node;
}
