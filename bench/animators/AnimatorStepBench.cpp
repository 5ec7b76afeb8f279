// One frame of 10,000 scene objects that each move straight, tween an attribute and follow a
// spline object, timed per frame over 600 frames, with the allocations of those frames counted.
#include "animators/AttributeAnimator.h"
#include "animators/MotionAnimators.h"
#include "animators/SplineAnimators.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "scene/SplineObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include "../common/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

using namespace irr;

namespace {

// Builds one flat scene of 10,000 nodes with three animators apiece and animates it from the root,
// one clock step per iteration. The registry, timer and device are published globally before the
// first frame and withdrawn before the function's locals die. Allocations are counted around the
// animation call alone.
constexpr int kNodeCount = 10000;
constexpr int kFrames = 600;

// Frames of a sixtieth of a second, whatever the wall clock does.
class FrameClock final : public TimerClock
{
public:
    std::int64_t counter() const override { return now; }
    // Sixty counts to the second, so adding 1 to now is exactly one frame.
    std::int64_t frequency() const override { return 60; }
    std::int64_t now = 1;
};

void BM_StepAnimators(benchmark::State& state)
{
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_ERROR;
    IrrlichtDevice* device = createDeviceEx(params);
    setGameDevice(device);
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::ISceneNode* root = smgr->getRootSceneNode();
    ObjectRegistry registry;
    // The registry is a local captured by reference, so this hook has to be cleared before the
    // function returns.
    sceneServices().getLevelRegistry = [&registry] { return &registry; };
    FrameClock clock;
    Timer timer(0.0f, L"BenchFrame", clock);
    runState().gameTimer = &timer;
    runState().runtimeActive = true;

    auto* head = new SplineObject(root, smgr, 70);
    // Two points under the head: id 71 at time 1 and (10, 0, 5), id 72 at time 2 and (20, 0, 0).
    for (int i = 1; i <= 2; ++i) {
        auto* point = new SplineObject(head, smgr, 70 + i);
        point->setTime(static_cast<f32>(i));
        point->setPosition(core::vector3df(10.f * static_cast<f32>(i), 0.f, 5.f * static_cast<f32>(i % 2)));
        point->drop();
    }
    head->drop();
    for (int i = 0; i < kNodeCount; ++i) {
        auto* node = new SceneObject(root, smgr, 1000 + i);
        auto* straight = new MoveStraightAnimator(core::vector3df(0.f), core::vector3df(0.f, 10.f, 0.f));
        // Looping back and forth keeps the animator at work for all 600 frames; it would otherwise
        // reach its end.
        straight->loop = straight->pingPong = true;
        node->addAnimator(straight);
        straight->drop();
        auto* tween = new AttributeAnimator(node);
        tween->setAttributeName("Scale");
        tween->endValue().vector3.set(2.f, 2.f, 2.f);
        tween->setLoop(true);
        tween->setPingPong(true);
        node->addAnimator(tween);
        tween->drop();
        auto* follow = new SplineAnimator();
        // The id of the spline head, so all the nodes follow the same spline.
        follow->splineObjectId.parse("70");
        node->addAnimator(follow);
        follow->drop();
        node->drop();
    }
    root->updateAbsolutePosition();
    // Runs once the whole tree exists and before the first animation, so that id 70 can be looked
    // up.
    registry.rebuildIds(nullptr, root);
    // One warm-up frame resolves and caches what every later frame uses.
    clock.now += 1;
    timer.update();
    root->OnAnimate(0);

    std::size_t counted = 0;
    for (auto _ : state) {
        clock.now += 1;
        timer.update();
        const std::size_t before = allocationCount();
        // Whole milliseconds, 16 to a frame: the warm-up leaves now at 2, so the first measured
        // frame passes 48.
        root->OnAnimate(static_cast<u32>(clock.now * 16));
        counted += allocationCount() - before;
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(state.iterations()));
    state.counters["nodes"] = kNodeCount;
    // The timer and registry are locals and the device is about to be dropped, so the globals let
    // go of them first.
    runState().gameTimer = nullptr;
    runState().runtimeActive = false;
    sceneServices().getLevelRegistry = nullptr;
    setGameDevice(nullptr);
    device->drop();
}
BENCHMARK(BM_StepAnimators)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

} // namespace
