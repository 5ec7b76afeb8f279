#pragma once

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

class DSP;

// The low-level side of the studio system: output device, channel budget and DSP units.
class CoreSystem : public SoundHandle
{
public:
    CoreSystem() = default;

    bool isValid() const;
    // Number of voices actually mixed; quieter voices beyond it run silently. Before initialize.
    Result setSoftwareChannels(int count);
    Result getSoftwareChannels(int* count) const;
    // Before initialize it picks the output; afterwards it reopens the output (device change).
    Result setOutput(OutputType type);
    Result getOutput(OutputType* type) const;
    Result getNumDrivers(int* count) const;
    Result setDriver(int driver);
    Result getDriver(int* driver) const;
    Result createDSPByType(DspType type, DSP* dsp);
    Result getSampleRate(int* rate) const;
    // Only with OutputType::NoSoundManual: mixes `frames` stereo frames (interleaved floats)
    // into `out`, advancing every voice by that much time.
    Result renderOutput(float* out, int frames);

    friend bool operator==(const CoreSystem& a, const CoreSystem& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
