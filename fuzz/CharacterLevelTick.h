#pragma once

// One game tick of a level with characters, as the game runs it: the pre-tick, the physics step
// with the characters' update after it (players excepted: they update in their own animation),
// the running tick, then the scene's animation. Shared by the level fuzz targets that carry
// characters; the caller owns the stepping clock and the frame timer.

#include "LevelFuzzSupport.h"
#include "PhysicsFuzzSupport.h"

#include "characters/CharacterObject.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "scene/SceneObjectTypes.h"

#include <ISceneManager.h>

#include <cstdint>
#include <vector>

namespace fuzz {

inline void tickCharacterLevel(irr::scene::ISceneManager* smgr, StepClock& clock, Timer& frameTimer,
                               std::int64_t milliseconds)
{
    clock.now += milliseconds;
    frameTimer.update();
    runState().preTick.fire();
    stepPhysics(static_cast<float>(milliseconds) / 1000.0f);
    // A copy: an update may end a character.
    const std::vector<CharacterObject*> characters = CharacterObject::allCharacters();
    for (CharacterObject* character : characters)
        if (character->getTypeId() != SOT_PLAYER)
            character->updateCharacter();
    runState().runningTick.fire();
    smgr->getRootSceneNode()->OnAnimate(static_cast<irr::u32>(clock.now));
}

} // namespace fuzz
