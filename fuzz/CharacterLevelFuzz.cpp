// Any bytes loaded as an XML level with the game's physics objects, characters with their
// behaviours, catchable creatures in their classes, waypoint paths and the trigger objects
// under them over real Bullet, run for a few ticks (pre-tick, a physics step with the
// characters' update after it, the scene's animation) and written back: whatever sizes,
// speeds, states, shapes, paths or behaviours the level gives its characters, nothing crashes,
// hangs or leaks, and what was written loads again.
#include "LevelFuzzSupport.h"
#include "CharacterLevelTick.h"
#include "PhysicsFuzzSupport.h"

#include "animators/AnimatorTypes.h"
#include "characters/CharacterObject.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "gameplay/MunchkitsObject.h"
#include "navigation/NavMeshObject.h"
#include "triggers/TriggerSystem.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

namespace {

fuzz::StepClock stepClock;
Timer frameTimer(0.0f, L"FuzzFrame", stepClock);

void tick(scene::ISceneManager* smgr, std::int64_t milliseconds)
{
    fuzz::tickCharacterLevel(smgr, stepClock, frameTimer, milliseconds);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::levelDevice();
    registerStandardAnimatorTypes();
    fuzz::levelPhysics();
    registerNavigationTypes();
    registerTriggerTypes();
    registerCharacterTypes();
    registerMunchkitsType();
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
        // A long frame, a few ordinary ones and one of nothing.
        for (std::int64_t step : {200, 16, 16, 16, 0})
            tick(smgr, step);
        const std::string running = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        runState().runtimeActive = false;
        const std::string written = writeXmlScene(smgr, smgr->getRootSceneNode(), nullptr);
        fuzz::resetScene(smgr);
        if (!loader.loadXmlScene(written, "written.irr", nullptr, nullptr))
            std::abort();
        fuzz::resetScene(smgr);
        runState().runtimeActive = true;
        if (!loader.loadXmlScene(running, "running.irr", nullptr, nullptr))
            std::abort();
        tick(smgr, 16);
    }
    runState().runtimeActive = false;
    fuzz::resetScene(smgr);
    // Bodies and controllers released while a step ran go now.
    fuzz::stepPhysics(0.0f);
    return 0;
}
