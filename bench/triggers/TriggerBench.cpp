// Presence conditions in bulk: 500 "On Object Inside" triggers with their physics boxes and
// 500 "On Object Distance" triggers over 300 physics balls falling onto a floor, for 600
// ticks. Reports the time of the triggers' pass per trigger and tick, and the allocations of a
// steady tick's trigger pass (once the balls are at rest).
#include "../../tests/common/FrameClock.h"
#include "CountingNew.h"
#include "common/NullPhysicsWorld.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using namespace irr;

namespace {

constexpr int kInsideTriggers = 500;
constexpr int kDistanceTriggers = 500;
constexpr int kBalls = 300;
constexpr int kTicks = 600;
// The balls have settled by then (they fall at most 20 m).
constexpr int kSteadyFrom = 300;

class World
{
public:
    World()
    {
        triggerServices() = TriggerServices();
        registerTriggerTypes();
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        resetTriggerUpdateCounter();
        // Two folders, so that the triggers' pass can be timed apart from the bodies'.
        for (scene::ISceneNode** folder : {&m_bodies, &m_logic}) {
            *folder = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
            (*folder)->drop();
        }
    }
    // The scene goes while the registry its objects leave still lives.
    ~World() { smgr()->clear(); }
    scene::ISceneManager* smgr() const { return m_world.smgr(); }

    void addBody(s32 id, const char* state, const core::vector3df& at, const core::vector3df& extents, bool ball)
    {
        auto* object = new PhysicsObject(m_bodies, smgr(), id);
        object->drop();
        AttributeSet* a = createAttributeSet();
        a->addEnum("PhysicsState", state, physicsStateLiterals);
        a->addEnum("BoundType", ball ? "Sphere" : "Box", boundTypeLiterals);
        a->addFloat("Radius", 0.4f);
        a->addVector3d("BoxExtents", extents);
        a->addVector3d("Position", at);
        object->deserializeAttributes(a);
        a->drop();
    }
    void addTrigger(s32 id, s32 condition, const core::vector3df& at, const c8* settings)
    {
        auto* trigger = new TriggerObject(m_logic, smgr(), id);
        trigger->drop();
        trigger->setPosition(at);
        trigger->setScale(core::vector3df(4.f, 4.f, 4.f));
        trigger->setTriggerCondition(condition);
        // Each firing counts itself in one variable; a trigger without work is never evaluated.
        trigger->setOnTriggerEvent(AT_CHANGE_VARIABLE);
        AttributeSet* a = createAttributeSet();
        a->addString("ObjectIDs", "9000");
        a->addString("VariableAction", "Add");
        a->addString("VariableValue", "1");
        trigger->getAction()->deserializeAttributes(a, nullptr);
        a->clear();
        // "Name=value;..." pairs of text attributes.
        const std::string text = settings;
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find(';', start), text.size());
            const std::string pair = text.substr(start, end - start);
            const size_t eq = pair.find('=');
            a->addString(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
            start = end + 1;
        }
        trigger->getCondition()->deserializeAttributes(a, nullptr);
        a->drop();
    }
    void build()
    {
        m_firings = new VariableObject(m_logic, smgr(), 9000);
        m_firings->drop();
        // A floor, the balls above a 40 x 25 m field, the triggers' boxes on the floor.
        addBody(1, "Static", core::vector3df(20.f, -1.f, 12.f), core::vector3df(200.f, 1.f, 200.f), false);
        for (int i = 0; i < kBalls; ++i)
            addBody(1000 + i, "Dynamic",
                    core::vector3df(float(i % 20) * 2.f + 0.5f, 2.f + float(i / 20), float((i / 20) % 15) * 1.7f),
                    core::vector3df(), true);
        for (int i = 0; i < kInsideTriggers; ++i)
            addTrigger(5000 + i, CT_OBJECT_INSIDE, core::vector3df(float(i % 25) * 1.6f, 0.5f, float(i / 25) * 1.3f),
                       i % 2 ? "ApplyEventPerObject=true" : "OnlyStatic=false");
        for (int i = 0; i < kDistanceTriggers; ++i) {
            // A centre ball and the next nine, some of which come to rest near it.
            const int first = 1000 + (i % kBalls) % (kBalls - 10) + 1;
            const std::string settings =
                "AttributeAction=Is Condition;CenterObjectIDs=" + std::to_string(1000 + i % kBalls)
                + ";CompareObjectIDs=" + std::to_string(first) + "~" + std::to_string(first + 9)
                + ";DistanceRangeEnd=3";
            addTrigger(7000 + i, CT_OBJECT_DISTANCE, core::vector3df(), settings.c_str());
        }
        m_registry.rebuildIds(smgr()->getRootSceneNode());
    }
    // One tick: the physics steps and the bodies' pass, then the triggers' pass, which is
    // timed and whose allocations are counted.
    double tick(std::size_t& allocations)
    {
        m_world.physics().accumulateStep(globalPhysicsStep);
        m_world.physics().beginSimulation();
        m_world.physics().fetchSimulation(true);
        m_clock.setFrameDelta(globalPhysicsStep);
        countTriggerRunningUpdate();
        m_bodies->OnAnimate(runState().getTimeMs());
        const std::size_t before = countedAllocations();
        const auto start = std::chrono::steady_clock::now();
        m_logic->OnAnimate(runState().getTimeMs());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations = countedAllocations() - before;
        return seconds;
    }
    float firings() const { return m_firings->getValue(); }
    // The triggers of a condition type whose condition is met.
    int metTriggers(s32 condition) const
    {
        int met = 0;
        for (scene::ISceneNode* child : m_logic->getChildren()) {
            auto* trigger = dynamic_cast<TriggerObject*>(child);
            if (trigger)
                met += trigger->getTriggerCondition() == condition && trigger->isConditionMet() ? 1 : 0;
        }
        return met;
    }

private:
    bench::NullPhysicsWorld m_world;
    test::FrameClock m_clock;
    ObjectRegistry m_registry;
    scene::ISceneNode* m_bodies = nullptr;
    scene::ISceneNode* m_logic = nullptr;
    VariableObject* m_firings = nullptr;
};

void BM_PresenceConditions(benchmark::State& state)
{
    double seconds = 0.0;
    std::size_t steadyAllocations = 0;
    int insideMet = 0;
    int distanceMet = 0;
    float firings = 0.f;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->build();
        state.ResumeTiming();
        double round = 0.0;
        for (int t = 0; t < kTicks; ++t) {
            std::size_t allocations = 0;
            round += world->tick(allocations);
            if (t >= kSteadyFrom)
                steadyAllocations += allocations;
        }
        state.SetIterationTime(round);
        seconds += round;
        insideMet = world->metTriggers(CT_OBJECT_INSIDE);
        distanceMet = world->metTriggers(CT_OBJECT_DISTANCE);
        firings = world->firings();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    const double triggerTicks = double(state.iterations()) * (kInsideTriggers + kDistanceTriggers) * kTicks;
    state.SetItemsProcessed(static_cast<int64_t>(triggerTicks));
    state.counters["us_per_trigger_tick"] = seconds * 1e6 / triggerTicks;
    state.counters["ms_per_tick"] = seconds * 1e3 / (double(state.iterations()) * kTicks);
    state.counters["allocations_per_steady_tick"] =
        double(steadyAllocations) / (double(state.iterations()) * (kTicks - kSteadyFrom));
    state.counters["inside_met_at_end"] = insideMet;
    state.counters["distance_met_at_end"] = distanceMet;
    state.counters["firings"] = firings;
}

} // namespace

BENCHMARK(BM_PresenceConditions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
