// Editor geometry in play: 2,000 manual triggers (boxes and capsules, a quarter of them moving
// each tick) run 300 ticks with their debug meshes on. Reports the time of the triggers' pass
// per trigger and tick, the allocations of a steady tick with the meshes on, and the ratio
// against a baseline in the same run: the same pass with editor geometry off.
#include "CountingNew.h"

#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace irr;

namespace {

constexpr int kTriggers = 2000;
constexpr int kTicks = 300;
// Ticks 0 to 9 are still timed, but their allocations are left out, so 290 of the 300 ticks count
// as steady.
constexpr int kSteadyFrom = 10;

// The device's scene owns the triggers and this class keeps plain pointers to them, usable until
// the destructor drops the device. One World must be gone before the next is built, because each
// writes the same global services, run state and editorGeometryVisible.
class World
{
public:
    explicit World(bool meshes)
    {
        sceneServices() = SceneServices();
        triggerServices() = TriggerServices();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(params);
        registerDdsImageLoader(m_device->getVideoDriver());
        (new SceneObjectFactory(m_device->getSceneManager()))->drop();
        setGameDevice(m_device);
        registerTriggerTypes();
        runState().runtimeActive = true;
        // Set before the triggers exist, so that their construction and attribute loading already
        // run in the chosen mode.
        editorGeometryVisible = meshes;
        scene::ISceneManager* smgr = m_device->getSceneManager();
        AttributeSet* a = createAttributeSet();
        for (int i = 0; i < kTriggers; ++i) {
            auto* trigger = new TriggerObject(smgr->getRootSceneNode(), smgr, 100 + i);
            // The parent node holds its own reference, so dropping the constructor's one leaves
            // the scene as owner.
            trigger->drop();
            // One set serves all the triggers; clearing it keeps one trigger's values from
            // reaching the next.
            a->clear();
            // Rows of 50 at a spacing of 3: trigger 120 stands at x 60 and z 6.
            a->addVector3d("Position", core::vector3df(float(i % 50) * 3.f, 0.f, float(i / 50) * 3.f));
            a->addString("BoundType", i % 2 ? "Capsule" : "Box");
            a->addString("TriggerCondition", "Manual Activation Only");
            trigger->deserializeAttributes(a);
            m_triggers.push_back(trigger);
        }
        a->drop();
    }
    ~World()
    {
        editorGeometryVisible = false;
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        m_device->drop();
        sceneServices() = SceneServices();
    }
    // Measures the OnAnimate pass alone, since the moves are done before the counter and the clock
    // are read.
    double tick(int t, std::size_t& allocations)
    {
        // The start index rotates with the tick: tick 5 starts at 1 and moves triggers 1, 5, 9 and
        // so on, 500 in all. A given trigger therefore moves on every fourth tick.
        for (int i = t % 4; i < kTriggers; i += 4) {
            m_triggers[i]->setPosition(m_triggers[i]->getPosition() + core::vector3df(0.f, 0.01f, 0.f));
            m_triggers[i]->updateAbsolutePosition();
        }
        const std::size_t before = countedAllocations();
        const auto start = std::chrono::steady_clock::now();
        for (TriggerObject* trigger : m_triggers)
            trigger->OnAnimate(static_cast<u32>(t * 16));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations = countedAllocations() - before;
        return seconds;
    }

private:
    IrrlichtDevice* m_device = nullptr;
    std::vector<TriggerObject*> m_triggers;
};

// Adds to steadyAllocations without clearing it, so the caller has to start it at zero. The
// returned seconds cover all 300 ticks, the first ten included, but not the building and tearing
// down of the world.
double run(bool meshes, std::size_t& steadyAllocations)
{
    World world(meshes);
    double seconds = 0.0;
    for (int t = 0; t < kTicks; ++t) {
        std::size_t allocations = 0;
        seconds += world.tick(t, allocations);
        if (t >= kSteadyFrom)
            steadyAllocations += allocations;
    }
    return seconds;
}

void BM_TriggerDebugMeshes(benchmark::State& state)
{
    double withMeshes = 0.0;
    double baseline = 0.0;
    std::size_t steadyAllocations = 0;
    for (auto _ : state) {
        std::size_t ignored = 0;
        baseline += run(false, ignored);
        withMeshes += run(true, steadyAllocations);
        state.SetIterationTime(withMeshes);
    }
    // 2,000 triggers over 300 ticks make 600,000 trigger ticks per iteration, so a total of 0.6 s
    // reads as 1 us.
    const double triggerTicks = double(state.iterations()) * kTriggers * kTicks;
    state.counters["us_per_trigger_tick"] = withMeshes * 1e6 / triggerTicks;
    state.counters["baseline_us_per_trigger_tick"] = baseline * 1e6 / triggerTicks;
    state.counters["ratio_to_baseline"] = baseline > 0.0 ? withMeshes / baseline : 0.0;
    state.counters["allocations_per_steady_tick"] =
        double(steadyAllocations) / (double(state.iterations()) * (kTicks - kSteadyFrom));
}

} // namespace

// UseManualTime reports the value given to SetIterationTime, which leaves out the setup of both
// worlds and the baseline run.
BENCHMARK(BM_TriggerDebugMeshes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
