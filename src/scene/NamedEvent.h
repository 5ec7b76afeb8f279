#pragma once

// A named game event: level scripts hear of what happened ("Feeding_Tavro") through the one
// process-wide named-event Event, which "On Event" conditions listen to and the Send Event
// action fires. The two references are left for the sender to fill (empty by default).

#include "core/Event.h"
#include "scene/ObjectReference.h"

#include <irrString.h>

struct NamedEvent
{
    irr::core::stringc name;
    ObjectReference first;
    ObjectReference second;
};

// The process-wide named-event Event; handlers run at once, in registration order.
Event<const NamedEvent&>& namedEvent();

// Builds a NamedEvent with the name and empty references, fires namedEvent with it and drops it.
void sendNamedEvent(const irr::c8* name);
