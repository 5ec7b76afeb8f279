#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterBehaviorObject.h"
#include "characters/CharacterObject.h"
#include "scene/SceneServices.h"

void connectCharacterBehaviorWiring(Game& /*game*/)
{
    // A class instance puts its character into the behaviours it names: a new default first,
    // then the one to enter now ("[Previous]" and "[Default]" name the machine's).
    sceneServices().applyBehaviorOverride = [](SceneObject* object, const irr::c8* defaultBehavior,
                                               const irr::c8* behavior) {
        auto* character = dynamic_cast<CharacterObject*>(object);
        if (!character)
            return;
        if (defaultBehavior && *defaultBehavior)
            character->setDefaultBehavior(defaultBehavior);
        if (behavior && *behavior)
            if (CharacterBehaviorObject* found = character->resolveBehavior(behavior))
                character->setBehavior(found);
    };
}

void disconnectCharacterBehaviorWiring()
{
    sceneServices().applyBehaviorOverride = nullptr;
    // The stagger leaves with this Game's running ticks; the next Game's behaviours join its own.
    CharacterBehaviorObject::leaveStagger();
}
