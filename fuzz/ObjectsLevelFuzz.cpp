// Any bytes loaded as an XML level with the general scene objects (joints and their markers,
// node pickers, checkpoints, cutscenes with their event children) beside the physics objects
// they tie together, over real Bullet, run for a few ticks and written back: whatever limits,
// drives, frames, references, flags or durations the level gives them, nothing crashes, hangs
// or leaks, and what was written loads again.
#include "LevelFuzzSupport.h"

#include "animators/AnimatorTypes.h"
#include "camera/CameraObject.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "objects/CheckpointObject.h"
#include "objects/MarkerObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

fuzz::StepClock stepClock;
Timer frameTimer(0.0f, L"FuzzFrame", stepClock);
std::unique_ptr<PhysicsManager> physics;

void tick(scene::ISceneManager* smgr, std::int64_t milliseconds)
{
    stepClock.now += milliseconds;
    frameTimer.update();
    runState().preTick.fire();
    physics->accumulateStep(static_cast<float>(milliseconds) / 1000.0f);
    physics->beginSimulation();
    physics->fetchSimulation(true);
    smgr->getRootSceneNode()->OnAnimate(static_cast<u32>(stepClock.now));
}

void collect(scene::ISceneNode* node, std::vector<scene::ISceneNode*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        out.push_back(child);
        collect(child, out);
    }
}

// What the level flow and the joints ask of the objects between ticks.
void exercise(scene::ISceneManager* smgr)
{
    std::vector<scene::ISceneNode*> nodes;
    collect(smgr->getRootSceneNode(), nodes);
    for (scene::ISceneNode* node : nodes) {
        if (auto* marker = dynamic_cast<MarkerObject*>(node)) {
            (void)marker->getLocalFrame();
            (void)marker->getWorldFrame();
        } else if (auto* checkpoint = dynamic_cast<CheckpointObject*>(node)) {
            checkpoint->requestSave();
            checkpoint->getSpawnCameraReference().resolve(checkpoint, SOT_CAMERA);
            checkpoint->getEditorState();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::levelDevice();
    registerStandardAnimatorTypes();
    physics = std::make_unique<PhysicsManager>();
    physics->setDispatcherThreads(0);
    if (!physics->init())
        std::abort();
    registerPhysicsTypes(physics.get());
    PhysicsObject::installCollideHooks();
    registerTriggerTypes();
    registerCameraTypes();
    registerObjectTypes();
    runState().gameTimer = &frameTimer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SceneFileLoader loader(smgr);
    runState().runtimeActive = true;
    if (loader.loadXmlScene(bytes, "fuzz.irr", nullptr, nullptr)) {
        // A long frame, a few ordinary ones and one of nothing; the joints' break limits wake
        // after half a second.
        for (std::int64_t step : {200, 16, 16, 400, 16, 0}) {
            tick(smgr, step);
            exercise(smgr);
        }
        const std::string running = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        runState().runtimeActive = false;
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        fuzz::resetScene(smgr);
        // Placed while the runtime flag is clear: markers carry their arrows.
        if (!loader.loadXmlScene(written, "written.irr", nullptr, nullptr))
            std::abort();
        tick(smgr, 16);
        fuzz::resetScene(smgr);
        runState().runtimeActive = true;
        if (!loader.loadXmlScene(running, "running.irr", nullptr, nullptr))
            std::abort();
        tick(smgr, 16);
    }
    runState().runtimeActive = false;
    fuzz::resetScene(smgr);
    // Bodies and joints released while a step ran go now.
    physics->accumulateStep(0.0f);
    physics->beginSimulation();
    physics->fetchSimulation(true);
    return 0;
}
