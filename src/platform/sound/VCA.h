#pragma once

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

// A volume control over a set of buses; its level multiplies theirs.
class VCA : public SoundHandle
{
public:
    VCA() = default;

    bool isValid() const;
    Result getPath(char* path, int size, int* retrieved) const;
    Result getVolume(float* volume) const;
    Result setVolume(float volume);

    friend bool operator==(const VCA& a, const VCA& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
