// Data bindings in bulk: 1,000 bindings that show a counting float variable as a timer text in
// a text variable, and 1,000 that map a float through a range and a rounding into another
// float variable, for 600 ticks in which every source moves by a frame's time. Reports the
// bindings' time per tick and per binding, and the allocations of a steady tick (the timer
// texts change once a second; the ticks around a turn of the shown second are not steady).
#include "CountingNew.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "objects/DataBindingObject.h"
#include "objects/ObjectTypes.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr int kTimerBindings = 1000;
constexpr int kRangeBindings = 1000;
constexpr int kTicks = 600;
constexpr f32 kFrame = 1.f / 60.f;

class World
{
public:
    World()
    {
        sceneServices() = SceneServices();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(params);
        (new SceneObjectFactory(m_device->getSceneManager()))->drop();
        setGameDevice(m_device);
        registerObjectTypes();
        runState().runtimeActive = true;
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
    }
    ~World()
    {
        m_device->getSceneManager()->getRootSceneNode()->removeAll();
        sceneServices() = SceneServices();
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        m_device->drop();
    }

    void build()
    {
        s32 id = 1000;
        for (int i = 0; i < kTimerBindings + kRangeBindings; ++i) {
            const bool timer = i < kTimerBindings;
            VariableObject* source = variable(id++, "Float");
            source->setValue(static_cast<f32>(i % 600));
            VariableObject* destination = variable(id++, timer ? "String" : "Float");
            auto* binding = new DataBindingObject(root(), smgr(), id++);
            binding->drop();
            binding->setSourceId(ObjectReference(std::to_string(source->getID()).c_str()));
            binding->setSourceName("VariableValue");
            binding->setDestinationId(ObjectReference(std::to_string(destination->getID()).c_str()));
            binding->setDestinationName("VariableValue");
            if (timer) {
                binding->insertTransform(DBT_FLOAT_TO_TIMER);
            } else {
                binding->insertTransform(DBT_FLOAT_RANGE);
                binding->insertTransform(DBT_FLOAT_TO_INT);
            }
            m_sources.push_back(source);
            m_bindings.push_back(binding);
        }
        m_registry.rebuildIds(nullptr, root());
    }

    // One tick: the sources move on by a frame from whole seconds, then every binding carries
    // its value. Answers whether a shown second turns over about now (the texts are made
    // again then; the sources' rounding may put it a tick either side).
    double tick(int t, std::size_t& allocations, bool& turnedOver)
    {
        turnedOver = t % 60 == 59 || t % 60 <= 1;
        const f32 elapsed = static_cast<f32>(t + 1) * kFrame;
        for (size_t i = 0; i < m_sources.size(); ++i)
            m_sources[i]->setValue(static_cast<f32>(i % 600) + elapsed);
        const std::size_t count = countedAllocations();
        const auto start = std::chrono::steady_clock::now();
        for (DataBindingObject* binding : m_bindings)
            binding->OnAnimate(0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations = countedAllocations() - count;
        return seconds;
    }

private:
    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    scene::ISceneNode* root() const { return smgr()->getRootSceneNode(); }
    VariableObject* variable(s32 id, const char* type)
    {
        AttributeSet* in = createAttributeSet();
        in->addEnum("VariableType", type, variableTypeLiterals);
        auto* v = new VariableObject(root(), smgr(), id);
        v->drop();
        v->deserializeAttributes(in);
        in->drop();
        return v;
    }

    IrrlichtDevice* m_device = nullptr;
    ObjectRegistry m_registry;
    std::vector<VariableObject*> m_sources;
    std::vector<DataBindingObject*> m_bindings;
};

void BM_Bindings(benchmark::State& state)
{
    double seconds = 0.0;
    std::size_t steadyAllocations = 0;
    long steadyTicks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->build();
        state.ResumeTiming();
        double round = 0.0;
        for (int t = 0; t < kTicks; ++t) {
            std::size_t allocations = 0;
            bool turnedOver = false;
            round += world->tick(t, allocations, turnedOver);
            // The first two ticks find the objects and make the first texts.
            if (t >= 2 && !turnedOver) {
                steadyAllocations += allocations;
                ++steadyTicks;
            }
        }
        state.SetIterationTime(round);
        seconds += round;
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    const double ticks = double(state.iterations()) * kTicks;
    const double bindingTicks = ticks * (kTimerBindings + kRangeBindings);
    state.SetItemsProcessed(static_cast<int64_t>(bindingTicks));
    state.counters["ms_per_tick"] = seconds * 1e3 / ticks;
    state.counters["us_per_binding_tick"] = seconds * 1e6 / bindingTicks;
    state.counters["allocations_per_steady_tick"] = steadyTicks ? double(steadyAllocations) / double(steadyTicks) : 0.0;
}

} // namespace

BENCHMARK(BM_Bindings)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
