// What the computed variables ask of the characters: whether a character can reach an object,
// judged as one of its own target selectors would, with the navigation mesh.
#include "app/Game.h"
#include "app/wiring/Wiring.h"
#include "characters/CharacterObject.h"
#include "characters/TargetSelector.h"
#include "scene/SceneServices.h"

void connectCharacterTargetsWiring(Game& /*game*/)
{
    sceneServices().isTargetReachable = [](SceneObject* object, SceneObject* target, irr::f32 radius,
                                           bool useBoundingRadius) {
        auto* character = dynamic_cast<CharacterObject*>(object);
        if (!character || !target)
            return false;
        // One default selector, reused: a variable asks this for each of its candidates.
        static TargetSelector selector;
        selector.reset();
        selector.Distance = radius < 0.0f ? 0.0f : radius;
        selector.UseBoundingRadius = useBoundingRadius;
        return selector.isTargetValid(character, target, nullptr, true, false, true);
    };
}

void disconnectCharacterTargetsWiring() { sceneServices().isTargetReachable = nullptr; }
