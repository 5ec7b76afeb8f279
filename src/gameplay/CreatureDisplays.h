#pragma once

// The level's display class instances and what each was asked to show: a display takes the
// look of a creature. The requests are kept, newest per display, for the level and tests to
// read.

#include "scene/SceneObjectHandle.h"

#include <irrString.h>

#include <vector>

class ClassObject;

struct CreatureDisplayRequest
{
    SceneObjectHandle display;
    irr::core::stringc definitionPath;
    bool asDisplay = true;
};

// Turns the class instance's creature into a display of the definition: its look, profile,
// size, walk speed and animations; it wanders, or stays in its scene behaviour when
// keepInScene is set or it has no walk animation. Records the request.
void becomeBarnCreature(ClassObject* display, const char* definitionPath, bool keepInScene);
// Only records that the display shows the creature of the definition path.
void recordCreatureDisplay(ClassObject* display, const char* definitionPath, bool asDisplay);
// The requests of displays that still exist, oldest display first.
const std::vector<CreatureDisplayRequest>& getCreatureDisplayRequests();
// The request of one display, null when it has none.
const CreatureDisplayRequest* findCreatureDisplayRequest(const SceneObject* display);
