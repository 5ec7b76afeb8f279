// Frames of the demo level through the effect handler on the real OpenGL driver (run it
// under Xvfb at 1280x720): frames per second, the time of each render pass, and the rate
// the game's frame cap achieves. One frame is written to bench_frame.ppm in the temporary
// folder as the picture of record.

#include "../common/GlBenchDevice.h"
#include "CountingNew.h"
#include "animators/AnimatorFactory.h"
#include "content/scene/SceneLoading.h"
#include "core/DeviceAccess.h"
#include "core/Timer.h"
#include "render/EffectHandler.h"
#include "render/OverviewCamera.h"
#include "render/ShaderManager.h"
#include "scene/SceneObjectFactory.h"

#include <IImage.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

using namespace irr;
using Clock = std::chrono::steady_clock;

namespace {

struct FrameScene
{
    IrrlichtDevice* device = nullptr;
    EffectHandler* effects = nullptr;
    ShaderManager* shaders = nullptr;
    std::map<int, double> passSeconds;
    Clock::time_point passStart;
    u32 timeMs = 0;

    bool open()
    {
        device = openGlBenchDevice();
        if (!device)
            return false;
        scene::ISceneManager* smgr = device->getSceneManager();
        effects = new EffectHandler(device);
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectAvailable(group);
        shaders = new ShaderManager();
        shaders->setEffectHandler(effects);
        shaders->init();
        effects->createPostEffects();
        plainLook();
        if (!loadScene("Content/Levels/Demo.irr"))
            return false;
        shaders->applyObjectShader(smgr->getRootSceneNode());
        ensureOverviewCamera(smgr);
        effects->renderPassBegin.addHandler(this, &FrameScene::onPassBegin);
        effects->renderPassEnd.addHandler(this, &FrameScene::onPassEnd);
        return true;
    }
    void close()
    {
        delete shaders;
        delete effects;
        setGameDevice(nullptr);
        if (device)
            device->drop();
    }
    // The look of the plain frame case: no shadows, no post effects.
    void plainLook()
    {
        effects->setShadowsEnabled(false);
        for (int group = 0; group < EffectHandler::PostEffectGroups; ++group)
            effects->setPostEffectEnabled(group, false);
    }
    // The full look: three sun cascades, occlusion at level 1, bloom with vignette, grading.
    void fullLook()
    {
        effects->setShadowsEnabled(true);
        effects->setShadowDistance(2.0f);
        effects->createEffectCameras({0.4f, 1.0f, 0.3f});
        for (int group : {EffectHandler::AmbientOcclusion, EffectHandler::BloomVignette, EffectHandler::ColourGrading})
            effects->setPostEffectEnabled(group, true);
        effects->setPostEffectTarget(EffectHandler::AmbientOcclusion, 1);
    }
    void onPassBegin(int) { passStart = Clock::now(); }
    void onPassEnd(int pass) { passSeconds[pass] += std::chrono::duration<double>(Clock::now() - passStart).count(); }

    // One tick of animation at 60 Hz and one frame drawn and shown.
    void frame()
    {
        device->run();
        timeMs += 16;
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

// The demo level with the full look: frames per second and the time of every pass, the
// shadow cascades, the depth pass and the post-effect chain included.
void BM_FrameShadowsPost(benchmark::State& state)
{
    FrameScene* shared = sharedScene();
    if (!shared) {
        state.SkipWithError("no OpenGL device or no demo level");
        return;
    }
    FrameScene& scene = *shared;
    scene.fullLook();
    for (int i = 0; i < 10; ++i)
        scene.frame();
    scene.passSeconds.clear();
    double shadow = 0, depth = 0, post = 0;
    for (auto _ : state) {
        scene.frame();
        const EffectHandler::PassTimes& t = scene.effects->getPassTimes();
        shadow += t.shadowMs;
        depth += t.depthMs;
        post += t.postMs;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    for (const auto& pass : scene.passSeconds)
        state.counters[passName(pass.first)] = pass.second * 1000.0 / frames;
    state.counters["cascades_ms"] = shadow / frames;
    state.counters["depth_ms"] = depth / frames;
    state.counters["post_ms"] = post / frames;
    scene.plainLook();
}
BENCHMARK(BM_FrameShadowsPost)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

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
