// The characters' controller step: 200 characters walking and falling onto a flat ground for
// 600 ticks, each tick a motor step and a walk move per character, timed per character-tick.
// Baseline in the same run: 200 capsules of the same size moved through the physics layer's
// controllers alone, with the same two moves per tick. A steady tick of the characters must
// allocate nothing.
#include "allocation/CountingNew.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFilter.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxController.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kCharacters = 200;
constexpr int kTicks = 600;
constexpr int kWarmUpTicks = 60;
constexpr float kDt = 1.0f / 60.0f;
constexpr float kWalk = 3.0f * kDt;

// A frame clock stepped by hand, so that the characters' frame delta is one tick.
class HandClock final : public TimerClock
{
public:
    HandClock() { runState().gameTimer = &m_timer; }
    ~HandClock() override { runState().gameTimer = nullptr; }
    void advance()
    {
        m_now += 16667;
        m_timer.update();
    }
    std::int64_t counter() const override { return m_now; }
    std::int64_t frequency() const override { return 1000000; }

private:
    std::int64_t m_now = 1;
    Timer m_timer{0.0f, L"BenchFrame", *this};
};

class BenchCharacter : public CharacterObject
{
public:
    BenchCharacter(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager) : CharacterObject(parent, manager)
    {
        m_controllerExtents = irr::core::vector3df(1, 2, 1);
    }
};

irr::core::vector3df startOf(int i) { return {float(i % 20) * 3.0f - 30.0f, 1.5f, float(i / 20) * 3.0f - 15.0f}; }
// The walk of character i at tick t: a square, a quarter every 100 ticks.
irr::core::vector3df walkOf(int i, int t)
{
    const int quarter = (t / 100 + i) % 4;
    const float dx[] = {1, 0, -1, 0};
    const float dz[] = {0, 1, 0, -1};
    return {dx[quarter] * kWalk, 0.0f, dz[quarter] * kWalk};
}

// The null device, physics manager and flat ground both runs share the set-up of.
struct World
{
    World()
    {
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_NULL;
        p.LoggingLevel = irr::ELL_NONE;
        device = irr::createDeviceEx(p);
        physics = std::make_unique<PhysicsManager>();
        physics->setDispatcherThreads(0);
        physics->init();
        setObjectPhysicsManager(physics.get());
        registerPhysicsTypes(physics.get());
        runState().runtimeActive = true;
        irr::io::IAttributes* a = device->getFileSystem()->createEmptyAttributes(device->getVideoDriver());
        a->addEnum("PhysicsState", "Static", physicsStateLiterals);
        a->addVector3d("BoxExtents", irr::core::vector3df(400, 1, 400));
        a->addVector3d("Position", irr::core::vector3df(0, -0.5f, 0));
        auto* ground = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        ground->deserializeAttributes(a);
        ground->drop();
        a->drop();
    }
    ~World()
    {
        smgr()->getRootSceneNode()->removeAll();
        runState().runtimeActive = false;
        physics->shutdown();
        setObjectPhysicsManager(nullptr);
        physics.reset();
        device->drop();
    }
    irr::scene::ISceneManager* smgr() const { return device->getSceneManager(); }
    void step()
    {
        clock.advance();
        physics->accumulateStep(globalPhysicsStep);
        physics->beginSimulation();
        physics->fetchSimulation(true);
    }

    irr::IrrlichtDevice* device = nullptr;
    std::unique_ptr<PhysicsManager> physics;
    HandClock clock;
};

using Clock = std::chrono::steady_clock;

void BM_UpdateCharacters(benchmark::State& state)
{
    double seconds = 0.0;
    std::size_t steadyAllocations = 0;
    for (auto _ : state) {
        World world;
        std::vector<CharacterObject*> characters;
        for (int i = 0; i < kCharacters; ++i) {
            auto* c = new BenchCharacter(world.smgr()->getRootSceneNode(), world.smgr());
            irr::io::IAttributes* a = world.device->getFileSystem()->createEmptyAttributes(nullptr);
            a->addVector3d("Position", startOf(i));
            c->deserializeAttributes(a);
            a->drop();
            c->drop();
            characters.push_back(c);
        }
        for (int t = 0; t < kTicks; ++t) {
            const std::size_t before = countedAllocations();
            const auto start = Clock::now();
            for (int i = 0; i < kCharacters; ++i) {
                CharacterObject* c = characters[i];
                irr::core::vector3df up = c->getUpDirection();
                c->motorStep(up, true);
                irr::core::vector3df walk = walkOf(i, t);
                c->motorMove(walk, 0);
            }
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            if (t >= kWarmUpTicks)
                steadyAllocations += countedAllocations() - before;
            world.step();
        }
    }
    state.SetIterationTime(seconds / double(state.iterations()));
    state.counters["per_character_tick_us"] = seconds * 1e6 / double(state.iterations() * kCharacters * kTicks);
    state.counters["steady_allocations"] = double(steadyAllocations);
}

// The same capsules moved by the layer's controllers alone: a vertical move and a walk move.
void BM_ControllersAlone(benchmark::State& state)
{
    double seconds = 0.0;
    std::size_t steadyAllocations = 0;
    for (auto _ : state) {
        World world;
        std::vector<px::PxController*> controllers;
        for (int i = 0; i < kCharacters; ++i)
            controllers.push_back(world.physics->createController(nullptr, startOf(i), {1, 2, 1}, 1));
        std::vector<float> fall(kCharacters, 0.0f);
        for (int t = 0; t < kTicks; ++t) {
            const std::size_t before = countedAllocations();
            const auto start = Clock::now();
            for (int i = 0; i < kCharacters; ++i) {
                px::PxController* c = controllers[i];
                const px::PxFilterData words(1, 0, 0, 0);
                px::PxControllerFilters filters(&words, &getDefaultQueryFilter(), &getPhysicsFilterCallback());
                fall[i] = fall[i] > 0.0f ? fall[i] + 55.0f * kDt * kDt : 0.05f;
                const px::PxControllerCollisionFlags down =
                    c->move(px::PxVec3(0, -fall[i], 0), 1e-5f, kDt, filters);
                if (down.isSet(px::PxControllerCollisionFlag::eCOLLISION_DOWN))
                    fall[i] = 0.0f;
                c->move(convertVec3(walkOf(i, t)), 1e-5f, kDt, filters);
            }
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            if (t >= kWarmUpTicks)
                steadyAllocations += countedAllocations() - before;
            world.step();
        }
    }
    state.SetIterationTime(seconds / double(state.iterations()));
    state.counters["per_character_tick_us"] = seconds * 1e6 / double(state.iterations() * kCharacters * kTicks);
    state.counters["steady_allocations"] = double(steadyAllocations);
}

BENCHMARK(BM_ControllersAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UpdateCharacters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
