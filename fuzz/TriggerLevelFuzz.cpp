// Any bytes as a level of triggers, loaded by the level manager through the game's factories
// (every condition and action type the game registers, characters and the player included)
// over real Bullet, run for a few ticks and unloaded. Between ticks the game's other senders
// reach the scripts: a named event, tags added to and taken from every object (the tag watchers
// hear them), and a reset of every trigger. Whatever thresholds, angles, ids, expressions, next
// levels, sound names or durations the level gives, nothing crashes, hangs or leaks.
#include "CharacterLevelTick.h"
#include "GameLevelFuzzSupport.h"
#include "LevelFuzzSupport.h"

#include "core/RunState.h"
#include "core/Timer.h"
#include "gameplay/GameplayTypes.h"
#include "levels/LevelManager.h"
#include "scene/NamedEvent.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "triggers/Condition.h"
#include "triggers/Expression.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace {

constexpr const char* kLevelPath = "Content/Levels/TriggerFuzz.irr";

fuzz::StepClock stepClock;
Timer frameTimer(0.0f, L"FuzzFrame", stepClock);
std::unique_ptr<LevelManager> levels;

void collect(scene::ISceneNode* node, std::vector<SceneObjectHandle>& out)
{
    for (scene::ISceneNode* child : node->getChildren()) {
        if (SceneObject* object = isSceneObjectType(child))
            out.emplace_back(object);
        collect(child, out);
    }
}

// What the rest of the game does to a level's scripts between ticks. Handles: a script run
// here may destroy objects further down the list.
void exercise(scene::ISceneManager* smgr, int frame)
{
    std::vector<SceneObjectHandle> objects;
    collect(smgr->getRootSceneNode(), objects);
    sendNamedEvent(frame % 2 ? "Fuzz" : "Feeding_Fuzz");
    for (SceneObjectHandle& handle : objects) {
        if (SceneObject* object = handle.get(); object && frame == 1)
            object->addTags("Wet, Fuzz");
        if (SceneObject* object = handle.get(); object && frame == 3)
            object->removeTags("Wet");
        if (auto* trigger = dynamic_cast<TriggerObject*>(handle.get()); trigger && frame == 2)
            trigger->resetTrigger(true);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGameTypes("trigger_level");
    // The tag watchers hear tag changes as in the game.
    sceneServices().notifyTagAdded = Condition::notifyTagAdded;
    sceneServices().notifyTagRemoved = Condition::notifyTagRemoved;
    // Sub-level load conditions answer as trigger expressions, as in the game.
    sceneServices().isExpressionTrue = [](const c8* text, SceneObject* context) {
        Expression expression;
        expression.setText(text);
        return expression.evaluate(context);
    };
    runState().gameTimer = &frameTimer;
    levels = std::make_unique<LevelManager>();
    levels->init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    scene::ISceneManager* smgr = fuzz::levelDevice()->getSceneManager();
    std::error_code ignored;
    std::filesystem::create_directories("Content/Levels", ignored);
    std::ofstream(kLevelPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    runState().runtimeActive = true;
    levels->loadLevel(kLevelPath, false, false, true);
    // A long frame, a few ordinary ones, a second that lets delays and timers run out, and one
    // of nothing.
    int frame = 0;
    for (std::int64_t step : {200, 16, 16, 16, 1000, 16, 0}) {
        fuzz::tickCharacterLevel(smgr, stepClock, frameTimer, step);
        runState().viewRendered.fire();
        exercise(smgr, frame++);
    }
    levels->unloadLevel(false);
    runState().runtimeActive = false;
    fuzz::resetScene(smgr);
    // Bodies and controllers released while a step ran go now.
    fuzz::stepPhysics(0.0f);
    return 0;
}
