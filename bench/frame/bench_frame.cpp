// Frames of the demo level through the effect handler on the real OpenGL driver (run it
// under Xvfb at 1280x720, from the repository's root): frames per second, the time of each
// render pass, the full look against the plain one, and the rate the game's frame cap
// achieves. The level is loaded by the game itself (its start-up, loaders, factories and level
// flow). One frame is written to bench_frame.ppm in the temporary folder as the picture of
// record. The island's levels are measured as a player meets them: the game's own frame at the
// advanced page's lowest preset and at the first start's settings, each against its plain look,
// and each change between them (its unload and its load, beside what each level holds).

#include "CountingNew.h"
#include "app/Game.h"
#include "app/GlGame.h"
#include "app/ScenePassCounter.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "gameplay/PlayerObject.h"
#include "gui/ScreenManager.h"
#include "hud/journal/JournalScreen.h"
#include "levels/LevelManager.h"
#include "menus/AdvancedGraphicsScreen.h"
#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "visuals/GrassObject.h"

#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include <time.h>

// Xlib's two calls, declared here so that its macros stay out of this file.
struct _XDisplay;
extern "C" {
_XDisplay* XOpenDisplay(const char* name);
}

using namespace irr;
using Clock = std::chrono::steady_clock;

namespace {

// The CPU time of the whole process, the renderer's own threads included. On a machine that
// other work shares it grows far less with that work than the wall time does, so it compares
// two builds measured at different moments.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct FrameScene
{
    IrrlichtDevice* device = nullptr;
    EffectHandler* effects = nullptr;
    std::map<int, double> passSeconds;
    Clock::time_point passStart;
    u32 timeMs = 0;
    std::string settingsFolder;

    bool open()
    {
        char folder[] = "/tmp/bench_frame_XXXXXX";
        if (!mkdtemp(folder))
            return false;
        settingsFolder = folder;
        // The full look's settings; the plain look switches them off on the effect handler.
        const std::string look = "<bool name=\"Graphics_Shadows\" value=\"true\" />\n"
                                 "<int name=\"Graphics_ShadowDistance\" value=\"2\" />\n"
                                 "<int name=\"Graphics_ShadowQuality\" value=\"1024\" />\n"
                                 "<int name=\"Graphics_AOQuality\" value=\"1\" />\n"
                                 "<bool name=\"Graphics_BloomVignette\" value=\"true\" />\n"
                                 "<bool name=\"Graphics_MotionBlur\" value=\"true\" />\n"
                                 "<bool name=\"Graphics_DOF\" value=\"true\" />\n";
        if (test::startGlGame(settingsFolder, test::glWindowEntries() + look) != 0)
            return false;
        if (!test::enterLevel("Content/Levels/Demo.irr"))
            return false;
        device = game.getDevice();
        effects = game.getEffectHandler();
        if (!device || !effects || device->getVideoDriver()->getDriverType() != video::EDT_OPENGL)
            return false;
        plainLook();
        effects->renderPassBegin.addHandler(this, &FrameScene::onPassBegin);
        effects->renderPassEnd.addHandler(this, &FrameScene::onPassEnd);
        return true;
    }
    void close()
    {
        if (effects) {
            effects->renderPassBegin.removeHandler(this, &FrameScene::onPassBegin);
            effects->renderPassEnd.removeHandler(this, &FrameScene::onPassEnd);
        }
        test::stopGlGame();
        if (!settingsFolder.empty())
            std::filesystem::remove_all(settingsFolder);
    }
    // The look of the plain frame case: no shadows, no post effects.
    void plainLook()
    {
        effects->setShadowsEnabled(false);
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectEnabled(group, false);
    }
    // The full look: three sun cascades, occlusion at level 1, bloom with vignette, motion
    // blur, depth of field and grading, as the settings above ask for.
    void fullLook()
    {
        effects->setShadowsEnabled(true);
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectEnabled(group, true);
        effects->setPostEffectTarget(EffectHandler::AmbientOcclusion, 1);
    }
    void onPassBegin(int) { passStart = Clock::now(); }
    void onPassEnd(int pass) { passSeconds[pass] += std::chrono::duration<double>(Clock::now() - passStart).count(); }

    // One tick of animation at 60 Hz and one frame drawn and shown.
    void frame()
    {
        device->run();
        // The scene's animators run on the game's clock.
        timeMs = device->getTimer()->getTime();
        game.getSceneManager()->getRootSceneNode()->OnAnimate(timeMs);
        video::IVideoDriver* driver = device->getVideoDriver();
        driver->beginScene(false, false);
        effects->renderOffscreenPass();
        effects->render();
        driver->endScene();
    }
};

// Draws one frame through drawFrame into a target of the window's size and writes it to the
// path as a PPM picture (the window's own pixels read black under Xvfb). A frame drawn straight
// into the target reads back bottom row first; one that went through the post effects, whose
// last pass draws it, reads back top row first.
void writeFramePicture(EffectHandler* effects, const std::function<void()>& drawFrame, bool bottomRowFirst,
                       const char* path)
{
    video::IVideoDriver* driver = game.getVideoDriver();
    video::ITexture* target =
        driver->addRenderTargetTexture(driver->getScreenSize(), "benchFrame", video::ECF_A8R8G8B8);
    if (!target)
        return;
    effects->setFrameTarget(target);
    drawFrame();
    effects->setFrameTarget(nullptr);
    if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
        if (std::FILE* f = std::fopen(path, "wb")) {
            const core::dimension2du size = target->getSize();
            std::fprintf(f, "P6\n%u %u\n255\n", size.Width, size.Height);
            const auto* argb = static_cast<const u32*>(pixels);
            for (u32 row = 0; row < size.Height; ++row) {
                const u32 y = bottomRowFirst ? size.Height - 1 - row : row;
                for (u32 x = 0; x < size.Width; ++x) {
                    const video::SColor c(argb[y * size.Width + x]);
                    const unsigned char rgb[3] = {static_cast<unsigned char>(c.getRed()),
                                                  static_cast<unsigned char>(c.getGreen()),
                                                  static_cast<unsigned char>(c.getBlue())};
                    std::fwrite(rgb, 1, 3, f);
                }
            }
            std::fclose(f);
        }
        target->unlock();
    }
    driver->removeTexture(target);
}

// Which game the benchmarks have running: the demo level's scene or an island look's game.
// Only one game runs at a time; starting one stops the other.
void closeIslandGame();
FrameScene* g_demoScene = nullptr;
bool g_demoFailed = false;

void closeDemoScene()
{
    if (g_demoScene) {
        g_demoScene->close();
        delete g_demoScene;
        g_demoScene = nullptr;
    }
}

// An X server whose last client leaves resets itself and refuses the next connection for a
// moment: one connection held from the first game to the end keeps it up between the games
// the benchmarks start one after another.
void holdDisplay()
{
    static _XDisplay* held = XOpenDisplay(nullptr);
    (void)held;
}

// Shuts whichever game runs down at exit. Exit handlers and the program's static objects go in
// the reverse order of their making, and the game makes some of those objects as it starts and
// loads levels: so this is registered again after each start and level load, to run before all
// of them go (it runs once; later runs find nothing open).
void closeGamesAtExit()
{
    std::atexit([] {
        closeDemoScene();
        closeIslandGame();
    });
}

// The demo level's game, started once and kept while the demo benchmarks run.
FrameScene* sharedScene()
{
    if (g_demoScene || g_demoFailed)
        return g_demoScene;
    closeIslandGame();
    holdDisplay();
    auto* made = new FrameScene;
    if (!made->open()) {
        made->close();
        delete made;
        g_demoFailed = true;
        return nullptr;
    }
    writeFramePicture(
        made->effects, [made] { made->frame(); }, true,
        (std::filesystem::temp_directory_path() / "bench_frame.ppm").c_str());
    g_demoScene = made;
    closeGamesAtExit();
    return made;
}

const char* passName(int pass)
{
    switch (pass) {
    case scene::ESNRP_CAMERA: return "camera_ms";
    case scene::ESNRP_LIGHT: return "light_ms";
    case scene::ESNRP_SKY_BOX: return "sky_ms";
    case scene::ESNRP_SOLID: return "solid_ms";
    case scene::ESNRP_SHADOW: return "shadow_ms";
    case scene::ESNRP_TRANSPARENT: return "transparent_ms";
    case scene::ESNRP_TRANSPARENT_EFFECT: return "transparent_effect_ms";
    default: return "other_ms";
    }
}

// As fast as the driver goes: frames per second and milliseconds per pass and frame.
void BM_DemoLevelFrame(benchmark::State& state)
{
    FrameScene* shared = sharedScene();
    if (!shared) {
        state.SkipWithError("no OpenGL device or no demo level");
        return;
    }
    FrameScene& scene = *shared;
    for (int i = 0; i < 10; ++i)
        scene.frame();
    scene.passSeconds.clear();
    for (auto _ : state)
        scene.frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    for (const auto& pass : scene.passSeconds)
        state.counters[passName(pass.first)] = pass.second * 1000.0 / frames;
}
BENCHMARK(BM_DemoLevelFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The demo level in the plain look (no shadows, no post effects): the baseline of the full one.
void BM_FramePlainLook(benchmark::State& state)
{
    FrameScene* shared = sharedScene();
    if (!shared) {
        state.SkipWithError("no OpenGL device or no demo level");
        return;
    }
    FrameScene& scene = *shared;
    scene.plainLook();
    for (int i = 0; i < 10; ++i)
        scene.frame();
    for (auto _ : state)
        scene.frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramePlainLook)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The demo level in the full look: the time of a full frame, and of the passes the scene
// manager does not see (the shadow cascades, the depth pass and the post-effect chain). Each
// full frame is followed by a plain one, timed apart, so that the ratio of the two is taken
// under the same load on the machine.
void BM_FrameFullLook(benchmark::State& state)
{
    FrameScene* shared = sharedScene();
    if (!shared) {
        state.SkipWithError("no OpenGL device or no demo level");
        return;
    }
    FrameScene& scene = *shared;
    auto timed = [&scene](bool full) {
        if (full)
            scene.fullLook();
        else
            scene.plainLook();
        const Clock::time_point start = Clock::now();
        scene.frame();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (int i = 0; i < 10; ++i)
        timed(i % 2 == 0);
    double fullSeconds = 0, plainSeconds = 0, shadow = 0, depth = 0, post = 0;
    for (auto _ : state) {
        const double seconds = timed(true);
        const EffectHandler::PassTimes& t = scene.effects->getPassTimes();
        shadow += t.shadowMs;
        depth += t.depthMs;
        post += t.postMs;
        fullSeconds += seconds;
        state.SetIterationTime(seconds);
        plainSeconds += timed(false);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["full_ms"] = fullSeconds * 1000.0 / frames;
    state.counters["plain_ms"] = plainSeconds * 1000.0 / frames;
    state.counters["full_to_plain"] = plainSeconds > 0 ? fullSeconds / plainSeconds : 0.0;
    state.counters["cascades_ms"] = shadow / frames;
    state.counters["depth_ms"] = depth / frames;
    state.counters["post_ms"] = post / frames;
    scene.plainLook();
}
BENCHMARK(BM_FrameFullLook)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseManualTime();

// Allocations of a steady frame of the demo level, plain and with the full look: a frame
// should allocate nothing. Counted on this thread, which makes every engine call.
void BM_FrameAllocations(benchmark::State& state)
{
    FrameScene* shared = sharedScene();
    if (!shared) {
        state.SkipWithError("no OpenGL device or no demo level");
        return;
    }
    FrameScene& scene = *shared;
    const bool full = state.range(0) != 0;
    if (full)
        scene.fullLook();
    for (int i = 0; i < 10; ++i)
        scene.frame();
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = countedAllocations();
        scene.frame();
        allocations += countedAllocations() - before;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (full)
        scene.plainLook();
}
BENCHMARK(BM_FrameAllocations)->ArgName("full_look")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

// Paced as the game paces its frames: the frame timer's 60 Hz schedule, sleeping until the
// next frame is due. Reports the achieved rate against the cap.
void BM_DemoLevelCappedRate(benchmark::State& state)
{
    FrameScene* shared = sharedScene();
    if (!shared) {
        state.SkipWithError("no OpenGL device or no demo level");
        return;
    }
    FrameScene& scene = *shared;
    const float cap = 60.0f;
    for (auto _ : state) {
        Timer timer(1.0f / cap, L"Frame");
        int frames = 0;
        const Clock::time_point start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(3)) {
            timer.update();
            if (!timer.isDue()) {
                const float remaining = timer.getSecondsUntilDue();
                if (remaining >= 0.001f)
                    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(remaining * 1e6f)));
                continue;
            }
            scene.frame();
            ++frames;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["achieved_fps"] = frames / seconds;
        state.counters["cap_fps"] = cap;
    }
}
BENCHMARK(BM_DemoLevelCappedRate)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- the island's levels ---------------------------------------------------------------------

// The island's levels, in the order a player walks them.
constexpr const char* kIslandLevels[] = {"Content/Levels/Church_DemoControls.irr", "Content/Levels/Forest_Inner.irr",
                                         "Content/Levels/Camp.irr"};
// The looks the island is measured at: the advanced page's lowest preset and the settings a
// first start has.
enum IslandLook
{
    LowPresetLook = 0,
    DefaultLook = 1,
};
constexpr irr::s32 kMeasuredPreset = 2;
constexpr double kFrameBudgetMs = 16.7;
// The seconds of a level's opening the world runs through before its frames are measured.
constexpr double kOpeningSeconds = 6.0;

// The settings file entries of a look. Both run in a 1280 x 720 window without vsync (a
// benchmark measures the frame, not the display's rate); everything else is the look's own:
// the default look keeps every default (anti-aliasing included), the preset look stores the
// values the advanced page stores when the preset is chosen.
std::string islandLookEntries(int look)
{
    std::string entries = "<int name=\"Graphics_FullscreenMode\" value=\"0\" />\n"
                          "<int name=\"Graphics_ScreenWidth\" value=\"1280\" />\n"
                          "<int name=\"Graphics_ScreenHeight\" value=\"720\" />\n"
                          "<bool name=\"Graphics_Vsync\" value=\"false\" />\n"
                          "<bool name=\"Debug_UpdateGameOnFocusLost\" value=\"true\" />\n";
    if (look == DefaultLook)
        return entries;
    const AdvancedGraphicsScreen::GraphicsPreset* preset = AdvancedGraphicsScreen::findPreset(kMeasuredPreset);
    if (!preset)
        return entries;
    auto text = [](const char* kind, const char* name, const std::string& value) {
        return std::string("<") + kind + " name=\"" + name + "\" value=\"" + value + "\" />\n";
    };
    auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    // The page's shadow levels 1 and 2 are the near distance at 1024 and 2048 texels, 3 and 4
    // the far one; the start-up check below holds this to the page's own reading.
    const int level = preset->shadowLevel;
    entries += text("int", "Graphics_Antialiasing", std::to_string(preset->antialiasing));
    entries += text("bool", "Graphics_Shadows", flag(level != 0));
    if (level != 0) {
        entries += text("int", "Graphics_ShadowQuality", level % 2 == 1 ? "1024" : "2048");
        entries += text("int", "Graphics_ShadowDistance", level <= 2 ? "1" : "2");
    }
    entries += text("bool", "Graphics_Reflection", flag(preset->reflection));
    entries += text("int", "Graphics_GrassQuality", std::to_string(preset->grass));
    entries += text("int", "Graphics_AOQuality", std::to_string(preset->ambientOcclusion));
    entries += text("bool", "Graphics_MotionBlur", flag(preset->motionBlur));
    entries += text("bool", "Graphics_BloomVignette", flag(preset->bloomVignette));
    entries += text("int", "Graphics_ShaderLevel", "3");
    return entries;
}

// The game of one look, started through the game's start-up on a settings file of that look,
// and the island level it has entered.
struct IslandGame
{
    int look = -1;
    std::string settingsFolder;
    std::string level;
    EffectHandler* effects = nullptr;

    bool open(int wanted, std::string& error)
    {
        look = wanted;
        char folder[] = "/tmp/bench_island_XXXXXX";
        if (!mkdtemp(folder)) {
            error = "no settings folder";
            return false;
        }
        settingsFolder = folder;
        if (test::startGlGame(settingsFolder, islandLookEntries(look)) != 0) {
            error = "the game did not start";
            return false;
        }
        effects = game.getEffectHandler();
        if (!effects || game.getVideoDriver()->getDriverType() != video::EDT_OPENGL) {
            error = "no OpenGL device";
            return false;
        }
        if (look == LowPresetLook && (AdvancedGraphicsScreen::currentPreset() != kMeasuredPreset)) {
            error = "the stored settings do not read as preset " + std::to_string(kMeasuredPreset);
            return false;
        }
        // As a player comes to a level: the title's level, then the menus closed.
        if (!test::updateUntil([] { return test::settledIn(LevelManager::kInitialLevelPath); }, 120.0)) {
            error = "the title level did not load";
            return false;
        }
        game.getScreenManager()->clearAllStacks();
        return true;
    }
    void close()
    {
        test::stopGlGame();
        if (!settingsFolder.empty())
            std::filesystem::remove_all(settingsFolder);
    }

    // Enters the level and waits until it has settled with its grass built.
    bool enter(const char* path)
    {
        if (level == path)
            return true;
        level.clear();
        if (!test::enterLevel(path, 120.0))
            return false;
        const bool settled = test::updateUntil(
            [path] {
                if (!test::settledIn(path))
                    return false;
                for (GrassObject* grass : GrassObject::registry())
                    if (!grass->isBuilt() || grass->isBuildPending())
                        return false;
                return true;
            },
            120.0);
        if (!settled)
            return false;
        // A level plays scripted events in its first seconds (the camp's shower comes 5 s in):
        // the world runs past them, then a second of drawn frames settles what they started
        // (the rain's particles, the renderer's shader variants for them) before any frame is
        // counted, so that the rows measure the level's steady frames.
        for (double t = 0.0; t < kOpeningSeconds; t += test::stepSeconds())
            game.update();
        test::drawFor(1.0);
        level = path;
        closeGamesAtExit();
        return true;
    }

    // The look's effects, kept while plain frames are drawn between its own.
    struct Effects
    {
        bool shadows = false;
        bool post[EffectHandler::PostEffectGroups] = {};
    };
    Effects saveEffects() const
    {
        Effects saved;
        saved.shadows = effects->areShadowsEnabled();
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            saved.post[group] = effects->isPostEffectEnabled(group);
        return saved;
    }
    void restoreEffects(const Effects& saved)
    {
        effects->setShadowsEnabled(saved.shadows);
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectEnabled(group, saved.post[group]);
    }
    // The plain look of the demo benchmarks: no shadows, no post effects.
    void plainLook()
    {
        effects->setShadowsEnabled(false);
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectEnabled(group, false);
    }
};

IslandGame* g_islandGame = nullptr;

void closeIslandGame()
{
    if (g_islandGame) {
        g_islandGame->close();
        delete g_islandGame;
        g_islandGame = nullptr;
    }
}

// The game of the look, started when another look's game (or the demo's) runs.
IslandGame* islandGame(int look, std::string& error)
{
    if (g_islandGame && g_islandGame->look == look)
        return g_islandGame;
    closeIslandGame();
    closeDemoScene();
    g_demoFailed = false;
    holdDisplay();
    g_islandGame = new IslandGame;
    if (!g_islandGame->open(look, error)) {
        closeIslandGame();
        return nullptr;
    }
    closeGamesAtExit();
    return g_islandGame;
}

// The island's level (first argument) at the look (second): the game's own frame (its tick
// with the world running and its render) timed at the look, each followed by one in the plain
// look timed apart, so that the ratio of the two is taken under the same load. Reports the
// look's frames per second, its share of the 60 Hz budget and its allocations per steady
// frame (counted on this thread, which makes every engine call), beside the plain frame.
// A few frames more, each pass waiting for its own drawing, say where the look's frame goes
// (the x_..._ms counters: shadows, depth, the views, the world's effects, the held items and
// the frame's effects).
void BM_IslandFrame(benchmark::State& state)
{
    const char* path = kIslandLevels[state.range(0)];
    const int look = static_cast<int>(state.range(1));
    std::error_code missing;
    if (!std::filesystem::is_regular_file(path, missing)) {
        state.SkipWithError((std::string("no level file ") + path).c_str());
        return;
    }
    std::string error;
    IslandGame* island = islandGame(look, error);
    if (!island) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!island->enter(path)) {
        state.SkipWithError((std::string("the level did not load: ") + path).c_str());
        return;
    }
    const IslandGame::Effects lookEffects = island->saveEffects();
    double cpuSeconds[2] = {};
    auto setLook = [island, &lookEffects](bool atLook) {
        if (atLook)
            island->restoreEffects(lookEffects);
        else
            island->plainLook();
        // The frame after a change of look settles it (its targets and the renderer's shader
        // variants for the new state): it is no steady frame, so it is not counted.
        test::frame();
    };
    // A turn of the game's own loop: the tick, the last frame shown, this one drawn. The last
    // turn of a run also shows its frame, so that every frame's showing is counted once.
    auto timed = [&cpuSeconds](bool atLook, std::size_t& allocations, bool lastOfRun) {
        const std::size_t before = countedAllocations();
        const double cpuStart = processCpuSeconds();
        const Clock::time_point start = Clock::now();
        game.step();
        if (lastOfRun)
            game.presentPendingFrame();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpuSeconds[atLook ? 1 : 0] += processCpuSeconds() - cpuStart;
        allocations += countedAllocations() - before;
        return seconds;
    };
    // The two looks take turns in short runs of frames, so that a change in the machine's load
    // falls on both alike while each run's frames are steady ones of its look.
    constexpr int kRun = 6;
    std::size_t warmAllocations = 0;
    for (int i = 0; i < 4; ++i) {
        setLook(i % 2 == 0);
        for (int k = 0; k < kRun; ++k)
            timed(i % 2 == 0, warmAllocations, k == kRun - 1);
    }
    cpuSeconds[0] = cpuSeconds[1] = 0.0;
    double lookSeconds = 0, plainSeconds = 0, shadow = 0, depth = 0, post = 0;
    std::size_t lookAllocations = 0, plainAllocations = 0, plainFrames = 0, lookFrames = 0;
    for (auto _ : state) {
        if (lookFrames % kRun == 0) {
            state.PauseTiming();
            setLook(false);
            for (int k = 0; k < kRun; ++k)
                plainSeconds += timed(false, plainAllocations, k == kRun - 1);
            plainFrames += kRun;
            setLook(true);
            state.ResumeTiming();
        }
        const double seconds = timed(true, lookAllocations, lookFrames % kRun == kRun - 1);
        ++lookFrames;
        const EffectHandler::PassTimes& t = island->effects->getPassTimes();
        shadow += t.shadowMs;
        depth += t.depthMs;
        post += t.postMs;
        lookSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    island->restoreEffects(lookEffects);
    // Where the look's frame goes: a few more frames, each pass waiting for its own drawing.
    EffectHandler::PassTimes exact;
    constexpr int kExactFrames = 6;
    island->effects->setExactPassTimes(true);
    for (int i = 0; i < kExactFrames; ++i) {
        test::frame();
        const EffectHandler::PassTimes& t = island->effects->getPassTimes();
        exact.shadowMs += t.shadowMs / kExactFrames;
        exact.depthMs += t.depthMs / kExactFrames;
        exact.sceneMs += t.sceneMs / kExactFrames;
        exact.worldPostMs += t.worldPostMs / kExactFrames;
        exact.topLayerMs += t.topLayerMs / kExactFrames;
        exact.postMs += t.postMs / kExactFrames;
        exact.offscreenMs += t.offscreenMs / kExactFrames;
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            exact.groupMs[group] += t.groupMs[group] / kExactFrames;
    }
    island->effects->setExactPassTimes(false);
    state.counters["x_shadow_ms"] = exact.shadowMs;
    state.counters["x_depth_ms"] = exact.depthMs;
    state.counters["x_scene_ms"] = exact.sceneMs;
    state.counters["x_world_post_ms"] = exact.worldPostMs;
    state.counters["x_top_ms"] = exact.topLayerMs;
    state.counters["x_post_ms"] = exact.postMs;
    state.counters["x_offscreen_ms"] = exact.offscreenMs;
    // Each effect's passes (the occlusion's and the bloom's counted where they are drawn).
    static const char* const groupNames[EffectHandler::PostEffectGroups] = {
        "x_fx_ao_ms", "x_fx_motion_ms", "x_fx_bloom_ms", "x_fx_grade_ms", "x_fx_dof_ms"};
    for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
        state.counters[groupNames[group]] = exact.groupMs[group];
    const double frames = static_cast<double>(lookFrames);
    const double plains = static_cast<double>(plainFrames);
    const double lookMs = lookSeconds * 1000.0 / frames;
    const double plainMs = plainSeconds * 1000.0 / plains;
    state.counters["fps"] = lookMs > 0 ? 1000.0 / lookMs : 0.0;
    state.counters["budget_ratio"] = lookMs / kFrameBudgetMs;
    state.counters["allocs_per_frame"] = static_cast<double>(lookAllocations) / frames;
    state.counters["plain_ms"] = plainMs;
    state.counters["plain_budget_ratio"] = plainMs / kFrameBudgetMs;
    state.counters["plain_allocs_per_frame"] = static_cast<double>(plainAllocations) / plains;
    state.counters["look_to_plain"] = plainMs > 0 ? lookMs / plainMs : 0.0;
    // The CPU time of a frame over all threads (the software renderer's included).
    state.counters["cpu_ms"] = cpuSeconds[1] * 1000.0 / frames;
    state.counters["plain_cpu_ms"] = cpuSeconds[0] * 1000.0 / plains;
    state.counters["cascades_ms"] = shadow / frames;
    state.counters["depth_ms"] = depth / frames;
    state.counters["post_ms"] = post / frames;
    // One frame of the level at the look as the picture of record, when asked for.
    if (const char* folder = std::getenv("BENCH_ISLAND_PICTURES")) {
        const std::string name =
            std::filesystem::path(path).stem().string() + (look == LowPresetLook ? "_low" : "_default");
        // The look always grades its colours, so its frame goes through the post effects.
        writeFramePicture(
            island->effects, [] { test::frame(); }, false, (std::filesystem::path(folder) / (name + ".ppm")).c_str());
    }
}
// The looks run one after the other, each over every level, so that each look's game starts
// once. The time to measure for comes from the command line (--benchmark_min_time; 3 seconds
// give steady figures, CI's smoke run takes a few frames).
BENCHMARK(BM_IslandFrame)
    ->ArgNames({"level", "look"})
    ->Args({0, LowPresetLook})
    ->Args({1, LowPresetLook})
    ->Args({2, LowPresetLook})
    ->Args({0, DefaultLook})
    ->Args({1, DefaultLook})
    ->Args({2, DefaultLook})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The level manager's own steps of a level change, timed by its events: the unload (from
// before to after it) and the load (the same).
struct LevelChangeClock
{
    Clock::time_point unloadStart, unloadEnd, loadStart, loadEnd;
    void beforeUnload() { unloadStart = Clock::now(); }
    void afterUnload() { unloadEnd = Clock::now(); }
    void beforeLoad() { loadStart = Clock::now(); }
    void afterLoad() { loadEnd = Clock::now(); }
    static double ms(Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration<double, std::milli>(b - a).count();
    }
};

std::size_t sceneNodeCount(scene::ISceneNode* node)
{
    std::size_t count = 1;
    for (scene::ISceneNode* child : node->getChildren())
        count += sceneNodeCount(child);
    return count;
}

// The change into the island's level (argument) from the one a player walks before it, as the
// level manager makes it: the unload of the level left and the load of the level entered, each
// timed from its events, beside what each holds (scene nodes and the driver's textures). The
// per-thousand figures show whether a change grows with what it touches and no faster; the
// baselines beside it are the level file read and the engine's own scene load of that file.
void BM_IslandLevelChange(benchmark::State& state)
{
    const std::size_t index = static_cast<std::size_t>(state.range(0));
    const std::size_t count = sizeof(kIslandLevels) / sizeof(kIslandLevels[0]);
    const char* from = kIslandLevels[(index + count - 1) % count];
    const char* to = kIslandLevels[index];
    std::string error;
    IslandGame* island = islandGame(LowPresetLook, error);
    if (!island) {
        state.SkipWithError(error.c_str());
        return;
    }
    LevelManager* levels = game.getLevelManager();
    LevelChangeClock clock;
    levels->beforeUnload.addHandler(&clock, &LevelChangeClock::beforeUnload);
    levels->afterUnload.addHandler(&clock, &LevelChangeClock::afterUnload);
    levels->beforeLoad.addHandler(&clock, &LevelChangeClock::beforeLoad);
    levels->afterLoad.addHandler(&clock, &LevelChangeClock::afterLoad);
    double unloadMs = 0.0, loadMs = 0.0, leftNodes = 0.0, leftTextures = 0.0, nodes = 0.0, textures = 0.0;
    double readMs = 0.0, engineMs = 0.0, fileBytes = 0.0;
    int changes = 0;
    for (auto _ : state) {
        if (!island->enter(from)) {
            state.SkipWithError((std::string("the level did not load: ") + from).c_str());
            break;
        }
        leftNodes += static_cast<double>(sceneNodeCount(game.getSceneManager()->getRootSceneNode()));
        leftTextures += game.getVideoDriver()->getTextureCount();
        if (!island->enter(to)) {
            state.SkipWithError((std::string("the level did not load: ") + to).c_str());
            break;
        }
        const double unload = LevelChangeClock::ms(clock.unloadStart, clock.unloadEnd);
        const double load = LevelChangeClock::ms(clock.loadStart, clock.loadEnd);
        state.SetIterationTime((unload + load) / 1000.0);
        // The baselines, taken beside the change under the same load: the level file's bytes
        // read, and the engine's own scene loader on the same file (into a scene of its own,
        // which knows only the engine's node types and shares the cached meshes).
        Clock::time_point start = Clock::now();
        std::string bytes;
        {
            std::ifstream file(to, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        readMs += LevelChangeClock::ms(start, Clock::now());
        fileBytes += static_cast<double>(bytes.size());
        scene::ISceneManager* own = game.getSceneManager()->createNewSceneManager(false);
        start = Clock::now();
        own->loadScene(to);
        engineMs += LevelChangeClock::ms(start, Clock::now());
        own->drop();
        unloadMs += unload;
        loadMs += load;
        nodes += static_cast<double>(sceneNodeCount(game.getSceneManager()->getRootSceneNode()));
        textures += game.getVideoDriver()->getTextureCount();
        ++changes;
    }
    levels->beforeUnload.removeHandler(&clock, &LevelChangeClock::beforeUnload);
    levels->afterUnload.removeHandler(&clock, &LevelChangeClock::afterUnload);
    levels->beforeLoad.removeHandler(&clock, &LevelChangeClock::beforeLoad);
    levels->afterLoad.removeHandler(&clock, &LevelChangeClock::afterLoad);
    if (changes == 0)
        return;
    const double n = changes;
    state.counters["unload_ms"] = unloadMs / n;
    state.counters["load_ms"] = loadMs / n;
    state.counters["left_nodes"] = leftNodes / n;
    state.counters["left_textures"] = leftTextures / n;
    state.counters["nodes"] = nodes / n;
    state.counters["textures"] = textures / n;
    state.counters["unload_ms_per_1000_held"] = unloadMs / n * 1000.0 / std::max(1.0, (leftNodes + leftTextures) / n);
    state.counters["load_ms_per_1000_held"] = loadMs / n * 1000.0 / std::max(1.0, (nodes + textures) / n);
    state.counters["file_kb"] = fileBytes / n / 1024.0;
    state.counters["read_file_ms"] = readMs / n;
    state.counters["engine_scene_load_ms"] = engineMs / n;
    state.counters["load_to_engine_load"] = engineMs > 0.0 ? loadMs / engineMs : 0.0;
}
BENCHMARK(BM_IslandLevelChange)
    ->ArgName("level")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

// The open journal's book in the forest clearing, in a window of the size given (width,
// height): frames with the book lying open on its first page (page 0: the creature page, whose
// idling creature has the page drawn every frame) or on the quest page one turn on (page 1: a
// page at rest, not drawn again), then as many frames of the same view with the journal closed
// again, in the same run. The book's own cost is the difference (book_ms); allocations and page
// drawings are counted over the open frames.
void BM_JournalFrame(benchmark::State& state)
{
    closeIslandGame();
    closeDemoScene();
    holdDisplay();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    char folder[] = "/tmp/bench_journal_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no settings folder");
        return;
    }
    struct Cleanup
    {
        std::string folder;
        ~Cleanup()
        {
            test::stopGlGame();
            std::filesystem::remove_all(folder);
        }
    } cleanup{folder};
    if (test::startGlGame(folder, test::glWindowEntries(width, height)) != 0) {
        state.SkipWithError("the game did not start");
        return;
    }
    if (!test::enterLevel(kIslandLevels[1], 120.0)
        || !test::updateUntil(
            [] {
                PlayerObject* player = runState().getPlayer(0);
                return test::settledIn(kIslandLevels[1]) && player && player->hasLinkedPrefab();
            },
            30.0)) {
        state.SkipWithError("the level did not load");
        return;
    }
    test::drawFor(1.0);
    // The tutorial's notes over a page go by; then the book rests.
    auto skipNotes = [] {
        auto noteShown = [] {
            GUIScreen* active = game.getScreenManager()->getActiveScreen();
            return active && active != JournalScreen::instance;
        };
        test::drawFor(1.0);
        for (int notes = 0; noteShown() && notes < 20; ++notes)
            test::tap(KEY_SPACE);
        test::drawFor(1.0);
    };
    test::tap(KEY_KEY_J);
    if (!test::updateUntil([] { return JournalScreen::instance && JournalScreen::instance->isShown(); }, 4.0)) {
        state.SkipWithError("the journal did not open");
        return;
    }
    skipNotes();
    if (state.range(2) == 1) {
        // One turn on, to the quest page, whose notes go by as well.
        const int from = JournalScreen::instance->currentTab;
        test::tap(KEY_KEY_E);
        if (!test::updateUntil(
                [from] {
                    JournalScreen* journal = JournalScreen::instance;
                    return journal && journal->currentTab != from && journal->pendingTab < 0
                           && !journal->isTurningPage();
                },
                4.0)) {
            state.SkipWithError("the page did not turn");
            return;
        }
        skipNotes();
    }
    const irr::u32 pageDrawsBefore = game.getScreenManager()->getOffscreenDrawCount(1);
    double cpuSeconds = 0.0;
    auto timed = [&cpuSeconds](double& seconds, std::size_t& allocations) {
        const std::size_t before = countedAllocations();
        const double cpuStart = processCpuSeconds();
        const Clock::time_point start = Clock::now();
        test::frame();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        cpuSeconds += processCpuSeconds() - cpuStart;
        allocations += countedAllocations() - before;
    };
    double openSeconds = 0.0, closedSeconds = 0.0;
    std::size_t openAllocations = 0, closedAllocations = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        timed(seconds, openAllocations);
        state.SetIterationTime(seconds);
        openSeconds += seconds;
    }
    // Each pass of a few frames, each waiting for its own drawing (and the rest of the frame:
    // the UI and its page targets): where the book's cost goes, as far as the load of other
    // work on the machine allows.
    EffectHandler* effects = game.getEffectHandler();
    auto passMs = [effects](benchmark::State& state, const char* suffix) {
        constexpr int kExactFrames = 8;
        effects->setExactPassTimes(true);
        EffectHandler::PassTimes sum;
        double frameMs = 0.0;
        for (int i = 0; i < kExactFrames; ++i) {
            const Clock::time_point start = Clock::now();
            test::frame();
            GlTextureUnit::finish();
            frameMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const EffectHandler::PassTimes& t = effects->getPassTimes();
            sum.shadowMs += t.shadowMs, sum.depthMs += t.depthMs, sum.sceneMs += t.sceneMs;
            sum.worldPostMs += t.worldPostMs, sum.topLayerMs += t.topLayerMs, sum.postMs += t.postMs;
        }
        effects->setExactPassTimes(false);
        const std::string s = suffix;
        state.counters["x_scene_" + s] = sum.sceneMs / kExactFrames;
        state.counters["x_top_" + s] = sum.topLayerMs / kExactFrames;
        state.counters["x_post_" + s] = (sum.worldPostMs + sum.postMs) / kExactFrames;
        state.counters["x_rest_" + s] =
            (frameMs - sum.shadowMs - sum.depthMs - sum.sceneMs - sum.worldPostMs - sum.topLayerMs - sum.postMs)
            / kExactFrames;
    };
    const auto frames = static_cast<int>(state.iterations());
    state.counters["page_draws_per_open_frame"] =
        static_cast<double>(game.getScreenManager()->getOffscreenDrawCount(1) - pageDrawsBefore) / frames;
    passMs(state, "open");
    const double openCpu = cpuSeconds;
    cpuSeconds = 0.0;
    test::tap(KEY_KEY_J);
    test::updateUntil([] { return !JournalScreen::instance || !JournalScreen::instance->isShown(); }, 4.0);
    test::drawFor(1.5);
    for (int i = 0; i < frames; ++i)
        timed(closedSeconds, closedAllocations);
    passMs(state, "closed");
    const double openMs = openSeconds * 1000.0 / frames;
    const double closedMs = closedSeconds * 1000.0 / frames;
    state.counters["open_ms"] = openMs;
    state.counters["closed_ms"] = closedMs;
    state.counters["book_ms"] = openMs - closedMs;
    state.counters["open_to_closed"] = closedMs > 0.0 ? openMs / closedMs : 0.0;
    // The CPU time over all threads (the software renderer's included): steadier than the wall
    // time on a machine that other work shares.
    state.counters["book_cpu_ms"] = (openCpu - cpuSeconds) * 1000.0 / frames;
    state.counters["closed_cpu_ms"] = cpuSeconds * 1000.0 / frames;
    state.counters["allocs_per_open_frame"] = static_cast<double>(openAllocations) / frames;
}
BENCHMARK(BM_JournalFrame)
    ->ArgNames({"width", "height", "page"})
    ->Args({1280, 720, 0})
    ->Args({960, 540, 0})
    ->Args({1280, 720, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

// The game's start-up as a player and every OpenGL test pay it: from the call that starts the
// game (on a settings file of the first start's look) to the first frame that draws the title's
// level, then 300 of the title's frames, of which the mean and the longest are kept.
void BM_TitleStartUp(benchmark::State& state)
{
    closeIslandGame();
    closeDemoScene();
    holdDisplay();
    constexpr int kTitleFrames = 300;
    double startMs = 0.0, longestMs = 0.0, titleCpuMs = 0.0, titleWallMs = 0.0;
    int runs = 0, titleFrames = 0;
    for (auto _ : state) {
        char folder[] = "/tmp/bench_startup_XXXXXX";
        if (!mkdtemp(folder)) {
            state.SkipWithError("no settings folder");
            break;
        }
        const Clock::time_point start = Clock::now();
        if (test::startGlGame(folder, islandLookEntries(DefaultLook)) != 0) {
            state.SkipWithError("the game did not start");
            std::filesystem::remove_all(folder);
            break;
        }
        auto* counter = new test::ScenePassCounter(game.getSceneManager()->getRootSceneNode(), game.getSceneManager());
        counter->drop();
        for (int i = 0; i < 100 && counter->passes == 0; ++i)
            test::frame();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        startMs += ms;
        double longest = 0.0;
        for (int i = 0; i < kTitleFrames; ++i) {
            const double cpuStart = processCpuSeconds();
            const Clock::time_point frameStart = Clock::now();
            test::frame();
            const double wall = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
            longest = std::max(longest, wall);
            titleWallMs += wall;
            titleCpuMs += (processCpuSeconds() - cpuStart) * 1000.0;
            ++titleFrames;
        }
        longestMs = std::max(longestMs, longest);
        ++runs;
        test::stopGlGame();
        std::filesystem::remove_all(folder);
    }
    if (runs == 0)
        return;
    state.counters["first_frame_ms"] = startMs / runs;
    state.counters["longest_title_frame_ms"] = longestMs;
    state.counters["title_frame_cpu_ms"] = titleCpuMs / std::max(1, titleFrames);
    state.counters["title_frame_ms"] = titleWallMs / std::max(1, titleFrames);
}
BENCHMARK(BM_TitleStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
