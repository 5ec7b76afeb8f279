// The creatures' frame in the game as it runs: the windowless game (null driver) enters the bun
// meadow with the player prefab, and 300 creature classes (each a creature with its status
// marker, its spawn gate, capture trigger, capture volume and variables) are added, half of
// them within 15 of the player and half 60 or more away. Then 600 frames: in each, every
// creature's own frame (its OnAnimate: marker, gate, despawn and respawn checks, flight, then
// the character's) is timed, and against it the same number of frames of plain characters with
// the same mesh and controller standing in the same meadow. The physics step and the characters'
// update after it are the same for both kinds and stay out of the frames (the game's delta holds
// its last value). What the creatures' steady frames allocate is counted too. Run from the
// repository's root.

#include "CountingNew.h"
#include "common/HeadlessBenchGame.h"
#include "app/DeviceCreation.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "physics/PhysicsObject.h"
#include "scene/ClassObject.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

constexpr const char* kLevel = "Content/Levels/CreatureDemo.irr";
constexpr const char* kCreatureClass = "Content/Classes/Creatures/Bunlet.irr";
constexpr const char* kMesh = "Content/Models/Creatures/Bunlet/Bunlet.x";
constexpr const char* kProfile = "Content/Models/Creatures/Bunlet/BunletProfile.xml";
const c8* const kShapes[] = {"Box", "Capsule", nullptr};
constexpr int kCreatures = 300;
constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 60;

struct CreatureWorld
{
    std::string settingsFolder;
    PlayerObject* player = nullptr;
    std::vector<scene::ISceneNode*> creatures;
    std::vector<scene::ISceneNode*> plain;

    bool open()
    {
        settingsFolder = "/tmp/bench_creatures_XXXXXX";
        player = bench::openHeadlessLevel(kLevel, settingsFolder);
        if (!player)
            return false;
        populate();
        return static_cast<int>(creatures.size()) == kCreatures && static_cast<int>(plain.size()) == kCreatures;
    }

    // Where creature i stands: the first half on a ring of radius 6 to 15 round the player,
    // the rest on a ring of radius 60 to 90.
    core::vector3df placeOf(int i, const core::vector3df& centre) const
    {
        const bool near = i < kCreatures / 2;
        const f32 angle = static_cast<f32>(i) * 2.399963f; // the golden angle spreads them evenly
        const f32 radius = near ? 6.0f + static_cast<f32>(i % 10) : 60.0f + static_cast<f32>(i % 31);
        return centre + core::vector3df(std::cos(angle) * radius, 0.5f, std::sin(angle) * radius);
    }

    void populate()
    {
        IrrlichtDevice* device = game.getDevice();
        scene::ISceneManager* smgr = game.getSceneManager();
        scene::ISceneNode* root = smgr->getRootSceneNode();
        core::vector3df centre = player->getAbsolutePosition();
        centre.Y = 0.0f;
        io::IAttributes* a = device->getFileSystem()->createEmptyAttributes(device->getVideoDriver());
        // A wide floor under the meadow, so that the far creatures stand too.
        auto* floor = new PhysicsObject(root, smgr, 19999);
        a->addEnum("PhysicsState", "Static", physicsStateLiterals);
        a->addVector3d("BoxExtents", core::vector3df(400.0f, 1.0f, 400.0f));
        a->addVector3d("Position", centre + core::vector3df(0.0f, -0.6f, 0.0f));
        floor->deserializeAttributes(a);
        floor->drop();
        for (int i = 0; i < kCreatures; ++i) {
            auto* holder = new ClassObject(root, smgr, 20000 + i);
            a->clear();
            a->addString("Name", ("BenchBun" + std::to_string(i)).c_str());
            a->addVector3d("Position", placeOf(i, centre));
            a->addString("SubLevelFileName", kCreatureClass);
            holder->deserializeAttributes(a);
            holder->loadClass();
            holder->drop();
            for (scene::ISceneNode* child : holder->getChildren())
                if (asMunchkits(child))
                    creatures.push_back(child);
        }
        // The baseline: plain characters of the same mesh and controller in the same places,
        // moved aside so that the two kinds never touch.
        for (int i = 0; i < kCreatures; ++i) {
            auto* character = new CharacterObject(root, smgr, 21000 + i);
            a->clear();
            a->addVector3d("Position", placeOf(i, centre) + core::vector3df(0.0f, 0.0f, 3.0f));
            a->addString("MeshFileName", kMesh);
            a->addString("ProfileName", kProfile);
            a->addFloat("AnimFPS", 30.0f);
            a->addEnum("ControllerShape", "Capsule", kShapes);
            a->addVector3d("ControllerExtents", core::vector3df(1.2f, 1.3f, 1.2f));
            a->addFloat("WalkSpeed", 3.0f);
            a->addFloat("ClimbLimitAngle", 45.0f);
            character->deserializeAttributes(a);
            character->drop();
            plain.push_back(character);
        }
        a->drop();
        // Everything added settles in for a few frames of the whole game (each steps 600
        // characters through the physics: slow, and not what is measured).
        for (int i = 0; i < 5; ++i)
            game.update();
    }

    void close() { bench::closeHeadlessLevel(settingsFolder); }
};

double secondsFor(const std::vector<scene::ISceneNode*>& nodes, u32 timeMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (scene::ISceneNode* node : nodes)
        node->OnAnimate(timeMs);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 600 frames; in each, every creature's frame and every plain character's frame, timed apart. Time per creature-frame and per plain frame, their ratio, and the creatures'
// allocations per steady frame.
void BM_CreatureFrames(benchmark::State& state)
{
    // The game starts and ends here: the case runs once (its iterations are fixed), and a game
    // shut down from an exit handler would outlive objects it still uses.
    CreatureWorld world;
    if (!world.open()) {
        world.close();
        state.SkipWithError("the game did not start, the bun meadow did not load or the creatures were not made");
        return;
    }
    double creatureSeconds = 0.0;
    double plainSeconds = 0.0;
    std::size_t allocations = 0;
    std::size_t visible = 0;
    u32 now = game.getDevice()->getTimer()->getTime();
    for (auto _ : state) {
        for (int frame = 0; frame < kWarmUpFrames + kFrames; ++frame) {
            now += 17;
            const std::size_t before = countedAllocations();
            const double creatureFrame = secondsFor(world.creatures, now);
            const std::size_t allocated = countedAllocations() - before;
            const double plainFrame = secondsFor(world.plain, now);
            if (frame < kWarmUpFrames)
                continue;
            creatureSeconds += creatureFrame;
            plainSeconds += plainFrame;
            allocations += allocated;
        }
    }
    for (scene::ISceneNode* creature : world.creatures)
        visible += creature->isVisible() ? 1 : 0;
    const double frames = static_cast<double>(state.iterations()) * kFrames * kCreatures;
    state.counters["creature_us_per_frame"] = creatureSeconds / frames * 1e6;
    state.counters["plain_us_per_frame"] = plainSeconds / frames * 1e6;
    state.counters["creature_to_plain"] = plainSeconds > 0.0 ? creatureSeconds / plainSeconds : 0.0;
    state.counters["creature_allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["creatures_visible_at_end"] = static_cast<double>(visible);
    world.close();
}
BENCHMARK(BM_CreatureFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
