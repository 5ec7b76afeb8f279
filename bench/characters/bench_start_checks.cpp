// The behaviours' target-distance start tests: 100 characters, each with a behaviour that
// starts on a target tagged "Bait" within 5, among 300 such candidates that all stand out of
// range, so that every test walks every candidate. Run staggered (each behaviour tests in one
// of 12 ticks) and every frame, 600 ticks each, timed per tick. Baseline in the same run: the
// same distance tests over the same candidates in a plain loop, every character every tick.
// A steady tick of the start tests must allocate nothing.
#include "BenchWorld.h"
#include "allocation/CountingNew.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerSystem.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kCharacters = 100;
constexpr int kCandidates = 300;
constexpr int kTicks = 600;
constexpr int kWarmUpTicks = 24;
constexpr float kRange = 5.0f;

irr::core::vector3df characterAt(int i) { return {float(i % 10) * 40.0f, 0.0f, float(i / 10) * 40.0f}; }
// Candidates on a grid offset from the characters' by 20: never within range of one.
irr::core::vector3df candidateAt(int i) { return {float(i % 20) * 20.0f + 10.0f, 0.0f, float(i / 20) * 20.0f + 10.0f}; }

struct World : BenchPhysicsWorld
{
    World()
    {
        SceneServices& s = sceneServices();
        s.getLevelRegistry = [this] { return &registry; };
        s.addToTagList = [this](SceneObject* object, irr::s32 tag, SceneObject*) {
            registry.addToTagList(object, tag);
        };
        resetTriggerUpdateCounter();
        CharacterBehaviorObject::leaveStagger();
    }
    ~World()
    {
        smgr()->getRootSceneNode()->removeAll();
        CharacterBehaviorObject::leaveStagger();
        SceneServices& s = sceneServices();
        s.getLevelRegistry = nullptr;
        s.addToTagList = nullptr;
    }
    ObjectRegistry registry;
    HandClock clock;
};

using Clock = std::chrono::steady_clock;

// state.range(0): 1 tests every frame, 0 staggered.
void BM_StartChecks(benchmark::State& state)
{
    const bool everyFrame = state.range(0) != 0;
    double seconds = 0.0, baselineSeconds = 0.0;
    std::size_t steadyAllocations = 0;
    int started = 0;
    for (auto _ : state) {
        World world;
        irr::scene::ISceneNode* root = world.smgr()->getRootSceneNode();
        std::vector<SceneObject*> candidates;
        for (int i = 0; i < kCandidates; ++i) {
            auto* bait = new SceneObject(root, world.smgr(), -1);
            bait->setPosition(candidateAt(i));
            bait->updateAbsolutePosition();
            bait->setTags("Bait");
            bait->drop();
            candidates.push_back(bait);
        }
        std::vector<CharacterBehaviorObject*> behaviors;
        std::vector<CharacterObject*> characters;
        for (int i = 0; i < kCharacters; ++i) {
            auto* character = new CharacterObject(root, world.smgr(), -1);
            character->setPosition(characterAt(i));
            character->updateAbsolutePosition();
            character->drop();
            auto* behavior = new CharacterBehaviorObject(character, world.smgr(), -1);
            irr::io::IAttributes* a = world.device->getFileSystem()->createEmptyAttributes(nullptr);
            a->addString("Name", "Chase");
            a->addEnum("StartCondition", "TargetDistance", behaviorStartConditionLiterals);
            a->addString("Target1", "#Bait");
            a->addFloat("Target1Distance", kRange);
            a->addBool("CheckTargetEveryFrame", everyFrame);
            behavior->deserializeAttributes(a);
            a->drop();
            behavior->drop();
            characters.push_back(character);
            behaviors.push_back(behavior);
        }
        for (int t = 0; t < kTicks; ++t) {
            world.clock.advance();
            countTriggerRunningUpdate();
            const irr::u32 now = runState().getTimeMs();
            const std::size_t before = countedAllocations();
            const auto start = Clock::now();
            for (CharacterBehaviorObject* behavior : behaviors)
                behavior->OnAnimate(now);
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            if (t >= kWarmUpTicks)
                steadyAllocations += countedAllocations() - before;
            runState().runningTick.fire();

            // The plain loop: every character against every candidate.
            const auto baselineStart = Clock::now();
            int inRange = 0;
            for (CharacterObject* character : characters) {
                const irr::core::vector3df at = character->getAbsolutePosition();
                for (SceneObject* candidate : candidates)
                    inRange += candidate->getAbsolutePosition().getDistanceFromSQ(at) < kRange * kRange;
            }
            benchmark::DoNotOptimize(inRange);
            baselineSeconds += std::chrono::duration<double>(Clock::now() - baselineStart).count();
        }
        for (CharacterBehaviorObject* behavior : behaviors)
            started += behavior->isCurrent();
    }
    const double ticks = double(state.iterations()) * kTicks;
    state.SetIterationTime(seconds / double(state.iterations()));
    state.counters["per_tick_us"] = seconds * 1e6 / ticks;
    state.counters["plain_loop_per_tick_us"] = baselineSeconds * 1e6 / ticks;
    state.counters["ratio_to_plain_loop"] = baselineSeconds > 0.0 ? seconds / baselineSeconds : 0.0;
    state.counters["steady_allocations"] = double(steadyAllocations);
    // Nothing is in range: a behaviour that started would mean the tests went wrong.
    state.counters["started"] = double(started);
}

} // namespace

BENCHMARK(BM_StartChecks)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
