// The characters' animation: 200 figures walking in place for 600 frames, each frame the
// character's scene-graph step (its mesh node and its hidden legs node move on and skin, the
// skeleton is posed once with the legs kept in step, frame sounds) and its footsteps, timed per
// character-frame. Baseline in the same run: 200 plain engine animated-mesh nodes of the same
// skinned mesh, each frame moved on, skinned and their joints posed. A steady frame of the
// characters must allocate nothing.
//
// The figure's mesh is made here and its profile written to a folder of its own, which the run
// works in.
#include "BenchWorld.h"
#include "allocation/CountingNew.h"
#include "characters/AnimatedFigure.h"
#include "characters/CharacterObject.h"
#include "characters/CharacterProfileCache.h"
#include "characters/CharacterStates.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IFileSystem.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

constexpr int kFigures = 200;
constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 60;
constexpr irr::u32 kFrameMs = 16;
constexpr const char* kMesh = "Content/Bench/Figure.x";

using Clock = std::chrono::steady_clock;

// A figure that counts its steps (and then makes them as any character does).
class BenchFigure final : public CharacterObject
{
public:
    using CharacterObject::CharacterObject;
    void playFootstepSound(irr::s32 foot, const irr::core::vector3df& position, const irr::core::vector3df& normal,
                           bool force) override
    {
        ++steps;
        CharacterObject::playFootstepSound(foot, position, normal, force);
    }
    static inline long steps = 0;
};

// The run's own folder with the figure's profile, as the working directory for its length.
class ProfileFolder
{
public:
    ProfileFolder()
        : m_folder(std::filesystem::temp_directory_path()
                   / ("bench-character-animation-" + std::to_string(::getpid()))),
          m_saved(std::filesystem::current_path())
    {
        chartest::writeTextFile(m_folder / "Content/Bench/FigureProfile.xml", chartest::figureProfileXml(kMesh));
        std::filesystem::current_path(m_folder);
    }
    ~ProfileFolder()
    {
        std::filesystem::current_path(m_saved);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ProfileFolder(const ProfileFolder&) = delete;
    ProfileFolder& operator=(const ProfileFolder&) = delete;

private:
    std::filesystem::path m_folder, m_saved;
};

struct World : BenchPhysicsWorld
{
    World() { chartest::cacheFigureMesh(smgr(), kMesh); }
    ~World()
    {
        smgr()->getRootSceneNode()->removeAll();
        characterProfileCache().clear();
        smgr()->getMeshCache()->clear();
    }
    HandClock clock;
};

// Plain engine nodes: moved on, skinned and posed each frame.
double runBaseline(std::size_t& steadyAllocations)
{
    World world;
    irr::scene::IAnimatedMesh* mesh = world.smgr()->getMesh(kMesh);
    std::vector<irr::scene::IAnimatedMeshSceneNode*> nodes;
    for (int i = 0; i < kFigures; ++i) {
        irr::scene::IAnimatedMeshSceneNode* node = world.smgr()->addAnimatedMeshSceneNode(mesh);
        node->setFrameLoop(1, 30);
        node->setCurrentFrame(static_cast<irr::f32>(1 + i % 30));
        node->setAnimationSpeed(18.0f);
        node->setTransitionTime(0.25f);
        nodes.push_back(node);
    }
    double seconds = 0.0;
    for (int f = 0; f < kFrames; ++f) {
        world.clock.advance();
        const irr::u32 timeMs = 1000 + static_cast<irr::u32>(f) * kFrameMs;
        const std::size_t before = countedAllocations();
        const auto start = Clock::now();
        for (irr::scene::IAnimatedMeshSceneNode* node : nodes) {
            node->OnAnimate(timeMs);
            node->animateJoints(true);
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (f >= kWarmUpFrames)
            steadyAllocations += countedAllocations() - before;
    }
    return seconds;
}

// The characters: walking figures with their legs nodes, footsteps and frame sounds.
double runCharacters(std::size_t& steadyAllocations, int& legsNodes)
{
    ProfileFolder folder;
    World world;
    registerCharacterTypes();
    std::vector<CharacterObject*> figures;
    for (int i = 0; i < kFigures; ++i) {
        auto* c = new BenchFigure(world.smgr()->getRootSceneNode(), world.smgr());
        irr::io::IAttributes* a = world.device->getFileSystem()->createEmptyAttributes(nullptr);
        a->addString("MeshFileName", kMesh);
        a->addVector3d("Position", irr::core::vector3df(float(i % 20) * 3.0f, 0.0f, float(i / 20) * 3.0f));
        a->addBool("UseWaypoints", false);
        c->deserializeAttributes(a);
        a->drop();
        c->drop();
        c->loadPendingMesh();
        c->setStateAnimation(0, "Walk", false);
        c->changeState(CS_WALKING);
        figures.push_back(c);
    }
    // The first frame makes the mesh-dependent parts (legs and overlay nodes, joint pairs).
    world.clock.advance();
    for (int i = 0; i < kFigures; ++i) {
        figures[i]->OnAnimate(1000);
        // Out of step with each other, as a crowd walks.
        if (auto* node = static_cast<irr::scene::IAnimatedMeshSceneNode*>(figures[i]->getMeshNode()))
            node->setCurrentFrame(static_cast<irr::f32>(1 + i % 30));
    }
    legsNodes = 0;
    for (CharacterObject* c : figures)
        legsNodes += c->getLegsMeshNode() ? 1 : 0;
    double seconds = 0.0;
    for (int f = 1; f <= kFrames; ++f) {
        world.clock.advance();
        const irr::u32 timeMs = 1000 + static_cast<irr::u32>(f) * kFrameMs;
        const std::size_t before = countedAllocations();
        const auto start = Clock::now();
        for (CharacterObject* c : figures) {
            c->OnAnimate(timeMs);
            // What the pre-tick runs after a walking step asked for it.
            c->processAnimationEvents();
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (f > kWarmUpFrames)
            steadyAllocations += countedAllocations() - before;
    }
    return seconds;
}

void BM_AnimateCharacters(benchmark::State& state)
{
    double characterSeconds = 0.0, baselineSeconds = 0.0;
    std::size_t steadyAllocations = 0, baselineAllocations = 0;
    int legsNodes = 0;
    BenchFigure::steps = 0;
    for (auto _ : state) {
        baselineSeconds += runBaseline(baselineAllocations);
        characterSeconds += runCharacters(steadyAllocations, legsNodes);
    }
    const double frames = double(state.iterations()) * kFigures * kFrames;
    state.SetIterationTime(characterSeconds / double(state.iterations()));
    state.counters["per_character_frame_us"] = characterSeconds * 1e6 / frames;
    state.counters["baseline_per_node_frame_us"] = baselineSeconds * 1e6 / frames;
    state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? characterSeconds / baselineSeconds : 0.0;
    state.counters["steady_allocations"] = double(steadyAllocations);
    state.counters["baseline_steady_allocations"] = double(baselineAllocations);
    state.counters["legs_nodes"] = legsNodes;
    state.counters["footsteps"] = double(BenchFigure::steps);
    if (legsNodes != kFigures)
        state.SkipWithError("the figures have no legs nodes");
    else if (BenchFigure::steps == 0)
        state.SkipWithError("the figures made no footsteps");
}

BENCHMARK(BM_AnimateCharacters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
