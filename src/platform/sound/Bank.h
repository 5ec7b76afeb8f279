#pragma once

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

class Bus;
class EventDescription;

// A loaded bank. Banks stay loaded until the studio system is released.
class Bank : public SoundHandle
{
public:
    Bank() = default;

    bool isValid() const;
    Result getPath(char* path, int size, int* retrieved) const;
    Result getEventCount(int* count) const;
    // Fills up to `capacity` descriptions (events and snapshots) in bank order.
    Result getEventList(EventDescription* array, int capacity, int* count) const;
    Result getBusCount(int* count) const;
    Result getBusList(Bus* array, int capacity, int* count) const;

    friend bool operator==(const Bank& a, const Bank& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
