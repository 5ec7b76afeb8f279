// The characters' controller step: 200 characters walking and falling onto a flat ground for
// 600 ticks, each tick a motor step and a walk move per character, timed per character-tick.
// Baseline in the same run: 200 capsules of the same size moved through the physics layer's
// controllers alone, with the same two moves per tick. A steady tick of the characters must
// allocate nothing.
//
// Planning and steering: 100 characters on the navigation demo level seeking a moving bait,
// fleeing from it, wandering and following a leader, each tick the full character update
// (planner, mesh steering, avoidance of the others, turn, controller move), timed per
// character-tick. Baseline in the same run: the same agents on the same mesh through raw
// Detour (a path query to the same goal, six nearest neighbours in the obstacle-avoidance
// query with the same settings) and the layer's controllers alone for the move.
// Run from the repository root: the level is read from Content/.
#include "BenchWorld.h"
#include "allocation/CountingNew.h"
#include "characters/CharacterMotor.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterStateMachine.h"
#include "characters/CharacterStates.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "navigation/NavMeshObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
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

#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Both flat-ground runs and both planning runs share these tick counts. The 60 warm-up ticks are
// still timed; they are left out of the allocation counts alone, which so cover ticks 60 to 599.
constexpr int kCharacters = 200;
constexpr int kTicks = 600;
constexpr int kWarmUpTicks = 60;
constexpr float kDt = 1.0f / 60.0f;
// Distance of one tick's walk: 3 units a second over 1/60 s is 0.05 units. The moves are
// displacements, not speeds, so a changed kDt has to reach this value too.
constexpr float kWalk = 3.0f * kDt;

// Sets the protected extents to 1 x 2 x 1, the size BM_ControllersAlone passes to
// createController. The two runs compare like with like just as long as these stay equal.
class BenchCharacter : public CharacterObject
{
public:
    BenchCharacter(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager) : CharacterObject(parent, manager)
    {
        m_controllerExtents = irr::core::vector3df(1, 2, 1);
    }
};

// Twenty to a row, 3 units apart: character 25 is column 5 of row 1 and starts at (-15, 1.5, -12).
// The integer division i / 20 has to happen before the cast to float.
irr::core::vector3df startOf(int i) { return {float(i % 20) * 3.0f - 30.0f, 1.5f, float(i / 20) * 3.0f - 15.0f}; }
// The walk of character i at tick t: a square, a quarter every 100 ticks.
irr::core::vector3df walkOf(int i, int t)
{
    // Adding i starts neighbours on different sides of the square. Character 1 at tick 250 has (2
    // + 1) % 4 = 3 and walks towards -Z. A side is 100 x 0.05 = 5 units and a full square takes
    // 400 ticks, so a run ends halfway through the second one.
    const int quarter = (t / 100 + i) % 4;
    const float dx[] = {1, 0, -1, 0};
    const float dz[] = {0, 1, 0, -1};
    return {dx[quarter] * kWalk, 0.0f, dz[quarter] * kWalk};
}

// The null device, physics manager and flat ground both runs share the set-up of.
struct World : BenchPhysicsWorld
{
    // The base has already made the device and the physics manager, and the clock member is set up
    // before this body runs, so the ground is created in a complete world. After drop() the scene
    // root holds the ground's remaining reference.
    World()
    {
        registerPhysicsTypes(physics.get());
        irr::io::IAttributes* a = device->getFileSystem()->createEmptyAttributes(device->getVideoDriver());
        a->addEnum("PhysicsState", "Static", physicsStateLiterals);
        a->addVector3d("BoxExtents", irr::core::vector3df(400, 1, 400));
        a->addVector3d("Position", irr::core::vector3df(0, -0.5f, 0));
        auto* ground = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        ground->deserializeAttributes(a);
        ground->drop();
        a->drop();
    }
    // Called outside the timed part of a tick. The clock moves first, so that what follows sees
    // the new frame time, and fetchSimulation(true) waits for the results before the next tick's
    // moves begin.
    void step()
    {
        clock.advance();
        physics->accumulateStep(globalPhysicsStep);
        physics->beginSimulation();
        physics->fetchSimulation(true);
    }

    // As a member of the derived struct it is destroyed before the base destructor runs, so
    // runState().gameTimer is already null when the base removes the scene's nodes.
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
            // Gives up the creator's reference. The parent node keeps the character alive, so the
            // plain pointers in the vector stay good until the world is torn down at the end of
            // the iteration.
            c->drop();
            characters.push_back(c);
        }
        for (int t = 0; t < kTicks; ++t) {
            // The allocation count is read just outside the two clock readings, so it spans the
            // same work as the time while its own cost stays out of the measured seconds.
            const std::size_t before = countedAllocations();
            const auto start = Clock::now();
            for (int i = 0; i < kCharacters; ++i) {
                CharacterObject* c = characters[i];
                irr::core::vector3df up = c->getUpDirection();
                // The vertical step comes before the walk, the same order as the two controller
                // moves of the baseline. The walk is a displacement for this tick, already scaled
                // by kDt.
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
    // One iteration is 200 x 600 = 120,000 character-ticks, so 0.6 s of measured time would show
    // as 5 us. The allocations beside it are a total over the steady ticks, not a figure per tick.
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
        // How far each capsule drops in the coming tick, in units per tick; zero means that it
        // touched the ground in the last one.
        std::vector<float> fall(kCharacters, 0.0f);
        for (int t = 0; t < kTicks; ++t) {
            const std::size_t before = countedAllocations();
            const auto start = Clock::now();
            for (int i = 0; i < kCharacters; ++i) {
                px::PxController* c = controllers[i];
                // The filters take the address of these words, so they must outlive both moves
                // below.
                const px::PxFilterData words(1, 0, 0, 0);
                px::PxControllerFilters filters(&words, &getDefaultQueryFilter(), &getPhysicsFilterCallback());
                // A grounded capsule still probes 0.05 down, since without a downward move it
                // could not report the ground again. In the air the drop grows by 55 / 3600, about
                // 0.0153 a tick: 0.05, 0.0653, 0.0806, until the contact below resets it.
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

// ---- planning and steering on the navigation demo level ------------------------------------

constexpr int kPlanners = 100;
// The values go unchanged into the character's m_pathBehavior, so they must agree with the numbers
// the character code tests there. The raw Detour run uses them merely to tell its own cases apart.
constexpr irr::s32 kSeekBehavior = 4, kFollowBehavior = 6, kFleeBehavior = 7, kWanderBehavior = 10;

// A character whose targets the bench hands over directly.
class PlanningBenchCharacter : public CharacterObject
{
public:
    PlanningBenchCharacter(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager)
        : CharacterObject(parent, manager)
    {
        m_controllerExtents = irr::core::vector3df(1, 2, 1);
    }
    // Fills the protected fields a behaviour would otherwise set. The selector list is emptied
    // first, so a second call replaces the target, and a null target leaves it empty. setTargets
    // comes last, when the list is complete.
    void plan(irr::s32 behavior, SceneObject* target, SceneObject* navMesh)
    {
        m_pathBehavior = behavior;
        m_navMesh = SceneObjectHandle(navMesh);
        // One selector names the target, as a behaviour locked onto it would.
        targetSelectors().clear();
        if (target) {
            targetSelectors().emplace_back();
            targetSelectors().back().explicitObject = SceneObjectHandle(target);
            targetSelectors().back().StoppingDistance = 2.0f;
        }
        setTargets(&targetSelectors());
    }
};

// Where agent i starts: a 10 x 10 grid on the open ground east of the wall and north of the step.
irr::core::vector3df plannerStart(int i) { return {24.0f + 1.5f * float(i % 10), 1.2f, 24.0f + 1.5f * float(i / 10)}; }
// The bait circles the open ground.
irr::core::vector3df baitAt(int t)
{
    // At 0.01 radians a tick the 600 ticks cover 6 radians, just short of a full turn. On a radius
    // of 6 the bait moves 0.06 units a tick, faster than the 0.05 an agent makes at 3 units a
    // second, so it keeps moving away from its seekers.
    const float a = float(t) * 0.01f;
    return {30.0f + 6.0f * std::cos(a), 0.5f, 30.0f + 6.0f * std::sin(a)};
}
// Deals the four behaviours out in turn, 25 agents each. Index 0 has to stay a seeker: both
// planning runs use agent 0 as the leader, and a follower there would have itself as its goal.
irr::s32 behaviorOf(int i)
{
    static const irr::s32 kinds[] = {kSeekBehavior, kFleeBehavior, kWanderBehavior, kFollowBehavior};
    return kinds[i % 4];
}

// The demo level loaded in play, as the game loads it.
struct NavWorld : BenchPhysicsWorld
{
    // The node types are registered and the registry service is in place before the level is
    // loaded, because loading creates nodes of those types. If the load fails, or no node named
    // NavMesh has the right type, nav stays null; both benchmarks test it before use.
    NavWorld()
    {
        setGameDevice(device);
        (new SceneObjectFactory(smgr()))->drop();
        registerPhysicsTypes(physics.get());
        registerNavigationTypes();
        registerCharacterTypes();
        sceneServices().getLevelRegistry = [this] { return &registry; };
        sceneServices().getLevelFileName = [] { return irr::core::stringc("Content/Levels/NavDemo.irr"); };
        if (loadScene("Content/Levels/NavDemo.irr")) {
            registry.rebuildIds(nullptr, smgr()->getRootSceneNode());
            nav = dynamic_cast<NavMeshObject*>(smgr()->getSceneNodeFromName("NavMesh"));
        }
        irr::io::IAttributes* a = device->getFileSystem()->createEmptyAttributes(nullptr);
        a->addVector3d("Position", baitAt(0));
        bait = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        bait->deserializeAttributes(a);
        bait->drop();
        a->drop();
    }
    // The nodes are removed here rather than left to the base, because the registry and the clock
    // are members and are gone by the time the base destructor runs. The registry service captures
    // this object, so it is cleared as well.
    ~NavWorld()
    {
        smgr()->getRootSceneNode()->removeAll();
        sceneServices().getLevelRegistry = nullptr;
        sceneServices().getLevelFileName = nullptr;
        setGameDevice(nullptr);
    }
    // Runs after the agents' update, so at tick t the characters see the bait where step(t - 1)
    // put it. setPosition changes the relative position; updateAbsolutePosition makes the world
    // position follow before the simulation, not just at the OnAnimate at the end.
    void step(int t)
    {
        bait->setPosition(baitAt(t));
        bait->updateAbsolutePosition();
        clock.advance();
        physics->accumulateStep(globalPhysicsStep);
        physics->beginSimulation();
        physics->fetchSimulation(true);
        smgr()->getRootSceneNode()->OnAnimate(0);
    }

    ObjectRegistry registry;
    NavMeshObject* nav = nullptr;
    SceneObject* bait = nullptr;
    HandClock clock;
};

void BM_PlanAndSteer(benchmark::State& state)
{
    double seconds = 0.0;
    std::size_t steadyAllocations = 0;
    for (auto _ : state) {
        NavWorld world;
        // Returning from here leaves the loop for good after the skip is reported. The world's
        // destructor still cleans up, and the counters below are not reached.
        if (!world.nav || !world.nav->getNavMesh()) {
            state.SkipWithError("the demo level's navigation mesh did not load");
            return;
        }
        std::vector<PlanningBenchCharacter*> characters;
        for (int i = 0; i < kPlanners; ++i) {
            auto* c = new PlanningBenchCharacter(world.smgr()->getRootSceneNode(), world.smgr());
            irr::io::IAttributes* a = world.device->getFileSystem()->createEmptyAttributes(nullptr);
            a->addVector3d("Position", plannerStart(i));
            a->addString("Tags", "Obstacle");
            c->deserializeAttributes(a);
            a->drop();
            c->drop();
            characters.push_back(c);
        }
        // Seekers and fleers have the bait, followers the first seeker; wanderers nothing.
        for (int i = 0; i < kPlanners; ++i) {
            const irr::s32 behavior = behaviorOf(i);
            // A null target makes plan() leave a wanderer's selector list empty. All followers
            // trail character 0, which behaviorOf makes a seeker.
            SceneObject* target = behavior == kWanderBehavior ? nullptr
                                  : behavior == kFollowBehavior ? static_cast<SceneObject*>(characters[0])
                                                                 : world.bait;
            characters[i]->plan(behavior, target, world.nav);
            characters[i]->changeState(CS_WALKING);
        }
        for (int t = 0; t < kTicks; ++t) {
            // Fired before the count and the clock are read, so whatever its listeners do is in
            // neither the time nor the allocations.
            runState().preTick.fire();
            const std::size_t before = countedAllocations();
            const auto start = Clock::now();
            for (CharacterObject* c : characters)
                c->updateCharacter();
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            if (t >= kWarmUpTicks)
                steadyAllocations += countedAllocations() - before;
            world.step(t);
        }
    }
    state.SetIterationTime(seconds / double(state.iterations()));
    state.counters["per_character_tick_us"] = seconds * 1e6 / double(state.iterations() * kPlanners * kTicks);
    state.counters["steady_allocations"] = double(steadyAllocations);
}

// The same agents through raw Detour and the layer's controllers: each tick a path query to the
// goal (the bait, the leader, or a probe point ahead for wanderers), the six nearest neighbours
// as circles, the adaptive velocity sample with the same settings, and one controller move.
void BM_PlanAndSteerRawDetour(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state) {
        NavWorld world;
        if (!world.nav || !world.nav->getNavMesh()) {
            state.SkipWithError("the demo level's navigation mesh did not load");
            return;
        }
        dtNavMeshQuery* query = dtAllocNavMeshQuery();
        query->init(world.nav->getNavMesh(), NavPathQuery::MaxNodes);
        dtQueryFilter filter;
        // Detour accepts a polygon that has at least one included flag and no excluded one. 0xFFEF
        // is every bit but 0x10, so flags 0x01 pass, 0x11 fail because of the exclusion, and a
        // polygon without flags fails too.
        filter.setIncludeFlags(0xFFEF);
        filter.setExcludeFlags(0x10);
        dtObstacleAvoidanceQuery* avoidance = dtAllocObstacleAvoidanceQuery();
        // Room for 6 circles and 8 segments. Six matches the size of the nearest array below; no
        // segments are added in this run.
        avoidance->init(6, 8);
        dtObstacleAvoidanceParams params;
        params.velBias = 0.4f;
        params.weightDesVel = 2.0f;
        params.weightCurVel = 0.75f;
        params.weightSide = 2.5f;
        params.weightToi = 2.5f;
        params.horizTime = 2.5f;
        params.gridSize = 33;
        // Seven directions on two rings plus the centre give up to 15 candidate velocities in each
        // of the 5 refining passes. gridSize above belongs to Detour's grid sampling and has no
        // part in the adaptive one called here.
        params.adaptiveDivs = 7;
        params.adaptiveRings = 2;
        params.adaptiveDepth = 5;

        std::vector<px::PxController*> controllers;
        // Velocities carry over from tick to tick as the sampler's current velocity. The headings
        // start as a unit vector along X, so that a wanderer has a probe direction before its
        // first move.
        std::vector<irr::core::vector3df> velocity(kPlanners), heading(kPlanners, irr::core::vector3df(1, 0, 0));
        for (int i = 0; i < kPlanners; ++i)
            controllers.push_back(world.physics->createController(nullptr, plannerStart(i), {1, 2, 1}, 1));
        // Search reach on each axis from the point, used for both foot and goal: 2.25 units
        // sideways, 12 up or down. With no polygon inside that box the reference stays 0.
        const float extents[3] = {2.25f, 12.0f, 2.25f};
        dtPolyRef path[NavPathQuery::MaxPathPolys];
        float corners[NavPathQuery::MaxNextCorners * 3];
        unsigned char cornerFlags[NavPathQuery::MaxNextCorners];
        dtPolyRef cornerRefs[NavPathQuery::MaxNextCorners];
        // Pairs of distance and agent index, nearest first. The array is reused for all agents, so
        // just the first kept entries mean anything; the rest are left over from an earlier agent.
        std::array<std::pair<float, int>, 6> nearest{};

        for (int t = 0; t < kTicks; ++t) {
            const auto start = Clock::now();
            const irr::core::vector3df bait = baitAt(t);
            for (int i = 0; i < kPlanners; ++i) {
                const px::PxExtendedVec3 f = controllers[i]->getFootPosition();
                const irr::core::vector3df foot(float(f.x), float(f.y), float(f.z));
                irr::core::vector3df goal;
                switch (behaviorOf(i)) {
                case kSeekBehavior: goal = bait; break;
                // Nine units straight away from the bait, which is 3 seconds of walking at full
                // speed. The point may lie off the mesh; the polygon search below then decides
                // whether it can be used.
                case kFleeBehavior: goal = foot + (foot - bait).normalize() * 9.0f; break;
                case kFollowBehavior: {
                    const px::PxExtendedVec3 l = controllers[0]->getFootPosition();
                    goal = irr::core::vector3df(float(l.x), float(l.y), float(l.z));
                    break;
                }
                // Wanderers look 9 units ahead along their last direction of movement.
                default: goal = foot + heading[i] * 9.0f; break;
                }
                const float s[3] = {foot.X, foot.Y, foot.Z}, e[3] = {goal.X, goal.Y, goal.Z};
                dtPolyRef startRef = 0, endRef = 0;
                float snappedStart[3], snappedEnd[3];
                query->findNearestPoly(s, extents, &filter, &startRef, snappedStart);
                query->findNearestPoly(e, extents, &filter, &endRef, snappedEnd);
                irr::core::vector3df desired;
                // A zero reference means that no polygon was found, and the snapped point is then
                // not usable. Skipping the path leaves desired at zero.
                if (startRef && endRef) {
                    int count = 0, cornerCount = 0;
                    query->findPath(startRef, endRef, snappedStart, snappedEnd, &filter, path,
                                    &count, NavPathQuery::MaxPathPolys);
                    if (count > 0)
                        query->findStraightPath(snappedStart, snappedEnd, path, count, corners, cornerFlags,
                                                cornerRefs, &cornerCount, NavPathQuery::MaxNextCorners);
                    // Corner 0 is the snapped start itself, so the steering aims at corner 1,
                    // whose X and Z are floats 3 and 5. A single corner gives no direction.
                    if (cornerCount > 1)
                        desired = irr::core::vector3df(corners[3] - foot.X, 0.0f, corners[5] - foot.Z);
                }
                // Makes the direction a speed of 3 units a second. Irrlicht leaves a zero vector
                // at zero here, so an agent without a path asks to stand still.
                desired.setLength(3.0f);
                // The six nearest neighbours, as the character's avoidance keeps them.
                int kept = 0;
                for (int j = 0; j < kPlanners; ++j) {
                    if (j == i)
                        continue;
                    const px::PxExtendedVec3 o = controllers[j]->getFootPosition();
                    const float d = irr::core::vector3df(float(o.x) - foot.X, 0.0f, float(o.z) - foot.Z).getLength();
                    // The sixth entry is read only once all six are filled, as it could be stale
                    // before that. A neighbour as far away as the sixth is not taken in.
                    if (d > 30.0f || (kept == 6 && d >= nearest[5].first))
                        continue;
                    // Insertion into a sorted list; when it is full the last entry is overwritten.
                    // With distances 1, 2, 3, 4, 5, 6 and a new 2.5, the 5, 4 and 3 each move one
                    // place back and the result is 1, 2, 2.5, 3, 4, 5.
                    int at = std::min(kept, 5);
                    while (at > 0 && nearest[at - 1].first > d) {
                        nearest[at] = nearest[at - 1];
                        --at;
                    }
                    nearest[at] = {d, j};
                    kept = std::min(kept + 1, 6);
                }
                avoidance->reset();
                const float zero[3] = {0, 0, 0};
                for (int k = 0; k < kept; ++k) {
                    const px::PxExtendedVec3 o = controllers[nearest[k].second]->getFootPosition();
                    const float c[3] = {float(o.x), 0.0f, float(o.z)};
                    // Both velocities are passed as zero, so the sampler treats a neighbour as
                    // standing still. Heights are zero for circles and agent alike, which keeps
                    // the avoidance in the ground plane.
                    avoidance->addCircle(c, 0.5f, zero, zero);
                }
                const float pos[3] = {foot.X, 0.0f, foot.Z};
                const float vel[3] = {velocity[i].X, 0.0f, velocity[i].Z};
                const float dvel[3] = {desired.X, 0.0f, desired.Z};
                float nvel[3];
                avoidance->sampleVelocityAdaptive(pos, 0.5f, 3.0f, vel, dvel, nvel, &params);
                velocity[i] = irr::core::vector3df(nvel[0], 0.0f, nvel[2]);
                // An agent at rest keeps its old heading; a zero heading would put a wanderer's
                // next goal on its own foot. normalize() works in place, so it is given a copy and
                // the stored velocity keeps its length.
                if (velocity[i].getLengthSQ() > 0.0f)
                    heading[i] = irr::core::vector3df(velocity[i]).normalize();
                const px::PxFilterData words(1, 0, 0, 0);
                px::PxControllerFilters filters(&words, &getDefaultQueryFilter(), &getPhysicsFilterCallback());
                // Turns the speed into this tick's displacement, at most about 0.05 units
                // sideways, and adds a fixed 0.05 down in the same move to hold the capsule to the
                // ground.
                controllers[i]->move(convertVec3(velocity[i] * kDt + irr::core::vector3df(0, -0.05f, 0)), 1e-5f, kDt,
                                     filters);
            }
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            world.step(t);
        }
        // Freed while the world still stands, since the query points into the navigation mesh that
        // the level holds.
        dtFreeObstacleAvoidanceQuery(avoidance);
        dtFreeNavMeshQuery(query);
    }
    state.SetIterationTime(seconds / double(state.iterations()));
    state.counters["per_character_tick_us"] = seconds * 1e6 / double(state.iterations() * kPlanners * kTicks);
}

// Manual time makes the reported figure the seconds summed inside the loops; the wall clock would
// also count loading, set-up and the simulation steps. Each baseline is registered ahead of the
// run it is compared with.
BENCHMARK(BM_ControllersAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UpdateCharacters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlanAndSteerRawDetour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlanAndSteer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
