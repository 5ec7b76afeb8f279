// The scope's target choice, tick after tick, as the scope screen runs it, in a Bullet scene of
// 200 pickable creatures: 40 stand in front of the camera (most of them behind a wall that hides
// them from it), the rest behind it. Each tick is one ScopeScreen::updateTargeting: the view
// test, the projection and scoring, the line of sight cheapest first until one is seen, the
// highlights and the range finder along the crosshair. The baseline casts as many plain Bullet
// rays per tick into the same world.
#include "../../tests/common/FrameClock.h"
#include "CountingNew.h"
#include "common/NullPhysicsWorld.h"

#include "camera/CameraObject.h"
#include "gui/GUIElementFactory.h"
#include "menus/ScopeQueries.h"
#include "menus/ScopeScreen.h"
#include "objects/NodePickObject.h"
#include "platform/physics/PxScene.h"
#include "platform/physics/PxSceneInternals.h"

#include <ICameraSceneNode.h>
#include <IGUIEnvironment.h>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

constexpr int kCandidates = 200;
constexpr int kInView = 40;
constexpr int kTicks = 600;
constexpr float kRayLength = 200.0f;
constexpr float kTickSeconds = 1.0f / 60.0f;
constexpr const char* kDefinitionPath = "Content/Definitions/Creatures/Creature.xml";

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

// The screen with the camera object its opening would fill set by hand.
class BenchScope : public ScopeScreen
{
public:
    using ScopeScreen::ScopeScreen;
    void useCamera(SceneObject* camera) { m_camera.set(camera); }
};

class World
{
public:
    World()
    {
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
        m_definition = m_base.device()->getFileSystem()->createEmptyAttributes();
        m_definition->addString("Path", kDefinitionPath);
        m_definition->addString("FirstName", "Creature");
        sceneServices().getDefinitionAttributes = [this](const c8*) { return m_definition; };
        build();
        gui::IGUIEnvironment* gui = m_base.device()->getGUIEnvironment();
        (new GUIElementFactory(gui, true))->drop();
        m_scope = new BenchScope(gui, gui->getRootGUIElement());
        m_scope->drop();
        m_scope->IGUIElement::setVisible(true);
        m_scope->useCamera(m_cameraObject);
        m_scope->refreshCandidates();
    }
    ~World()
    {
        m_scope->remove();
        sceneServices().getDefinitionAttributes = nullptr;
        m_definition->drop();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    btCollisionWorld* bulletWorld() const { return m_base.physics().getScene()->internals().world.get(); }
    const std::vector<PhysicsObject*>& creatures() const { return m_creatures; }
    scene::ICameraSceneNode* view() const { return m_view; }
    const ScopeScreen& scope() const { return *m_scope; }

    // One tick of the scope's target choice; answers whether it has a focus.
    bool tick()
    {
        m_clock.setFrameDelta(kTickSeconds);
        m_scope->updateTargeting();
        return m_scope->getScanFocus() != nullptr;
    }

private:
    void build()
    {
        scene::ISceneManager* smgr = m_base.smgr();
        m_base.addPhysicsObject(nullptr, [](io::IAttributes* a) {
            a->addString("Name", "Floor");
            a->addVector3d("Position", vector3df(0, -6, 0));
            a->addVector3d("BoxExtents", vector3df(400, 1, 400));
        });
        // The wall hides the creatures behind it; two gaps at its sides let a few be seen.
        m_base.addPhysicsObject(nullptr, [](io::IAttributes* a) {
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
            m_creatures.push_back(m_base.addPhysicsObject(nullptr, [i, at](io::IAttributes* a) {
                a->addString("Name", "Creature");
                a->addInt("Id", 1000 + i);
                a->addEnum("PhysicsState", "Dynamic", physicsStateLiterals);
                a->addVector3d("Position", at);
                a->addVector3d("BoxExtents", vector3df(1.2f, 1.2f, 1.2f));
                a->addBool("IsPickable", true);
                a->addBool("DisableGravity", true);
                a->addString("DefinitionPath", kDefinitionPath);
            }));
        }
        m_cameraObject = new CameraObject(smgr->getRootSceneNode(), smgr);
        m_cameraObject->drop();
        m_view = smgr->addCameraSceneNode(nullptr, vector3df(0, 0, 0), vector3df(0, 0, 100));
        m_view->setAspectRatio(16.0f / 9.0f);
        smgr->setActiveCamera(m_view);
        smgr->getRootSceneNode()->OnAnimate(0);
        // The view frustum the culling reads.
        m_view->render();
        // The picker's ray along the crosshair is the range finder's.
        auto* picker = new NodePickObject(smgr->getRootSceneNode(), smgr);
        picker->drop();
        picker->updatePicking(0);
    }

    bench::NullPhysicsWorld m_base{core::dimension2du(1280, 720)};
    test::FrameClock m_clock;
    io::IAttributes* m_definition = nullptr;
    std::vector<PhysicsObject*> m_creatures;
    CameraObject* m_cameraObject = nullptr;
    scene::ICameraSceneNode* m_view = nullptr;
    BenchScope* m_scope = nullptr;
};

// The rays the baseline casts: from the camera through each creature in view, in turn.
struct RawRays
{
    std::vector<btVector3> ends;
    btVector3 from;
    explicit RawRays(const World& world)
    {
        const vector3df eye = world.view()->getAbsolutePosition();
        from = btVector3(eye.X, eye.Y, eye.Z);
        for (int i = 0; i < kInView; ++i) {
            const vector3df at = world.creatures()[static_cast<size_t>(i)]->getAbsolutePosition();
            const vector3df end = eye + (at - eye).normalize() * kRayLength;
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

// The scene queries (rays and sweeps) of one tick once the focus has settled; the first tick
// picks the focus, the second is a steady one.
long long queriesPerTick(World& world)
{
    world.tick();
    const unsigned long long before = scopeQueryCount();
    world.tick();
    return static_cast<long long>(scopeQueryCount() - before);
}

void BM_ScopeTargeting(benchmark::State& state)
{
    World world;
    const long long perTick = queriesPerTick(world);
    if (perTick <= 0 || !world.tick()) {
        state.SkipWithError("the scene gives the scope nothing to see");
        return;
    }
    const RawRays raw(world);
    double scopeSeconds = 0.0;
    double rawSeconds = 0.0;
    unsigned long long queries = 0;
    long long rays = 0;
    std::size_t allocations = 0;
    long long ticks = 0;
    int seen = 0;
    for (auto _ : state) {
        const unsigned long long before = scopeQueryCount();
        const std::size_t allocatedBefore = countedAllocations();
        auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kTicks; ++t) {
            seen += world.tick() ? 1 : 0;
            rays += world.scope().getRaysLastTick();
        }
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
    const double n = ticks ? double(ticks) : 1.0;
    state.counters["us_per_tick"] = scopeSeconds * 1e6 / n;
    state.counters["rays_per_tick"] = double(rays) / n;
    state.counters["queries_per_tick"] = double(queries) / n;
    state.counters["baseline_us_per_tick"] = rawSeconds * 1e6 / n;
    state.counters["ratio_scope_to_raw"] = rawSeconds > 0.0 ? scopeSeconds / rawSeconds : 0.0;
    state.counters["allocations_per_tick"] = double(allocations) / n;
    state.counters["candidates"] = double(world.scope().getCandidateCount());
    state.counters["in_view"] = double(world.scope().getInViewCount());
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
