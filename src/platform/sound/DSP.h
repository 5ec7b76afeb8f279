#pragma once

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

// A processing unit; the FFT analyser meters the group it is attached to. The unit lives
// while its creator's reference or a channel group holds it.
class DSP : public SoundHandle
{
public:
    DSP() = default;

    bool isValid() const;
    Result getType(DspType* type) const;
    Result setMeteringEnabled(bool input, bool output);
    Result getMeteringEnabled(bool* input, bool* output) const;
    Result setParameterInt(int index, int value);
    Result getParameterInt(int index, int* value) const;
    // The data stays valid until the next call on this unit or its release.
    Result getParameterData(int index, void** data, unsigned* length);
    // Drops the creator's reference.
    Result release();

    friend bool operator==(const DSP& a, const DSP& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
