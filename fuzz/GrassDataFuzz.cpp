// Grass from outside data, two ways, chosen by the input's first byte:
// - "<": an XML level (terrains with grass objects and sky boxes) loaded, run for a few frames
//   at two grass qualities, its grass cloned, re-parented and read again, written back and
//   loaded again;
// - anything else: the bytes as a GrassData text, decoded and built over a fixed terrain, the
//   decoded records written back and read again.
// Whatever the sizes, counts, positions or densities, nothing crashes or hangs, no patch passes
// the 16-bit index range, and a written GrassData reads back to the same records.
#include "LevelFuzzSupport.h"
#include "PhysicsFuzzSupport.h"

#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "visuals/GrassObject.h"
#include "visuals/SkyboxObject.h"

#include <ICameraSceneNode.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The clock's frequency is 1000, so its count is in milliseconds. It is declared before the timer
// that is constructed on it.
fuzz::StepClock stepClock;
Timer frameTimer(0.0f, L"FuzzFrame", stepClock);
ObjectRegistry registry;
// Held by its own reference and kept out of the scene graph, so emptying the scene between inputs
// does not delete it.
scene::ICameraSceneNode* camera = nullptr;

// The ids are rebuilt once the scene is empty, so that the registry does not go on listing nodes
// of the last input. The draw then lets the scene manager work off the nodes queued for deletion.
void reset(scene::ISceneManager* smgr)
{
    fuzz::resetScene(smgr);
    registry.rebuildIds(nullptr, smgr->getRootSceneNode());
    smgr->drawAll();
}

// The ids are rebuilt after a failed load too, so the registry matches whatever nodes the loader
// left behind.
bool load(SceneFileLoader& loader, scene::ISceneManager* smgr, const std::string& bytes, const char* name)
{
    const bool loaded = loader.loadXmlScene(bytes, name, nullptr, nullptr);
    registry.rebuildIds(nullptr, smgr->getRootSceneNode());
    return loaded;
}

void tick(scene::ISceneManager* smgr, std::int64_t milliseconds)
{
    // Time only moves forward, across inputs as well: the first tick of 200 in a process takes the
    // clock from 1 to 201.
    stepClock.now += milliseconds;
    frameTimer.update();
    // The engine's own timer is set to the same value, so time read through it during the draw
    // starts from the one handed to OnAnimate.
    fuzz::levelDevice()->getTimer()->setTime(static_cast<u32>(stepClock.now));
    smgr->getRootSceneNode()->OnAnimate(static_cast<u32>(stepClock.now));
    // The draw goes through the fixed camera, whatever the level made active. The level's own
    // choice, possibly null, is put back afterwards.
    scene::ICameraSceneNode* levelCamera = smgr->getActiveCamera();
    smgr->setActiveCamera(camera);
    smgr->drawAll();
    smgr->setActiveCamera(levelCamera);
}

// Walks depth first and takes no references, so the pointers hold only while the nodes stay in the
// scene.
void collectGrass(scene::ISceneNode* node, std::vector<GrassObject*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (auto* grass = dynamic_cast<GrassObject*>(child))
            out.push_back(grass);
        collectGrass(child, out);
    }
}

// No patch may pass what 16-bit indices reach.
void checkPatches(const GrassObject& grass)
{
    for (const auto& row : grass.getPatchGrid())
        for (const GrassPatch* patch : row) {
            if (patch->blades.size() > GrassLimits::MaxQuadsPerPatch || patch->vertexCount() > 65536)
                std::abort();
            // A blade is one quad of two triangles, six indices: 10 blades need 60. A patch
            // without a buffer has nothing to compare.
            if (patch->buffer && patch->buffer->getIndexCount() != 6 * patch->blades.size())
                std::abort();
        }
    if (grass.getPatchGrid().size() > GrassLimits::MaxGridSize)
        std::abort();
}

// Every frame checks the patches, and frames 1 to 4 each add one kind of change. Changes are seen
// by the check of the following frame.
void exercise(scene::ISceneManager* smgr, int frame)
{
    std::vector<GrassObject*> objects;
    collectGrass(smgr->getRootSceneNode(), objects);
    // A level may hold any number of grass objects; the cap bounds the work per frame.
    if (objects.size() > 8)
        objects.resize(8);
    for (GrassObject* grass : objects) {
        checkPatches(*grass);
        if (frame == 1) {
            grass->clone();
        } else if (frame == 2) {
            AttributeSet own;
            grass->serializeAttributes(&own);
            grass->deserializeAttributes(&own);
        } else if (frame == 3) {
            scene::ISceneNode* parent = grass->getParent();
            // The parent's reference may be the only one, so an extra one is held while the node
            // moves to the root and back.
            grass->grab();
            grass->setParent(smgr->getRootSceneNode());
            grass->setParent(parent);
            grass->drop();
        }
    }
    if (frame == 4) {
        GrassObject::setGrassQuality(2);
        GrassObject::setGrassQuality(0);
        GrassObject::setGrassQuality(3);
    }
}

void runLevel(const std::string& bytes)
{
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    SceneFileLoader loader(smgr);
    runState().runtimeActive = true;
    if (load(loader, smgr, bytes, "fuzz.irr")) {
        int frame = 0;
        // Six steps give frames 0 to 5. The last has zero length, so it checks the grass after
        // frame 4's quality changes without moving time.
        for (std::int64_t step : {200, 16, 16, 16, 16, 0}) {
            tick(smgr, step);
            exercise(smgr, frame++);
        }
        runState().runtimeActive = false;
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        // The written level must load into an empty scene, not on top of the nodes it was written
        // from.
        reset(smgr);
        if (!load(loader, smgr, written, "written.irr"))
            std::abort();
        tick(smgr, 16);
    }
    // Reached after a refused level too, so the flag and any partly loaded nodes do not carry over
    // to the next input.
    runState().runtimeActive = false;
    reset(smgr);
    fuzz::stepPhysics(0.0f);
}

// A flat 64 x 64 terrain of 8 x 8 quads with the grass object under it.
void runGrassData(const std::string& text)
{
    std::vector<GrassTuftRecord> records;
    std::size_t bytes = 0;
    if (decodeGrassData(text.c_str(), "fuzz", records, bytes)) {
        std::vector<GrassTuftRecord> again;
        std::size_t againBytes = 0;
        const std::string encoded = encodeGrassData(records);
        // The records must come back in the same order and byte for byte. An empty list is not put
        // through the round trip.
        if (!records.empty()
            && (!decodeGrassData(encoded.c_str(), "again", again, againBytes) || again.size() != records.size()
                || std::memcmp(again.data(), records.data(), records.size() * sizeof(GrassTuftRecord)) != 0))
            std::abort();
    }
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    auto* terrain = new PhysicsObject(smgr->getRootSceneNode(), smgr);
    terrain->setBoundType(BT_NONE);
    auto* buffer = new scene::SMeshBuffer;
    for (u32 z = 0; z <= 8; ++z)
        for (u32 x = 0; x <= 8; ++x)
            buffer->Vertices.push_back(video::S3DVertex(static_cast<f32>(x) * 8.0f, 0.0f, static_cast<f32>(z) * 8.0f, 0,
                                                        1, 0, video::SColor(0xFFFFFFFF), x / 8.0f, z / 8.0f));
    for (u16 z = 0; z < 8; ++z)
        for (u16 x = 0; x < 8; ++x) {
            // Rows are 9 vertices apart. For x = 2, z = 1, a is 11 and b is 20, giving the
            // triangles 11, 20, 12 and 12, 20, 21.
            const u16 a = static_cast<u16>(z * 9 + x), b = static_cast<u16>(a + 9);
            for (u16 i : {a, b, static_cast<u16>(a + 1), static_cast<u16>(a + 1), b, static_cast<u16>(b + 1)})
                buffer->Indices.push_back(i);
        }
    buffer->recalculateBoundingBox();
    auto* mesh = new scene::SMesh;
    mesh->addMeshBuffer(buffer);
    // The mesh holds its own reference to the buffer by now, so the creator's is given up; the
    // same goes for the mesh and its node below.
    buffer->drop();
    mesh->recalculateBoundingBox();
    smgr->addMeshSceneNode(mesh, terrain)->setName("MeshNode");
    mesh->drop();
    terrain->updateBoundingBox();
    auto* grass = new GrassObject(terrain, smgr);
    AttributeSet in;
    in.addString("GrassData", text.c_str());
    in.addInt("PatchSize", 16);
    grass->deserializeAttributes(&in);
    checkPatches(*grass);
    grass->OnAnimate(0);
    grass->rebuildGuarded();
    // Checked a second time because the rebuild may lay the patches out anew.
    checkPatches(*grass);
    AttributeSet out;
    grass->serializeAttributes(&out);
    if (std::string(out.getAttributeAsString("GrassData").c_str()) != grass->getGrassData())
        std::abort();
    // remove gives up the parent's reference and drop the creator's. The grass goes before the
    // terrain, which is its parent.
    grass->remove();
    grass->drop();
    terrain->remove();
    terrain->drop();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IrrlichtDevice* device = fuzz::levelDevice();
    camera = device->getSceneManager()->addCameraSceneNode(nullptr, core::vector3df(0, 5, -20));
    // The reference must be taken before remove, which would otherwise free the camera.
    camera->grab();
    camera->remove();
    fuzz::levelPhysics();
    registerGrassTypes();
    registerSkyboxTypes();
    GrassObject::grassQuality = 3;
    runState().gameTimer = &frameTimer;
    runState().engineTimer = device->getTimer();
    registry.setQuietMissingIds(true);
    // Set after the first levelDevice call, which replaces all scene services with default ones
    // and would wipe this out.
    sceneServices().getLevelRegistry = [] { return &registry; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs above 262144 bytes are skipped to keep a single run short.
    if (size > (1u << 18))
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!bytes.empty() && bytes[0] == '<')
        runLevel(bytes);
    else
        runGrassData(bytes);
    // The quality is static and outlives the input, so each one starts from 3.
    GrassObject::grassQuality = 3;
    return 0;
}
