#pragma once

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

class ChannelGroup;

// A mixing bus; "bus:/" is the master, the others form a tree by their paths.
class Bus : public SoundHandle
{
public:
    Bus() = default;

    bool isValid() const;
    Result getPath(char* path, int size, int* retrieved) const;
    Result getVolume(float* volume) const;
    Result setVolume(float volume);
    Result getPaused(bool* paused) const;
    Result setPaused(bool paused);
    Result getMute(bool* mute) const;
    Result setMute(bool mute);
    Result getChannelGroup(ChannelGroup* group) const;

    friend bool operator==(const Bus& a, const Bus& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
