// Grass drawing against the 16.7 ms frame.
//
// BM_GrassDraw: a terrain 800 units on a side under grass quality 3, about 100,000 tufts in a
// 10 x 10 grid of patches, four characters standing in it, the camera low over the middle.
// Per frame: the fade step of every patch and three renders (the colour, depth and shadow
// passes) on the null driver, the render pipeline choosing among eight lights per patch. The baseline draws the same mesh buffers plainly with the
// driver, three times, with the same transform and material.
//
// BM_GrassDrawGl (with an OpenGL display, else skipped): the same grass through the grass
// shader, one colour pass per frame, at quality 0 (nothing drawn) and 3, against the frame
// that draws the same buffers with the engine's plain solid material.
#include "../../tests/common/FrameClock.h"
#include "CountingNew.h"
#include "common/GlBenchDevice.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderManager.h"
#include "visuals/GrassObject.h"
#include "visuals/VisualsServices.h"

#include <CMeshBuffer.h>
#include <ICameraSceneNode.h>
#include <ILightSceneNode.h>
#include <ILogger.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SIrrCreationParameters.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace irr;
using core::vector3df;

// Hands out the grass's patch grid and built flag, so that GrassWorld can fill the patches
// directly instead of decoding stored tufts.
struct GrassDrawAccess
{
    static std::vector<std::vector<GrassPatch*>>& grid(GrassObject& g) { return g.m_grid; }
    static void setBuilt(GrassObject& g) { g.m_built.store(true); }
};

namespace {

// Ten cells of 80 units make the 800 unit side, and 100 patches of 1,000 tufts make the 100,000
// tufts.
constexpr int kGrid = 10;
constexpr f32 kCell = 80.0f;
constexpr int kTuftsPerPatch = 1000;
// Frames in one iteration of BM_GrassDraw. The time the library prints is therefore for 30 frames,
// while the ms_per_frame counter is for one.
constexpr int kFrames = 30;
constexpr int kPasses = 3;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Three crossed quads per tuft, as the builder writes them.
void addTuft(GrassPatch& patch, const vector3df& root, f32 angle, u32 tuft)
{
    const f32 height = 4.5f, halfWidth = 2.5f;
    for (int k = 0; k < 3; ++k) {
        // Steps of 60 degrees spread the three quads evenly over a half turn, which is enough
        // because each is visible from both sides.
        const f32 a = angle + static_cast<f32>(k) * core::PI / 3.0f;
        const vector3df h(std::cos(a) * halfWidth, 0, std::sin(a) * halfWidth);
        const GrassBlade blade{root, root + h, root + h + vector3df(0, height, 0), root - h + vector3df(0, height, 0),
                               root - h};
        patch.blades.push_back(blade);
        // Tufts 0, 1, 2 and 3 get 1000, 150, 250 and 150, and so on in fours: half the tufts have
        // 150, a quarter 250 and a quarter 1000. The value travels in the z of the vertex's
        // binormal.
        const f32 distanceClass = tuft % 4 == 0 ? 1000.0f : (tuft % 2 ? 150.0f : 250.0f);
        auto& v = patch.buffer->Vertices;
        // Taken before the four corners are pushed, so the indices below count from this quad. A
        // patch has 12,000 vertices, which fits 16-bit indices.
        const u16 first = static_cast<u16>(v.size());
        const vector3df corners[4] = {blade.bottom1, blade.top1, blade.top2, blade.bottom2};
        // Zero at the bottom corners and one at the top, in the order of the corners above. The
        // tangent slot carries the tuft's root instead of a real tangent.
        const f32 bend[4] = {0, 1, 1, 0};
        for (int c = 0; c < 4; ++c)
            v.push_back(video::S3DVertexTangents(corners[c], {0, 1, 0}, video::SColor(0x00FFFFFF),
                                                 {c < 2 ? 0.0f : 1.0f, c == 0 || c == 3 ? 1.0f : 0.0f}, root,
                                                 {bend[c], bend[c], distanceClass}));
        for (u16 i : {0, 2, 1, 0, 3, 2, 1, 2, 0, 2, 3, 0})
            patch.buffer->Indices.push_back(static_cast<u16>(first + i));
    }
}

// Sets up the device, grass, characters and lights for both drawing benchmarks. It also installs
// process-wide hooks (effect handler, character source, run state) that point into this object,
// and the destructor takes them out again. Only one should live at a time.
class GrassWorld
{
public:
    // gl: an OpenGL window with the render pipeline and its shaders; without one the grass
    // stays unmade (ok() is false).
    explicit GrassWorld(bool gl = false)
    {
        if (gl) {
            // Null without a display. The constructor then returns with every pointer still null,
            // and the destructor relies on that to do nothing.
            m_device = openGlBenchDevice();
            if (!m_device)
                return;
            m_effects = new EffectHandler(m_device);
            m_effects->setShadowsEnabled(false);
            m_shaders = new ShaderManager();
            m_shaders->setEffectHandler(m_effects);
            m_shaders->init();
            setObjectEffectHandler(m_effects);
        } else {
            SIrrlichtCreationParameters params;
            params.DriverType = video::EDT_NULL;
            params.LoggingLevel = ELL_NONE;
            m_device = createDeviceEx(params);
            setGameDevice(m_device);
            // The pipeline's light choice per patch runs here too, without its shaders.
            m_effects = new EffectHandler(m_device);
            setObjectEffectHandler(m_effects);
        }
        m_clock.setTimeMs(1000);
        scene::ISceneManager* smgr = m_device->getSceneManager();
        // The camera stands 8 units up and looks along +z. The farthest terrain corner is about
        // 580 units away on the ground, so the far value of 3000 cuts off no patch.
        m_camera = smgr->addCameraSceneNode(nullptr, vector3df(400, 8, 380), vector3df(400, 0, 500));
        m_camera->setFarValue(3000.0f);
        // The benchmarks never draw the whole scene, so the camera is updated by hand here and its
        // view and projection are given to the driver once for all frames.
        m_camera->OnAnimate(0);
        m_camera->render();
        grass = new GrassObject(smgr->getRootSceneNode(), smgr);
        GrassObject::grassQuality = 3;
        std::mt19937 random(7);
        std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
        auto& grid = GrassDrawAccess::grid(*grass);
        grid.resize(kGrid);
        for (int row = 0; row < kGrid; ++row)
            for (int column = 0; column < kGrid; ++column) {
                auto* patch = new GrassPatch();
                patch->buffer = new scene::SMeshBufferTangents();
                // Room for the whole patch at once: three quads per tuft with 4 vertices and 12
                // indices each, so 12,000 and 36,000.
                patch->buffer->Vertices.reallocate(kTuftsPerPatch * 12);
                patch->buffer->Indices.reallocate(kTuftsPerPatch * 36);
                // Roots stay within the patch's own cell; column 3, for example, covers x from 240
                // to 320. Rows run along z.
                for (int t = 0; t < kTuftsPerPatch; ++t)
                    addTuft(*patch,
                            vector3df((static_cast<f32>(column) + unit(random)) * kCell, 0.0f,
                                      (static_cast<f32>(row) + unit(random)) * kCell),
                            unit(random) * core::PI, static_cast<u32>(t));
                // addTuft writes into the arrays directly, which leaves the buffer's box stale
                // until this call.
                patch->buffer->recalculateBoundingBox();
                grid[row].push_back(patch);
            }
        // Set only when the grid is complete, since the flag declares the patches ready.
        GrassDrawAccess::setBuilt(*grass);
        // The characters stand at x 400, 403, 406 and 409, about 20 units in front of the camera,
        // each with a box one unit wide.
        for (int i = 0; i < 4; ++i) {
            const vector3df at(400.0f + static_cast<f32>(i) * 3.0f, 0.0f, 400.0f);
            m_characters.push_back({grass, at, core::aabbox3df(at - vector3df(0.5f), at + vector3df(0.5f))});
        }
        // Appends to the list it is given. It captures this, so it must be cleared before the
        // world goes.
        visualsServices().grassCharacters = [this](std::vector<GrassCharacter>& out) {
            out.insert(out.end(), m_characters.begin(), m_characters.end());
        };
        // Eight point lights over the terrain, the frame's light list as the scene hands it over.
        core::array<scene::ISceneNode*> lights;
        // Two rows of four: x is 100, 300, 500 or 700 and z is 200 or 600. Light 5, for example,
        // stands at 300, 600.
        for (int i = 0; i < 8; ++i) {
            const vector3df at(100.0f + static_cast<f32>(i % 4) * 200.0f, 10.0f,
                               200.0f + static_cast<f32>(i / 4) * 400.0f);
            scene::ILightSceneNode* light = smgr->addLightSceneNode(nullptr, at, video::SColorf(1, 1, 1), 150.0f);
            // No scene pass runs to do this, so the absolute position is brought up to date by
            // hand before the light list is handed over.
            light->updateAbsolutePosition();
            lights.push_back(light);
        }
        // The qualified name calls LightManager's own version, whatever EffectHandler may
        // override. It runs once, and the same lights then serve every frame.
        m_effects->LightManager::OnPreRender(lights);
        runState().runtimeActive = true;
    }
    ~GrassWorld()
    {
        if (!m_device)
            return;
        runState().runtimeActive = false;
        visualsServices().grassCharacters = nullptr;
        // This list is static and outlives the world, so it is emptied before the grass goes.
        GrassObject::sharedCharacters().clear();
        grass->remove();
        grass->drop();
        m_effects->clearLights();
        // The handler is unhooked before it is deleted, so the global pointer never dangles. The
        // shader manager was given the handler and therefore goes first; on the null driver it is
        // null and the delete does nothing.
        setObjectEffectHandler(nullptr);
        delete m_shaders;
        delete m_effects;
        setGameDevice(nullptr);
        m_device->drop();
    }
    bool ok() const { return m_device != nullptr; }
    IrrlichtDevice* device() const { return m_device; }
    // A copy would delete the same handler and drop the same device twice, and the installed
    // callback would still point at the first world.
    GrassWorld(const GrassWorld&) = delete;
    GrassWorld& operator=(const GrassWorld&) = delete;

    video::IVideoDriver* driver() const { return m_device->getVideoDriver(); }
    void nextFrame() { m_clock.setFrameDelta(0.016f); }
    u32 tufts() const { return kGrid * kGrid * kTuftsPerPatch; }

    GrassObject* grass = nullptr;

private:
    IrrlichtDevice* m_device = nullptr;
    EffectHandler* m_effects = nullptr;
    ShaderManager* m_shaders = nullptr;
    test::FrameClock m_clock;
    scene::ICameraSceneNode* m_camera = nullptr;
    std::vector<GrassCharacter> m_characters;
};

void BM_GrassDraw(benchmark::State& state)
{
    GrassWorld world;
    GrassObject& grass = *world.grass;
    video::IVideoDriver* driver = world.driver();
    auto frame = [&] {
        world.nextFrame();
        // The fades move by 4 x 0.016 = 0.064 per frame, so the thirty warm frames allow a change
        // of about 1.9. They are stepped once per frame, not once per pass.
        for (const auto& row : grass.getPatchGrid())
            for (GrassPatch* patch : row)
                GrassPatch::stepFades(*patch, 4.0f * runState().getDeltaTime());
        for (int pass = 0; pass < kPasses; ++pass)
            grass.render();
    };
    // Warm: the kept lists reach their size and the fades settle.
    for (int i = 0; i < 30; ++i)
        frame();
    // Four proves that the installed callback reached the grass. With fewer, the frames would be
    // timed without the work the characters cause.
    if (grass.gatherFlatteners() != 4) {
        state.SkipWithError("the four characters were not gathered");
        return;
    }
    double grassSeconds = 0.0, plainSeconds = 0.0;
    std::size_t allocations = 0;
    long long frames = 0;
    // A copy, so that the baseline draws with the grass's material as it stands after the warm
    // frames.
    const video::SMaterial material = grass.getMaterial(0);
    for (auto _ : state) {
        const std::size_t before = countedAllocations();
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            frame();
        const double round = secondsSince(start);
        // Read before the baseline starts, so only the grass frames are counted.
        allocations += countedAllocations() - before;
        start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f)
            for (int pass = 0; pass < kPasses; ++pass) {
                // Transform and material are set once per pass, then all 100 patches are drawn,
                // with no choice of patches or lights.
                driver->setTransform(video::ETS_WORLD, grass.getAbsoluteTransformation());
                driver->setMaterial(material);
                for (const auto& row : grass.getPatchGrid())
                    for (GrassPatch* patch : row)
                        driver->drawMeshBuffer(patch->buffer);
            }
        plainSeconds += secondsSince(start);
        grassSeconds += round;
        frames += kFrames;
        // Only the grass frames count as the iteration's time; the baseline shows up in the
        // counters alone.
        state.SetIterationTime(round);
    }
    const double n = frames ? static_cast<double>(frames) : 1.0;
    state.counters["ms_per_frame"] = grassSeconds * 1e3 / n;
    state.counters["baseline_ms_per_frame"] = plainSeconds * 1e3 / n;
    state.counters["ratio_grass_to_plain"] = plainSeconds > 0.0 ? grassSeconds / plainSeconds : 0.0;
    state.counters["allocations_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["tufts"] = world.tufts();
    // The length of the sorted list as the last render left it, not a sum over frames.
    state.counters["patches_drawn"] = static_cast<double>(grass.getSortedPatches().size());
}
BENCHMARK(BM_GrassDraw)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GrassDrawGl(benchmark::State& state)
{
    GrassWorld world(true);
    if (!world.ok()) {
        // Skipped quietly: the smoke run must pass on machines without a display.
        state.SetLabel("skipped: no OpenGL display");
        // The loop still runs its iterations, each with a time of zero, so the run ends normally
        // instead of reporting an error.
        for (auto _ : state)
            state.SetIterationTime(0.0);
        return;
    }
    GrassObject& grass = *world.grass;
    video::IVideoDriver* driver = world.driver();
    const s32 quality = static_cast<s32>(state.range(0));
    // The baseline's material keeps the grass's textures but swaps its type for the engine's
    // alpha-tested one and turns lighting off.
    video::SMaterial plain = grass.getMaterial(0);
    plain.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF;
    plain.Lighting = false;
    auto grassFrame = [&] {
        world.device()->run();
        world.nextFrame();
        driver->beginScene(true, true, video::SColor(255, 40, 60, 90));
        // The quality is static, shared by all grass, so it is set in each frame to the value
        // under test.
        GrassObject::grassQuality = quality;
        grass.render();
        driver->endScene();
    };
    // Same clear colour and scene calls as the grass frame, so the two differ mainly in how the
    // grass is drawn.
    auto plainFrame = [&] {
        world.device()->run();
        driver->beginScene(true, true, video::SColor(255, 40, 60, 90));
        driver->setTransform(video::ETS_WORLD, grass.getAbsoluteTransformation());
        driver->setMaterial(plain);
        for (const auto& row : grass.getPatchGrid())
            for (GrassPatch* patch : row)
                driver->drawMeshBuffer(patch->buffer);
        driver->endScene();
    };
    // A few frames of each kind before timing keep first-use costs out of the five measured
    // iterations.
    for (int i = 0; i < 3; ++i) {
        grassFrame();
        plainFrame();
    }
    double grassSeconds = 0.0, plainSeconds = 0.0;
    long long frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        grassFrame();
        // The clock stops when endScene returns; nothing here waits for work the graphics card may
        // still have queued.
        const double round = secondsSince(start);
        start = std::chrono::steady_clock::now();
        plainFrame();
        plainSeconds += secondsSince(start);
        grassSeconds += round;
        ++frames;
        state.SetIterationTime(round);
    }
    // Puts the shared quality back, since the run at quality 0 would otherwise leave grass
    // switched off for whatever follows.
    GrassObject::grassQuality = 3;
    const double n = frames ? static_cast<double>(frames) : 1.0;
    state.counters["ms_per_frame"] = grassSeconds * 1e3 / n;
    state.counters["baseline_ms_per_frame"] = plainSeconds * 1e3 / n;
    // At quality 0 this compares a frame without grass to the full plain draw, so it shows the
    // fixed cost of a frame.
    state.counters["ratio_grass_to_plain"] = plainSeconds > 0.0 ? grassSeconds / plainSeconds : 0.0;
}
BENCHMARK(BM_GrassDrawGl)->Arg(0)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
