// A field of 690 copies of one rock (Content/Meshes/FieldRock.obj) drawn through the effect
// handler on the real OpenGL driver at 1280x720 (run it under Xvfb): once merged into instanced
// draws of up to 69 copies, once as 690 objects of their own. Reports the frame time and the
// draw calls of a frame (mesh buffers drawn through the scene's node steps).

#include "animators/AnimatorFactory.h"
#include "common/GlBenchDevice.h"
#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/InstancePairing.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "scene/SceneObjectFactory.h"

#include <IAnimatedMesh.h>
#include <IAnimatedMeshSceneNode.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

using namespace irr;

namespace {

constexpr int FieldColumns = 30;
constexpr int FieldRows = 23; // 690 rocks
constexpr float Spacing = 2.5f;

// Counts the mesh buffers of every node the scene draws.
class CountingEffectHandler : public EffectHandler
{
public:
    using EffectHandler::EffectHandler;
    void OnNodePreRender(scene::ISceneNode* node) override
    {
        if (auto* animated = dynamic_cast<scene::IAnimatedMeshSceneNode*>(node))
            if (animated->getMesh() && animated->getMesh()->getMesh(0))
                draws += animated->getMesh()->getMesh(0)->getMeshBufferCount();
        EffectHandler::OnNodePreRender(node);
    }
    u64 draws = 0;
};

struct RockField
{
    IrrlichtDevice* device = nullptr;
    CountingEffectHandler* effects = nullptr;
    ShaderManager* shaders = nullptr;
    u32 timeMs = 0;

    bool open()
    {
        device = openGlBenchDevice();
        if (!device)
            return false;
        effects = new CountingEffectHandler(device);
        effects->setShadowsEnabled(false);
        shaders = new ShaderManager();
        shaders->setEffectHandler(effects);
        shaders->init();
        setObjectEffectHandler(effects);
        ObjectLookServices& look = objectLookServices();
        look.materialTypeForFlags = [this](u32 flags) {
            return static_cast<int>(shaders->getMaterialType(flags, 0, true));
        };
        look.gpuSkinning = [this] { return effects->isGpuSkinningEnabled(); };
        runState().runtimeActive = true;
        return true;
    }

    // The field, merged into instanced draws or not, seen from above its near edge.
    bool build(bool instanced)
    {
        scene::ISceneManager* smgr = device->getSceneManager();
        smgr->clear();
        smgr->setAmbientLight(video::SColorf(0.8f, 0.8f, 0.8f, 1.0f));
        for (int column = 0; column < FieldColumns; ++column)
            for (int row = 0; row < FieldRows; ++row) {
                auto* rock = new PhysicsObject(smgr->getRootSceneNode(), smgr, -1);
                rock->drop();
                rock->setBoundType(BT_NONE);
                rock->setPosition(core::vector3df((static_cast<float>(column) - FieldColumns / 2.0f) * Spacing, 0,
                                                  static_cast<float>(row) * Spacing));
                rock->setRotation(core::vector3df(0, static_cast<float>((column * 37 + row * 61) % 360), 0));
                rock->setMeshFileName("Content/Meshes/FieldRock.obj");
                if (!rock->getMeshNode())
                    return false;
            }
        if (instanced)
            mergeInstancedObjects();
        scene::ICameraSceneNode* camera =
            smgr->addCameraSceneNode(nullptr, core::vector3df(0, 30, -18), core::vector3df(0, 0, 24));
        camera->setFarValue(500.0f);
        smgr->setActiveCamera(camera);
        return true;
    }

    void frame()
    {
        device->run();
        timeMs += 16;
        device->getSceneManager()->getRootSceneNode()->OnAnimate(timeMs);
        video::IVideoDriver* driver = device->getVideoDriver();
        driver->beginScene(false, false);
        effects->render();
        driver->endScene();
    }
};

// One device for the whole run: the X server refuses a new connection for a moment after the
// last client left.
RockField* sharedField()
{
    static RockField* field = [] {
        auto* made = new RockField;
        return made->open() ? made : static_cast<RockField*>(nullptr);
    }();
    return field;
}

void runField(benchmark::State& state, bool instanced)
{
    RockField* field = sharedField();
    if (!field || !field->build(instanced)) {
        state.SkipWithError("no OpenGL device or no rock mesh");
        return;
    }
    for (int i = 0; i < 10; ++i)
        field->frame();
    field->effects->draws = 0;
    for (auto _ : state)
        field->frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = static_cast<double>(field->effects->draws) / frames;
    state.counters["primitives"] = field->device->getVideoDriver()->getPrimitiveCountDrawn(0);
}

void BM_FrameRocksInstanced(benchmark::State& state) { runField(state, true); }
BENCHMARK(BM_FrameRocksInstanced)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_FrameRocksSeparate(benchmark::State& state) { runField(state, false); }
BENCHMARK(BM_FrameRocksSeparate)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace
