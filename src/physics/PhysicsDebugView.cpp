// The scene's debug lines, copied near the camera into reused buffers and drawn over the world.
#include "core/DeviceAccess.h"
#include "core/log/Log.h"
#include "physics/FrustumCuller.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsServices.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>

using namespace px;

namespace {
// Each line takes two vertices of its own.
constexpr irr::u32 kChunkVertices = PhysicsManager::DebugLinesPerChunk * 2;
constexpr float kDebugFarDistance = 50.0f;
} // namespace

void PhysicsManager::toggleDebugVisualization()
{
    m_debugVisualization = !m_debugVisualization;
    applyDebugVisualization();
}

// Passes the current switch on to the scene. A zero scale turns the library's debug output off as
// a whole, and clearing the line count keeps old lines from being drawn.
void PhysicsManager::applyDebugVisualization()
{
    if (!m_scene)
        return;
    const float on = m_debugVisualization ? 1.0f : 0.0f;
    const float scale = m_debugVisualization && m_physics ? m_physics->getTolerancesScale().length : 0.0f;
    m_scene->setVisualizationParameter(PxVisualizationParameter::eSCALE, scale);
    m_scene->setVisualizationParameter(PxVisualizationParameter::eCOLLISION_SHAPES, on);
    m_scene->setVisualizationParameter(PxVisualizationParameter::eCULL_BOX, on);
    if (!m_debugVisualization)
        m_debugLineCount = 0;
}

void PhysicsManager::addDebugChunk()
{
    DebugChunk chunk;
    chunk.vertices.assign(kChunkVertices,
                          irr::video::S3DVertex(irr::core::vector3df(0, 0, 0), irr::core::vector3df(0, 0, 1),
                                                irr::video::SColor(255, 255, 255, 255), irr::core::vector2df(1, 1)));
    chunk.indices.resize(kChunkVertices);
    // The indices simply count up, pairing vertices 0-1, 2-3 and so on. They never depend on the
    // lines, so an update rewrites just positions and colours.
    for (irr::u32 i = 0; i < kChunkVertices; ++i)
        chunk.indices[i] = i;
    chunk.used = kChunkVertices;
    m_debugChunks.push_back(std::move(chunk));
}

irr::u32 PhysicsManager::getDebugChunkVertexCount(std::size_t chunk) const
{
    return chunk < m_debugChunks.size() ? m_debugChunks[chunk].used : 0;
}

// Points the scene's culling box at the camera's near surroundings, then copies the render buffer
// into the chunks. Chunks are reused and only added here, so memory follows the busiest update up
// to MaxDebugLines.
void PhysicsManager::updateDebugLines()
{
    if (!m_debugVisualization || !m_scene)
        return;
    irr::IrrlichtDevice* device = getGameDevice();
    irr::scene::ICameraSceneNode* camera = device ? sceneManagerOf(device)->getActiveCamera() : nullptr;
    if (camera) {
        // Lines cover what the camera sees up to a short distance.
        const float farValue = camera->getFarValue();
        camera->setFarValue(kDebugFarDistance);
        FrustumCuller culler;
        culler.position = camera->getAbsolutePosition();
        culler.setFromViewProjection(camera->getProjectionMatrix() * camera->getViewMatrix());
        // The short far value was needed only while the culler took its matrices; it is put back
        // at once so the camera keeps its real range.
        camera->setFarValue(farValue);
        PxBounds3 bounds;
        bounds.minimum = PxVec3(culler.box.MinEdge.X, culler.box.MinEdge.Y, culler.box.MinEdge.Z);
        bounds.maximum = PxVec3(culler.box.MaxEdge.X, culler.box.MaxEdge.Y, culler.box.MaxEdge.Z);
        m_scene->setVisualizationCullingBox(bounds);
    }

    const PxRenderBuffer& lines = m_scene->getRenderBuffer();
    // Lines beyond MaxDebugLines are dropped.
    m_debugLineCount = static_cast<int>(std::min<PxU32>(lines.getNbLines(), MaxDebugLines));
    // An earlier update may have left a chunk partly used, so all are marked full again and the
    // last one in use is trimmed after the copy.
    for (DebugChunk& c : m_debugChunks)
        c.used = kChunkVertices;
    while (static_cast<int>(m_debugChunks.size()) * DebugLinesPerChunk < m_debugLineCount)
        addDebugChunk();

    const PxDebugLine* line = lines.getLines();
    irr::u32 slot = 0;
    for (int i = 0; i < m_debugLineCount; ++i) {
        DebugChunk& chunk = m_debugChunks[i / DebugLinesPerChunk];
        // The slot wraps just before the next line is written, not after a chunk fills. A final
        // chunk that is exactly full therefore ends with slot at kChunkVertices instead of 0, and
        // the used count set below is right in both cases.
        if (slot == kChunkVertices)
            slot = 0;
        irr::video::S3DVertex& a = chunk.vertices[slot++];
        irr::video::S3DVertex& b = chunk.vertices[slot++];
        a.Pos.set(line[i].pos0.x, line[i].pos0.y, line[i].pos0.z);
        a.Color = irr::video::SColor(line[i].color0);
        b.Pos.set(line[i].pos1.x, line[i].pos1.y, line[i].pos1.z);
        b.Color = irr::video::SColor(line[i].color1);
    }
    if (m_debugLineCount > 0)
        m_debugChunks[(m_debugLineCount - 1) / DebugLinesPerChunk].used = slot;
}

// Draws what updateDebugLines last copied, and only when the developer tools hook exists and says
// yes.
void PhysicsManager::renderDebug()
{
    const PhysicsServices& services = physicsServices();
    if (!m_debugVisualization || !services.developerTools || !services.developerTools())
        return;
    irr::IrrlichtDevice* device = getGameDevice();
    if (!device || !device->getVideoDriver())
        return;
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    // The lines are already in world coordinates, so a world transform left by earlier drawing
    // would shift them.
    driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
    irr::video::SMaterial material;
    material.Lighting = false;
    // Without the line shader the lines still draw, unlit, with the fixed pipeline.
    const int type = services.shaderMaterial ? services.shaderMaterial(0) : -1;
    // The type indexes the driver's registered material renderers; -1 or a number past the end
    // falls back to the solid material.
    const bool known = type >= 0 && static_cast<irr::u32>(type) < driver->getMaterialRendererCount();
    material.MaterialType = known ? static_cast<irr::video::E_MATERIAL_TYPE>(type) : irr::video::EMT_SOLID;
    driver->setMaterial(material);
    // Chunks past the current line count still hold lines from a busier update. With 1000 lines to
    // a chunk and 1500 lines, the loop stops at i = 2, as 2000 is not below 1500.
    for (std::size_t i = 0; i < m_debugChunks.size() && static_cast<int>(i) * DebugLinesPerChunk < m_debugLineCount;
         ++i) {
        const DebugChunk& chunk = m_debugChunks[i];
        driver->drawVertexPrimitiveList(chunk.vertices.data(), chunk.used, chunk.indices.data(), chunk.used / 2,
                                        irr::video::EVT_STANDARD, irr::scene::EPT_LINES, irr::video::EIT_32BIT);
    }
}
