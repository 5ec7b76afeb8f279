// Any bytes loaded as an XML level with the game's animator types and its LevelInfo, stepped
// for a few frames of game time in run mode and written back: loading, stepping and writing
// never crash, hang or leak, and what was written loads again.
#include "LevelFuzzSupport.h"

#include "animators/AnimatorTypes.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "levels/LevelInfo.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace irr;

namespace {

fuzz::StepClock stepClock;
Timer frameTimer(0.0f, L"FuzzFrame", stepClock);

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::levelDevice();
    registerStandardAnimatorTypes();
    registerLevelInfoType();
    runState().gameTimer = &frameTimer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    SceneFileLoader loader(smgr);
    runState().runtimeActive = true;
    if (loader.loadXmlScene(bytes, "fuzz.irr", nullptr, nullptr)) {
        // A long frame, a short one and one of nothing reach the ends of every animator.
        for (std::int64_t step : {700, 16, 0}) {
            stepClock.now += step;
            frameTimer.update();
            smgr->getRootSceneNode()->OnAnimate(static_cast<u32>(stepClock.now));
        }
        runState().runtimeActive = false;
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        fuzz::resetScene(smgr);
        if (!loader.loadXmlScene(written, "written.irr", nullptr, nullptr))
            std::abort();
    }
    runState().runtimeActive = false;
    fuzz::resetScene(smgr);
    return 0;
}
