/*
 * Lists and edits the DSP chain of a channel group. The two getters read the engine's DspChain
 * inside withObject, while adding and removing are passed to SoundEngine methods through call.
 */
#include "platform/sound/ChannelGroup.h"

#include "platform/sound/DSP.h"
#include "platform/sound/HandleAccess.h"

namespace snd {

bool ChannelGroup::isValid() const { return isLive(*this); }

Result ChannelGroup::getNumDSPs(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::DspChain& chain) {
        *count = chain.count;
        return Result::Ok;
    });
}

Result ChannelGroup::getDSP(int index, DSP* dsp) const
{
    if (!dsp)
        return Result::ErrInvalidParam;
    clearHandle(dsp);
    return withObject(*this, [&](SoundEngine& e, SoundEngine::DspChain& chain) {
        if (index < 0 || index >= chain.count)
            return Result::ErrInvalidParam;
        // The chain stores bare slot indices, so the generation is read from the slot itself; the
        // new handle then matches the unit that occupies it now.
        uint32_t slot = static_cast<uint32_t>(chain.units[index]);
        *dsp = e.makeHandle<DSP>(slot, e.m_dsps[slot].generation);
        return Result::Ok;
    });
}

Result ChannelGroup::addDSP(int index, const DSP& dsp) { return call(*this, &SoundEngine::groupAddDsp, index, dsp); }

Result ChannelGroup::removeDSP(const DSP& dsp) { return call(*this, &SoundEngine::groupRemoveDsp, dsp); }

} // namespace snd
