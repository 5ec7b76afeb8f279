// The lights' share of a frame on the null driver: 100 groups of 20 physics objects (a crate
// and 19 below it), each group lit by one light whose IncludeExpression names the crate, and
// the camera far enough that every third light fades by its cull distance. A tick is every
// light's animation (rules and fade) and registration (the include lists of its group), the
// light manager's choice of lights for every physics object, and the end-of-frame clearing of
// the lists. Reports the time per tick and what a steady tick allocates.
#include "CountingNew.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "objects/LightObject.h"
#include "physics/PhysicsLightQueries.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr int kGroups = 100;
constexpr int kPerGroup = 20; // 2,000 physics objects
constexpr int kTicks = 600;
constexpr int kWarmUpTicks = 30;

class StepClock final : public TimerClock
{
public:
    std::int64_t counter() const override { return now; }
    std::int64_t frequency() const override { return 1000; }
    std::int64_t now = 1;
};

void BM_IncludeLights(benchmark::State& state)
{
    IrrlichtDevice* device = createDevice(video::EDT_NULL);
    if (!device) {
        state.SkipWithError("no null device");
        return;
    }
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::ISceneNode* root = smgr->getRootSceneNode();
    StepClock clock;
    Timer frame(0.0f, L"BenchFrame", clock);
    runState().gameTimer = &frame;
    runState().runtimeActive = true;
    ObjectRegistry registry;
    registry.setQuietMissingIds(true);
    sceneServices().getLevelRegistry = [&registry] { return &registry; };
    {
        EffectHandler effects(device, core::dimension2du(320, 240));
        fillPhysicsLightQueries(effects.queries());
        setObjectEffectHandler(&effects);

        std::vector<PhysicsObject*> objects;
        std::vector<light*> lights;
        for (int g = 0; g < kGroups; ++g) {
            const core::vector3df at(static_cast<f32>(g % 10) * 20.0f, 0.0f, static_cast<f32>(g / 10) * 20.0f);
            auto* crate = new PhysicsObject(root, smgr, 1000 + g);
            crate->drop();
            crate->setPosition(at);
            objects.push_back(crate);
            for (int i = 1; i < kPerGroup; ++i) {
                auto* part = new PhysicsObject(crate, smgr, -1);
                part->drop();
                part->setPosition(core::vector3df(static_cast<f32>(i % 5), static_cast<f32>(i / 5), 0.0f));
                objects.push_back(part);
            }
            auto* lamp = new light(root, smgr, 5000 + g);
            lamp->drop();
            lamp->setPosition(at + core::vector3df(0.0f, 4.0f, 0.0f));
            lamp->setRadius(8.0f);
            lamp->setIncludeExpression(std::to_string(1000 + g).c_str());
            if (g % 3 == 0)
                lamp->setCullDistance(60.0f);
            lights.push_back(lamp);
        }
        smgr->addCameraSceneNode(nullptr, core::vector3df(0.0f, 10.0f, -10.0f));
        root->OnAnimate(0);
        registry.rebuildIds(nullptr, root);

        core::array<scene::ISceneNode*> noSceneLights;
        const auto tick = [&] {
            clock.now += 16;
            frame.update();
            for (light* lamp : lights)
                lamp->OnAnimate(static_cast<u32>(clock.now));
            for (light* lamp : lights)
                lamp->OnRegisterSceneNode();
            effects.OnPreRender(noSceneLights);
            for (PhysicsObject* object : objects) {
                effects.OnNodePreRender(object);
                effects.OnNodePostRender(object);
            }
            for (PhysicsObject* object : objects)
                effects.queries().clearObjectLights(object);
        };
        double seconds = 0.0;
        std::size_t allocations = 0;
        u32 chosen = 0;
        for (auto _ : state) {
            for (int t = 0; t < kWarmUpTicks + kTicks; ++t) {
                const std::size_t before = countedAllocations();
                const auto start = std::chrono::steady_clock::now();
                tick();
                const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const std::size_t allocated = countedAllocations() - before;
                if (t < kWarmUpTicks)
                    continue;
                seconds += took;
                allocations += allocated;
            }
            // A part of the last group, in a frame of its own: its group's light reaches it.
            for (light* lamp : lights)
                lamp->OnRegisterSceneNode();
            effects.OnPreRender(noSceneLights);
            effects.OnNodePreRender(objects[kPerGroup * (kGroups - 1) + 1]);
            chosen = effects.getSelectedCount();
        }
        state.counters["us_per_tick"] = seconds / kTicks * 1e6;
        state.counters["allocs_per_tick"] = static_cast<double>(allocations) / kTicks;
        state.counters["lights_on_last_part"] = chosen;
        setObjectEffectHandler(nullptr);
        root->removeAll();
    }
    sceneServices() = SceneServices();
    runState().gameTimer = nullptr;
    runState().runtimeActive = false;
    device->drop();
}
BENCHMARK(BM_IncludeLights)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
