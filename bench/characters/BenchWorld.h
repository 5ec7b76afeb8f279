#pragma once
// What the character benchmarks share: a frame clock stepped by hand, and the null device with
// a single-threaded physics manager in a running game.
#include "core/RunState.h"
#include "core/Timer.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"

#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <cstdint>
#include <memory>

// One 60 Hz tick per advance, so that the characters' frame delta is one tick whatever the
// machine's speed.

class HandClock final : public TimerClock
{
public:
    HandClock() { runState().gameTimer = &m_timer; }
    ~HandClock() override { runState().gameTimer = nullptr; }
    HandClock(const HandClock&) = delete;
    HandClock& operator=(const HandClock&) = delete;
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

// The null device and the physics manager, stepped on this thread, with the game running.
// Derived worlds add their services and objects; the scene goes before the physics.
struct BenchPhysicsWorld
{
    BenchPhysicsWorld()
    {
        irr::SIrrlichtCreationParameters p;
        p.DriverType = irr::video::EDT_NULL;
        p.LoggingLevel = irr::ELL_NONE;
        device = irr::createDeviceEx(p);
        physics = std::make_unique<PhysicsManager>();
        physics->setDispatcherThreads(0);
        physics->init();
        setObjectPhysicsManager(physics.get());
        runState().runtimeActive = true;
    }
    ~BenchPhysicsWorld()
    {
        smgr()->getRootSceneNode()->removeAll();
        runState().runtimeActive = false;
        physics->shutdown();
        setObjectPhysicsManager(nullptr);
        physics.reset();
        device->drop();
    }
    BenchPhysicsWorld(const BenchPhysicsWorld&) = delete;
    BenchPhysicsWorld& operator=(const BenchPhysicsWorld&) = delete;
    irr::scene::ISceneManager* smgr() const { return device->getSceneManager(); }

    irr::IrrlichtDevice* device = nullptr;
    std::unique_ptr<PhysicsManager> physics;
};
