/*
 * Controls one DSP unit through its handle: its metering flags, its FFT window size and access to
 * its spectrum. Simple settings are read and written directly in the engine's DspSlot, while the
 * spectrum and the release go through SoundEngine methods. The integer parameter calls accept one
 * index, DspFftWindowSize, and the data call accepts DspFftSpectrumData.
 */
#include "platform/sound/DSP.h"

#include "platform/sound/HandleAccess.h"

namespace snd {

bool DSP::isValid() const { return isLive(*this); }

Result DSP::getType(DspType* type) const
{
    if (!type)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::DspSlot& d) {
        *type = d.type;
        return Result::Ok;
    });
}

Result DSP::setMeteringEnabled(bool input, bool output)
{
    return withObject(*this, [&](SoundEngine::DspSlot& d) {
        d.meterIn = input;
        d.meterOut = output;
        return Result::Ok;
    });
}

Result DSP::getMeteringEnabled(bool* input, bool* output) const
{
    // Either pointer may be null when the caller wants just one of the flags.
    return withObject(*this, [&](SoundEngine::DspSlot& d) {
        if (input)
            *input = d.meterIn;
        if (output)
            *output = d.meterOut;
        return Result::Ok;
    });
}

Result DSP::setParameterInt(int index, int value)
{
    return withObject(*this, [&](SoundEngine::DspSlot& d) {
        if (index != DspFftWindowSize)
            return Result::ErrInvalidParam;
        // A power of two shares no bits with the number below it: 1024 & 1023 is 0, but 1000 & 999
        // is 992. The `value > 0` test comes first because 0 would pass the bit test.
        bool powerOfTwo = value > 0 && (value & (value - 1)) == 0;
        // A refused size leaves the current window unchanged.
        if (!powerOfTwo || value < 128 || value > kMaxFftWindow)
            return Result::ErrInvalidParam;
        d.window = value;
        return Result::Ok;
    });
}

Result DSP::getParameterInt(int index, int* value) const
{
    if (!value)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine::DspSlot& d) {
        if (index != DspFftWindowSize)
            return Result::ErrInvalidParam;
        *value = d.window;
        return Result::Ok;
    });
}

Result DSP::getParameterData(int index, void** data, unsigned* length)
{
    // `data` must be given, while `length` is handed on without a test here.
    if (index != DspFftSpectrumData || !data)
        return Result::ErrInvalidParam;
    return call(*this, &SoundEngine::dspSpectrum, data, length);
}

Result DSP::release() { return call(*this, &SoundEngine::dspRelease); }

} // namespace snd
