// Any bytes loaded as an XML level with the general scene objects (joints and their markers,
// node pickers, checkpoints, cutscenes with their event children, billboards of every mode)
// beside the physics objects they tie together, over real Bullet, run for a few ticks and
// written back: whatever limits,
// drives, frames, references, flags or durations the level gives them, nothing crashes, hangs
// or leaks, and what was written loads again.
#include "LevelFuzzSupport.h"
#include "PhysicsFuzzSupport.h"

#include "animators/AnimatorTypes.h"
#include "camera/CameraObject.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "levels/LevelInfo.h"
#include "objects/BillboardObject.h"
#include "objects/CheckpointObject.h"
#include "objects/CutsceneObject.h"
#include "objects/MarkerObject.h"
#include "objects/ObjectTypes.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>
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
// The level's id space, as the level manager keeps it: joints, pickers and checkpoints find
// the objects they name through it.
ObjectRegistry registry;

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
}

void tick(scene::ISceneManager* smgr, std::int64_t milliseconds)
{
    stepClock.now += milliseconds;
    frameTimer.update();
    runState().preTick.fire();
    fuzz::stepPhysics(static_cast<float>(milliseconds) / 1000.0f);
    smgr->getRootSceneNode()->OnAnimate(static_cast<u32>(stepClock.now));
    runState().runningTick.fire();
}

void collect(scene::ISceneNode* node, std::vector<scene::ISceneNode*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        out.push_back(child);
        collect(child, out);
    }
}

// What the level flow, the joints and the trigger actions ask of the objects between ticks:
// cutscenes start on the first frame and are stopped (as "Cancel Trigger" does) on the fourth.
void exercise(scene::ISceneManager* smgr, int frame)
{
    std::vector<scene::ISceneNode*> nodes;
    collect(smgr->getRootSceneNode(), nodes);
    for (scene::ISceneNode* node : nodes) {
        if (auto* marker = dynamic_cast<MarkerObject*>(node)) {
            (void)marker->getLocalFrame();
            (void)marker->getWorldFrame();
        } else if (auto* cutscene = dynamic_cast<CutsceneObject*>(node)) {
            if (frame == 0)
                cutscene->start();
            else if (frame == 3)
                cutscene->stop();
        } else if (auto* billboard = dynamic_cast<BillboardObject*>(node)) {
            // A frame's drawing: registration builds the mode, then the quad, the HUD's sticker
            // and the draw-last pass; the third frame hides and shows it again.
            billboard->OnRegisterSceneNode();
            billboard->render();
            billboard->drawTimer();
            billboard->drawLast();
            if (frame == 2) {
                billboard->setVisible(false);
                billboard->setVisible(true);
            }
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
    fuzz::levelPhysics();
    registerTriggerTypes();
    registerCameraTypes();
    registerLevelInfoType();
    registerObjectTypes();
    runState().gameTimer = &frameTimer;
    registry.setQuietMissingIds(true);
    sceneServices().getLevelRegistry = [] { return &registry; };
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
    if (load(loader, smgr, bytes, "fuzz.irr")) {
        // A long frame, a few ordinary ones and one of nothing; the joints' break limits wake
        // after half a second.
        int frame = 0;
        for (std::int64_t step : {200, 16, 16, 400, 16, 0}) {
            tick(smgr, step);
            exercise(smgr, frame++);
        }
        const std::string running = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        runState().runtimeActive = false;
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        reset(smgr);
        // Placed while the runtime flag is clear: markers carry their arrows.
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
    // Bodies and joints released while a step ran go now.
    fuzz::stepPhysics(0.0f);
    return 0;
}
