#pragma once

// What the player asks of the level's catchable creatures (scene type 2029): whether one is
// caught, whether it is under the crosshair within the net's reach, and marking it caught.
// The creatures fill these when they exist; an empty hook answers "not caught", "not in
// range", no capture time, "does not respawn", no definition path, and marks nothing.

#include <irrString.h>

#include <functional>

class SceneObject;

struct CreatureServices
{
    std::function<bool(SceneObject* creature)> isCaptured;
    // Set by the creature's own update when the player could net it now.
    std::function<bool(SceneObject* creature)> isInNetRange;
    // Marks the creature caught (its time of capture, capture triggers, quest progress) or free.
    std::function<void(SceneObject* creature, bool captured)> setCaptured;
    // The game minute the creature was caught at.
    std::function<float(SceneObject* creature)> getTimeOfCapture;
    // The creature comes back at all (a respawn timer or a time of day above 0).
    std::function<bool(SceneObject* creature)> respawns;
    std::function<bool(SceneObject* creature)> isForceRespawn;
    // Asks the creature's own update to bring it back.
    std::function<void(SceneObject* creature)> forceRespawn;
    // The creature's definition path ("" for none).
    std::function<irr::core::stringc(SceneObject* creature)> getDefinitionPath;
};

CreatureServices& creatureServices();

// The first creature (type 2029 or derived) at or below the object, depth first; null when
// there is none.
SceneObject* findCreatureAtOrBelow(SceneObject* object);
