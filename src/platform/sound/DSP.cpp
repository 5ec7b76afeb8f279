#include "platform/sound/DSP.h"

#include "platform/sound/SoundEngine.h"

namespace snd {

namespace {

template <class Fn>
Result withDsp(const std::shared_ptr<SoundEngine>& e, uint32_t index, uint32_t gen, Fn fn)
{
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    SoundEngine::DspSlot* d = e->dspOf(index, gen);
    if (!d)
        return Result::ErrInvalidHandle;
    return fn(*d);
}

} // namespace

bool DSP::isValid() const
{
    return withDsp(engine(), m_index, m_generation, [](SoundEngine::DspSlot&) { return Result::Ok; }) == Result::Ok;
}

Result DSP::getType(DspType* type) const
{
    if (!type)
        return Result::ErrInvalidParam;
    return withDsp(engine(), m_index, m_generation, [&](SoundEngine::DspSlot& d) {
        *type = d.type;
        return Result::Ok;
    });
}

Result DSP::setMeteringEnabled(bool input, bool output)
{
    return withDsp(engine(), m_index, m_generation, [&](SoundEngine::DspSlot& d) {
        d.meterIn = input;
        d.meterOut = output;
        return Result::Ok;
    });
}

Result DSP::getMeteringEnabled(bool* input, bool* output) const
{
    return withDsp(engine(), m_index, m_generation, [&](SoundEngine::DspSlot& d) {
        if (input)
            *input = d.meterIn;
        if (output)
            *output = d.meterOut;
        return Result::Ok;
    });
}

Result DSP::setParameterInt(int index, int value)
{
    return withDsp(engine(), m_index, m_generation, [&](SoundEngine::DspSlot& d) {
        if (index != DspFftWindowSize)
            return Result::ErrInvalidParam;
        bool powerOfTwo = value > 0 && (value & (value - 1)) == 0;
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
    return withDsp(engine(), m_index, m_generation, [&](SoundEngine::DspSlot& d) {
        if (index != DspFftWindowSize)
            return Result::ErrInvalidParam;
        *value = d.window;
        return Result::Ok;
    });
}

Result DSP::getParameterData(int index, void** data, unsigned* length)
{
    if (index != DspFftSpectrumData)
        return Result::ErrInvalidParam;
    auto e = engine();
    return e ? e->dspSpectrum(m_index, m_generation, data, length) : Result::ErrInvalidHandle;
}

Result DSP::release()
{
    auto e = engine();
    return e ? e->dspRelease(m_index, m_generation) : Result::ErrInvalidHandle;
}

} // namespace snd
