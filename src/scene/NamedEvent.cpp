/*
 * Holds the one named-event Event, built on first use, and fires through it.
 */
#include "scene/NamedEvent.h"

Event<const NamedEvent&>& namedEvent()
{
    static Event<const NamedEvent&> event;
    return event;
}

void sendNamedEvent(const irr::c8* name)
{
    NamedEvent event;
    event.name = name ? name : "";
    namedEvent().fire(event);
}
