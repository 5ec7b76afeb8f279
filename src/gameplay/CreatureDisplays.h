#pragma once

// What the level's display class instances were asked to show. A display takes the look of a
// creature (shown, not catchable); until display instances can change their look the requests
// are kept here, newest per display, for the level and for tests to read.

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

// Records that the class instance now shows the creature of the definition path.
void becomeBarnCreature(ClassObject* display, const char* definitionPath, bool asDisplay);
// The requests of displays that still exist, oldest display first.
const std::vector<CreatureDisplayRequest>& getCreatureDisplayRequests();
// The request of one display, null when it has none.
const CreatureDisplayRequest* findCreatureDisplayRequest(const SceneObject* display);
