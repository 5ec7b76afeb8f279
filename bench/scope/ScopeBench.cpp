// The scope's target choice, tick after tick, in a Bullet scene of 200 pickable creatures: 40
// stand in front of the camera (most of them behind a wall that hides them from it), the rest
// behind it. Each tick culls the candidates against the view, projects the ones in view,
// scores those near the crosshair, checks line of sight for them cheapest first (a ray pair,
// sweeps only when that fails) until one is seen, and measures the range along the crosshair.
// The baseline casts as many plain Bullet rays per tick into the same world.
#include "menus/ScopeQueries.h"

#include "CountingNew.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"
#include "platform/physics/PxScene.h"
#include "platform/physics/PxSceneInternals.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

constexpr int kCandidates = 200;
constexpr int kInView = 40;
constexpr int kTicks = 600;
constexpr float kPickLength = 200.0f;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fixed spread in 0..1 so that every run builds the same scene.
float spread(int i, int salt)
{
    const unsigned h = (static_cast<unsigned>(i) * 2654435761u) ^ (static_cast<unsigned>(salt) * 40503u);
    return static_cast<float>(h % 1000u) / 999.0f;
}

class World
{
public:
    World()
    {
        globalPhysicsStep = 1.0f / 60.0f;
        sceneServices() = SceneServices();
        physicsServices() = PhysicsServices();
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.WindowSize = core::dimension2du(1280, 720);
        params.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(params);
        (new SceneObjectFactory(smgr()))->drop();
        setGameDevice(m_device);
        m_physics = std::make_unique<PhysicsManager>();
        m_physics->init();
        registerPhysicsTypes(m_physics.get());
        runState().runtimeActive = true;
        ScopeQueryFilter::instance().initTag();
        build();
    }
    ~World()
    {
        smgr()->clear();
        runState().runtimeActive = false;
        setObjectPhysicsManager(nullptr);
        m_physics.reset();
        setGameDevice(nullptr);
        m_device->drop();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    btCollisionWorld* bulletWorld() const
    {
        return m_physics->getScene()->internals().world.get();
    }
    const std::vector<PhysicsObject*>& candidates() const { return m_candidates; }
    scene::ICameraSceneNode* camera() const { return m_camera; }

    // One tick of the target choice; answers the focus (null: nothing seen).
    PhysicsObject* chooseTarget()
    {
        scene::ISceneCollisionManager* collision = smgr()->getSceneCollisionManager();
        const core::dimension2du screen = smgr()->getVideoDriver()->getScreenSize();
        const float halfW = static_cast<float>(screen.Width / 2);
        const float halfH = static_cast<float>(screen.Height / 2);
        const float box = 0.3f * static_cast<float>(screen.Height);
        const vector3df eye = m_camera->getAbsolutePosition();
        m_scored.clear();
        for (PhysicsObject* candidate : m_candidates) {
            if (!candidate->isTrulyVisible() || candidate->getPhysicsState() == PS_STATIC
                || smgr()->isCulled(candidate))
                continue;
            const vector3df point = candidate->getTransformedBoundingBox().getCenter();
            const core::position2di at = collision->getScreenCoordinatesFrom3DPosition(point, m_camera);
            const float dx = static_cast<float>(at.X) - halfW;
            const float dy = static_cast<float>(at.Y) - halfH;
            if (std::fabs(dx) < box * 16.0f / 9.0f && std::fabs(dy) < box)
                m_scored.emplace_back(candidate,
                                      std::sqrt(dx * dx + dy * dy) / halfH * 200.0f + eye.getDistanceFrom(point));
        }
        std::sort(m_scored.begin(), m_scored.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        PhysicsObject* focus = nullptr;
        ScopeHit hit;
        for (const auto& [candidate, score] : m_scored) {
            const vector3df aim = candidate->getTransformedBoundingBox().getCenter();
            const vector3df dir = (aim - eye).normalize();
            const vector3df end = aim + dir * 50.0f;
            PhysicsObject* seen = castScopeRay(ScopeDynamic, eye, end, hit, false);
            if (!seen)
                seen = castScopeRay(ScopeDynamic, eye, end, hit, true);
            if (seen == candidate) {
                focus = candidate;
                break;
            }
        }
        // The range finder along the crosshair.
        const vector3df look = (m_camera->getTarget() - eye).normalize();
        castScopeRay(ScopeStaticAndDynamic, eye, eye + look * kPickLength, hit, false);
        return focus;
    }

private:
    PhysicsObject* add(const std::function<void(io::IAttributes*)>& fill)
    {
        auto* object = new PhysicsObject(smgr()->getRootSceneNode(), smgr(), -1);
        object->drop();
        io::IAttributes* a = m_device->getFileSystem()->createEmptyAttributes();
        fill(a);
        object->deserializeAttributes(a);
        a->drop();
        return object;
    }
    void build()
    {
        add([](io::IAttributes* a) {
            a->addString("Name", "Floor");
            a->addVector3d("Position", vector3df(0, -6, 0));
            a->addVector3d("BoxExtents", vector3df(400, 1, 400));
        });
        // The wall hides the creatures behind it; two gaps at its sides let a few be seen.
        add([](io::IAttributes* a) {
            a->addString("Name", "Wall");
            a->addVector3d("Position", vector3df(0, 0, 50));
            a->addVector3d("BoxExtents", vector3df(30, 30, 1));
        });
        for (int i = 0; i < kCandidates; ++i) {
            vector3df at;
            if (i < kInView - 4) // behind the wall, near the crosshair
                at = vector3df(-12.0f + 24.0f * spread(i, 1), -8.0f + 16.0f * spread(i, 2),
                               60.0f + 40.0f * spread(i, 3));
            else if (i < kInView) // beyond the wall's ends, seen through the gaps
                at = vector3df((i % 2 ? 1.0f : -1.0f) * (28.0f + 2.0f * spread(i, 1)), 0.0f,
                               70.0f + 10.0f * spread(i, 3));
            else // behind the camera
                at = vector3df(-60.0f + 120.0f * spread(i, 1), -5.0f + 10.0f * spread(i, 2),
                               -20.0f - 80.0f * spread(i, 3));
            m_candidates.push_back(add([i, at](io::IAttributes* a) {
                a->addString("Name", "Creature");
                a->addInt("Id", 1000 + i);
                a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
                a->addVector3d("Position", at);
                a->addVector3d("BoxExtents", vector3df(1.2f, 1.2f, 1.2f));
                a->addBool("IsPickable", true);
                a->addBool("DisableGravity", true);
                a->addString("DefinitionPath", "Content/Definitions/Creatures/Creature.xml");
            }));
        }
        m_camera = smgr()->addCameraSceneNode(nullptr, vector3df(0, 0, 0), vector3df(0, 0, 100));
        m_camera->setAspectRatio(16.0f / 9.0f);
        smgr()->setActiveCamera(m_camera);
        smgr()->getRootSceneNode()->OnAnimate(0);
        // The view frustum the culling reads.
        m_camera->render();
        m_scored.reserve(m_candidates.size());
    }

    IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<PhysicsManager> m_physics;
    scene::ICameraSceneNode* m_camera = nullptr;
    std::vector<PhysicsObject*> m_candidates;
    std::vector<std::pair<PhysicsObject*, float>> m_scored;
};

// The rays the baseline casts: from the camera through each candidate in view, in turn.
struct RawRays
{
    std::vector<btVector3> ends;
    btVector3 from;
    explicit RawRays(World& world)
    {
        const vector3df eye = world.camera()->getAbsolutePosition();
        from = btVector3(eye.X, eye.Y, eye.Z);
        for (int i = 0; i < kInView; ++i) {
            const vector3df at = world.candidates()[static_cast<size_t>(i)]->getAbsolutePosition();
            const vector3df end = eye + (at - eye).normalize() * kPickLength;
            ends.emplace_back(end.X, end.Y, end.Z);
        }
    }
    // Casts count rays; answers how many met something (kept so the work is not dropped).
    int cast(btCollisionWorld* world, long long count) const
    {
        int met = 0;
        for (long long r = 0; r < count; ++r) {
            const btVector3& to = ends[static_cast<size_t>(r) % ends.size()];
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world->rayTest(from, to, result);
            met += result.hasHit() ? 1 : 0;
        }
        return met;
    }
};

// The scene queries one tick of the target choice asks for.
long long queriesPerTick(World& world)
{
    const unsigned long long before = scopeQueryCount();
    world.chooseTarget();
    return static_cast<long long>(scopeQueryCount() - before);
}

void BM_ScopeTargeting(benchmark::State& state)
{
    World world;
    const long long perTick = queriesPerTick(world);
    if (perTick <= 0 || !world.chooseTarget()) {
        state.SkipWithError("the scene gives the scope nothing to see");
        return;
    }
    const RawRays raw(world);
    double scopeSeconds = 0.0;
    double rawSeconds = 0.0;
    unsigned long long queries = 0;
    std::size_t allocations = 0;
    long long ticks = 0;
    int seen = 0;
    for (auto _ : state) {
        const unsigned long long before = scopeQueryCount();
        const std::size_t allocatedBefore = countedAllocations();
        auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kTicks; ++t)
            seen += world.chooseTarget() ? 1 : 0;
        const double round = secondsSince(start);
        allocations += countedAllocations() - allocatedBefore;
        queries += scopeQueryCount() - before;
        start = std::chrono::steady_clock::now();
        seen += raw.cast(world.bulletWorld(), perTick * kTicks);
        rawSeconds += secondsSince(start);
        scopeSeconds += round;
        ticks += kTicks;
        state.SetIterationTime(round);
    }
    benchmark::DoNotOptimize(seen);
    state.counters["us_per_tick"] = ticks ? scopeSeconds * 1e6 / double(ticks) : 0.0;
    state.counters["rays_per_tick"] = ticks ? double(queries) / double(ticks) : 0.0;
    state.counters["baseline_us_per_tick"] = ticks ? rawSeconds * 1e6 / double(ticks) : 0.0;
    state.counters["ratio_scope_to_raw"] = rawSeconds > 0.0 ? scopeSeconds / rawSeconds : 0.0;
    state.counters["allocations_per_tick"] = ticks ? double(allocations) / double(ticks) : 0.0;
    state.counters["candidates"] = kCandidates;
    state.counters["in_view"] = kInView;
}
BENCHMARK(BM_ScopeTargeting)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RawBulletRays(benchmark::State& state)
{
    World world;
    const long long perTick = queriesPerTick(world);
    const RawRays raw(world);
    double seconds = 0.0;
    int met = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kTicks; ++t)
            met += raw.cast(world.bulletWorld(), perTick);
        const double round = secondsSince(start);
        seconds += round;
        state.SetIterationTime(round);
    }
    benchmark::DoNotOptimize(met);
    const double ticks = double(state.iterations()) * kTicks;
    state.counters["us_per_tick"] = ticks > 0 ? seconds * 1e6 / ticks : 0.0;
    state.counters["rays_per_tick"] = double(perTick);
}
BENCHMARK(BM_RawBulletRays)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
