// 1,000 objects each slid and turned by its own trigger action over 600 ticks, against a plain
// loop that eases and sets the same poses itself. Reports the time per action and tick of both,
// their ratio, and the allocations of a steady tick.
#include "../../tests/common/FrameClock.h"
#include "CountingNew.h"

#include "animators/Easing.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "objects/MoveObjectAction.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerEventInfo.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>
#include <quaternion.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr int kMoves = 1000;
constexpr int kTicks = 600;
// 600 ticks of 1/60 s add up to 10 s, which stays under the 11 s duration below.
constexpr float kTick = 1.0f / 60.0f;
// Long enough that every move runs through all the ticks.
constexpr float kDuration = 11.0f;

// Holds one scene that both measurements use: the actions move the nodes first, then tickPlain
// sets the same nodes itself. The scene owns the nodes, the world owns the actions.
class MoveWorld
{
public:
    MoveWorld()
    {
        sceneServices() = SceneServices();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(params);
        (new SceneObjectFactory(m_device->getSceneManager()))->drop();
        setGameDevice(m_device);
        registerMoveObjectAction();
        // The hook captures this, so the world must stay at one address, and the destructor resets
        // the services before m_registry goes away.
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        scene::ISceneManager* smgr = m_device->getSceneManager();
        m_owner = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
        m_owner->drop();
        for (int i = 0; i < kMoves; ++i) {
            // Ids run from 1 to 1000, and fireAll names its targets by the same 1 + i.
            auto* node = new SceneObject(smgr->getRootSceneNode(), smgr, 1 + i);
            node->drop();
            // Rows of 40: object 85 starts at x 5 and z 2. The start and target formulas are
            // repeated in fireAll and tickPlain and have to change together.
            node->setPosition(core::vector3df(float(i % 40), 0.f, float(i / 40)));
            node->updateAbsolutePosition();
            m_nodes.push_back(node);
        }
        // Comes after the loop, because the registry has to see the finished set of nodes.
        m_registry.rebuildIds(smgr->getRootSceneNode());
    }
    ~MoveWorld()
    {
        // The actions were created with m_owner as their owner, so they go while it and the target
        // nodes still exist.
        m_actions.clear();
        m_device->getSceneManager()->clear();
        sceneServices() = SceneServices();
        setGameDevice(nullptr);
        m_device->drop();
    }

    // Meant to be called once per world: a second call would append another 1,000 actions for the
    // same objects.
    void fireAll()
    {
        for (int i = 0; i < kMoves; ++i) {
            AttributeSet* a = createAttributeSet();
            a->addString("ObjectIDs", std::to_string(1 + i).c_str());
            a->addString("MoveMode", "Manual");
            a->addVector3d("TargetPosition", core::vector3df(float(i % 40), 8.f, float(i / 40) + 5.f));
            a->addVector3d("TargetRotation", core::vector3df(0.f, 90.f, 0.f));
            a->addFloat("MoveDuration", kDuration);
            a->addString("EaseCurve", "Sine");
            m_actions.emplace_back(createAction(AT_MOVE_OBJECT, m_owner));
            m_actions.back()->deserializeAttributes(a, nullptr);
            a->drop();
        }
        // The actions start under a frame delta of zero, so the first time step they are given is
        // the one tickActions sets.
        m_clock.setFrameDelta(0.f);
        TriggerEventInfo event;
        for (auto& action : m_actions)
            action->execute(event);
    }
    // One tick of every action, timed, with its allocations counted.
    double tickActions(std::size_t& allocations)
    {
        m_clock.setFrameDelta(kTick);
        const std::size_t before = countedAllocations();
        const auto start = std::chrono::steady_clock::now();
        for (auto& action : m_actions)
            action->update();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations = countedAllocations() - before;
        return seconds;
    }
    // The same poses set by a plain loop: ease, lerp, slerp, set.
    double tickPlain(float elapsed)
    {
        const auto start = std::chrono::steady_clock::now();
        // The elapsed share runs from 1/660 in the first tick to 10/11 in the last, so the easing
        // never gets its end value of 1 as input.
        const float e = applyEasing(elapsed / kDuration, 0, 11);
        const core::quaternion from(0.f, 0.f, 0.f);
        // The quaternion takes radians while setRotation takes degrees, hence the conversion here
        // and the reverse one after toEuler.
        const core::quaternion to(core::vector3df(0.f, 90.f, 0.f) * core::DEGTORAD);
        for (int i = 0; i < kMoves; ++i) {
            SceneObject* node = m_nodes[static_cast<std::size_t>(i)];
            // Both ends are worked out from the index and not read from the node, so each pose
            // depends on the elapsed time alone and no error builds up over the ticks.
            const core::vector3df a(float(i % 40), 0.f, float(i / 40));
            const core::vector3df b(float(i % 40), 8.f, float(i / 40) + 5.f);
            core::quaternion q;
            q.slerp(from, to, e, 0.05f);
            core::vector3df euler;
            q.toEuler(euler);
            node->setRotation(euler * core::RADTODEG);
            // With e at 0.5, object 0 lands halfway between (0, 0, 0) and (0, 8, 5), at (0, 4,
            // 2.5).
            node->setPosition(a * (1.f - e) + b * e);
            // setPosition and setRotation change only the relative transform; the absolute one,
            // which firstY reads, follows here.
            node->updateAbsolutePosition();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Object 0 starts at height 0 and heads for 8, so this value shows whether the moves really
    // took place.
    float firstY() const { return m_nodes.front()->getAbsolutePosition().Y; }

private:
    test::FrameClock m_clock;
    IrrlichtDevice* m_device = nullptr;
    ObjectRegistry m_registry;
    SceneObject* m_owner = nullptr;
    std::vector<SceneObject*> m_nodes;
    std::vector<std::unique_ptr<Action>> m_actions;
};

void BM_MoveObjects(benchmark::State& state)
{
    double actionSeconds = 0.0;
    double plainSeconds = 0.0;
    std::size_t steadyAllocations = 0;
    float reachedY = 0.f;
    // Pausing keeps setup and teardown out of the CPU time; the reported main time is the sum
    // handed to SetIterationTime.
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<MoveWorld>();
        world->fireAll();
        state.ResumeTiming();
        double round = 0.0;
        for (int t = 0; t < kTicks; ++t) {
            std::size_t allocations = 0;
            round += world->tickActions(allocations);
            // No ticks are skipped here: loading and starting the actions is over before the loop,
            // so the divisor is the full 600 ticks.
            steadyAllocations += allocations;
        }
        // Read before the plain loop, which overwrites the poses of the same nodes.
        reachedY = world->firstY();
        state.SetIterationTime(round);
        actionSeconds += round;
        // The count starts at t + 1 because the first action update has already advanced by one
        // tick, so both loops cover 1/60 s to 10 s.
        for (int t = 0; t < kTicks; ++t)
            plainSeconds += world->tickPlain(float(t + 1) * kTick);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    const double actionTicks = double(state.iterations()) * kMoves * kTicks;
    state.SetItemsProcessed(static_cast<int64_t>(actionTicks));
    state.counters["us_per_action_tick"] = actionSeconds * 1e6 / actionTicks;
    state.counters["us_per_plain_tick"] = plainSeconds * 1e6 / actionTicks;
    state.counters["ratio_to_plain"] = plainSeconds > 0.0 ? actionSeconds / plainSeconds : 0.0;
    state.counters["ms_per_tick"] = actionSeconds * 1e3 / (double(state.iterations()) * kTicks);
    state.counters["allocations_per_steady_tick"] = double(steadyAllocations) / (double(state.iterations()) * kTicks);
    state.counters["first_object_y"] = reachedY;
}

} // namespace

BENCHMARK(BM_MoveObjects)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
