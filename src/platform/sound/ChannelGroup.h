#pragma once

#include "platform/sound/SoundHandle.h"
#include "platform/sound/SoundTypes.h"

namespace snd {

class DSP;

// The signal of a bus or of one event instance, where DSP units (meters) attach.
class ChannelGroup : public SoundHandle
{
public:
    ChannelGroup() = default;

    bool isValid() const;
    Result getNumDSPs(int* count) const;
    Result getDSP(int index, DSP* dsp) const;
    // Inserts at `index` (0 = head of the chain); the group keeps its own reference.
    Result addDSP(int index, const DSP& dsp);
    Result removeDSP(const DSP& dsp);

    friend bool operator==(const ChannelGroup& a, const ChannelGroup& b) { return a.sameAs(b); }

private:
    using SoundHandle::SoundHandle;
    friend class SoundEngine;
};

} // namespace snd
