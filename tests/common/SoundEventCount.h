#pragma once

// How many instances of a sound event are alive (started, or kept by a handle); 0 when the
// loaded banks lack the event.

#include "sound/SoundManager.h"

namespace test {

inline int liveInstancesOf(SoundManager& sound, const char* path)
{
    snd::EventDescription description;
    int count = 0;
    if (sound.getStudioSystem().getEvent(path, &description) == snd::Result::Ok)
        description.getInstanceCount(&count);
    return count;
}

} // namespace test
