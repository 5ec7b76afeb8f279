// The player's tick in the game as it runs: the windowless game (null driver) enters the
// rainy meadow with the player prefab, 40 water surfaces (rivers and oceans) and 20 exit
// volumes are added around the player, and 600 ticks of the player are timed against 600
// ticks of a plain character standing in the same world; what the player's ticks allocate is
// counted too. Run from the repository's root.

#include "CountingNew.h"
#include "common/HeadlessBenchGame.h"
#include "app/DeviceCreation.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "physics/PhysicsObject.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace irr;

namespace {

constexpr const char* kLevel = "Content/Levels/ShelterDemo.irr";
constexpr int kTicks = 600;
constexpr int kWaterSurfaces = 40;
constexpr int kExitVolumes = 20;

struct PlayerWorld
{
    std::string settingsFolder;
    PlayerObject* player = nullptr;
    CharacterObject* plain = nullptr;

    bool open()
    {
        settingsFolder = "/tmp/bench_player_XXXXXX";
        player = bench::openHeadlessLevel(kLevel, settingsFolder);
        if (!player)
            return false;
        populate();
        return plain != nullptr;
    }

    // The water surfaces on a grid around the player, every second one an ocean, and the exit
    // volumes in a ring; the player stands in water so that every surface is probed.
    void populate()
    {
        scene::ISceneManager* smgr = game.getSceneManager();
        scene::ISceneNode* root = smgr->getRootSceneNode();
        const core::vector3df at = player->getAbsolutePosition();
        for (int i = 0; i < kWaterSurfaces; ++i) {
            auto* water = new PhysicsObject(root, smgr, 7000 + i, SOT_PHYSICS);
            water->setPosition(
                at + core::vector3df(static_cast<f32>(i % 8 - 4) * 6.0f, 0.5f, static_cast<f32>(i / 8 - 2) * 6.0f));
            water->setScale(core::vector3df(3.0f, 0.5f, 3.0f));
            water->setMaterialOverride(i % 2 ? MO_OCEAN : MO_RIVER);
            water->setMeshFileName("Content/Meshes/PondWater.obj");
            water->drop();
        }
        for (int i = 0; i < kExitVolumes; ++i) {
            auto* exit = new TriggerObject(root, smgr, 7100 + i);
            const f32 angle = static_cast<f32>(i) / kExitVolumes * 2.0f * core::PI;
            exit->setPosition(at + core::vector3df(std::sin(angle) * 30.0f, 1.5f, std::cos(angle) * 30.0f));
            exit->setScale(core::vector3df(4.0f, 3.0f, 4.0f));
            exit->setTriggerCondition(CT_OBJECT_INSIDE);
            exit->setOnTriggerEvent(AT_END_LEVEL);
            player->addEndLevelAction(exit->getAction());
            exit->drop();
        }
        player->collectWaterSurfaces();
        player->addTags("InWater");
        // The baseline: a plain character standing in the same meadow.
        plain = new CharacterObject(root, smgr, 7200);
        plain->setPosition(at + core::vector3df(10.0f, 0.0f, 10.0f));
        plain->drop();
        // Everything added settles in for a few frames of the whole game.
        for (int i = 0; i < 30; ++i)
            game.update();
    }

    void close() { bench::closeHeadlessLevel(settingsFolder); }
};

template <class Tick>
double secondsFor(Tick tick)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTicks; ++i)
        tick();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 600 ticks of the player's whole tick (every sub-update in its order) and, in the same run,
// 600 ticks of the plain character's own update; time per tick of each and their ratio.
void BM_PlayerTick(benchmark::State& state)
{
    // The game starts and ends here: the case runs once (its iterations are fixed), and a game
    // shut down from an exit handler would outlive objects it still uses.
    PlayerWorld world;
    if (!world.open()) {
        world.close();
        state.SkipWithError("the game did not start or the rainy meadow did not load");
        return;
    }
    PlayerObject* player = world.player;
    CharacterObject* plain = world.plain;
    double playerSeconds = 0.0;
    double plainSeconds = 0.0;
    // What the steady player ticks allocate (none is wanted).
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = countedAllocations();
        playerSeconds += secondsFor([player] { player->updateCharacter(); });
        allocations += countedAllocations() - before;
        plainSeconds += secondsFor([plain] { plain->updateCharacter(); });
    }
    const double ticks = static_cast<double>(state.iterations()) * kTicks;
    state.counters["player_us_per_tick"] = playerSeconds / ticks * 1e6;
    state.counters["plain_us_per_tick"] = plainSeconds / ticks * 1e6;
    state.counters["player_to_plain"] = plainSeconds > 0.0 ? playerSeconds / plainSeconds : 0.0;
    state.counters["player_allocs_per_tick"] = static_cast<double>(allocations) / ticks;
    state.counters["water_surfaces"] = static_cast<double>(player->getWaterSurfaces().size());
    world.close();
}
BENCHMARK(BM_PlayerTick)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
