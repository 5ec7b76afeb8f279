// Particle effects against the 16.7 ms frame.
//
// BM_ParticleUpdate: one effect of 10,000 live particles on the null driver (a point emitter
// with a fade, rotation and eased scale, sorted back to front), each tick the node's update and
// the render's buffer fill. The baseline runs a plain loop over a copy of the same records doing
// the same arithmetic: move, fade, turn, ease the size, sort by depth and write four vertices
// each.
//
// BM_PhysicsParticles: 10,000 physics particles poured onto a mesh ground and stepped 600 times
// through a particle object, against the physics layer's particle system driven by hand with
// as many particles (created at once, positions read back every step).
#include "../../tests/common/FrameClock.h"
#include "CountingNew.h"
#include "common/NullPhysicsWorld.h"

#include "core/RunState.h"
#include "physics/PhysicsManager.h"
#include "platform/physics/PxParticleBase.h"
#include "visuals/ParticleObject.h"
#include "visuals/ParticleSystemNode.h"

#include <ICameraSceneNode.h>
#include <ITimer.h>
#include <S3DVertex.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

constexpr u32 kTickMs = 16;
constexpr int kUpdateTicks = 60;
constexpr u32 kParticles = 10000;
constexpr int kPhysicsSteps = 600;
constexpr u32 kLifeMs = 1000;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A null device in run mode, the device timer stopped and set by hand, the game clock stepped
// a tick at a time, and a camera looking at the origin.
class ParticleWorld
{
public:
    ParticleWorld()
    {
        m_timer = m_base.device()->getTimer();
        m_timer->stop();
        m_timer->setTime(m_now);
        runState().engineTimer = m_timer;
        m_clock.setFrameDelta(kTickMs / 1000.0f);
        m_camera = smgr()->addCameraSceneNode(nullptr, vector3df(0, 6, -30), vector3df(0, 3, 0));
        smgr()->setActiveCamera(m_camera);
    }
    ~ParticleWorld() { runState().engineTimer = nullptr; }
    ParticleWorld(const ParticleWorld&) = delete;
    ParticleWorld& operator=(const ParticleWorld&) = delete;

    scene::ISceneManager* smgr() const { return m_base.smgr(); }
    PhysicsManager& physics() const { return m_base.physics(); }
    bench::NullPhysicsWorld& base() { return m_base; }
    scene::ICameraSceneNode* camera() const { return m_camera; }
    u32 now() const { return m_now; }

    ParticleObject* addEffect(const std::function<void(io::IAttributes*)>& fill)
    {
        auto* object = static_cast<ParticleObject*>(createParticleObject(smgr()->getRootSceneNode(), smgr()));
        object->drop();
        io::IAttributes* a = m_base.device()->getFileSystem()->createEmptyAttributes();
        fill(a);
        object->deserializeAttributes(a);
        a->drop();
        // One drawn frame: the settings apply and the node the read replaced is deleted.
        smgr()->drawAll();
        return object;
    }
    // The clock one tick on.
    u32 advance()
    {
        m_now += kTickMs;
        m_timer->setTime(m_now);
        return m_now;
    }
    // One game tick of the physics scene: this tick's step, fetched, then every object's tick.
    void physicsTick()
    {
        physics().accumulateStep(globalPhysicsStep);
        physics().beginSimulation();
        physics().fetchSimulation(true);
        smgr()->getRootSceneNode()->OnAnimate(advance());
    }

private:
    bench::NullPhysicsWorld m_base{core::dimension2du(1280, 720)};
    test::FrameClock m_clock;
    ITimer* m_timer = nullptr;
    u32 m_now = 1000;
    scene::ICameraSceneNode* m_camera = nullptr;
};

// ---- the update and the buffer fill ---------------------------------------------------------

void fillFountain(io::IAttributes* a)
{
    a->addString("Name", "Fountain");
    a->addEnum("EmitterType", "Point", particleEmitterTypeLiterals);
    a->addDimension2d("ParticlesPerSecond", core::dimension2du(kParticles, kParticles));
    a->addInt("MinLifeTime", static_cast<s32>(kLifeMs));
    a->addInt("MaxLifeTime", static_cast<s32>(kLifeMs));
    a->addVector3d("StartDirection", vector3df(0, 6, 0));
    a->addInt("MaxAngleDegrees", 30);
    a->addVector2d("MinStartSize", core::vector2df(0.2f, 0.2f));
    a->addVector2d("MaxStartSize", core::vector2df(0.3f, 0.3f));
    a->addInt("FadeOutTime", 300);
    a->addFloat("RotationSpeed", 90.0f);
    a->addEnum("ScaleType", "Easing", particleScaleTypeLiterals);
    a->addString("ScaleInEaseCurve", "Quad");
    a->addInt("ScaleInEaseTime", 200);
    a->addFloat("ScaleInStartSize", 0.0f);
    a->addString("ScaleOutEaseCurve", "Quad");
    a->addInt("ScaleOutEaseTime", 300);
    a->addFloat("ScaleOutEndSize", 0.0f);
    a->addEnum("SortType", "Depth", particleSortTypeLiterals);
}

f32 easeQuad(f32 t) { return t * t; }

// The plain loop: the records and the vertices they become, with the sort's scratch space.
struct PlainSystem
{
    std::vector<Particle> records;
    std::vector<u32> order;
    std::vector<f32> keys;
    std::vector<Particle> sorted;
    std::vector<video::S3DVertex> vertices;

    explicit PlainSystem(const std::vector<Particle>& from) : records(from)
    {
        order.resize(records.size());
        keys.resize(records.size());
        sorted.resize(records.size());
        vertices.resize(records.size() * 4);
    }

    void tick(u32 now, const vector3df& eye, const vector3df& right, const vector3df& up)
    {
        const f32 dt = static_cast<f32>(kTickMs);
        for (Particle& p : records) {
            if (now > p.endTime) { // emission in place of the dead record
                p.startTime = now;
                p.endTime = now + kLifeMs;
                p.position.set(0, 0, 0);
                p.velocity = p.startVelocity;
            }
            p.position += p.velocity * dt;
            const u32 left = p.endTime - now;
            const u32 age = now - p.startTime;
            const f32 alpha = left < 300 ? static_cast<f32>(left) / 300.0f : 1.0f;
            p.color.setAlpha(static_cast<u32>(p.startColor.getAlpha() * alpha));
            p.angle += 90.0f * core::DEGTORAD * dt * 0.001f;
            f32 scale = 1.0f;
            if (age < 200)
                scale = easeQuad(static_cast<f32>(age) / 200.0f);
            else if (left < 300)
                scale = easeQuad(static_cast<f32>(left) / 300.0f);
            p.size = p.startSize * scale;
        }
        for (u32 i = 0; i < records.size(); ++i)
            keys[i] = records[i].position.getDistanceFromSQ(eye);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [this](u32 a, u32 b) { return keys[a] > keys[b]; });
        for (u32 i = 0; i < records.size(); ++i)
            sorted[i] = records[order[i]];
        records.swap(sorted);
        for (u32 i = 0; i < records.size(); ++i) {
            const Particle& p = records[i];
            const f32 c = std::cos(p.angle), s = std::sin(p.angle);
            const vector3df h = (right * c + up * s) * (p.size.Width * 0.5f);
            const vector3df v = (up * c - right * s) * (p.size.Height * 0.5f);
            video::S3DVertex* q = &vertices[i * 4];
            q[0].Pos = p.position + h + v;
            q[1].Pos = p.position + h - v;
            q[2].Pos = p.position - h - v;
            q[3].Pos = p.position - h + v;
            for (int k = 0; k < 4; ++k) {
                q[k].Color = p.color;
                q[k].Normal = -right.crossProduct(up);
            }
        }
    }
};

void BM_ParticleUpdate(benchmark::State& state)
{
    ParticleWorld world;
    ParticleObject* fountain = world.addEffect(fillFountain);
    ParticleSystemNode* node = fountain->getParticleSystemNode();
    if (!node) {
        state.SkipWithError("the particle object built no node");
        return;
    }
    // Past the first lives the count holds steady at the rate times the life.
    for (u32 t = 0; t < kLifeMs + 500; t += kTickMs) {
        node->doParticleSystem(world.advance());
        node->render();
    }
    if (node->getParticles().size() < kParticles * 9 / 10) {
        state.SkipWithError("the fountain does not hold 10,000 particles");
        return;
    }
    PlainSystem plain(node->getParticles());
    const vector3df eye = world.camera()->getAbsolutePosition();
    const vector3df forward = (world.camera()->getTarget() - eye).normalize();
    const vector3df right = vector3df(0, 1, 0).crossProduct(forward).normalize();
    const vector3df up = forward.crossProduct(right);

    double nodeSeconds = 0.0, plainSeconds = 0.0;
    std::size_t allocations = 0;
    long long ticks = 0;
    double particles = 0.0;
    for (auto _ : state) {
        const std::size_t allocatedBefore = countedAllocations();
        auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kUpdateTicks; ++t) {
            node->doParticleSystem(world.advance());
            node->render();
            particles += static_cast<double>(node->getParticles().size());
        }
        const double round = secondsSince(start);
        allocations += countedAllocations() - allocatedBefore;
        start = std::chrono::steady_clock::now();
        for (int t = 0; t < kUpdateTicks; ++t)
            plain.tick(world.now() + static_cast<u32>(t) * kTickMs, eye, right, up);
        plainSeconds += secondsSince(start);
        nodeSeconds += round;
        ticks += kUpdateTicks;
        state.SetIterationTime(round);
    }
    benchmark::DoNotOptimize(plain.vertices.data());
    const double n = ticks ? static_cast<double>(ticks) : 1.0;
    state.counters["ms_per_tick"] = nodeSeconds * 1e3 / n;
    state.counters["baseline_ms_per_tick"] = plainSeconds * 1e3 / n;
    state.counters["ratio_node_to_plain"] = plainSeconds > 0.0 ? nodeSeconds / plainSeconds : 0.0;
    state.counters["particles"] = particles / n;
    state.counters["allocations_per_tick"] = static_cast<double>(allocations) / n;
}
BENCHMARK(BM_ParticleUpdate)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- physics particles --------------------------------------------------------------------------

constexpr f32 kSpread = 50.0f;  // the pour covers a square this wide
constexpr f32 kPourHeight = 4.0f;

// A flat mesh ground under the pour, as wide as four pours.
void addMeshGround(bench::NullPhysicsWorld& base)
{
    base.addPhysicsObject(nullptr, [](io::IAttributes* a) {
        a->addString("Name", "Ground");
        a->addString("ColMeshFileName", "Content/Meshes/MirrorTile.obj");
        a->addEnum("BoundType", "Mesh", boundTypeLiterals);
        a->addEnum("PhysicsState", "Static", physicsStateLiterals);
        a->addVector3d("Scale", vector3df(2.0f * kSpread / 6.0f, 1.0f, 2.0f * kSpread / 6.0f));
    });
}

void fillPour(io::IAttributes* a)
{
    a->addString("Name", "Pour");
    a->addVector3d("Position", vector3df(0, kPourHeight, 0));
    a->addEnum("EmitterType", "Box", particleEmitterTypeLiterals);
    a->addVector3d("Box", vector3df(kSpread, 1.0f, kSpread));
    a->addDimension2d("ParticlesPerSecond", core::dimension2du(kParticles, kParticles));
    // About a second of pouring: the rate times the duration makes the count (the first tick
    // emits nothing).
    a->addFloat("DurationTimer", 1.03f);
    a->addInt("MinLifeTime", 600000);
    a->addInt("MaxLifeTime", 600000);
    a->addVector3d("StartDirection", vector3df(0, -1, 0));
    a->addVector3d("Gravity", vector3df(0, -0.01f, 0));
    a->addBool("UsePhysics", true);
    a->addFloat("Mass", 1.0f);
    a->addFloat("Friction", 0.3f);
    a->addFloat("Restitution", 0.3f);
    a->addFloat("LinearDamping", 0.1f);
    a->addFloat("CollisionRadius", 0.15f);
}

// The same pour made straight in the physics layer: every particle at once, positions read
// back each step into records as the node reads them.
struct RawPour
{
    px::PxParticleBase* system = nullptr;
    std::vector<Particle> records;

    explicit RawPour(PhysicsManager& physics)
    {
        system = physics.createParticleSystem(kMaxParticlesPerSystem, 0.15f, 0.1f, 0.3f, 0.3f, 1.0f, 0.0f, 0.0f);
        if (!system)
            return;
        std::vector<px::PxU32> indices(kParticles);
        std::vector<px::PxVec3> positions(kParticles);
        std::vector<px::PxVec3> velocities(kParticles, px::PxVec3(0, -1, 0));
        for (u32 i = 0; i < kParticles; ++i) {
            indices[i] = i;
            const f32 u = static_cast<f32>((i * 7919u) % 1000u) / 999.0f;
            const f32 v = static_cast<f32>((i * 104729u) % 1000u) / 999.0f;
            positions[i] = px::PxVec3((u - 0.5f) * kSpread, kPourHeight, (v - 0.5f) * kSpread);
        }
        px::PxParticleCreationData data;
        data.numParticles = kParticles;
        data.indexBuffer = px::PxStrideIterator<const px::PxU32>(indices.data());
        data.positionBuffer = px::PxStrideIterator<const px::PxVec3>(positions.data());
        data.velocityBuffer = px::PxStrideIterator<const px::PxVec3>(velocities.data());
        system->createParticles(data);
        records.resize(kParticles);
    }
    void readBack()
    {
        px::PxParticleReadData* data = system->lockParticleReadData();
        if (!data)
            return;
        const u32 count = std::min<u32>(data->validParticleRange, static_cast<u32>(records.size()));
        for (u32 i = 0; i < count; ++i)
            if (data->flagsBuffer[i] & px::PxParticleFlag::eVALID) {
                const px::PxVec3& p = data->positionBuffer[i];
                records[i].position.set(p.x, p.y, p.z);
            }
        data->unlock();
    }
};

void BM_PhysicsParticles(benchmark::State& state)
{
    double objectSeconds = 0.0, rawSeconds = 0.0;
    double particles = 0.0, rawParticles = 0.0;
    f32 restingHeight = 0.0f;
    for (auto _ : state) {
        {
            ParticleWorld world;
            addMeshGround(world.base());
            ParticleObject* pour = world.addEffect(fillPour);
            ParticleSystemNode* node = pour->getParticleSystemNode();
            if (!node || !node->usesPhysics()) {
                state.SkipWithError("the particle object made no physics particles");
                return;
            }
            // The pour runs its second, and the last drops land in the count.
            for (int i = 0; i < 90; ++i)
                world.physicsTick();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kPhysicsSteps; ++i)
                world.physicsTick();
            const double round = secondsSince(start);
            objectSeconds += round;
            state.SetIterationTime(round);
            particles = static_cast<double>(node->getParticles().size());
            f32 lowest = kPourHeight;
            for (const Particle& p : node->getParticles())
                lowest = std::min(lowest, p.position.Y);
            restingHeight = lowest;
        }
        {
            ParticleWorld world;
            addMeshGround(world.base());
            RawPour raw(world.physics());
            if (!raw.system) {
                state.SkipWithError("the physics layer made no particle system");
                return;
            }
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kPhysicsSteps; ++i) {
                world.physicsTick();
                raw.readBack();
            }
            rawSeconds += secondsSince(start);
            rawParticles = static_cast<double>(raw.records.size());
            world.physics().releaseActor(raw.system);
        }
    }
    const double steps = static_cast<double>(state.iterations()) * kPhysicsSteps;
    state.counters["ms_per_step"] = steps > 0 ? objectSeconds * 1e3 / steps : 0.0;
    state.counters["baseline_ms_per_step"] = steps > 0 ? rawSeconds * 1e3 / steps : 0.0;
    state.counters["ratio_object_to_raw"] = rawSeconds > 0.0 ? objectSeconds / rawSeconds : 0.0;
    state.counters["particles"] = particles;
    state.counters["raw_particles"] = rawParticles;
    state.counters["lowest_y"] = restingHeight;
}
BENCHMARK(BM_PhysicsParticles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
