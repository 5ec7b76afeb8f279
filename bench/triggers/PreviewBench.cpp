// 50 throw previews over a ground with a few walls, each aimed at its own target, sampled at
// every running tick; against the plain work of the same size: the ballistic samples and one
// raw ray cast per ten samples. Reports the time per preview tick and per preview, their ratio
// to the plain work, and the allocations of a steady tick.
#include "../../tests/common/FrameClock.h"
#include "CountingNew.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "gameplay/AddForceAction.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "scene/ObjectReference.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

constexpr int kPreviews = 50;
constexpr int kTicks = 200;

// Builds the physics scene, the targets and the triggers, then runs either the previews or the
// plain work on them. The required order is a preview tick, recordSampleCounts, then tickPlain,
// because the plain work is sized by what the previews drew.
class PreviewWorld
{
public:
    PreviewWorld()
    {
        sceneServices() = SceneServices();
        physicsServices() = PhysicsServices();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(params);
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(m_device);
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        // The manager is initialised before registerPhysicsTypes receives it, and both come before
        // the first PhysicsObject is made in staticBox.
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->setDispatcherThreads(0);
        m_physics->init();
        registerPhysicsTypes(m_physics.get());
        // tickPlain repeats this gravity as its own constant, so the two have to be changed
        // together.
        m_physics->setGravity(vector3df(0.f, -55.f, 0.f));
        registerTriggerTypes();
        registerAddForceAction();
        runState().runtimeActive = true;

        // The id ranges are kept apart: 1 for the ground, 2 to 5 for the walls, 100 to 149 for the
        // targets and 200 to 249 for the triggers. The second loop below finds its targets by id,
        // so an overlap could give it the wrong node.
        staticBox(vector3df(0.f, -1.f, 0.f), vector3df(400.f, 2.f, 400.f), 1);
        // A few walls across some of the throws.
        for (int w = 0; w < 4; ++w)
            staticBox(vector3df(-60.f + 40.f * float(w), 2.f, 6.f), vector3df(1.f, 6.f, 12.f), 2 + w);
        for (int i = 0; i < kPreviews; ++i) {
            // Launch points run along x from -100 to 96 in steps of 4. Previews 10, 20, 30 and 40
            // start at x -60, -20, 20 and 60, exactly in line with the four walls, whose centres
            // lie at z 6 between launch point and target.
            const vector3df from(-100.f + 4.f * float(i), 1.f, 0.f);
            auto* target = new SceneObject(root(), smgr(), 100 + i);
            target->drop();
            // The distance cycles through 10 to 14, so the throws are not all alike: preview 7
            // aims from (-72, 1, 0) at z 12.
            target->setPosition(from + vector3df(0.f, 0.f, 10.f + float(i % 5)));
            target->updateAbsolutePosition();
            auto* trigger = new TriggerObject(root(), smgr(), 200 + i);
            trigger->drop();
            trigger->setPosition(from);
            trigger->updateAbsolutePosition();
            m_triggers.push_back(trigger);
        }
        // The scene is filled in one loop and the actions are set up in a second, so the registry
        // already knows the targets when the actions load their references.
        m_registry.rebuildIds(root());
        for (int i = 0; i < kPreviews; ++i) {
            TriggerObject* trigger = m_triggers[static_cast<std::size_t>(i)];
            // Has to come first, since getAction below must return the action that takes the
            // attributes.
            trigger->setOnTriggerEvent(AT_ADD_FORCE);
            AttributeSet* a = createAttributeSet();
            ObjectReference target;
            target.setObject(static_cast<SceneObject*>(smgr()->getSceneNodeFromId(100 + i)));
            a->addString("ForceSource", "Target");
            a->addString("TargetID", target.getText());
            a->addVector3d("LinearForce", vector3df(0.f, 0.f, 30.f));
            // Turns on the preview that is measured. The benchmark never fires the triggers, so no
            // force is applied by them.
            a->addBool("VisualizeTrajectory", true);
            trigger->getAction()->deserializeAttributes(a, nullptr);
            a->drop();
        }
    }
    ~PreviewWorld()
    {
        runState().runtimeActive = false;
        // The nodes go while the physics manager is still alive, because the PhysicsObjects among
        // them were made against it. From here on the pointers in m_triggers are dangling.
        smgr()->getRootSceneNode()->removeAll();
        m_registry.clear();
        m_physics.reset();
        // Clears the global pointer to the manager, so that nothing built later finds the
        // destroyed one.
        setObjectPhysicsManager(nullptr);
        physicsServices() = PhysicsServices();
        sceneServices() = SceneServices();
        setGameDevice(nullptr);
        m_device->drop();
    }
    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    scene::ISceneNode* root() const { return smgr()->getRootSceneNode(); }

    // The scene keeps the box after the drop. The position goes in through the attributes together
    // with the state and extents, so a single deserialize call sets up the whole object.
    void staticBox(const vector3df& at, const vector3df& extents, s32 id)
    {
        auto* box = new PhysicsObject(root(), smgr(), id);
        box->drop();
        AttributeSet* a = createAttributeSet();
        a->addString("PhysicsState", "Static");
        a->addVector3d("BoxExtents", extents);
        a->addVector3d("Position", at);
        box->deserializeAttributes(a);
        a->drop();
    }
    // Advances the physics by one fixed step, in the order accumulate, begin, fetch. The benchmark
    // calls it once, before the first preview tick, and not between the timed ticks.
    void step()
    {
        m_physics->accumulateStep(globalPhysicsStep);
        m_physics->beginSimulation();
        m_physics->fetchSimulation(true);
    }
    // One running tick of every preview, timed, with its allocations counted.
    double tickPreviews(std::size_t& allocations)
    {
        m_clock.setFrameDelta(globalPhysicsStep);
        const std::size_t before = countedAllocations();
        const auto start = std::chrono::steady_clock::now();
        // Firing this event is the whole measured work: the previews do their sampling and ray
        // casts as its listeners.
        runState().runningTick.fire();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations = countedAllocations() - before;
        return seconds;
    }
    // The samples each preview drew in its last tick.
    void recordSampleCounts()
    {
        // Refilled from scratch in the order of m_triggers, because tickPlain uses the same index
        // for launch point and count. An action of another type adds a 0 instead of being skipped,
        // which keeps the indices lined up.
        m_samples.clear();
        for (TriggerObject* trigger : m_triggers) {
            auto* action = dynamic_cast<AddForceAction*>(trigger->getAction());
            m_samples.push_back(action ? static_cast<int>(action->getPreviewPoints().size()) : 0);
        }
    }
    // The same amount of plain work: as many ballistic samples as each preview drew, one raw
    // cast per ten of them and one for the end.
    double tickPlain()
    {
        const vector3df g(0.f, -55.f, 0.f);
        // One sample spans two physics steps.
        const float h = globalPhysicsStep, dt = 2.f * h;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kPreviews; ++i) {
            vector3df pos(-100.f + 4.f * float(i), 1.f, 0.f);
            const vector3df v(0.f, 12.f, 20.f);
            vector3df chordStart = pos;
            float t = 0.f;
            // m_samples must hold an entry for each preview, so recordSampleCounts has to have run
            // before this.
            const int samples = m_samples[static_cast<std::size_t>(i)];
            // The launch point counts as sample 0, so N samples take N - 1 steps. With 0 or 1
            // samples the loop does nothing and only the final cast below remains.
            for (int s = 1; s < samples; ++s) {
                // Uses the velocity at the start of the interval plus half the gravity term, which
                // is exact under constant gravity. Two steps add g times (0.5 + 1.5) dt², the same
                // as one step of twice the length, so the step size adds no drift.
                pos += g * (0.5f * dt * dt) + (v + g * t) * dt;
                t += dt;
                // With 35 samples the casts fall at 10, 20 and 30, and the one after the loop
                // makes four.
                if (s % 10 == 0) {
                    px::PxRaycastHit hit;
                    const vector3df chord = pos - chordStart;
                    m_hits += m_physics->raycastFiltered(chordStart, chord, chord.getLength(), px::PxQueryFlags(3), hit)
                                  ? 1
                                  : 0;
                    // The next chord starts where this one ended, so the casts follow the arc
                    // without gaps.
                    chordStart = pos;
                }
            }
            px::PxRaycastHit hit;
            // The cast for the end starts from a fixed point above and behind the launch line and
            // is directed at the last position, so it also runs for a preview without samples.
            m_hits += m_physics->raycastFiltered(vector3df(0.f, 20.f, -30.f), pos - vector3df(0.f, 20.f, -30.f), 1000.f,
                                                 px::PxQueryFlags(3), hit)
                          ? 1
                          : 0;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Counts the previews that report a hit in their latest tick, a sign that the ray casts really
    // met the scene.
    int hitPreviews() const
    {
        int hits = 0;
        for (TriggerObject* trigger : m_triggers)
            if (auto* action = dynamic_cast<AddForceAction*>(trigger->getAction()))
                hits += action->getPreviewHit() ? 1 : 0;
        return hits;
    }

private:
    test::FrameClock m_clock;
    IrrlichtDevice* m_device = nullptr;
    ObjectRegistry m_registry;
    std::unique_ptr<PhysicsManager> m_physics;
    std::vector<TriggerObject*> m_triggers;
    std::vector<int> m_samples;
    int m_hits = 0;
};

void BM_TrajectoryPreview(benchmark::State& state)
{
    double previewSeconds = 0.0;
    double plainSeconds = 0.0;
    std::size_t steadyAllocations = 0;
    int ended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<PreviewWorld>();
        world->step();
        std::size_t warmUp = 0;
        // Its time and allocations go into values that are not reported.
        world->tickPreviews(warmUp); // the lines and caches are made in the first tick
        state.ResumeTiming();
        double round = 0.0;
        for (int t = 0; t < kTicks; ++t) {
            std::size_t allocations = 0;
            round += world->tickPreviews(allocations);
            steadyAllocations += allocations;
        }
        state.SetIterationTime(round);
        previewSeconds += round;
        // Overwritten and not summed, so the counter shows the last iteration. It is read, like
        // the sample counts, after the last preview tick.
        ended = world->hitPreviews();
        world->recordSampleCounts();
        for (int t = 0; t < kTicks; ++t)
            plainSeconds += world->tickPlain();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    // Ticks are counted for the whole group of 50: 0.1 s over 200 ticks reads as 500 us per tick
    // and 10 us per preview.
    const double ticks = double(state.iterations()) * kTicks;
    state.SetItemsProcessed(static_cast<int64_t>(ticks * kPreviews));
    state.counters["us_per_preview_tick"] = previewSeconds * 1e6 / ticks;
    state.counters["us_per_preview"] = previewSeconds * 1e6 / (ticks * kPreviews);
    state.counters["us_per_plain_tick"] = plainSeconds * 1e6 / ticks;
    state.counters["ratio_to_plain"] = plainSeconds > 0.0 ? previewSeconds / plainSeconds : 0.0;
    state.counters["allocations_per_steady_tick"] = double(steadyAllocations) / ticks;
    state.counters["previews_ended_on_something"] = ended;
}

} // namespace

BENCHMARK(BM_TrajectoryPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
