// Any bytes loaded as an XML level with particle objects (every emitter kind, node and spline
// sources, linked trail, death and post-render systems, physics particles over real Bullet),
// run for a few frames with drawing, hidden and shown, cloned, read again while running, and
// written back: whatever rates, lives, sizes, paths, references or timers the level gives
// them, nothing crashes, hangs or leaks, and what was written loads again.
#include "LevelFuzzSupport.h"
#include "PhysicsFuzzSupport.h"

#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "core/attributes/AttributeSet.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "visuals/ParticleObject.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

namespace {

fuzz::StepClock stepClock;
Timer frameTimer(0.0f, L"FuzzFrame", stepClock);
// The level's id space: linked systems, attract and pivot objects and node sources are found
// through it.
ObjectRegistry registry;
// Looks on from outside the level's hierarchy, so the level written back holds no node of ours.
scene::ICameraSceneNode* camera = nullptr;

bool load(SceneFileLoader& loader, scene::ISceneManager* smgr, const std::string& bytes, const char* name)
{
    const bool loaded = loader.loadXmlScene(bytes, name, nullptr, nullptr);
    registry.rebuildIds(nullptr, smgr->getRootSceneNode());
    return loaded;
}

void reset(scene::ISceneManager* smgr)
{
    fuzz::resetScene(smgr);
    registry.rebuildIds(nullptr, smgr->getRootSceneNode());
    // Nodes replaced by a read wait in the deletion queue until a draw.
    smgr->drawAll();
}

// One frame: the clocks move, physics steps, the scene animates and draws.
void tick(scene::ISceneManager* smgr, std::int64_t milliseconds)
{
    stepClock.now += milliseconds;
    frameTimer.update();
    fuzz::levelDevice()->getTimer()->setTime(static_cast<u32>(stepClock.now));
    runState().preTick.fire();
    fuzz::stepPhysics(static_cast<float>(milliseconds) / 1000.0f);
    smgr->getRootSceneNode()->OnAnimate(static_cast<u32>(stepClock.now));
    runState().runningTick.fire();
    scene::ICameraSceneNode* levelCamera = smgr->getActiveCamera();
    smgr->setActiveCamera(camera);
    smgr->drawAll();
    smgr->setActiveCamera(levelCamera);
}

void collectParticles(scene::ISceneNode* node, std::vector<ParticleObject*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (auto* particles = dynamic_cast<ParticleObject*>(child))
            out.push_back(particles);
        collectParticles(child, out);
    }
}

// What the game asks of particle objects between frames: a copy (spawn pools), hiding and
// showing (triggers), and a fresh read of their own attributes (the save system, run-time
// effects), which replaces the running node.
void exercise(scene::ISceneManager* smgr, int frame)
{
    std::vector<ParticleObject*> objects;
    collectParticles(smgr->getRootSceneNode(), objects);
    if (objects.size() > 32)
        objects.resize(32);
    for (ParticleObject* object : objects) {
        if (frame == 1 && object->getParent() == smgr->getRootSceneNode())
            object->clone();
        else if (frame == 2) {
            object->setVisible(false);
            object->setVisible(true);
        } else if (frame == 3) {
            AttributeSet own;
            object->serializeAttributes(&own);
            object->deserializeAttributes(&own);
        }
        (void)object->getBoundingBox();
        (void)object->getMaterialCount();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IrrlichtDevice* device = fuzz::levelDevice();
    camera = device->getSceneManager()->addCameraSceneNode(nullptr, core::vector3df(0, 5, -20));
    camera->grab();
    camera->remove();
    fuzz::levelPhysics();
    registerParticleTypes();
    runState().gameTimer = &frameTimer;
    runState().engineTimer = device->getTimer();
    registry.setQuietMissingIds(true);
    sceneServices().getLevelRegistry = [] { return &registry; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 18))
        return 0;
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SceneFileLoader loader(smgr);
    runState().runtimeActive = true;
    if (load(loader, smgr, bytes, "fuzz.irr")) {
        // A long first frame, a few ordinary ones, one past the usual life times, one of nothing.
        int frame = 0;
        for (std::int64_t step : {200, 16, 16, 16, 1200, 0}) {
            tick(smgr, step);
            exercise(smgr, frame++);
        }
        const std::string running = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        runState().runtimeActive = false;
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        reset(smgr);
        if (!load(loader, smgr, written, "written.irr"))
            std::abort();
        tick(smgr, 16);
        reset(smgr);
        runState().runtimeActive = true;
        if (!load(loader, smgr, running, "running.irr"))
            std::abort();
        tick(smgr, 16);
    }
    runState().runtimeActive = false;
    reset(smgr);
    // Bodies and particle systems released while a step ran go now.
    fuzz::stepPhysics(0.0f);
    return 0;
}
