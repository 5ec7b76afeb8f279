#pragma once

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

class EventInstance;

// An event (or snapshot) as a loaded bank defines it.
class EventDescription : public SoundHandle
{
public:
    EventDescription() = default;

    bool isValid() const;
    Result createInstance(EventInstance* instance) const;
    // Writes at most `size` bytes including the terminator; `retrieved` gets the full size
    // needed. A short buffer gives ErrTruncated with the path cut.
    Result getPath(char* path, int size, int* retrieved) const;
    Result getLength(int* milliseconds) const;
    Result getMinimumDistance(float* distance) const;
    Result getMaximumDistance(float* distance) const;
    Result isOneshot(bool* oneshot) const;
    Result is3D(bool* is3d) const;
    Result isSnapshot(bool* snapshot) const;
    Result loadSampleData() const;
    Result unloadSampleData() const;
    // Stops every instance of the event at once and frees them; their handles go invalid.
    Result releaseAllInstances() const;
    Result getInstanceCount(int* count) const;
    Result getUserPropertyCount(int* count) const;
    Result getUserPropertyByIndex(int index, UserProperty* property) const;
    Result getUserProperty(const char* name, UserProperty* property) const;

    friend bool operator==(const EventDescription& a, const EventDescription& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
