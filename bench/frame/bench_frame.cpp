// Frames of the demo level through the effect handler on the real OpenGL driver (run it
// under Xvfb at 1280x720, from the repository's root): frames per second, the time of each
// render pass, the full look against the plain one, and the rate the game's frame cap
// achieves. The level is loaded by the game itself (its start-up, loaders, factories and level
// flow). One frame is written to bench_frame.ppm in the temporary folder as the picture of
// record.

#include "CountingNew.h"
#include "app/GlGame.h"
#include "app/Game.h"
#include "core/Timer.h"
#include "render/EffectHandler.h"

#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

using namespace irr;
using Clock = std::chrono::steady_clock;

namespace {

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
        device->getSceneManager()->getRootSceneNode()->OnAnimate(timeMs);
        video::IVideoDriver* driver = device->getVideoDriver();
        driver->beginScene(false, false);
        effects->renderOffscreenPass();
        effects->render();
        driver->endScene();
    }

    void writePicture(const char* path)
    {
        video::IVideoDriver* driver = device->getVideoDriver();
        video::ITexture* target = driver->addRenderTargetTexture({1280, 720}, "benchFrame", video::ECF_A8R8G8B8);
        if (!target)
            return;
        effects->setFrameTarget(target);
        frame();
        effects->setFrameTarget(nullptr);
        if (void* pixels = target->lock(video::ETLM_READ_ONLY)) {
            if (std::FILE* f = std::fopen(path, "wb")) {
                const core::dimension2du size = target->getSize();
                std::fprintf(f, "P6\n%u %u\n255\n", size.Width, size.Height);
                const auto* argb = static_cast<const u32*>(pixels);
                // Render targets read back bottom row first.
                for (s32 y = static_cast<s32>(size.Height) - 1; y >= 0; --y) {
                    for (u32 x = 0; x < size.Width; ++x) {
                        const video::SColor c(argb[static_cast<u32>(y) * size.Width + x]);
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
};

// One device for the whole run: an X server whose last client leaves resets itself and refuses
// the next connection for a moment, and the benchmark library calls each case several times.
FrameScene* sharedScene()
{
    static FrameScene* scene = [] {
        auto* made = new FrameScene;
        if (!made->open()) {
            made->close();
            delete made;
            return static_cast<FrameScene*>(nullptr);
        }
        made->writePicture((std::filesystem::temp_directory_path() / "bench_frame.ppm").c_str());
        // The game shuts down before the program's own objects go.
        std::atexit([] {
            if (FrameScene* open = sharedScene()) {
                open->close();
                delete open;
            }
        });
        return made;
    }();
    return scene;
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

} // namespace
