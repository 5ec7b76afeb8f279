// Bindings and lights in one frame on the null driver: 1,000 data bindings that show a counting
// float variable as a timer text ("Float to Timer") on a text object in the sign font, and 100
// lights whose IncludeExpression names one crate of a group of 20 physics objects (2,000 in all),
// every third fading by its cull distance, for 600 ticks. A tick moves every source by a frame,
// runs every binding and every light (rules, fade, include lists), lets the light manager choose
// the lights of every physics object and empties the lists as the end of a frame does.
// Baseline in the same run: the same frame written by hand - each text set from the formatted
// value directly, each group's lights appended to its objects' lists directly - so the ratio is
// what the bindings' and the expressions' generality costs. Reports the time per tick of both,
// their ratio, and what a steady tick allocates (the texts change once a second; the ticks around
// a turn of the shown second rebuild glyphs and are not counted as steady).
#include "CountingNew.h"

#include "content/texture/DdsImageLoader.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/TextUtils.h"
#include "objects/DataBindingObject.h"
#include "objects/DataBindingTransforms.h"
#include "objects/LightObject.h"
#include "objects/ObjectTypes.h"
#include "objects/TextObject.h"
#include "physics/PhysicsLightQueries.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr int kBindings = 1000;
constexpr int kGroups = 100;
constexpr int kPerGroup = 20; // 2,000 physics objects
constexpr int kTicks = 600;
constexpr int kWarmUpTicks = 30;
constexpr std::int64_t kFrameMs = 16;
constexpr const char* kFont = "Content/Fonts/SignFont.xml";

class StepClock final : public TimerClock
{
public:
    std::int64_t counter() const override { return now; }
    std::int64_t frequency() const override { return 1000; }
    std::int64_t now = 1;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class World
{
public:
    explicit World(bool byHand) : m_byHand(byHand)
    {
        sceneServices() = SceneServices();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(params);
        (new SceneObjectFactory(smgr()))->drop();
        registerDdsImageLoader(m_device->getVideoDriver()); // the sign font's page
        setGameDevice(m_device);
        registerObjectTypes();
        m_frame = std::make_unique<Timer>(0.0f, L"BenchFrame", m_clock);
        runState().gameTimer = m_frame.get();
        runState().runtimeActive = true;
        m_registry.setQuietMissingIds(true);
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        m_effects = std::make_unique<EffectHandler>(m_device, core::dimension2du(320, 240));
        fillPhysicsLightQueries(m_effects->queries());
        setObjectEffectHandler(m_effects.get());
        build();
    }
    ~World()
    {
        setObjectEffectHandler(nullptr);
        root()->removeAll();
        m_effects.reset();
        sceneServices() = SceneServices();
        runState().gameTimer = nullptr;
        runState().runtimeActive = false;
        setGameDevice(nullptr);
        m_device->drop();
    }

    // One frame; answers whether a shown second turns over about now.
    bool tick(int t)
    {
        m_clock.now += kFrameMs;
        m_frame->update();
        const f32 elapsed = static_cast<f32>(t + 1) * static_cast<f32>(kFrameMs) / 1000.0f;
        for (size_t i = 0; i < m_sources.size(); ++i)
            m_sources[i]->setValue(startValue(i) + elapsed);
        if (m_byHand) {
            for (size_t i = 0; i < m_texts.size(); ++i)
                m_texts[i]->setText(formatTimeHMSWide(m_sources[i]->getValue(), false, false, true));
        } else {
            for (DataBindingObject* binding : m_bindings)
                binding->OnAnimate(static_cast<u32>(m_clock.now));
        }
        for (light* lamp : m_lights)
            lamp->OnAnimate(static_cast<u32>(m_clock.now));
        if (m_byHand) {
            for (int g = 0; g < kGroups; ++g)
                for (int i = 0; i < kPerGroup; ++i) {
                    PhysicsObject* object = m_objects[g * kPerGroup + i];
                    object->addIncludedLight(m_lights[g]);
                    m_effects->registerObject(object);
                }
        } else {
            for (light* lamp : m_lights)
                lamp->OnRegisterSceneNode();
        }
        m_effects->OnPreRender(m_noSceneLights);
        for (PhysicsObject* object : m_objects) {
            m_effects->OnNodePreRender(object);
            m_effects->OnNodePostRender(object);
        }
        for (PhysicsObject* object : m_objects)
            m_effects->queries().clearObjectLights(object);
        const int frameOfSecond = static_cast<int>((t + 1) * kFrameMs % 1000);
        return frameOfSecond < 3 * kFrameMs || frameOfSecond > 1000 - 3 * kFrameMs;
    }

    std::wstring shownText() const { return m_texts.front()->getText().c_str(); }

private:
    static f32 startValue(size_t i) { return static_cast<f32>(60 + i % 600); }
    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    scene::ISceneNode* root() const { return smgr()->getRootSceneNode(); }

    void build()
    {
        s32 id = 1000;
        for (int g = 0; g < kGroups; ++g) {
            const core::vector3df at(static_cast<f32>(g % 10) * 20.0f, 0.0f, static_cast<f32>(g / 10) * 20.0f);
            auto* crate = new PhysicsObject(root(), smgr(), id);
            crate->drop();
            crate->setPosition(at);
            m_objects.push_back(crate);
            for (int i = 1; i < kPerGroup; ++i) {
                auto* part = new PhysicsObject(crate, smgr(), -1);
                part->drop();
                part->setPosition(core::vector3df(static_cast<f32>(i % 5), static_cast<f32>(i / 5), 0.0f));
                m_objects.push_back(part);
            }
            auto* lamp = new light(root(), smgr(), 50000 + g);
            lamp->drop();
            lamp->setPosition(at + core::vector3df(0.0f, 4.0f, 0.0f));
            lamp->setRadius(8.0f);
            lamp->setIncludeExpression(std::to_string(id).c_str());
            if (g % 3 == 0)
                lamp->setCullDistance(60.0f);
            m_lights.push_back(lamp);
            ++id;
        }
        for (int i = 0; i < kBindings; ++i) {
            AttributeSet* in = createAttributeSet();
            in->addEnum("VariableType", "Float", variableTypeLiterals);
            auto* source = new VariableObject(root(), smgr(), id++);
            source->drop();
            source->deserializeAttributes(in);
            in->drop();
            source->setValue(startValue(static_cast<size_t>(i)));
            auto* text = new TextObject(root(), smgr(), id++);
            text->drop();
            text->setFontPath(kFont);
            text->setPosition(core::vector3df(static_cast<f32>(i % 40), 10.0f, static_cast<f32>(i / 40)));
            auto* binding = new DataBindingObject(root(), smgr(), id++);
            binding->drop();
            binding->setSourceId(ObjectReference(std::to_string(source->getID()).c_str()));
            binding->setSourceName("VariableValue");
            binding->setDestinationId(ObjectReference(std::to_string(text->getID()).c_str()));
            binding->setDestinationName("Text");
            binding->insertTransform(DBT_FLOAT_TO_TIMER);
            m_sources.push_back(source);
            m_texts.push_back(text);
            m_bindings.push_back(binding);
        }
        smgr()->addCameraSceneNode(nullptr, core::vector3df(0.0f, 10.0f, -10.0f));
        root()->OnAnimate(0);
        m_registry.rebuildIds(nullptr, root());
    }

    bool m_byHand;
    IrrlichtDevice* m_device = nullptr;
    StepClock m_clock;
    std::unique_ptr<Timer> m_frame;
    ObjectRegistry m_registry;
    std::unique_ptr<EffectHandler> m_effects;
    core::array<scene::ISceneNode*> m_noSceneLights;
    std::vector<PhysicsObject*> m_objects;
    std::vector<light*> m_lights;
    std::vector<VariableObject*> m_sources;
    std::vector<TextObject*> m_texts;
    std::vector<DataBindingObject*> m_bindings;
};

struct Run
{
    double seconds = 0.0;
    std::size_t steadyAllocations = 0;
    long steadyTicks = 0;
    std::wstring shown;
};

Run runWorld(bool byHand)
{
    Run run;
    World world(byHand);
    for (int t = 0; t < kWarmUpTicks + kTicks; ++t) {
        const std::size_t before = countedAllocations();
        const auto start = std::chrono::steady_clock::now();
        const bool turnedOver = world.tick(t);
        const double took = secondsSince(start);
        const std::size_t allocated = countedAllocations() - before;
        if (t < kWarmUpTicks)
            continue;
        run.seconds += took;
        if (!turnedOver) {
            run.steadyAllocations += allocated;
            ++run.steadyTicks;
        }
    }
    run.shown = world.shownText();
    return run;
}

void BM_BindingsAndLights(benchmark::State& state)
{
    Run objects;
    Run byHand;
    for (auto _ : state) {
        objects = runWorld(false);
        byHand = runWorld(true);
        state.SetIterationTime(objects.seconds);
    }
    if (objects.shown != byHand.shown)
        state.SkipWithError("the bindings and the hand-written frame show different texts");
    state.counters["ms_per_tick"] = objects.seconds * 1e3 / kTicks;
    state.counters["baseline_ms_per_tick"] = byHand.seconds * 1e3 / kTicks;
    state.counters["ratio_to_baseline"] = byHand.seconds > 0.0 ? objects.seconds / byHand.seconds : 0.0;
    state.counters["allocations_per_steady_tick"] =
        objects.steadyTicks ? double(objects.steadyAllocations) / double(objects.steadyTicks) : 0.0;
}

} // namespace

BENCHMARK(BM_BindingsAndLights)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
