#include "platform/sound/ChannelGroup.h"

#include "platform/sound/DSP.h"
#include "platform/sound/SoundEngine.h"

namespace snd {

bool ChannelGroup::isValid() const
{
    auto e = engine();
    if (!e)
        return false;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    int* dsps = nullptr;
    int* count = nullptr;
    return e->groupDsps(m_index, m_generation, dsps, count) == Result::Ok;
}

Result ChannelGroup::getNumDSPs(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    int* dsps = nullptr;
    int* n = nullptr;
    Result r = e->groupDsps(m_index, m_generation, dsps, n);
    if (r == Result::Ok)
        *count = *n;
    return r;
}

Result ChannelGroup::getDSP(int index, DSP* dsp) const
{
    if (!dsp)
        return Result::ErrInvalidParam;
    *dsp = DSP{};
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    int* dsps = nullptr;
    int* n = nullptr;
    Result r = e->groupDsps(m_index, m_generation, dsps, n);
    if (r != Result::Ok)
        return r;
    if (index < 0 || index >= *n)
        return Result::ErrInvalidParam;
    uint32_t slot = static_cast<uint32_t>(dsps[index]);
    *dsp = e->makeHandle<DSP>(slot, e->m_dsps[slot].generation);
    return Result::Ok;
}

Result ChannelGroup::addDSP(int index, const DSP& dsp)
{
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    if (!e->owns(dsp))
        return Result::ErrInvalidHandle;
    return e->groupAddDsp(m_index, m_generation, index, SoundEngine::indexOf(dsp), SoundEngine::generationOf(dsp));
}

Result ChannelGroup::removeDSP(const DSP& dsp)
{
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    if (!e->owns(dsp))
        return Result::ErrInvalidHandle;
    return e->groupRemoveDsp(m_index, m_generation, SoundEngine::indexOf(dsp), SoundEngine::generationOf(dsp));
}

} // namespace snd
