// Attribute conditions in bulk: 1,000 polling "On Object Attribute" triggers (each compares the
// position of ten of 300 objects with a vector) and 1,000 tag-watching ones (each watches one of
// ten tags on ten objects, half for additions, half for removals), with 100 tag changes and 30
// moves per tick for 300 ticks. Reports the time of the triggers' pass and the tag changes per
// trigger and tick, the allocations of a steady tick, and the ratio against a baseline: the
// same comparisons and watch-list look-ups done by plain loops over the objects in this run.
#include "../../tests/common/FrameClock.h"
#include "CountingNew.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "scene/VariableObject.h"
#include "triggers/Action.h"
#include "triggers/AttributeCondition.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerServices.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr int kObjects = 300;
constexpr int kPollingTriggers = 1000;
constexpr int kWatchingTriggers = 1000;
constexpr int kTags = 10;
constexpr int kObjectsPerTrigger = 10;
constexpr int kTagChangesPerTick = 100;
constexpr int kMovesPerTick = 30;
constexpr int kTicks = 300;
// By then every object has held each tag and every watcher has fired: the lists have their room.
constexpr int kSteadyFrom = 50;
// The object at index i has the id 1000 + i, up to 1299, which stays clear of the triggers from
// 5000 and 7000 and the variable at 9000.
constexpr s32 kFirstObjectId = 1000;
// This must match the "5, 0, 0" given to the polling triggers, or the baseline would compare
// against something else.
const core::vector3df kCompareVector(5.f, 0.f, 0.f);

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first of the ten objects a trigger names.
int firstObjectOf(int trigger) { return (trigger * 7) % (kObjects - kObjectsPerTrigger); }

// A world is a null device with its scene, plus the process-wide services, run state and game
// device that its constructor sets and its destructor resets. Two must therefore not overlap.
// After build(), a world is driven either by tick() or by baselineTick(), with t counting up from
// 0.
class World
{
public:
    World()
    {
        // Both service tables start from their defaults, so no hook set earlier carries over into
        // this world.
        sceneServices() = SceneServices();
        triggerServices() = TriggerServices();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(params);
        (new SceneObjectFactory(m_device->getSceneManager()))->drop();
        setGameDevice(m_device);
        registerTriggerTypes();
        runState().runtimeActive = true;
        // The lambda captures this world, so the destructor must replace the table before the
        // registry goes away.
        sceneServices().getLevelRegistry = [this] { return &m_registry; };
        // These hooks connect the scene's tag notices to the conditions that watch tags.
        sceneServices().notifyTagAdded = &Condition::notifyTagAdded;
        sceneServices().notifyTagRemoved = &Condition::notifyTagRemoved;
        resetTriggerUpdateCounter();
        // Objects and triggers get separate parents so that tick() can animate the triggers'
        // folder alone. The root node keeps both folders alive after the drop.
        for (scene::ISceneNode** folder : {&m_objects, &m_logic}) {
            *folder = new SceneObject(smgr()->getRootSceneNode(), smgr(), -1);
            (*folder)->drop();
        }
        // The ids are looked up once here, so that the measured ticks handle numbers and not
        // names.
        for (int k = 0; k < kTags; ++k)
            m_tagIds[k] = getTagId(("Mark" + std::to_string(k)).c_str());
    }
    ~World()
    {
        // The scene is emptied while the services, the registry and the device still exist, since
        // nodes may use them as they are destroyed. The device goes last.
        smgr()->clear();
        runState().runtimeActive = false;
        sceneServices() = SceneServices();
        setGameDevice(nullptr);
        m_device->drop();
    }
    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }

    // Triggers keep a pointer to their counter through the event handler. The counters are members
    // of the world, and the destructor clears the scene before its members are destroyed, so they
    // outlive the triggers.
    struct Counter
    {
        void hit() { ++count; }
        long count = 0;
    };
    void addTrigger(s32 id, Counter* counter, const std::vector<std::pair<const char*, std::string>>& settings)
    {
        auto* trigger = new TriggerObject(m_logic, smgr(), id);
        trigger->drop();
        // The condition and action types are chosen first, because the attributes below are read
        // into the objects that getAction() and getCondition() return.
        trigger->setTriggerCondition(CT_OBJECT_ATTRIBUTE);
        // Work for the trigger that stays the same size (a growing count's text would allocate
        // as it gains digits); the firings are counted through the trigger's event.
        trigger->setOnTriggerEvent(AT_CHANGE_VARIABLE);
        trigger->fired.addHandler(counter, &Counter::hit);
        AttributeSet* a = createAttributeSet();
        a->addString("ObjectIDs", "9000");
        a->addString("VariableAction", "Set");
        a->addString("VariableValue", "1");
        trigger->getAction()->deserializeAttributes(a, nullptr);
        // The same set is used for both reads, so the action's names are cleared before the
        // condition's settings go in.
        a->clear();
        for (const auto& [name, value] : settings)
            a->addString(name, value.c_str());
        trigger->getCondition()->deserializeAttributes(a, nullptr);
        a->drop();
    }
    // Without triggers this still makes the same objects and the same watcher list, which gives
    // the baseline an identical starting state.
    void build(bool withTriggers)
    {
        (new VariableObject(m_logic, smgr(), 9000))->drop();
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new SceneObject(m_objects, smgr(), kFirstObjectId + i);
            object->drop();
            // Odd objects start at x 8 and even ones at x 3, either side of the compared 5, so
            // each run of ten neighbours starts with five that pass.
            object->setPosition(core::vector3df(i % 2 ? 8.f : 3.f, 0.f, 0.f));
            m_objectList.push_back(object);
        }
        // Watcher 13 waits for the removal of tag index 3 on objects 91 to 100, as 13 * 7 % 290 =
        // 91. Since 10 is even, i % 2 and i % 10 agree in parity: additions are watched for even
        // tag indexes and removals for odd ones.
        for (int i = 0; i < kWatchingTriggers; ++i)
            m_watchers.push_back({i % 2 == 0, m_tagIds[i % kTags], firstObjectOf(i)});
        if (withTriggers)
            addTriggers();
        // The ids are collected last, once the objects, the variable and any triggers are in the
        // scene for the registry to find.
        m_registry.rebuildIds(smgr()->getRootSceneNode());
    }
    void addTriggers()
    {
        for (int i = 0; i < kPollingTriggers; ++i) {
            // Polling trigger 3 starts at 1000 + 21 and gets the range "1021~1030", both ends
            // included. The start index is at most 289, so a range cannot run past the last
            // object.
            const int first = kFirstObjectId + firstObjectOf(i);
            addTrigger(
                5000 + i, &m_pollFirings,
                {{"AttributeAction", "Is Condition"},
                 {"CompareObjectIDs", std::to_string(first) + "~" + std::to_string(first + kObjectsPerTrigger - 1)},
                 {"CompareAction", "Greater Than"},
                 {"CompareAttributeName", "Position"},
                 {"CompareAttributeType", "vector3d"},
                 {"CompareAttributeValue", "5, 0, 0"}});
        }
        // These settings must mirror the entries of m_watchers: the same tag and range for each i,
        // with "Contains" standing for an addition and "Does Not Contain" for a removal.
        for (int i = 0; i < kWatchingTriggers; ++i) {
            const int first = kFirstObjectId + firstObjectOf(i);
            addTrigger(
                7000 + i, &m_watchFirings,
                {{"AttributeAction", "On Condition"},
                 {"CompareObjectIDs", std::to_string(first) + "~" + std::to_string(first + kObjectsPerTrigger - 1)},
                 {"ApplyEventPerObject", "true"},
                 {"CompareAction", i % 2 ? "Does Not Contain" : "Contains"},
                 {"CompareAttributeName", "Tags"},
                 {"CompareAttributeType", "string"},
                 {"CompareAttributeValue", "Mark" + std::to_string(i % kTags)}});
        }
    }

    // The tag changes and moves of a tick, as the game makes them on the objects.
    void changeObjects(int tick)
    {
        // A step of 3 over 100 changes stays within 300, so each change in a tick meets a
        // different object. At tick 2, j = 5 gives object 74 + 15 = 89 and tag index 7.
        for (int j = 0; j < kTagChangesPerTick; ++j) {
            SceneObject* object = m_objectList[(tick * 37 + j * 3) % kObjects];
            const s32 tag = m_tagIds[(tick + j) % kTags];
            // Each visit flips the tag. The notice follows the change, so a condition that looks
            // at the object while handling it sees the new state.
            if (object->hasTag(tag)) {
                object->removeTagId(tag);
                object->onTagRemoved(tag);
            } else {
                object->appendTagId(tag);
                object->onTagAdded(tag);
            }
        }
        for (int j = 0; j < kMovesPerTick; ++j) {
            SceneObject* object = m_objectList[(tick * 11 + j * 7) % kObjects];
            // Each move takes the object across the compared length, from 3 to 8 or back, so the
            // polled answers keep changing.
            const f32 x = object->getPosition().X > 5.f ? 3.f : 8.f;
            object->setPosition(core::vector3df(x, 0.f, 0.f));
        }
    }
    // One tick of the triggers: the object changes with their notifications, then the pass.
    double tick(int t, std::size_t& allocations)
    {
        // The frame time and the update counter are advanced before the measurement starts.
        m_clock.setFrameDelta(1.f / 60.f);
        countTriggerRunningUpdate();
        const std::size_t before = countedAllocations();
        const auto start = std::chrono::steady_clock::now();
        // The changes are inside the timed stretch because the watching triggers are notified
        // during them, not only in the pass that follows.
        changeObjects(t);
        m_logic->OnAnimate(runState().getTimeMs());
        const double seconds = secondsSince(start);
        allocations = countedAllocations() - before;
        return seconds;
    }

    // The same work by plain loops: each polling trigger's ten comparisons, and for each tag
    // change the watchers of the list whose tag and objects it concerns.
    double baselineTick(int t)
    {
        // The index and tag formulas repeat those of changeObjects(), so the same t touches the
        // same objects in the same order. A change to one has to be made in the other.
        const auto start = std::chrono::steady_clock::now();
        for (int j = 0; j < kTagChangesPerTick; ++j) {
            const int index = (t * 37 + j * 3) % kObjects;
            SceneObject* object = m_objectList[index];
            const s32 tag = m_tagIds[(t + j) % kTags];
            // The direction is read before the tag is flipped; afterwards hasTag() would give the
            // opposite answer.
            const bool added = !object->hasTag(tag);
            if (added)
                object->appendTagId(tag);
            else
                object->removeTagId(tag);
            // In place of a notice, each change scans all 1,000 watchers, which makes 100,000
            // checks a tick.
            for (const Watcher& w : m_watchers)
                if (w.added == added && w.tag == tag && index >= w.first && index < w.first + kObjectsPerTrigger)
                    m_baselineHits += object->hasTag(tag) == added ? 1 : 0;
        }
        for (int j = 0; j < kMovesPerTick; ++j) {
            SceneObject* object = m_objectList[(t * 11 + j * 7) % kObjects];
            const f32 x = object->getPosition().X > 5.f ? 3.f : 8.f;
            object->setPosition(core::vector3df(x, 0.f, 0.f));
        }
        const f32 compareLength = kCompareVector.getLengthSQ();
        for (int i = 0; i < kPollingTriggers; ++i) {
            bool met = false;
            const int first = firstObjectOf(i);
            for (int k = first; k < first + kObjectsPerTrigger; ++k) {
                const core::vector3df& p = m_objectList[k]->getPosition();
                // Greater means at least as long and not equal to the vector: x 8 gives 64 against
                // 25 and passes, x 3 gives 9 and fails. Having met on the right makes the
                // comparison run for all ten objects even after one has passed.
                met = (p.getLengthSQ() >= compareLength && !p.equals(kCompareVector, 1e-6f)) || met;
            }
            m_baselineHits += met ? 1 : 0;
        }
        return secondsSince(start);
    }
    long pollFirings() const { return m_pollFirings.count; }
    long watchFirings() const { return m_watchFirings.count; }
    long baselineHits() const { return m_baselineHits; }

private:
    // The first field is an index into m_objectList, not an object id; the triggers add
    // kFirstObjectId to the same number.
    struct Watcher
    {
        bool added;
        s32 tag;
        int first;
    };

    test::FrameClock m_clock;
    IrrlichtDevice* m_device = nullptr;
    ObjectRegistry m_registry;
    scene::ISceneNode* m_objects = nullptr;
    scene::ISceneNode* m_logic = nullptr;
    Counter m_pollFirings;
    Counter m_watchFirings;
    std::vector<SceneObject*> m_objectList;
    std::vector<Watcher> m_watchers;
    std::array<s32, kTags> m_tagIds{};
    // Sums the watcher matches and the met polls, so that the baseline's loops have a result that
    // is used.
    long m_baselineHits = 0;
};

void BM_AttributeConditions(benchmark::State& state)
{
    double seconds = 0.0;
    double baseline = 0.0;
    std::size_t steadyAllocations = 0;
    long pollFirings = 0;
    long watchFirings = 0;
    for (auto _ : state) {
        // Building the world is left out of the library's own clocks; the iteration's time is the
        // sum set by hand below.
        state.PauseTiming();
        auto world = std::make_unique<World>();
        world->build(true);
        state.ResumeTiming();
        double round = 0.0;
        for (int t = 0; t < kTicks; ++t) {
            std::size_t allocations = 0;
            round += world->tick(t, allocations);
            // Ticks 50 to 299 count as steady, 250 in each iteration.
            if (t >= kSteadyFrom)
                steadyAllocations += allocations;
        }
        state.SetIterationTime(round);
        seconds += round;
        // The firings are assigned, not added up, so the counters show those of the last
        // iteration.
        pollFirings = world->pollFirings();
        watchFirings = world->watchFirings();
        state.PauseTiming();
        // The first world must be gone before the second is built: its destructor resets the
        // shared services and the game device, which would break a world already using them.
        world.reset();
        // The baseline on the same objects, without the triggers.
        auto plain = std::make_unique<World>();
        plain->build(false);
        // Starting again at tick 0 replays the same changes on the fresh objects.
        for (int t = 0; t < kTicks; ++t)
            baseline += plain->baselineTick(t);
        benchmark::DoNotOptimize(plain->baselineHits());
        plain.reset();
        state.ResumeTiming();
    }
    const double ticks = double(state.iterations()) * kTicks;
    // One iteration is 300 * 2,000 = 600,000 trigger ticks, so 0.6 s in total would read as one
    // microsecond each.
    const double triggerTicks = ticks * (kPollingTriggers + kWatchingTriggers);
    state.SetItemsProcessed(static_cast<int64_t>(triggerTicks));
    state.counters["us_per_trigger_tick"] = seconds * 1e6 / triggerTicks;
    state.counters["ms_per_tick"] = seconds * 1e3 / ticks;
    state.counters["baseline_ms_per_tick"] = baseline * 1e3 / ticks;
    // Both sums cover the same number of ticks, so they can be divided directly.
    state.counters["ratio_to_baseline"] = baseline > 0.0 ? seconds / baseline : 0.0;
    state.counters["allocations_per_steady_tick"] =
        double(steadyAllocations) / (double(state.iterations()) * (kTicks - kSteadyFrom));
    state.counters["polling_firings"] = double(pollFirings);
    state.counters["watch_firings"] = double(watchFirings);
}

} // namespace

// Manual time makes the printed figure the sum of the 300 ticks, without the set-up or the
// baseline.
BENCHMARK(BM_AttributeConditions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
