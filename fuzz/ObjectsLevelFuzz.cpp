// Any bytes loaded as an XML level with the general scene objects (joints and their markers,
// node pickers, checkpoints, cutscenes with their event children, data bindings, instanced
// copies, lights, billboards of every mode) beside the physics objects they tie together, over
// real Bullet, run for a few ticks and written back: whatever limits, drives, frames,
// references, flags, durations or conversion steps the level gives them, nothing crashes, hangs
// or leaks, and what was written loads again.
#include "LevelFuzzSupport.h"
#include "PhysicsFuzzSupport.h"

#include "animators/AnimatorTypes.h"
#include "camera/CameraObject.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "content/texture/DdsImageLoader.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "gui/font/CGUITTFont.h"
#include "levels/LevelInfo.h"
#include "objects/BillboardObject.h"
#include "objects/CheckpointObject.h"
#include "objects/CutsceneObject.h"
#include "objects/DataBindingObject.h"
#include "objects/InstancedObject.h"
#include "objects/LightObject.h"
#include "objects/MarkerObject.h"
#include "objects/ObjectTypes.h"
#include "objects/TextObject.h"
#include "physics/PhysicsObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerSystem.h"

#include <ICameraSceneNode.h>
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

// Texts lay out for a camera that looks on from outside the level's hierarchy, so that the
// level written back holds no node of the fuzzer's own.
scene::ICameraSceneNode* textCamera = nullptr;

void collect(scene::ISceneNode* node, std::vector<scene::ISceneNode*>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        out.push_back(child);
        collect(child, out);
    }
}

// What the scene's draw and a data binding ask of texts: a frame's layout, and a new text on
// the third frame (which rebuilds their glyph nodes, so no other pass holds nodes meanwhile).
void exerciseTexts(scene::ISceneManager* smgr, int frame)
{
    std::vector<scene::ISceneNode*> nodes;
    collect(smgr->getRootSceneNode(), nodes);
    std::vector<TextObject*> texts;
    for (scene::ISceneNode* node : nodes)
        if (auto* text = dynamic_cast<TextObject*>(node))
            texts.push_back(text);
    scene::ICameraSceneNode* levelCamera = smgr->getActiveCamera();
    smgr->setActiveCamera(textCamera);
    for (TextObject* text : texts) {
        if (frame == 2)
            text->setText(L"$PlayerName 01:05");
        text->OnRegisterSceneNode();
        text->render();
    }
    smgr->setActiveCamera(levelCamera);
}

// What the level flow, the joints and the trigger actions ask of the objects between ticks:
// cutscenes start on the first frame and are stopped (as "Cancel Trigger" does) on the fourth;
// lights register for a frame (filling the physics objects' light lists, emptied first as the
// light manager does) and answer the light manager's exclusion test.
void exercise(scene::ISceneManager* smgr, int frame)
{
    exerciseTexts(smgr, frame);
    std::vector<scene::ISceneNode*> nodes;
    collect(smgr->getRootSceneNode(), nodes);
    for (scene::ISceneNode* node : nodes)
        if (auto* physics = dynamic_cast<PhysicsObject*>(node))
            physics->clearLightLists();
    for (scene::ISceneNode* node : nodes) {
        if (auto* lamp = dynamic_cast<light*>(node)) {
            lamp->OnRegisterSceneNode();
            for (scene::ISceneNode* other : nodes)
                (void)lamp->excludesObject(other);
            (void)lamp->isLightOn();
        } else if (auto* marker = dynamic_cast<MarkerObject*>(node)) {
            (void)marker->getLocalFrame();
            (void)marker->getWorldFrame();
        } else if (auto* cutscene = dynamic_cast<CutsceneObject*>(node)) {
            if (frame == 0)
                cutscene->start();
            else if (frame == 3)
                cutscene->stop();
        } else if (auto* binding = dynamic_cast<DataBindingObject*>(node)) {
            // Spawn pools copy bindings whole, chain and all.
            if (frame == 1)
                binding->clone();
        } else if (auto* instanced = dynamic_cast<InstancedObject*>(node)) {
            // A checkpoint save's two halves, and a copy made as a spawn pool makes one.
            instanced->beforeCheckpointSave();
            instanced->afterCheckpointSave();
            if (frame == 1 && node->getParent() == smgr->getRootSceneNode())
                instanced->clone();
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
    IrrlichtDevice* device = fuzz::levelDevice();
    registerDdsImageLoader(device->getVideoDriver());
    textCamera = device->getSceneManager()->addCameraSceneNode(nullptr, core::vector3df(0, 2, -10));
    textCamera->grab();
    textCamera->remove();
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
    CGUITTFont::releaseUnusedFonts();
    // Bodies and joints released while a step ran go now.
    fuzz::stepPhysics(0.0f);
    return 0;
}
